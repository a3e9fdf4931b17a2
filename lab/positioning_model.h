#pragma once

#include <string_view>
#include <vector>

#include "gnss/measurement_epoch.h"
#include "lab/corrected_run.h"
#include "lab/teaching_model.h"
#include "positioning/corrected_model.h"
#include "positioning/epoch_result.h"

// What the lab's models keep from one epoch to the next.
struct ModelRuns {
  TeachingRun teaching;
  CorrectedRun corrected;
};

// A model solves one epoch without printing, and says how it went; with detail (the
// corrected model), it appends its per-satellite rows there. A new model is one more row of
// the table below, not a copy of the lab.
using SolveEpochFunction = EpochResult (*)(ModelRuns& runs, const MeasurementEpoch& epoch,
                                           std::vector<SatelliteDetail>* detail);

struct PositioningModel {
  const char* name;         // as given to --modelo
  const char* description;  // one line of --help, Portuguese ASCII
  int capacity;             // satellites an epoch it holds; 0 for any number
  bool teaching;            // the interactive program's engine (the budget's first row)
  bool corrected;           // leaves its outcome in runs.corrected.lastOutcome
  SolveEpochFunction solveEpoch;
};

// Every model the lab offers, the default first.
extern const PositioningModel kPositioningModels[];
extern const int kPositioningModelCount;

// The model of that name, or nullptr.
const PositioningModel* findPositioningModel(std::string_view name);
