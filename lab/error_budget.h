#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "gnss/measurement_epoch.h"
#include "lab/corrected_run.h"
#include "lab/geodesy.h"
#include "lab/lab_summary.h"
#include "lab/teaching_model.h"
#include "positioning/epoch_result.h"

// The error budget: the teaching model, the full model, the full model without each
// effect, no effect at all and each effect alone, all on the same epochs.
struct BudgetVariant {
  std::string label;
  bool teaching = false;
  unsigned effects = 0;
  int comparedWith = -1;  // variant whose position this one's shift is measured from
  // The systems of a constellation row (the full model with these systems alone, its shift
  // measured from the full model's), 0 for the run's own.
  unsigned systems = 0;
  // Per epoch with a position, its error from the reference (east, north, up) and, as east
  // in shifts, its distance to the compared variant's position, in m; in temporary files as
  // the lab keeps its epochs, so that a day at 1 s runs in the memory of an hour.
  std::unique_ptr<EpochLog> errors = std::make_unique<EpochLog>();
  std::unique_ptr<EpochLog> shifts = std::make_unique<EpochLog>();
};
struct ErrorBudget {
  std::vector<BudgetVariant> variants;
  long epochs = 0;
  unsigned systems = 0;         // of the run, when it has constellation rows; else 0
  unsigned withoutRecords = 0;  // systems left out of the rows for want of any record
};

// The variants of the settings; when settings.systems holds more than one system, rows of
// the constellations after the effects: the full model with each system alone.
void setUpErrorBudget(const CorrectedSettings& settings, ErrorBudget& budget);

// Adds the epoch to every variant, the corrected ones started where run would start the
// next epoch. teaching, when given, is the teaching model's result on this epoch, already
// solved by the caller: the same values, not worked out twice; else it is solved in
// teachingRun.
void addBudgetEpoch(ErrorBudget& budget, const CorrectedRun& run, TeachingRun& teachingRun,
                    const MeasurementEpoch& epoch, const Reference& reference,
                    const EpochResult* teaching = nullptr);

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
