#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "rinex_std/line_reader.h"
#include "rinex_std/observation_reader.h"
#include "store/data_store.h"

// Date and time of an epoch written, the seconds as the source wrote them.
struct WrittenEpoch {
  int year = 0;  // four digits
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  char second[11] = {};
  std::size_t secondLength = 0;
};

// What was written and everything that was left out, counted.
struct ObservationReport {
  std::string sourceVersion;
  std::string sourceCode;                // the file's type taken as the code (C1, C1C, ...)
  std::vector<std::string> outputTypes;  // the four types written, the code third
  long epochsWritten = 0;
  WrittenEpoch firstWritten;  // the program's Epoca 1
  WrittenEpoch lastWritten;   // its Epoca epochsWritten
  long satellitesWritten = 0;
  ObservationCounts read;               // what the reader left out, and why it stopped
  std::vector<ReaderWarning> warnings;  // the reader's first warnings
  long warningCount = 0;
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
