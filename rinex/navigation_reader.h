#pragma once

#include "store/data_store.h"

// Option 3: asks for a navigation file and loads all its records.
void readNavigationFile(DataStore& store);
