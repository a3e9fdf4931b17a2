// The lab's epoch source on every system, on any bytes. Byte 0 picks the systems asked (0:
// every system), byte 1 the satellite capacity and whether the second code is asked; the
// rest is the file. Every satellite given out must be of a system asked whose code the file
// has, numbered 1 to 99, with its code and band; the counts by system must add up.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "lab/epoch_source.h"
#include "rinex_std/line_reader.h"

namespace {
constexpr int kMaxEpochsRun = 200;  // keeps one run short; the loop is the same for more
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  ObservationOptions options;
  options.systems = data[0] & kAllSystems;
  if (options.systems == 0) options.systems = kAllSystems;
  const int capacity = data[1] % 32;  // 0: any number
  if ((data[1] & 0x80) != 0) options.fourthType = "P2";
  options.maxEpochs = kMaxEpochsRun;
  LineReader in =
      makeLineReader(std::string_view(reinterpret_cast<const char*>(data + 2), size - 2));
  EpochSource source;
  ConversionError error;
  if (!openEpochSource(in, options, capacity, source, error)) {
    fuzzing::require(!error.message.empty(), "refused without a message");
    return 0;
  }
  const ObservationReader& reader = source.reader;
  fuzzing::require(reader.systemsRead != 0, "opened without a system to read");
  fuzzing::require((reader.systemsRead & ~options.systems) == 0, "a system read but not asked");
  MeasurementEpoch epoch;
  long given = 0;
  while (readEpoch(source, epoch, error)) {
    fuzzing::require(!epoch.satellites.empty(), "an epoch without satellites");
    fuzzing::require(capacity == 0 || epoch.satellites.size() <= static_cast<std::size_t>(capacity),
                     "more satellites than the capacity");
    for (const SatelliteMeasurement& m : epoch.satellites) {
      const int s = static_cast<int>(m.satellite.system);
      fuzzing::require((reader.systemsRead >> s & 1u) != 0, "a satellite of a system not read");
      fuzzing::require(satelliteIndex(m.satellite) >= 0, "a satellite number out of range");
      fuzzing::require(std::isfinite(m.code) && m.code != 0.0, "a satellite without its code");
      fuzzing::require(m.codeBand >= '1' && m.codeBand <= '9', "a code band not a digit");
      fuzzing::require(source.codeType[s] == reader.systems[s].codeType,
                       "a system's code not said");
    }
    given += static_cast<long>(epoch.satellites.size());
  }
  const ObservationCounts& counts = reader.counts;
  long bySystem = 0;
  for (const long taken : counts.satellitesTakenBySystem) bySystem += taken;
  fuzzing::require(bySystem == counts.satellitesTaken && given == counts.satellitesTaken,
                   "the counts by system do not add up");
  return 0;
}
