#pragma once

#include <vector>

#include "gnss/navigation_store.h"
#include "positioning/corrected_model.h"
#include "rinex_std/line_reader.h"
#include "store/data_store.h"

// The navigation files of a run, read one after another: every GPS record into the lab's
// store, and, for the teaching model, the first kMaxEphemerides into the program's table.
struct LabNavigation {
  NavigationStore store;
  IonosphereCoefficients ionosphere;  // of the first header that has ION ALPHA and ION BETA
  long teachingDropped = 0;           // records past the teaching table's capacity
};

// What one file's reader warned of.
struct NavigationFileWarnings {
  std::vector<ReaderWarning> warnings;  // the first ones
  long count = 0;                       // all of them
};

// Reads one navigation file from source, adding its GPS records in file order after those
// already there, and into teaching while it has room (none when null). False with error
// (the store keeps what earlier files gave) for a malformed file or one without GPS records.
bool loadNavigationFile(LineReader& source, LabNavigation& navigation, DataStore* teaching,
                        ConversionError& error, NavigationFileWarnings* warnings = nullptr);
