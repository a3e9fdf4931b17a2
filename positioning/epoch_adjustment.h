#pragma once

#include <cstdio>

#include "store/data_store.h"

struct EpochRecords;  // positioning/satellite_orbit.h

constexpr int kUnknowns = 4;                   // X, Y, Z, receiver clock
constexpr int kMaxIterations = 10;             // per epoch
constexpr double kSpeedOfLight = 299792458.0;  // m/s

// Option 5's processing run: adjusts every epoch in use, then asks whether to save.
void processEpochs(DataStore& store);

// The same run printing to out; the save dialogue still reads the keyboard stream.
void processEpochs(DataStore& store, std::FILE* out);

// What one epoch's adjustment could use.
struct EpochOutcome {
  int usedSatellites;  // slots with a usable ephemeris, the rows of the adjustment
  int leftOut;         // slots without one
  bool converged;      // the clock correction repeated before the iterations ran out
};

// Adjusts epoch j about the header's approximate position, at most kMaxIterations times,
// stores solutions[j] and prints every iteration to out. Returns the iterations run.
// Satellites without a usable ephemeris form no row. With fewer than kUnknowns rows the
// epoch is undetermined: the transcript shows the singular solve as it went, and the
// stored solution is a positive quiet NaN in all four values, so no consumer takes it
// for a position. When outcome is given it receives the counts. A null out prints nothing
// at all, not even the problem reports, for callers that judge the outcome themselves.
int adjustEpoch(DataStore& store, int j, std::FILE* out, EpochOutcome* outcome = nullptr);

// The same with the records chooseEpochRecords(store, j) gave, for a caller that asked for
// them first and need not have the table searched again.
int adjustEpoch(DataStore& store, int j, const EpochRecords& records, std::FILE* out,
                EpochOutcome* outcome = nullptr);
