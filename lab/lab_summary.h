#pragma once

#include <cstdint>
#include <cstdio>

#include "lab/geodesy.h"
#include "lab/record_log.h"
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

// Every epoch's point, kept in a temporary file rather than in memory, so that a file of
// any length runs in the same memory; read back in order, a block at a time.
class EpochLog {
 public:
  // False when the temporary file could not be made or written.
  bool good() const { return log_.good(); }
  void append(const EpochPoint& point) {
    if (!log_.append(point)) return;
    if (log_.size() == 1) first_ = point;
    last_ = point;
  }
  long size() const { return log_.size(); }
  const EpochPoint& first() const { return first_; }
  const EpochPoint& last() const { return last_; }

  // Calls visit(point) for every point in order.
  template <typename Visit>
  void forEach(Visit visit) const {
    log_.forEach(visit);
  }

 private:
  RecordLog<EpochPoint> log_;
  EpochPoint first_{};
  EpochPoint last_{};
};

struct ComponentStatistics {
  long count = 0;
  double mean = 0.0;
  double median = 0.0;
  double p95 = 0.0;  // of the absolute values, nearest rank
  double max = 0.0;  // of the absolute values
  double rms = 0.0;
};

// A quantity of a point: east, north, up, horizontal or 3-D distance, in m.
using PointValue = double (*)(const EpochPoint& point);
double eastOf(const EpochPoint& point);
double northOf(const EpochPoint& point);
double upOf(const EpochPoint& point);
double horizontalOf(const EpochPoint& point);
double spatialOf(const EpochPoint& point);

// Statistics of one quantity over the ok points. Mean and median keep the sign; the 95th
// percentile (nearest rank: the ceil(0.95 n)-th smallest) and the maximum are of the
// absolute values. The median and percentile are exact, found by narrowing a histogram
// over the log rather than by sorting it in memory (a log of up to 65536 values, the most
// the narrowing itself holds at once, is selected in memory). All zero for no values.
ComponentStatistics computeComponentStatistics(const EpochLog& log, PointValue value);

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

LabSummary summarise(const EpochLog& log, const PositionSums& sums);

// Each system's share of a run's solutions, epoch by epoch, for the summary and the report.
struct SystemTotals {
  long epochs = 0;                      // every epoch
  long used[kSystemCount] = {};         // satellites used, over every epoch
  long solved = 0;                      // ok epochs
  long okUsed[kSystemCount] = {};       // satellites used, over the ok epochs
  double okSquares[kSystemCount] = {};  // their squared residuals, m^2
  long unknowns = 0;                    // over the ok epochs
  long redundancy = 0;                  // satellites used less unknowns, over the ok epochs
  long clockEpochs = 0;                 // underdetermined: too few satellites for the clocks
  unsigned systemsUsed = 0;             // systemBit of each system used in some epoch
};

void addSystemTotals(SystemTotals& totals, const EpochResult& result);

// The system's satellites used, mean over every epoch (0 without epochs); the RMS of its
// residuals over the ok epochs (NaN without any); the mean unknowns and redundancy of the ok
// epochs (NaN without any).
double meanSatellitesUsed(const SystemTotals& totals, GnssSystem system);
double systemResidualRms(const SystemTotals& totals, GnssSystem system);
double meanUnknowns(const SystemTotals& totals);
double meanRedundancy(const SystemTotals& totals);

// Portuguese name of a status, as the outputs write it.
const char* statusName(EpochStatus status);
