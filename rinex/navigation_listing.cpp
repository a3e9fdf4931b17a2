#include "rinex/navigation_listing.h"

#include <algorithm>

namespace {

// Format of each value slot: three clock values on the record's first line, then seven
// orbit lines of four, each opened by a tab.
const char* valueFormat(int slot) {
  if (slot == 2) return "%1.11E\n";
  if (slot < 2) return "%1.11E\t";
  if (slot == kEphemerisValues - 1) return "%1.11E\n\n";
  switch ((slot - 3) % 4) {
    case 0:
      return "\t%1.11E\t";
    case 3:
      return "%1.11E\n";
    default:
      return "%1.11E\t";
  }
}

void listRecord(const EphemerisRecord& record, int itemNumber, std::FILE* out) {
  std::fprintf(out, " %d Item \n\n", itemNumber);
  std::fprintf(out, "\n%d", record.prn);
  std::fprintf(out, " %2d %2d %2d %2d %2d", record.year, record.month, record.day, record.hour,
               record.minute);
  std::fprintf(out, " %2.3lf\t\t", static_cast<double>(record.second));
  for (int slot = 0; slot < kEphemerisValues; ++slot) {
    std::fprintf(out, valueFormat(slot), record.values[slot]);
  }
}

}  // namespace

void listEphemerides(const DataStore& store, std::FILE* out) {
  const int count = recordsInUse(store);
  for (int r = 0; r < count; ++r) listRecord(store.ephemerides[r], r + 1, out);
}
