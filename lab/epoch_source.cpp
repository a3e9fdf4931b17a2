#include "lab/epoch_source.h"

#include <climits>
#include <cmath>
#include <limits>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A slot's value, NaN where the file left it blank (or wrote 0).
double valueOrNaN(const ObservedSatellite& satellite, int slot) {
  const double value = slotValue(satellite, slot);
  return value != 0.0 ? value : kNaN;
}

}  // namespace

bool openEpochSource(LineReader& in, const ObservationOptions& options, int capacity,
                     EpochSource& source, ConversionError& error) {
  ObservationOptions all = options;
  all.maxSatellites = capacity > 0 ? capacity : INT_MAX;
  if (!openObservations(in, all, source.reader, error)) return false;
  const ObservationHeader& header = source.reader.header;
  source.hasApprox = header.hasApprox;
  for (int k = 0; k < 3; ++k) source.approx[k] = header.approx[k];
  source.hasSecondCode = options.fourthType == "P2" && source.reader.p2Slot >= 0;
  return true;
}

bool readEpoch(EpochSource& source, MeasurementEpoch& epoch, ConversionError& error) {
  if (!nextObservationEpoch(source.reader, error)) return false;
  const ObservedEpoch& read = source.reader.epoch;
  EpochCalendar& c = epoch.calendar;
  c.year = read.year;
  c.month = read.month;
  c.day = read.day;
  c.hour = read.hour;
  c.minute = read.minute;
  c.second = read.second;
  c.secondLength = read.secondLength;
  for (std::size_t k = 0; k < sizeof c.secondText; ++k) c.secondText[k] = read.secondText[k];
  epoch.time = computeGpsTime(c.year, c.month, c.day, c.hour, c.minute, c.second);
  epoch.flag = read.flag;
  epoch.satellites.resize(read.chosen.size());
  for (std::size_t i = 0; i < read.chosen.size(); ++i) {
    const ObservedSatellite& satellite = *read.chosen[i];
    SatelliteMeasurement& m = epoch.satellites[i];
    m.satellite = {GnssSystem::gps, satellite.prn};
    // The code as written: the reader gives out only satellites that have it.
    m.code = slotValue(satellite, source.reader.codeSlot);
    m.secondCode = source.hasSecondCode ? valueOrNaN(satellite, source.reader.p2Slot) : kNaN;
    m.phase = m.doppler = m.strength = kNaN;
  }
  return true;
}
