#pragma once

#include <cstdio>
#include <string>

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

// What the summary says of each system of a run that solves with several systems, or with
// one other than GPS.
struct SystemLines {
  unsigned systems = 0;             // systemBit of each system the run may solve with
  std::string code[kSystemCount];   // the code each was read with ("C1C", "C1C/C2W")
  long records[kSystemCount] = {};  // navigation records the model may choose from
  unsigned withoutRecords = 0;      // systems observed without any navigation record
};

// The systems' lines: a row per system (code, records, satellites used per epoch, residual
// RMS), the unknowns and redundancy, the epochs with too few satellites for the clocks, and
// what was left out.
void writeSystemSummary(std::FILE* out, const SystemTotals& totals, const SystemLines& lines);

// One line of what the reader left out of the epochs processed, each kind with its count
// (nothing when it left nothing out). everySystem: of a run of several systems, whose codes
// the systems' lines give: the satellites without their system's code counted by system.
void writeReaderCounts(std::FILE* out, const ObservationCounts& counts, const char* code,
                       bool everySystem = false);

// CSV: a header row, then a row an epoch; dot decimals, empty fields for values an epoch
// does not have. systems: of a run of several systems (or of one other than GPS), a column
// of the satellites used of each (sat_G, sat_R, ...) at the end; 0 for none.
void writeCsvHeading(std::FILE* out, unsigned systems = 0);
void writeCsvRow(std::FILE* out, const MeasurementEpoch& epoch, const EpochResult& outcome,
                 const EastNorthUp& enu, unsigned systems = 0);

// KML as map viewers take it: the document named name, a folder of one placemark per ok
// epoch with its time stamp (UTC, for the time slider) clamped to the ground (ellipsoidal
// heights are not heights above the sea), then the reference, the mean position and the
// track through the epochs in time order.
void writeKmlStart(std::FILE* out, const char* name);
void writeKmlEpoch(std::FILE* out, const Geodetic& position, const EpochCalendar& gpsTime,
                   double gpsSeconds);
void writeKmlPlace(std::FILE* out, const char* name, const char* style, const Geodetic& position);
void writeKmlTrackStart(std::FILE* out);
void writeKmlPoint(std::FILE* out, const Geodetic& position);

// GPS time less UTC (s) at the given GPS seconds from the GPS origin: the leap seconds since
// 1980.
int computeGpsMinusUtc(double gpsSeconds);

// " (residuos)" or " (geometria)" after rejeitada; "" otherwise.
const char* rejectionName(Rejection rejection);

// True when the status carries a position (ok, sem convergencia and rejeitada).
bool hasPosition(EpochStatus status);
