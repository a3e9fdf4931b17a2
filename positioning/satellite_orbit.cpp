/*
 * Computes where a GPS satellite was when it sent the signal received at an epoch. An ephemeris
 * record is chosen by PRN and nearness in time, either by scanning the table or through a
 * RecordIndex built beforehand, and both ways share selectAmong so that they agree.
 * computeSatellite then goes from receive time to transmit time, lets computeOrbit run the orbit
 * steps, and turns the orbital-plane position into Earth-fixed X, Y, Z. Results go into the
 * store's satelliteWork entry, where later steps read what earlier ones left.
 */
#include "positioning/satellite_orbit.h"

#include <algorithm>
#include <cmath>

#include "format/number_format.h"
#include "positioning/gps_time.h"

namespace {

constexpr double kHoursPerMinute = 1.0 / 60.0;
constexpr double kHoursPerSecond = 1.0 / 3600.0;
constexpr double kHalfPi = kPi / 2.0;

// "\n\t  X \t\t[slot] = %lf" and the same for Y and Z.
void printCoordinate(std::FILE* out, char axis, int slot, double value) {
  if (out == nullptr) return;
  TextWriter line(out);
  line.text("\n\t  ").character(axis).text(" \t\t[").integer(slot).text("] = ").fixed(value, 6);
}

// Time of day as a fraction of hours, without the date: 13:30:36 gives 13 + 0.5 + 0.01 = 13.51.
double hoursOfDay(std::int32_t hour, std::int32_t minute, float second) {
  return static_cast<double>(hour) + static_cast<double>(minute) * kHoursPerMinute +
         static_cast<double>(second) * kHoursPerSecond;
}

// The orbit steps, each result stored as soon as it is known.
void computeOrbit(const double* v, SatelliteWork& w) {
  // The order follows the data: each step reads values computed above it. The caller must have set
  // w.timeFromEphemeris already, since it drives the mean anomaly, the inclination and the node.
  const double sqrtA = v[kSqrtA];
  const double e = v[kEccentricity];
  const double tk = w.timeFromEphemeris;
  w.computedMeanMotion = computeMeanMotion(sqrtA);
  w.correctedMeanMotion = computeCorrectedMeanMotion(w.computedMeanMotion, v[kDeltaN]);
  w.meanAnomaly = computeMeanAnomaly(v[kM0], w.correctedMeanMotion, tk);
  w.eccentricAnomaly = solveKepler(w.meanAnomaly, e);
  w.cosTrueAnomaly = computeCosTrueAnomaly(w.eccentricAnomaly, e);
  w.sinTrueAnomaly = computeSinTrueAnomaly(w.eccentricAnomaly, e);
  w.trueAnomaly = computeTrueAnomaly(w.sinTrueAnomaly, w.cosTrueAnomaly);
  w.argumentOfLatitude = computeArgumentOfLatitude(w.trueAnomaly, v[kOmega]);
  // The latitude, radius and inclination corrections all take the uncorrected argument of
  // latitude; the corrected one is used only for the position in the plane.
  w.latitudeCorrection = computeHarmonicCorrection(v[kCus], v[kCuc], w.argumentOfLatitude);
  w.radiusCorrection = computeHarmonicCorrection(v[kCrs], v[kCrc], w.argumentOfLatitude);
  w.correctedLatitude = computeCorrectedLatitude(w.argumentOfLatitude, w.latitudeCorrection);
  w.orbitRadius = computeOrbitRadius(sqrtA, e, w.eccentricAnomaly, w.radiusCorrection);
  w.orbitPlaneX = computeOrbitPlaneX(w.orbitRadius, w.correctedLatitude);
  w.orbitPlaneY = computeOrbitPlaneY(w.orbitRadius, w.correctedLatitude);
  w.inclinationCorrection = computeHarmonicCorrection(v[kCis], v[kCic], w.argumentOfLatitude);
  w.inclination = computeInclination(v[kI0], v[kIdot], tk, w.inclinationCorrection);
  w.nodeLongitude = computeNodeLongitude(v[kOmega0], v[kOmegaDot], tk, v[kToe]);
}

}  // namespace

