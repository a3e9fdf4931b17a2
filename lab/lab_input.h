#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "lab/epoch_record.h"
#include "rinex_std/line_reader.h"
#include "prep/nav_converter.h"
#include "prep/obs_converter.h"
#include "store/data_store.h"

// The lab's view of its two inputs: a header position, then one epoch at a time, and the
// GPS ephemerides loaded once into the engine's table.
struct ObservationInput {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file{nullptr, &std::fclose};
  LineReader reader;
  ApproxPosition approx{0.0, 0.0, 0.0};
  bool hasApprox = false;
  ObservationReport report;
  bool hasSecondCode = false;  // the fourth value is ObservationOptions::fourthType
};

// Reads an observation file's header from source (which must outlive input). False with
// error on a refused input.
bool openObservationInput(LineReader& source, const ObservationOptions& options,
                          ObservationInput& input, ConversionError& error);

// The next epoch of the window; false at the end (error.message empty) or with error.
bool readNextEpoch(ObservationInput& input, LabEpoch& epoch, ConversionError& error);

// Loads the GPS records of a navigation file into the store's ephemeris table, in file
// order, at most kMaxEphemerides; dropped counts the records beyond. False with error.
// With report, also what the conversion found (the header's ionosphere among it).
bool loadNavigation(LineReader& source, DataStore& store, long& dropped, ConversionError& error,
                    NavigationReport* report = nullptr);
