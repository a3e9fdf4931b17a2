// The readers of every system's navigation records and of SP3 precise orbits on any bytes.
// Each run ends with records or a message; a refused navigation file leaves the store as it
// was; every record stored holds the satellite it names; SP3 positions are finite.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "gnss/broadcast_orbit.h"
#include "rinex_std/broadcast_records.h"
#include "rinex_std/sp3_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  {
    LineReader in = makeLineReader(text);
    NavigationReader reader;
    NavigationStore store;
    store.kepler.resize(1);
    BroadcastReading reading;
    ConversionError error;
    const bool ok = readBroadcastRecords(in, reader, store, reading, error);
    fuzzing::require(ok == error.message.empty(), "outcome and message disagree");
    if (!ok) {
      fuzzing::require(store.kepler.size() == 1 && store.stateVectors.empty(),
                       "a refused file left records in the store");
    }
    for (std::size_t k = 1; k < store.kepler.size(); ++k) {
      fuzzing::require(satelliteIndex(store.kepler[k].satellite) >= 0, "satellite out of range");
      computeKeplerState(store.kepler[k], store.kepler[k].toe);
    }
    for (const StateVectorRecord& r : store.stateVectors) {
      fuzzing::require(satelliteIndex(r.satellite) >= 0, "satellite out of range");
      SatelliteState state;
      GpsTime later = r.time;
      later.secondsOfWeek += kMaxStateVectorSpan;
      fuzzing::require(computeStateVectorState(r, later, state), "15 min refused");
    }
  }
  {
    LineReader in = makeLineReader(text);
    Sp3Reader reader;
    ConversionError error;
    if (openSp3(in, reader, error)) {
      while (nextSp3Epoch(reader, error)) {
        for (const Sp3Position& p : reader.epoch.satellites) {
          for (const double value : p.position) {
            fuzzing::require(std::isfinite(value), "position not finite");
          }
        }
      }
    }
    fuzzing::require(reader.warnings.size() <= kMaxWarnings, "warnings beyond the cap");
  }
  return 0;
}
