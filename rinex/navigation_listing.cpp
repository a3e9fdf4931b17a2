#include "rinex/navigation_listing.h"

#include <algorithm>

#include "format/number_format.h"

namespace {

// Each value slot is written "%1.11E" between these: three clock values on the record's
// first line, then seven orbit lines of four, each opened by a tab.
const char* textBefore(int slot) { return slot >= 3 && (slot - 3) % 4 == 0 ? "\t" : ""; }

const char* textAfter(int slot) {
  if (slot == 2) return "\n";
  if (slot < 2) return "\t";
  if (slot == kEphemerisValues - 1) return "\n\n";
  return (slot - 3) % 4 == 3 ? "\n" : "\t";
}

void listRecord(const EphemerisRecord& record, int itemNumber, std::FILE* out) {
  TextWriter text(out);
  text.character(' ').integer(itemNumber).text(" Item \n\n");
  text.character('\n').integer(record.prn);
  for (const std::int32_t field :
       {record.year, record.month, record.day, record.hour, record.minute}) {
    text.character(' ').integer(field, 2);
  }
  text.character(' ').fixed(static_cast<double>(record.second), 3, 2).text("\t\t");
  for (int slot = 0; slot < kEphemerisValues; ++slot) {
    text.text(textBefore(slot)).exponent(record.values[slot], 11, 1).text(textAfter(slot));
  }
}

}  // namespace

void listEphemerides(const DataStore& store, std::FILE* out) {
  const int count = recordsInUse(store);
  for (int r = 0; r < count; ++r) listRecord(store.ephemerides[r], r + 1, out);
}
