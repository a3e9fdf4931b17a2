#pragma once

#include <cstdio>

#include "store/data_store.h"

// Option 4: prints every ephemeris record in use.
void listEphemerides(const DataStore& store, std::FILE* out);
