// The navigation reader's parse half on any bytes.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "rinex/navigation_listing.h"
#include "rinex/navigation_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static DataStore store;
  fuzzing::resetStore(store);
  fuzzing::markForNavigationReader(store);
  fuzzing::markEphemerides(store);
  {
    fuzzing::MemoryFile file(data, size);
    readEphemerides(file.get(), store);
  }
  fuzzing::checkAfterNavigationReader(store);
  fuzzing::require(store.ephemerisCount >= 0 && store.ephemerisCount <= kMaxEphemerides,
                   "ephemerisCount out of range");
  // Without a token matching HEADER the table and its count stay as they were.
  if (!fuzzing::contains(data, size, "HEADER")) {
    fuzzing::require(fuzzing::ephemeridesAsMarked(store),
                     "table changed by a file without END OF HEADER");
  }
  listEphemerides(store, fuzzing::nullSink());
  return 0;
}
