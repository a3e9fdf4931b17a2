#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "lab/epoch_record.h"
#include "lab/lab_report.h"
#include "lab/lab_summary.h"
#include "positioning/corrected_model.h"
#include "positioning/epoch_result.h"
#include "positioning/satellite_orbit.h"
#include "prep/nav_converter.h"
#include "store/data_store.h"

// The corrected model inside the lab: its options as the command line gives them, the
// ephemeris index built once per run, the error budget and the per-satellite detail.

// What the command line chose for the corrected model.
struct CorrectedSettings {
  IonosphereMode ionosphere = IonosphereMode::klobuchar;
  unsigned effects = kAllEffects;  // --sem takes effects out
  double elevationMask = 0.0;      // deg
  bool raim = false;
};

// Parses "sagnac,relatividade" into effect bits; false with a message naming the first
// unknown name and listing the known ones.
bool parseEffectList(const std::string& text, unsigned& effects, std::string& message);

// The run's state: the store's ephemeris table indexed, the options, the last solution.
struct CorrectedRun {
  EphemerisIndex index;
  CorrectedOptions options;
  EcefPosition approx{0.0, 0.0, 0.0};
  bool hasLast = false;
  EcefPosition last{0.0, 0.0, 0.0};  // the previous epoch's solution, the next start
  double lastClock = 0.0;            // m, its receiver clock
  CorrectedOutcome lastOutcome;      // of the last epoch solved
  RecordIndex records;               // the same table for the teaching model's choices
};

// Indexes the store's ephemerides (the store must outlive the run) and sets the options.
void setUpCorrectedRun(const DataStore& store, const IonosphereCoefficients& coefficients,
                       const CorrectedSettings& settings, CorrectedRun& run);

// The epoch's satellites as the corrected model takes them (L1 code and second code).
int collectObservations(const LabEpoch& epoch, CodeObservation* observations);

// Converts the model's outcome into the lab's record.
EpochResult toEpochResult(const CorrectedOutcome& outcome);

// Solves one epoch, starting from the last solution (or the header position); with detail,
// appends one row per satellite and iteration.
EpochResult solveCorrectedRunEpoch(CorrectedRun& run, const LabEpoch& epoch,
                                   std::vector<SatelliteDetail>* detail);

// Prints the detail rows of one epoch.
void writeSatelliteDetail(std::FILE* out, long epochNumber, const LabEpoch& epoch,
                          const std::vector<SatelliteDetail>& detail,
                          const CorrectedOutcome& outcome);

// Under an epoch's line, the satellites the residual check left out, when there are any.
void writeExclusions(std::FILE* out, const CorrectedOutcome& outcome);

// The coefficients of a navigation header as the conversion found them.
IonosphereCoefficients ionosphereOf(const NavigationReport& report);

// The error budget: the teaching model, the full model, the full model without each
// effect, no effect at all and each effect alone, all on the same epochs.
struct BudgetVariant {
  std::string label;
  bool teaching = false;
  unsigned effects = 0;
  int comparedWith = -1;  // variant whose position this one's shift is measured from
  // Per epoch with a position, its error from the reference (east, north, up) and, as east
  // in shifts, its distance to the compared variant's position, in m; in temporary files as
  // the lab keeps its epochs, so that a day at 1 s runs in the memory of an hour.
  std::unique_ptr<EpochLog> errors = std::make_unique<EpochLog>();
  std::unique_ptr<EpochLog> shifts = std::make_unique<EpochLog>();
};
struct ErrorBudget {
  std::vector<BudgetVariant> variants;
  long epochs = 0;
};

void setUpErrorBudget(const CorrectedSettings& settings, ErrorBudget& budget);

// Adds epoch 0 of the store (the teaching model's input) and the same epoch as the lab read
// it to every variant. teaching, when given, is the teaching model's result on this epoch,
// already solved by the caller: the same values, not worked out twice.
void addBudgetEpoch(ErrorBudget& budget, CorrectedRun& run, DataStore& store, const LabEpoch& epoch,
                    const Reference& reference, const EpochResult* teaching = nullptr);

// Records one epoch of a variant: its error when it has a position, its shift when the
// compared variant has one too. time: s, as the lab's epoch points.
void addBudgetFigures(BudgetVariant& variant, double time, const EastNorthUp* error,
                      const double* shift);

// False when a temporary file could not be made or written.
bool budgetGood(const ErrorBudget& budget);

// A variant's row: 3-D error median, 95th percentile (nearest rank) and maximum, the mean
// east, north and up, and the median shift (NaN where there is none).
struct BudgetRow {
  long epochs = 0;
  double median, p95, max, meanEast, meanNorth, meanUp, shift;
};
BudgetRow budgetRowOf(const BudgetVariant& variant);

void writeErrorBudget(std::FILE* out, const ErrorBudget& budget);