bool isUsableEphemeris(const EphemerisRecord& record) {
  const double* v = record.values;
  // One NaN or infinity among these slots would spread through the orbit formulas into the
  // coordinates, so the record is refused as a whole. Health lies outside this loop, but a NaN
  // there fails the comparison with 0 below.
  for (int slot = kClockBias; slot <= kIdot; ++slot) {
    if (!std::isfinite(v[slot])) return false;
  }
  return std::isfinite(record.second) && v[kSqrtA] > 0.0 && v[kEccentricity] >= 0.0 &&
         v[kEccentricity] < 1.0 && v[kHealth] == 0.0;
}

namespace {

// The records the choice looks at, n = 0..count-1 in table order: record(n) is the table
// index (-1: another PRN's), with day(n), hours(n) and usable(n) its date and time as
// compared and whether it can be evaluated.
struct TableRecords {
  const EphemerisRecord* records;
  int count;
  std::int32_t prn;
  int record(int n) const { return records[n].prn == prn ? n : -1; }
  std::int64_t day(int n) const {
    return computeDayNumber(records[n].day, records[n].month, records[n].year);
  }
  double hours(int n) const {
    return hoursOfDay(records[n].hour, records[n].minute, records[n].second);
  }
  bool usable(int n) const { return isUsableEphemeris(records[n]); }
};

// Offers the same members as TableRecords, but n counts within one PRN's run of index->order and
// the dates come ready from the index. No entry belongs to another PRN, so record(n) is never -1
// here.
struct IndexedRecords {
  const RecordIndex* index;
  const int* first;  // the PRN's entries of index->order
  int count;
  int record(int n) const { return first[n]; }
  std::int64_t day(int n) const { return index->day[first[n]]; }
  double hours(int n) const { return index->hours[first[n]]; }
  bool usable(int n) const { return index->usable[first[n]]; }
};

// The one selection rule for both record sources. Records must offer count, record, day, hours and
// usable, and must present a PRN's records in table order, because ties are settled by which comes
// last.
template <typename Records>
bool selectAmong(const Records& records, const ObservationEpoch& epoch, int& chosen) {
  const std::int64_t epochDay = computeDayNumber(epoch.day, epoch.month, epoch.year);
  const double epochHours = hoursOfDay(epoch.hour, epoch.minute, epoch.second);
  // Starting from the window width lets one comparison test both the limit and the best so far.
  float best = kEphemerisWindowHours;
  bool found = false;
  for (int n = 0; n < records.count; ++n) {
    const int k = records.record(n);
    if (k < 0) continue;
    // Whole days are added as hours, so midnight needs no special case: for an epoch at 00:30 and
    // a record at 23:00 the day before, -1 * 24 + (23 - 0.5) = -1.5, which becomes 1.5 h. The
    // narrowing to float comes before the comparison, so differences that round to the same float
    // count as ties.
    float delta = static_cast<float>(static_cast<double>(records.day(n) - epochDay) * 24.0 +
                                     (records.hours(n) - epochHours));
    if (delta < 0.0f) delta = delta * -1.0f;
    // "Not greater" lets equal differences replace the choice: the later record wins.
    if (delta <= best && records.usable(n)) {
      // The best difference shrinks only for a usable record; otherwise a nearer unusable one
      // would shut out a usable one farther away.
      best = delta;
      chosen = k;
      found = true;
    }
  }
  return found;
}

}  // namespace

// Scans the whole table and works out the dates on each call, so it needs no index and sees the
// table as it stands.
bool selectEphemeris(const DataStore& store, std::int32_t prn, const ObservationEpoch& epoch,
                     int& chosen) {
  return selectAmong(TableRecords{store.ephemerides, recordsInUse(store), prn}, epoch, chosen);
}

