#pragma once

#include <memory>

#include "gnss/measurement_epoch.h"
#include "positioning/epoch_result.h"
#include "positioning/satellite_orbit.h"
#include "store/data_store.h"

// The interactive program's engine inside the lab: its store, sized as the program's, fed
// one GPS epoch at a time through toTeachingEpoch.
struct TeachingRun {
  std::unique_ptr<DataStore> store = std::make_unique<DataStore>();
  RecordIndex records;  // the store's ephemeris table by PRN, built once a run
};

// Indexes the store's ephemeris table; after it is loaded and before the first epoch.
void setUpTeachingRun(TeachingRun& run);

// The epoch in the engine's record as the program reads it from tavorin-prep's file: the
// year in two digits, the seconds converted from their text straight to single precision,
// the first kMaxSatellites GPS satellites. Returns how many satellites it could not hold.
int toTeachingEpoch(const MeasurementEpoch& epoch, ObservationEpoch& teaching);

// The engine on epoch j of the store: the same functions, ephemeris choice and iterations
// as the program, the transcript off. Its solution is the program's results file entry, bit
// for bit; the quality figures come from the last iteration's satellites and correction.
// With index (built on the store's table), the records are chosen from it: the same choice.
EpochResult solveDidacticEpoch(DataStore& store, int j, const RecordIndex* index = nullptr);

// toTeachingEpoch into the store's epoch 0, then solveDidacticEpoch with the run's index.
EpochResult solveTeachingEpoch(TeachingRun& run, const MeasurementEpoch& epoch);
