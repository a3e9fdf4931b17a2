// The line reader's layers on any bytes: byte 0 picks the case. 0: the rest read from a
// stream as it is (compressed, zipped, Hatanaka or none, told by content), as an
// observation, a navigation or any member; reading must end with lines or a message, the
// message in ASCII. 1: the rest is the compressed text of a CRINEX file (its two first
// lines put before it), read plain and inside gzip: both must give the same lines, or the
// same refusal.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "rinex_std/line_reader.h"

namespace {

struct Reading {
  std::vector<std::string> lines;
  ConversionError error;
};

Reading readAll(const std::string& bytes, InputChoice choice) {
  fuzzing::MemoryFile file(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  LineReader in = makeLineReader(file.get(), choice);
  Reading reading;
  std::string_view line;
  while (readNextLine(in, line, reading.error)) reading.lines.emplace_back(line);
  for (const char c : reading.error.message) {
    fuzzing::require(static_cast<unsigned char>(c) < 128, "message not ASCII");
  }
  fuzzing::require(reading.error.line >= 0, "negative line in a refusal");
  return reading;
}

std::string gzipped(const std::string& text) {
  z_stream z{};
  fuzzing::require(deflateInit2(&z, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK,
                   "deflateInit2 failed");
  std::string out(deflateBound(&z, static_cast<uLong>(text.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = reinterpret_cast<Bytef*>(&out[0]);
  z.avail_out = static_cast<uInt>(out.size());
  fuzzing::require(deflate(&z, Z_FINISH) == Z_STREAM_END, "deflate did not finish");
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::string rest(reinterpret_cast<const char*>(data + 2), size - 2);
  const InputRole roles[] = {InputRole::any, InputRole::observation, InputRole::navigation};
  const InputChoice choice{roles[data[1] % 3], std::string()};
  if (data[0] % 2 == 0) {
    readAll(rest, choice);
  } else {
    const std::string text =
        std::string(data[1] % 2 == 0 ? "1.0" : "3.0") +
        "                 COMPACT RINEX FORMAT                    CRINEX VERS   / TYPE\n"
        "fuzz                                    01-Jan-24 00:00     CRINEX PROG / DATE\n" +
        rest;
    const Reading plain = readAll(text, choice);
    const Reading packed = readAll(gzipped(text), choice);
    fuzzing::require(plain.lines == packed.lines, "Hatanaka text read otherwise inside gzip");
    fuzzing::require(plain.error.message == packed.error.message,
                     "Hatanaka text refused otherwise inside gzip");
  }
  return 0;
}
