/*
 * Gives processEpochs an empty body, so calling it leaves the store unchanged.
 */
#include "positioning/epoch_adjustment.h"

void processEpochs(DataStore&) {}