// Computes the date and usability of each record once, then sorts the table indices, leaving the
// records where they are. The index describes the store at this moment and is not updated by later
// changes.
void buildRecordIndex(const DataStore& store, RecordIndex& index) {
  index.count = recordsInUse(store);
  for (int k = 0; k < index.count; ++k) {
    index.order[k] = k;
    const EphemerisRecord& record = store.ephemerides[k];
    index.day[k] = computeDayNumber(record.day, record.month, record.year);
    index.hours[k] = hoursOfDay(record.hour, record.minute, record.second);
    index.usable[k] = isUsableEphemeris(record);
  }
  const EphemerisRecord* records = store.ephemerides;
  // std::sort does not keep equal elements in order, so the table index is the second key; without
  // it the tie rule of selectAmong could pick a different record than the table scan. Records with
  // PRNs 5, 3, 5, 3 give the order 1, 3, 0, 2.
  std::sort(index.order, index.order + index.count, [records](int a, int b) {
    return records[a].prn != records[b].prn ? records[a].prn < records[b].prn : a < b;
  });
}

bool selectEphemeris(const DataStore& store, const RecordIndex& index, std::int32_t prn,
                     const ObservationEpoch& epoch, int& chosen) {
  const EphemerisRecord* records = store.ephemerides;
  const int* end = index.order + index.count;
  // The binary search relies on the order being sorted by PRN. For a PRN with no records the run
  // that follows is empty, count is 0 and the selection returns false.
  const int* first = std::lower_bound(
      index.order, end, prn, [records](int k, std::int32_t p) { return records[k].prn < p; });
  const int* last = first;
  while (last != end && records[*last].prn == prn) ++last;
  return selectAmong(IndexedRecords{&index, first, static_cast<int>(last - first)}, epoch, chosen);
}

double computeSatClockOffset(double af0, double af1, double af2, double timeFromToe) {
  return af0 + af1 * timeFromToe + af2 * std::pow(timeFromToe, 2.0);
}

// sqrtA to the sixth power is the cube of the semi-major axis, so this is Kepler's third law
// without first squaring sqrtA.
double computeMeanMotion(double sqrtA) { return std::pow(kEarthGM / std::pow(sqrtA, 6.0), 0.5); }

double computeCorrectedMeanMotion(double computedMeanMotion, double deltaN) {
  return computedMeanMotion + deltaN;
}

double computeMeanAnomaly(double meanAnomalyAtToe, double correctedMeanMotion,
                          double timeFromEphemeris) {
  return meanAnomalyAtToe + correctedMeanMotion * timeFromEphemeris;
}

// A NaN difference fails both comparisons, so non-finite input ends the loop at once.
double solveKepler(double meanAnomaly, double eccentricity) {
  // The starting value is already one substitution of M into Kepler's equation. With e = 0 it
  // equals M, the first pass changes nothing and the loop ends there.
  double anomaly = meanAnomaly + eccentricity * std::sin(meanAnomaly);
  for (int pass = 0; pass < kKeplerMaxPasses; ++pass) {
    const double previous = anomaly;
    anomaly = meanAnomaly + eccentricity * std::sin(previous);
    const double change = anomaly - previous;
    if (!(change > kKeplerTolerance || change < -kKeplerTolerance)) break;
  }
  return anomaly;
}

double computeCosTrueAnomaly(double eccentricAnomaly, double eccentricity) {
  return std::cos(std::acos((std::cos(eccentricAnomaly) - eccentricity) /
                            (1.0 - eccentricity * std::cos(eccentricAnomaly))));
}

double computeSinTrueAnomaly(double eccentricAnomaly, double eccentricity) {
  return std::sin(
      std::asin(std::pow(1.0 - std::pow(eccentricity, 2.0), 0.5) * std::sin(eccentricAnomaly) /
                (1.0 - eccentricity * std::cos(eccentricAnomaly))));
}

