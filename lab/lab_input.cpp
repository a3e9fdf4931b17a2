#include "lab/lab_input.h"

#include <cstdlib>
#include <memory>

#include "prep/nav_converter.h"
#include "rinex/navigation_reader.h"
#include "rinex_std/civil_time.h"

namespace {

using FilePointer = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

}  // namespace

void computeGpsWeekTime(int year, int month, int day, int hour, int minute, double second,
                        long& week, double& secondsOfWeek) {
  const long days = daysFromCivil(year, month, day) - daysFromCivil(1980, 1, 6);
  week = days >= 0 ? days / 7 : (days - 6) / 7;
  const long dayOfWeek = days - week * 7;
  secondsOfWeek = static_cast<double>(dayOfWeek * 86400 + hour * 3600 + minute * 60) + second;
}

bool openObservationInput(LineReader& source, const ObservationOptions& options,
                          ObservationInput& input, ConversionError& error) {
  ObservationOptions all = options;
  all.maxSatellites = kMaxSatellites;
  if (!openObservations(source, all, input.reader, error)) return false;
  const ObservationHeader& header = input.reader.header;
  input.hasApprox = header.hasApprox;
  input.approx = ApproxPosition{header.approx[0], header.approx[1], header.approx[2]};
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
  char second[sizeof read.secondText + 1] = {};
  read.secondAsWritten().copy(second, sizeof read.secondText);
  e.second = std::strtof(second, nullptr);
  lab.year = read.year;
  lab.second = read.second;
  lab.flag = read.flag;
  computeGpsWeekTime(lab.year, e.month, e.day, e.hour, e.minute, lab.second, lab.gpsWeek,
                     lab.secondsOfWeek);
  const int count = static_cast<int>(read.chosen.size());
  e.satelliteCount = count < kMaxSatellites ? count : kMaxSatellites;
  for (int i = 0; i < e.satelliteCount; ++i) {
    const ObservedSatellite& satellite = *read.chosen[static_cast<std::size_t>(i)];
    e.prn[i] = satellite.prn;
    e.pseudorange[i] = slotValue(satellite, input.reader.codeSlot);
    lab.secondCode[i] = input.hasSecondCode ? slotValue(satellite, input.reader.p2Slot) : 0.0;
  }
  lab.satellitesOverCapacity = 0;
  return true;
}

bool loadNavigation(LineReader& reader, DataStore& store, long& dropped, ConversionError& error,
                    NavigationReport* reportOut) {
  FilePointer converted(std::tmpfile(), &std::fclose);
  if (!converted) {
    error = ConversionError{0, "nao foi possivel criar um arquivo temporario"};
    return false;
  }
  NavigationReport report;
  if (!convertNavigation(reader, converted.get(), "navegacao", report, error)) return false;
  std::rewind(converted.get());
  readEphemerides(converted.get(), store);
  dropped = report.recordsWritten - store.ephemerisCount;
  if (reportOut != nullptr) *reportOut = report;
  return true;
}
