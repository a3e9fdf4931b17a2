#pragma once

#include <cstdio>

#include "gnss/measurement_epoch.h"
#include "lab/geodesy.h"
#include "lab/lab_summary.h"
#include "positioning/epoch_result.h"
#include "rinex_std/observation_reader.h"

// The per-epoch table of standard output: a heading line, then a line an epoch.
void writeEpochHeading(std::FILE* out);
void writeEpochLine(std::FILE* out, const MeasurementEpoch& epoch, const EpochResult& outcome,
                    const EastNorthUp& enu);

// tested: the model tests its solutions, so the count of rejeitada is shown.
void writeSummary(std::FILE* out, const LabSummary& summary, const Reference& reference,
                  const char* modelName, bool tested = false);

// One line of what the reader left out of the epochs processed, each kind with its count
// (nothing when it left nothing out).
void writeReaderCounts(std::FILE* out, const ObservationCounts& counts, const char* code);

// CSV: a header row, then a row an epoch; dot decimals, empty fields for values an epoch
// does not have.
void writeCsvHeading(std::FILE* out);
void writeCsvRow(std::FILE* out, const MeasurementEpoch& epoch, const EpochResult& outcome,
                 const EastNorthUp& enu);

// KML: the positioned epochs as one line, in time order, for a map viewer.
void writeKmlStart(std::FILE* out, const char* name);
void writeKmlPoint(std::FILE* out, const Geodetic& position);
void writeKmlEnd(std::FILE* out);

// " (residuos)" or " (geometria)" after rejeitada; "" otherwise.
const char* rejectionName(Rejection rejection);

// True when the status carries a position (ok, sem convergencia and rejeitada).
bool hasPosition(EpochStatus status);
