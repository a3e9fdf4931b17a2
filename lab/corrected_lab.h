#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "lab/epoch_record.h"
#include "lab/lab_report.h"
#include "positioning/corrected_model.h"
#include "positioning/epoch_result.h"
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
  // m, per epoch with a position; single precision keeps a day at 1 s to 30 MB
  std::vector<float> spatial, east, north, up, shift;
};
struct ErrorBudget {
  std::vector<BudgetVariant> variants;
  long epochs = 0;
};

void setUpErrorBudget(const CorrectedSettings& settings, ErrorBudget& budget);

// Adds epoch 0 of the store (the teaching model's input) and the same epoch as the lab read
// it to every variant.
void addBudgetEpoch(ErrorBudget& budget, CorrectedRun& run, DataStore& store, const LabEpoch& epoch,
                    const Reference& reference);

void writeErrorBudget(std::FILE* out, const ErrorBudget& budget);
