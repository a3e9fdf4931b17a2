// The shared reader's line source on any bytes, through its stream path. Byte 0 picks the
// case: even, the rest is compressed here as one gzip member and must read back line for
// line, and refusal for refusal, as the same bytes read as plain text; odd, the rest follows
// gzip's two magic bytes as it is, and reading must end, with lines or with a message.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "rinex_std/input_stack.h"
#include "rinex_std/line_reader.h"

namespace {

struct Reading {
  std::vector<std::string> lines;
  ConversionError error;
};

Reading readAll(LineReader& in) {
  Reading reading;
  std::string_view line;
  while (readNextLine(in, line, reading.error)) reading.lines.emplace_back(line);
  return reading;
}

std::string gzipped(const std::uint8_t* data, std::size_t size) {
  z_stream z{};
  fuzzing::require(deflateInit2(&z, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK,
                   "deflateInit2 failed");
  std::string out(deflateBound(&z, static_cast<uLong>(size)), '\0');
  z.next_in = const_cast<Bytef*>(data);
  z.avail_in = static_cast<uInt>(size);
  z.next_out = reinterpret_cast<Bytef*>(&out[0]);
  z.avail_out = static_cast<uInt>(out.size());
  fuzzing::require(deflate(&z, Z_FINISH) == Z_STREAM_END, "deflate did not finish");
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t* text = data + 1;
  const std::size_t length = size - 1;
  if (data[0] % 2 == 0) {
    // A text that is itself compressed, zipped or CRINEX is decoded from a stream, not from
    // memory: the two read apart.
    if (hasInputLayer(std::string_view(reinterpret_cast<const char*>(text), length))) return 0;
    const std::string packed = gzipped(text, length);
    fuzzing::MemoryFile file(reinterpret_cast<const std::uint8_t*>(packed.data()), packed.size());
    LineReader stream = makeLineReader(file.get());
    const Reading unpacked = readAll(stream);
    fuzzing::require(length == 0 || decodesInput(stream), "gzip input not told by its magic bytes");
    LineReader memory =
        makeLineReader(std::string_view(reinterpret_cast<const char*>(text), length));
    const Reading plain = readAll(memory);
    fuzzing::require(unpacked.lines == plain.lines, "gzip input read as other lines");
    fuzzing::require(
        unpacked.error.message == plain.error.message && unpacked.error.line == plain.error.line,
        "gzip input refused otherwise than its text");
  } else {
    std::string bytes("\x1f\x8b", 2);
    bytes.append(reinterpret_cast<const char*>(text), length);
    fuzzing::MemoryFile file(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    LineReader stream = makeLineReader(file.get());
    const Reading reading = readAll(stream);
    fuzzing::require(decodesInput(stream), "gzip magic bytes not seen");
    fuzzing::require(reading.error.message.empty() || reading.error.line > 0,
                     "refusal without its line");
  }
  return 0;
}