// atan alone covers only -pi/2 to pi/2, and the quotient cannot tell opposite quadrants apart.
// Sine -0.6 with cosine 0.8 and sine 0.6 with cosine -0.8 both give atan(-0.75) = -0.6435; the
// first becomes 5.6397 by adding 2 pi, the second 2.4981 by adding pi.
double computeTrueAnomaly(double sinTrueAnomaly, double cosTrueAnomaly) {
  const double principal = std::atan(sinTrueAnomaly / cosTrueAnomaly);
  if (cosTrueAnomaly > 0.0) return sinTrueAnomaly >= 0.0 ? principal : principal + kTwoPi;
  if (cosTrueAnomaly < 0.0) return principal + kPi;
  // With a zero cosine the quotient is infinite or NaN, so the angle is set directly and principal
  // is not used.
  if (cosTrueAnomaly == 0.0) return sinTrueAnomaly >= 0.0 ? kHalfPi : kPi + kHalfPi;
  // Only a NaN cosine gets this far, and principal is then NaN as well, so the bad input stays
  // visible in the result.
  return principal;
}

double computeArgumentOfLatitude(double trueAnomaly, double argumentOfPerigee) {
  return trueAnomaly + argumentOfPerigee;
}

double computeHarmonicCorrection(double sineCoefficient, double cosineCoefficient,
                                 double argumentOfLatitude) {
  return sineCoefficient * std::sin(2.0 * argumentOfLatitude) +
         cosineCoefficient * std::cos(2.0 * argumentOfLatitude);
}

double computeCorrectedLatitude(double argumentOfLatitude, double latitudeCorrection) {
  return argumentOfLatitude + latitudeCorrection;
}

double computeOrbitRadius(double sqrtA, double eccentricity, double eccentricAnomaly,
                          double radiusCorrection) {
  return (sqrtA * sqrtA) * (1.0 - eccentricity * std::cos(eccentricAnomaly)) + radiusCorrection;
}

double computeOrbitPlaneX(double orbitRadius, double correctedLatitude) {
  return orbitRadius * std::cos(correctedLatitude);
}

double computeOrbitPlaneY(double orbitRadius, double correctedLatitude) {
  return orbitRadius * std::sin(correctedLatitude);
}

double computeInclination(double inclinationAtToe, double inclinationRate, double timeFromEphemeris,
                          double inclinationCorrection) {
  return inclinationAtToe + inclinationRate * timeFromEphemeris + inclinationCorrection;
}

// The Earth's rotation is taken off for the whole time since the start of the week, toe + tk: the
// tk part sits in the rate difference and the toe part in the last term. That makes the longitude
// Earth-fixed.
double computeNodeLongitude(double nodeLongitudeAtWeek, double nodeRate, double timeFromEphemeris,
                            double toe) {
  return nodeLongitudeAtWeek + (nodeRate - kEarthRotationRate) * timeFromEphemeris -
         kEarthRotationRate * toe;
}

// The plane's y axis is tilted by the inclination, then both axes are turned about Z by the node
// longitude. computeSatY is the other half of the same rotation, so the signs of the two must stay
// matched.
double computeSatX(double orbitPlaneX, double orbitPlaneY, double inclination,
                   double nodeLongitude) {
  return orbitPlaneX * std::cos(nodeLongitude) -
         orbitPlaneY * std::cos(inclination) * std::sin(nodeLongitude);
}

double computeSatY(double orbitPlaneX, double orbitPlaneY, double inclination,
                   double nodeLongitude) {
  return orbitPlaneX * std::sin(nodeLongitude) +
         orbitPlaneY * std::cos(inclination) * std::cos(nodeLongitude);
}

// Turning about Z leaves this coordinate alone, so the node longitude does not enter.
double computeSatZ(double orbitPlaneY, double inclination) {
  return orbitPlaneY * std::sin(inclination);
}

double computeGeometricRange(double dx, double dy, double dz) {
  return std::pow(std::pow(dx, 2.0) + std::pow(dy, 2.0) + std::pow(dz, 2.0), 0.5);
}

namespace {

double receiveTimeOf(const ObservationEpoch& epoch) {
  const int dayOfWeek = computeDayOfWeek(epoch.day, epoch.month, epoch.year);
  return computeSecondsOfWeek(static_cast<double>(dayOfWeek), static_cast<double>(epoch.hour),
                              static_cast<double>(epoch.minute), static_cast<double>(epoch.second));
}

// Index 0 is a real record, so a failed search has to be reported as -1 rather than by the initial
// value.
int chooseRecord(const DataStore& store, const ObservationEpoch& epoch, int i) {
  int chosen = 0;
  return selectEphemeris(store, epoch.prn[i], epoch, chosen) ? chosen : -1;
}

}  // namespace

