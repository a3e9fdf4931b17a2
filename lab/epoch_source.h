#pragma once

#include "gnss/measurement_epoch.h"
#include "rinex_std/line_reader.h"
#include "rinex_std/observation_reader.h"

// The lab's epoch source: the shared standard-layout reader's header, then its epochs one at
// a time in the lab's data model.
struct EpochSource {
  ObservationReader reader;
  bool hasApprox = false;
  double approx[3] = {0.0, 0.0, 0.0};  // m, ECEF, the header's (0 without one)
  bool hasSecondCode = false;          // ObservationOptions::fourthType (P2) is in the file
};

// Reads an observation file's header from in (which must outlive the source), taking at
// most capacity GPS satellites with the code per epoch (0 for any number). False with error
// on a refused input.
bool openEpochSource(LineReader& in, const ObservationOptions& options, int capacity,
                     EpochSource& source, ConversionError& error);

// The next epoch of the window; false at the end (error.message empty; the reader's counts
// say why) or with error. Values the file does not have are NaN.
bool readEpoch(EpochSource& source, MeasurementEpoch& epoch, ConversionError& error);
