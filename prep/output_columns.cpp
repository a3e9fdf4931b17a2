#include "prep/output_columns.h"

#include <algorithm>

#include "rinex_std/observation_types.h"

namespace {

// Types written where the file has too few of its own; their values are all missing.
constexpr const char* kFillerTypes[] = {"L1", "L2", "P2", "P1", "C2", "S1", "S2", "D1", "D2"};

// Output name of a source type: RINEX 3 types by their 2.11 names.
std::string outputName(const ObservationReader& r, const std::string& type) {
  return r.header.majorVersion == 3 ? rinex2Name(type) : type;
}

}  // namespace

OutputColumns chooseOutputColumns(const ObservationReader& r) {
  std::vector<std::string> slotType(kOutputTypes);
  std::vector<std::string> names(kOutputTypes);
  slotType[kCodeSlot] = r.codeType;
  names[kCodeSlot] = outputName(r, r.codeType);
  const int otherSlots[] = {0, 1, 3};
  int slots = 3;
  // A second code asked for takes the last slot when the file has it.
  for (int column = 0; column < static_cast<int>(r.header.types.size()); ++column) {
    if (r.options.fourthType.empty()) break;
    if (column == r.codeColumn || outputName(r, r.header.types[column]) != r.options.fourthType) {
      continue;
    }
    slotType[3] = r.header.types[column];
    names[3] = r.options.fourthType;
    slots = 2;
    break;
  }
  int next = 0;
  for (int column = 0; column < static_cast<int>(r.header.types.size()) && next < slots; ++column) {
    const std::string name = outputName(r, r.header.types[column]);
    if (column == r.codeColumn || name.empty() ||
        std::find(names.begin(), names.end(), name) != names.end()) {
      continue;
    }
    slotType[otherSlots[next]] = r.header.types[column];
    names[otherSlots[next++]] = name;
  }
  for (const char* filler : kFillerTypes) {
    if (next == slots) break;
    if (std::find(names.begin(), names.end(), filler) == names.end()) {
      names[otherSlots[next++]] = filler;
    }
  }
  return OutputColumns{slotType, names};
}
