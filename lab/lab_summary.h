#pragma once

#include <cstdint>
#include <vector>

#include "lab/geodesy.h"
#include "positioning/epoch_result.h"

// What the lab keeps of each epoch for the statistics and the picture: 40 bytes an epoch.
struct EpochPoint {
  double time;  // s, GPS seconds from the GPS origin
  double east;  // m from the reference; NaN without a position
  double north;
  double up;
  std::uint8_t satellitesUsed;
  EpochStatus status;
};

struct ComponentStatistics {
  long count = 0;
  double mean = 0.0;
  double median = 0.0;
  double p95 = 0.0;  // of the absolute values, nearest rank
  double max = 0.0;  // of the absolute values
  double rms = 0.0;
};

// Mean and median keep the sign; the 95th percentile (nearest rank: the ceil(0.95 n)-th
// smallest) and the maximum are of the absolute values. All zero for no values.
ComponentStatistics computeComponentStatistics(std::vector<double> values);

struct LabSummary {
  long epochs = 0;
  long byStatus[kEpochStatusCount] = {};
  ComponentStatistics east, north, up, horizontal, spatial;  // over the ok epochs
  double meanX = 0.0, meanY = 0.0, meanZ = 0.0;              // m, ECEF, over the ok epochs
  Geodetic meanGeodetic{0.0, 0.0, 0.0};
};

// Sums of the positions, kept as offsets from a base so that a day of them stays exact.
struct PositionSums {
  bool hasBase = false;
  double base[3] = {0.0, 0.0, 0.0};
  double sum[3] = {0.0, 0.0, 0.0};
  long count = 0;
};

void addPosition(PositionSums& sums, double x, double y, double z);

LabSummary summarise(const std::vector<EpochPoint>& points, const PositionSums& sums);

// Portuguese name of a status, as the outputs write it.
const char* statusName(EpochStatus status);
