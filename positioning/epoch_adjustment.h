#pragma once

#include <cstdio>

#include "store/data_store.h"

constexpr int kUnknowns = 4;                   // X, Y, Z, receiver clock
constexpr int kMaxIterations = 10;             // per epoch
constexpr double kSpeedOfLight = 299792458.0;  // m/s

// Option 5's processing run: adjusts every epoch in use, then asks whether to save.
void processEpochs(DataStore& store);

// The same run printing to out; the save dialogue still reads the keyboard stream.
void processEpochs(DataStore& store, std::FILE* out);

// Adjusts epoch j about the header's approximate position, at most kMaxIterations times,
// stores solutions[j] and prints every iteration to out. Returns the iterations run.
// Satellites without a usable ephemeris form no row.
int adjustEpoch(DataStore& store, int j, std::FILE* out);
