#pragma once

#include <cstdio>
#include <string>

#include "lab/epoch_record.h"
#include "prep/nav_converter.h"
#include "rinex_std/line_reader.h"
#include "rinex_std/observation_reader.h"
#include "store/data_store.h"

// The lab's view of its two inputs: the shared standard-layout reader's header and epochs,
// one at a time, and the GPS ephemerides loaded once into the engine's table.
struct ObservationInput {
  ObservationReader reader;
  ApproxPosition approx{0.0, 0.0, 0.0};
  bool hasApprox = false;
  bool hasSecondCode = false;  // ObservationOptions::fourthType (P2) is in the file
};

// Reads an observation file's header from source (which must outlive input), taking at
// most kMaxSatellites GPS satellites with the code per epoch. False with error on a refused
// input.
bool openObservationInput(LineReader& source, const ObservationOptions& options,
                          ObservationInput& input, ConversionError& error);

// The next epoch of the window in the engine's record; false at the end (error.message
// empty; input.reader.counts says why) or with error.
bool readNextEpoch(ObservationInput& input, LabEpoch& epoch, ConversionError& error);

// Loads the GPS records of a navigation file into the store's ephemeris table, in file
// order, at most kMaxEphemerides; dropped counts the records beyond. False with error.
// With report, also what the conversion found (the header's ionosphere among it).
bool loadNavigation(LineReader& source, DataStore& store, long& dropped, ConversionError& error,
                    NavigationReport* report = nullptr);
