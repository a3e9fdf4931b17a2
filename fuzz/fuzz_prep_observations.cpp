// The converter's observation half on any bytes, then the program's own reader on what it
// wrote: every epoch and satellite written must read back. Byte 0 picks the code, byte 1
// the satellite limit; the rest is the file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "prep/obs_converter.h"
#include "rinex/observation_reader.h"
#include "rinex_std/line_reader.h"

namespace {
// Two-character and three-character codes both stand in the table, so byte 0 reaches either form.
// With nine entries a byte of 10 gives 10 % 9 = 1, which is P1.
constexpr const char* kCodes[] = {"C1", "P1", "P2", "C2", "C5", "C1C", "C1W", "C2W", "C5Q"};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  ObservationOptions options;
  options.code = kCodes[data[0] % (sizeof kCodes / sizeof kCodes[0])];
  // The added 1 keeps the limit within 1 to kMaxSatellites, so a limit of zero is not tried.
  options.maxSatellites = 1 + data[1] % kMaxSatellites;
  LineReader in =
      makeLineReader(std::string_view(reinterpret_cast<const char*>(data + 2), size - 2));

  // open_memstream allocates the buffer and settles the pointer and length at a flush or close.
  // That is why out is closed before either is read, and why the buffer is released with free.
  char* written = nullptr;
  std::size_t length = 0;
  std::FILE* out = open_memstream(&written, &length);
  fuzzing::require(out != nullptr, "open_memstream failed");
  ObservationReport report;
  ConversionError error;
  const bool converted = convertObservations(in, out, options, report, error);
  std::fclose(out);

  if (!converted) {
    fuzzing::require(!error.message.empty(), "refused without a message");
  } else if (report.epochsWritten > 0) {
    // A conversion that succeeds but writes no epoch skips this branch, so nothing is read back
    // for it.
    fuzzing::require(report.epochsWritten <= options.maxEpochs, "more epochs than the limit");
    static DataStore store;
    fuzzing::resetStore(store);
    {
      fuzzing::MemoryFile file(reinterpret_cast<const std::uint8_t*>(written), length);
      readObservations(file.get(), static_cast<int>(report.epochsWritten), store,
                       fuzzing::nullSink());
    }
    fuzzing::require(store.epochCount == report.epochsWritten,
                     "the program's reader does not read back every epoch written");
    // The sum runs over all epochs read, so a satellite lost in one epoch fails the run even when
    // the epoch count agrees.
    long satellites = 0;
    for (int e = 0; e < store.epochCount; ++e) satellites += store.epochs[e].satelliteCount;
    fuzzing::require(satellites == report.satellitesWritten,
                     "the program's reader does not read back every satellite written");
  }
  std::free(written);
  return 0;
}
