/*
 * Holds the table of models and finds one by its exact name. Each row points to a small adapter
 * that picks its own engine's state out of ModelRuns, so that a caller can solve an epoch without
 * knowing which model runs.
 */
#include "lab/positioning_model.h"

namespace {

EpochResult solveTeachingModel(ModelRuns& runs, const MeasurementEpoch& epoch,
                               std::vector<SatelliteDetail>*) {
  return solveTeachingEpoch(runs.teaching, epoch);
}

EpochResult solveCorrectedModel(ModelRuns& runs, const MeasurementEpoch& epoch,
                                std::vector<SatelliteDetail>* detail) {
  return solveCorrectedRunEpoch(runs.corrected, epoch, detail);
}

}  // namespace

// Rows are filled by position, so they must follow the field order of PositioningModel.
const PositioningModel kPositioningModels[] = {
    {"didatico", "o do programa interativo, resultados iguais bit a bit", kMaxSatellites, true,
     false, &solveTeachingModel},
    {"completo", "corrigido, efeito por efeito (--sem, --orcamento)", 0, false, true,
     &solveCorrectedModel},
};
const int kPositioningModelCount =
    static_cast<int>(sizeof(kPositioningModels) / sizeof(kPositioningModels[0]));

const PositioningModel* findPositioningModel(std::string_view name) {
  for (int k = 0; k < kPositioningModelCount; ++k) {
    if (name == kPositioningModels[k].name) return &kPositioningModels[k];
  }
  return nullptr;
}
