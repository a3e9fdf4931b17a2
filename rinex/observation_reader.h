#pragma once

#include "store/data_store.h"

// 0 when the token begins with the label's characters; otherwise the difference of the
// first characters that differ (label minus token, as signed 8-bit values).
int matchesLabel(const char* label, const char* token);

// Option 1: asks for an observation file and a number of epochs and loads them.
void readObservationFile(DataStore& store);
