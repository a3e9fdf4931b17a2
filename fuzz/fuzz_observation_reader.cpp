// The observation reader's parse half on any bytes. The first byte picks the number of
// epochs asked for (0 to kMaxEpochs, as the prompt allows); the rest is the file.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "rinex/observation_listing.h"
#include "rinex/observation_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static DataStore store;
  fuzzing::resetStore(store);
  fuzzing::markForObservationReader(store);
  const int epochsWanted = data[0] % (kMaxEpochs + 1);
  const std::uint8_t* text = data + 1;
  const std::size_t length = size - 1;
  {
    fuzzing::MemoryFile file(text, length);
    readObservations(file.get(), epochsWanted, store, fuzzing::nullSink());
  }
  fuzzing::checkAfterObservationReader(store);
  fuzzing::checkEpochs(store);
  fuzzing::require(store.epochCount <= epochsWanted, "more epochs than asked for");
  // Without the two labels in the text no token can match them.
  if (!fuzzing::contains(text, length, "APPROX") || !fuzzing::contains(text, length, "HEADER")) {
    fuzzing::require(store.epochCount == 0, "epochs read from a file without its labels");
  }
  listObservations(store, fuzzing::nullSink());
  return 0;
}
