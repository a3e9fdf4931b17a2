#pragma once

#include <cstdio>
#include <vector>

#include "gnss/navigation_store.h"
#include "positioning/corrected_model.h"
#include "rinex_std/line_reader.h"
#include "store/data_store.h"

// The navigation files of a run, read one after another: every GPS record (every system's
// where asked) into the lab's store, and, for the teaching model, the first kMaxEphemerides
// GPS records into the program's table.
struct LabNavigation {
  NavigationStore store;
  IonosphereCoefficients ionosphere;        // of the first header that has ION ALPHA and ION BETA
  IonosphereCoefficients beidouIonosphere;  // of the first with IONOSPHERIC CORR BDSA and BDSB
  long teachingDropped = 0;                 // records past the teaching table's capacity
  long impossibleRecords = 0;  // left out of the store by findImpossibleRecord (and the state
                               // vectors' findImpossibleStateVector)
};

// Takes out of the store the records no satellite of their system could have broadcast (the
// teaching table keeps its own), warning on err of the first few by satellite and time, then
// of how many more; counted in navigation.impossibleRecords.
void dropImpossibleRecords(LabNavigation& navigation, std::FILE* err);

// What one file's reader warned of.
struct NavigationFileWarnings {
  std::vector<ReaderWarning> warnings;  // the first ones
  long count = 0;                       // all of them
};

// Reads one navigation file from source, adding its GPS records in file order after those
// already there, and into teaching while it has room (none when null). With everySystem,
// files of any system are taken (RINEX 2 GLONASS, Galileo, QZSS files, RINEX 3 and 4 mixed
// ones) and every system's records stored, in GPS time; a record no satellite of its system
// can have is left out with a warning. False with error (the store keeps what earlier files
// gave) for a malformed file or one without records (without GPS records unless everySystem).
bool loadNavigationFile(LineReader& source, LabNavigation& navigation, DataStore* teaching,
                        ConversionError& error, NavigationFileWarnings* warnings = nullptr,
                        bool everySystem = false);
