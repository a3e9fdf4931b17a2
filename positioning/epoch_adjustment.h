#pragma once

#include "store/data_store.h"

// Option 5's processing run: adjusts every epoch in use, then asks whether to save.
void processEpochs(DataStore& store);
