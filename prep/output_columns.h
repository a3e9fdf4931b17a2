#pragma once

#include <string>
#include <vector>

#include "rinex_std/observation_reader.h"

// The four observation types tavorin-prep writes, the code third: the program's token
// reader takes the third value as the pseudorange.
constexpr int kOutputTypes = 4;
constexpr int kCodeSlot = 2;

struct OutputColumns {
  std::vector<std::string> sourceTypes;  // the file's type of each column; empty: filler
  std::vector<std::string> names;        // the RINEX 2.11 names written
};

// The code third; a second code asked for (options.fourthType) fourth when the file has it;
// the other columns the file's first other types that have a 2.11 name, then filler types
// whose values are all missing.
OutputColumns chooseOutputColumns(const ObservationReader& reader);
