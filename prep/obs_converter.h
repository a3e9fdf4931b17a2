#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "prep/civil_time.h"
#include "prep/line_reader.h"
#include "store/data_store.h"

// What to convert. The defaults are the program's capacities: 30 epochs of at most 20
// satellites.
struct ObservationOptions {
  std::string code = "C1";  // C1, P1, C2, P2, C5 or a RINEX 3 code type (C1C, C2W, ...)
  bool hasStart = false;
  EpochTime start;  // first epoch taken, inclusive
  bool hasEnd = false;
  EpochTime end;                       // last epoch taken, inclusive
  double interval = 0.0;               // s between epochs written; 0 keeps every epoch
  int maxEpochs = kMaxEpochs;          // epochs written; 0 for no limit
  int maxSatellites = kMaxSatellites;  // per epoch, 1 to 99; the first in file order stay
  std::string sourceName;              // named in a COMMENT line when it is safe to
  std::string fourthType;  // a 2.11 type (P2) written fourth when the file has it; empty: none
};

// What was written and everything that was left out, counted.
struct ObservationReport {
  std::string sourceVersion;
  std::string sourceCode;                // the file's type taken as the code (C1, C1C, ...)
  std::vector<std::string> outputTypes;  // the four types written, the code third
  long epochsWritten = 0;
  long satellitesWritten = 0;
  long epochsBeforeStart = 0;
  long epochsDecimated = 0;
  long epochsWithoutCode = 0;  // no GPS satellite with the code left
  long events = 0;             // epoch flags 2 to 5
  long eventRecords = 0;       // special records that followed them
  long cycleSlipEpochs = 0;    // epoch flag 6
  long nonGpsSatellites = 0;
  long satellitesWithoutCode = 0;
  long satellitesOverLimit = 0;
  bool stoppedAtLimit = false;      // the epoch limit was reached
  bool stoppedAfterWindow = false;  // an epoch after the window's end was met
  bool stoppedAtNewSite = false;    // an event moved the approximate position
  long lastLineRead = 0;
};

// Converts a RINEX 2.xx or 3.00-3.05 observation file into a RINEX 2.11 GPS file in the
// program's token layout: four types with the code third, zero-padded PRNs, a receiver
// clock offset on every epoch line, no flags, missing values as 0.000. Stops reading at the
// epoch limit or past the window. False with error on malformed input or a failed write;
// nothing is written when no epoch qualifies.
bool convertObservations(LineReader& in, std::FILE* out, const ObservationOptions& options,
                         ObservationReport& report, ConversionError& error);

// Prints the report in Portuguese: what was written, each kind of drop with its count, and
// why reading stopped.
void printObservationReport(std::FILE* out, const ObservationOptions& options,
                            const ObservationReport& report);
