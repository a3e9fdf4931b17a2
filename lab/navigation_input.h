#pragma once

#include <cstdio>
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
  long impossibleRecords = 0;         // left out of the store by findImpossibleRecord
};

// Takes out of the store the records no satellite could have broadcast (the teaching table
// keeps its own), warning on err of the first few by satellite and time, then of how many
// more; counted in navigation.impossibleRecords.
void dropImpossibleRecords(LabNavigation& navigation, std::FILE* err);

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
