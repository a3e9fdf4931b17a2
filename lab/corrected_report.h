#pragma once

#include <cstdio>
#include <vector>

#include "gnss/measurement_epoch.h"
#include "positioning/corrected_model.h"

// The corrected model's own lines of the epoch table.

// How a satellite took part, as the listings write it ("usado", "abaixo da mascara", ...).
const char* useName(SatelliteUse use);

// The detail rows of one epoch: every satellite at every iteration.
void writeSatelliteDetail(std::FILE* out, long epochNumber, const MeasurementEpoch& epoch,
                          const std::vector<SatelliteDetail>& detail,
                          const CorrectedOutcome& outcome);

// Under an epoch's line, the satellites the residual check left out, when there are any.
void writeExclusions(std::FILE* out, const CorrectedOutcome& outcome);