EpochRecords chooseEpochRecords(const DataStore& store, const RecordIndex& index, int j) {
  const ObservationEpoch& epoch = store.epochs[j];
  // Entries past the slots in use stay 0, which is also a valid table index; only slots below
  // slotsInUse may be read.
  EpochRecords records{};
  records.receiveTime = receiveTimeOf(epoch);
  const int slots = slotsInUse(epoch);
  for (int i = 0; i < slots; ++i) {
    int chosen = 0;
    records.chosen[i] = selectEphemeris(store, index, epoch.prn[i], epoch, chosen) ? chosen : -1;
  }
  return records;
}

EpochRecords chooseEpochRecords(const DataStore& store, int j) {
  const ObservationEpoch& epoch = store.epochs[j];
  EpochRecords records{};
  records.receiveTime = receiveTimeOf(epoch);
  const int slots = slotsInUse(epoch);
  for (int i = 0; i < slots; ++i) records.chosen[i] = chooseRecord(store, epoch, i);
  return records;
}

// For a single satellite: makes the choices for this slot alone and passes them on. The other
// entries of chosen are left at 0 and are not read by the overload called here.
bool computeSatellite(DataStore& store, int j, int i, double receiverClockEstimate,
                      std::FILE* out) {
  EpochRecords records{};
  records.receiveTime = receiveTimeOf(store.epochs[j]);
  records.chosen[i] = chooseRecord(store, store.epochs[j], i);
  return computeSatellite(store, j, i, records, receiverClockEstimate, out);
}

bool computeSatellite(DataStore& store, int j, int i, const EpochRecords& records,
                      double receiverClockEstimate, std::FILE* out) {
  const ObservationEpoch& epoch = store.epochs[j];
  SatelliteWork& w = store.satelliteWork[j][i];
  if (out != nullptr) {
    TextWriter(out).text("\n\n\t  Satelite ").integer(epoch.prn[i]).character(' ');
  }
  // Clears what an earlier iteration left, so that a slot without a record does not keep old
  // coordinates.
  w = SatelliteWork{};
  w.receiveTime = records.receiveTime;
  w.rawTransmitTime = computeRawTransmitTime(w.receiveTime, epoch.pseudorange[i]);
  const int chosen = records.chosen[i];
  if (chosen < 0) return false;
  const double* v = store.ephemerides[chosen].values;
  // The refined transmit time needs the satellite clock offset, which itself depends on time. The
  // raw transmit time, taken from the pseudorange alone, breaks that circle.
  w.satClockOffset = computeSatClockOffset(v[kClockBias], v[kClockDrift], v[kClockDriftRate],
                                           computeTimeFromEphemeris(w.rawTransmitTime, v[kToe]));
  w.travelTime = computeTravelTime(epoch.pseudorange[i], receiverClockEstimate, w.satClockOffset);
  w.transmitTime = computeTransmitTime(w.receiveTime, w.travelTime);
  // Measured again from the refined transmit time; computeOrbit reads this value, not the one used
  // for the clock offset.
  w.timeFromEphemeris = computeTimeFromEphemeris(w.transmitTime, v[kToe]);
  computeOrbit(v, w);
  w.satX = computeSatX(w.orbitPlaneX, w.orbitPlaneY, w.inclination, w.nodeLongitude);
  printCoordinate(out, 'X', i + 1, w.satX);
  w.satY = computeSatY(w.orbitPlaneX, w.orbitPlaneY, w.inclination, w.nodeLongitude);
  printCoordinate(out, 'Y', i + 1, w.satY);
  w.satZ = computeSatZ(w.orbitPlaneY, w.inclination);
  printCoordinate(out, 'Z', i + 1, w.satZ);
  return true;
}
