#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "rinex_std/line_reader.h"

// What the navigation conversion wrote and left out.
struct NavigationReport {
  std::string sourceVersion;
  long recordsWritten = 0;
  long otherSystemRecords = 0;  // RINEX 3 and 4 records of systems other than GPS
  // RINEX 4 messages left out (see NavigationReader).
  long otherGpsMessages = 0;
  long timeOffsetRecords = 0;
  long earthOrientationRecords = 0;
  long ionosphereRecordsSkipped = 0;
  long blankFields = 0;  // blank value fields written as 0.0 (short last lines too)
  // The header's broadcast ionosphere: [0] alpha (ION ALPHA, GPSA), [1] beta (ION BETA, GPSB).
  bool hasIonosphere[2] = {false, false};
  double ionosphere[2][4] = {};
  long unreadableSpares = 0;  // spare fields that held no number, written as 0.0
  long tinyValues = 0;        // values below 1E-99 (three-digit exponents), written as 0.0
  std::vector<ReaderWarning> warnings;  // the reader's first warnings
  long warningCount = 0;
};

// Converts a RINEX 2 GPS, RINEX 3.00-3.05 or RINEX 4.00-4.02 navigation file into a RINEX 2.11 GPS
// navigation file the program's token reader takes: GPS records only, every value in a
// 19-column D field with a blank before it, all four values on the last orbit line. False
// with error, naming the line, on malformed input, a file without GPS records, or a failed
// write.
bool convertNavigation(LineReader& in, std::FILE* out, const std::string& sourceName,
                       NavigationReport& report, ConversionError& error);

// Prints the report in Portuguese.
void printNavigationReport(std::FILE* out, const NavigationReport& report);
