/*
 * Turns RINEX observation and navigation input into the engine's own records. openObservationInput
 * prepares an ObservationInput, which readNextEpoch then advances one epoch at a time, copying the
 * reader's current epoch into a LabEpoch and dating it through computeGpsWeekTime. loadNavigation
 * stands apart from that pair and fills the ephemeris table of a DataStore in a single call. A
 * false from the underlying readers means either the end of the data or a failure, told apart by
 * whether error.message is empty.
 */
#include "lab/lab_input.h"

#include <cstdlib>

#include "prep/nav_converter.h"
#include "rinex_std/civil_time.h"
#include "rinex_std/navigation_reader.h"

void computeGpsWeekTime(int year, int month, int day, int hour, int minute, double second,
                        long& week, double& secondsOfWeek) {
  const long days = daysFromCivil(year, month, day) - daysFromCivil(1980, 1, 6);
  // Floor division: C++ truncates toward zero, so the - 6 puts dates before the origin in the
  // earlier week. For 1980-01-05 days is -1, week is (-1 - 6) / 7 = -1 and dayOfWeek is -1 + 7 =
  // 6.
  week = days >= 0 ? days / 7 : (days - 6) / 7;
  const long dayOfWeek = days - week * 7;
  secondsOfWeek = static_cast<double>(dayOfWeek * 86400 + hour * 3600 + minute * 60) + second;
}

bool openObservationInput(LineReader& source, const ObservationOptions& options,
                          ObservationInput& input, ConversionError& error) {
  // The caller's satellite limit is replaced, so the reader selects up to the same number that
  // readNextEpoch copies.
  ObservationOptions all = options;
  all.maxSatellites = kMaxSatellites;
  if (!openObservations(source, all, input.reader, error)) return false;
  const ObservationHeader& header = input.reader.header;
  input.hasApprox = header.hasApprox;
  input.approx = ApproxPosition{header.approx[0], header.approx[1], header.approx[2]};
  // readNextEpoch looks up p2Slot only when this is true, which keeps a negative slot out of
  // slotValue.
  input.hasSecondCode = options.fourthType == "P2" && input.reader.p2Slot >= 0;
  return true;
}

bool readNextEpoch(ObservationInput& input, LabEpoch& lab, ConversionError& error) {
  if (!nextObservationEpoch(input.reader, error)) return false;
  const ObservedEpoch& read = input.reader.epoch;
  ObservationEpoch& e = lab.epoch;
  // The engine's record as the program reads it from tavorin-prep's file: the year in two
  // digits, the seconds converted from their text straight to single precision.
  e.year = read.year % 100;
  e.month = read.month;
  e.day = read.day;
  e.hour = read.hour;
  e.minute = read.minute;
  // One byte more than secondText, zeroed: copy adds no terminator and strtof needs one.
  char second[sizeof read.secondText + 1] = {};
  read.secondAsWritten().copy(second, sizeof read.secondText);
  e.second = std::strtof(second, nullptr);
  lab.year = read.year;
  lab.second = read.second;
  lab.flag = read.flag;
  // Takes the full lab.year and the double lab.second, because e.year has lost its century and
  // e.second is single precision.
  computeGpsWeekTime(lab.year, e.month, e.day, e.hour, e.minute, lab.second, lab.gpsWeek,
                     lab.secondsOfWeek);
  const int count = static_cast<int>(read.chosen.size());
  e.satelliteCount = count < kMaxSatellites ? count : kMaxSatellites;
  for (int i = 0; i < e.satelliteCount; ++i) {
    const ObservedSatellite& satellite = *read.chosen[static_cast<std::size_t>(i)];
    e.prn[i] = satellite.prn;
    e.pseudorange[i] = slotValue(satellite, input.reader.codeSlot);
    // Without P2 the entry is set to 0.0, so a reused LabEpoch keeps no value from an earlier
    // epoch.
    lab.secondCode[i] = input.hasSecondCode ? slotValue(satellite, input.reader.p2Slot) : 0.0;
  }
  lab.satellitesOverCapacity = 0;
  return true;
}

bool loadNavigation(LineReader& in, DataStore& store, long& dropped, ConversionError& error,
                    NavigationReport* reportOut) {
  NavigationReader reader;
  if (!openNavigation(in, reader, error)) return false;
  // Reset after the header is accepted: a refused header leaves the table untouched, while a later
  // failure leaves the records stored so far.
  store.ephemerisCount = 0;
  dropped = 0;
  while (nextNavigationRecord(reader, error)) {
    // A full table does not end the reading, so dropped covers the whole excess and an error
    // further on is still reported.
    if (store.ephemerisCount < kMaxEphemerides) {
      store.ephemerides[store.ephemerisCount++] = toEphemerisRecord(reader.record);
    } else {
      ++dropped;
    }
  }
  if (!error.message.empty()) return false;
  if (reader.recordsRead == 0) {
    error = ConversionError{0, "nenhum registro GPS no arquivo"};
    return false;
  }
  if (reportOut != nullptr) {
    NavigationReport& report = *reportOut;
    const NavigationHeader& header = reader.header;
    report.sourceVersion = header.versionText;
    // The reader's own count, not ephemerisCount, so records dropped above do not lower it.
    report.recordsWritten = reader.recordsRead;
    report.otherSystemRecords = reader.otherSystemRecords;
    report.otherGpsMessages = reader.otherGpsMessages;
    report.timeOffsetRecords = reader.timeOffsetRecords;
    report.earthOrientationRecords = reader.earthOrientationRecords;
    report.ionosphereRecordsSkipped = reader.ionosphereRecordsSkipped;
    report.blankFields = reader.blankFields;
    report.unreadableSpares = reader.unreadableSpares;
    report.hasIonosphere[0] = header.hasIonAlpha;
    report.hasIonosphere[1] = header.hasIonBeta;
    for (int k = 0; k < 4; ++k) {
      report.ionosphere[0][k] = header.ionAlpha[k];
      report.ionosphere[1][k] = header.ionBeta[k];
    }
    report.warnings = reader.warnings;
    report.warningCount = reader.warningCount;
  }
  return true;
}
