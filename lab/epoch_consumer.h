#pragma once

#include <vector>

#include "gnss/measurement_epoch.h"
#include "lab/geodesy.h"
#include "positioning/corrected_model.h"
#include "positioning/epoch_result.h"

// One epoch as the model left it, for every output of the run.
struct SolvedEpoch {
  long number = 0;  // from 1
  const MeasurementEpoch* epoch = nullptr;
  EpochResult result;
  EastNorthUp enu{0.0, 0.0, 0.0};               // m from the reference; NaN without a position
  const CorrectedOutcome* corrected = nullptr;  // the corrected model's outcome, else null
  const std::vector<SatelliteDetail>* detail = nullptr;  // its rows, for --detalhe's epoch
};

// An output of the run (the table, a file, the statistics, the budget): started before the
// first epoch, handed every epoch in order, finished after the last when the run succeeds.
// A new output is one more consumer.
class EpochConsumer {
 public:
  virtual ~EpochConsumer() = default;
  virtual void start() {}
  virtual void take(const SolvedEpoch& epoch) = 0;
  // False when what the consumer keeps could not be written (a temporary file).
  virtual bool good() const { return true; }
  virtual void finish() {}
};
