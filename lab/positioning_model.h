#pragma once

#include <string_view>
#include <vector>

#include "positioning/corrected_model.h"
#include "positioning/epoch_result.h"
#include "positioning/satellite_orbit.h"
#include "store/data_store.h"

struct LabEpoch;
struct CorrectedRun;

// What a model may use beyond the store: the epoch as the lab read it (exact time, second
// code), the corrected model's run and where its per-satellite detail goes (null: none).
struct ModelContext {
  const LabEpoch* epoch = nullptr;
  CorrectedRun* corrected = nullptr;
  std::vector<SatelliteDetail>* detail = nullptr;
};

// A model solves epoch j of the store (its ephemeris table, approximate position and epoch
// j) without printing, and says how it went. A new model is one more row of the table
// below, not a copy of the lab.
using SolveEpochFunction = EpochResult (*)(DataStore& store, int j, ModelContext& context);

struct PositioningModel {
  const char* name;         // as given to --modelo
  const char* description;  // one line of --help, Portuguese ASCII
  SolveEpochFunction solveEpoch;
};

// Every model the lab offers, the default first.
extern const PositioningModel kPositioningModels[];
extern const int kPositioningModelCount;

// The model of that name, or nullptr.
const PositioningModel* findPositioningModel(std::string_view name);

// The interactive program's engine on epoch j: the same functions, ephemeris choice and
// iterations, the transcript off. Its solution is the program's results file entry, bit for
// bit; the quality figures come from the last iteration's satellites and correction.
// With index (built on the store's table), the records are chosen from it: the same choice.
EpochResult solveDidacticEpoch(DataStore& store, int j, const RecordIndex* index = nullptr);

// The corrected model (positioning/corrected_model) on the context's epoch and run.
EpochResult solveCorrectedModelEpoch(DataStore& store, int j, ModelContext& context);
