#pragma once

#include <cstdio>

#include "store/data_store.h"

// Option 2: prints the approximate position and every epoch in use.
void listObservations(const DataStore& store, std::FILE* out);
