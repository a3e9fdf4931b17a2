// The converter's navigation half on any bytes, then the program's own reader on what it
// wrote: every record written must read back, up to the table's capacity.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "prep/nav_converter.h"
#include "rinex/navigation_reader.h"
#include "rinex_std/line_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  LineReader in = makeLineReader(std::string_view(reinterpret_cast<const char*>(data), size));

  char* written = nullptr;
  std::size_t length = 0;
  std::FILE* out = open_memstream(&written, &length);
  fuzzing::require(out != nullptr, "open_memstream failed");
  NavigationReport report;
  ConversionError error;
  const bool converted = convertNavigation(in, out, "fuzz", report, error);
  std::fclose(out);

  if (!converted) {
    fuzzing::require(!error.message.empty(), "refused without a message");
  } else {
    static DataStore store;
    fuzzing::resetStore(store);
    {
      fuzzing::MemoryFile file(reinterpret_cast<const std::uint8_t*>(written), length);
      readEphemerides(file.get(), store);
    }
    fuzzing::require(store.ephemerisCount == std::min<long>(report.recordsWritten, kMaxEphemerides),
                     "the program's reader does not read back every record written");
  }
  std::free(written);
  return 0;
}
