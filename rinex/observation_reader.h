#pragma once

#include <cstdio>

#include "store/data_store.h"

// Option 1: asks for an observation file and a number of epochs and loads them. On a
// failed open the store is left as it was.
void readObservationFile(DataStore& store);

// Reads the approximate position and up to epochsWanted epochs from an open observation
// file; prints one progress line per epoch on progress. Stops with a message at the end of
// the file or at a field it cannot take; epochCount ends as the epochs read in full.
void readObservations(std::FILE* file, int epochsWanted, DataStore& store, std::FILE* progress);
