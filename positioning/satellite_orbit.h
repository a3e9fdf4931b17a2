#pragma once

#include <cstdint>
#include <cstdio>

#include "store/data_store.h"

// Broadcast-orbit constants of this system (not the textbook values).
constexpr double kEarthGM = 3.98601e14;                // m^3/s^2
constexpr double kEarthRotationRate = 7.292115147e-5;  // rad/s
constexpr double kKeplerTolerance = 1e-8;              // rad
constexpr int kKeplerMaxPasses = 100000;               // broadcast orbits need about ten
constexpr float kEphemerisWindowHours = 2.0f;          // h
constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;

// True when the record can be evaluated: sqrt(A) > 0, 0 <= e < 1, values 0 to 19 and
// the epoch second finite, and health (slot 24) 0.
bool isUsableEphemeris(const EphemerisRecord& record);

// Chooses the usable record of the PRN nearest in time to the epoch, dates included, at
// most kEphemerisWindowHours away (exactly 2 h qualifies); ties go to the later record in
// table order. Returns false, leaving chosen untouched, when there is none.
bool selectEphemeris(const DataStore& store, std::int32_t prn, const ObservationEpoch& epoch,
                     int& chosen);

// af0 + af1 * d + af2 * d^2, in s; d is the time from toe in s.
double computeSatClockOffset(double af0, double af1, double af2, double timeFromToe);

// Mean motion n0 = sqrt(GM / sqrtA^6), in rad/s; sqrtA in m^1/2.
double computeMeanMotion(double sqrtA);

// n0 + delta n, in rad/s.
double computeCorrectedMeanMotion(double computedMeanMotion, double deltaN);

// M0 + n * tk, in rad, not reduced.
double computeMeanAnomaly(double meanAnomalyAtToe, double correctedMeanMotion,
                          double timeFromEphemeris);

// Eccentric anomaly from Kepler's equation by fixed-point iteration until two passes differ
// by at most kKeplerTolerance; stops after kKeplerMaxPasses passes or at a NaN.
double solveKepler(double meanAnomaly, double eccentricity);

// cos(acos((cos E - e) / (1 - e cos E))).
double computeCosTrueAnomaly(double eccentricAnomaly, double eccentricity);

// sin(asin(sqrt(1 - e^2) sin E / (1 - e cos E))).
double computeSinTrueAnomaly(double eccentricAnomaly, double eccentricity);

// True anomaly in [0, 2 pi) from its sine and cosine by quadrant; a zero cosine gives
// pi/2 or 3 pi/2 by the sign of the sine.
double computeTrueAnomaly(double sinTrueAnomaly, double cosTrueAnomaly);

// v + omega, in rad.
double computeArgumentOfLatitude(double trueAnomaly, double argumentOfPerigee);

// Second-harmonic correction cs sin 2 phi + cc cos 2 phi (rad or m, as the coefficients).
double computeHarmonicCorrection(double sineCoefficient, double cosineCoefficient,
                                 double argumentOfLatitude);

// phi + delta u, in rad.
double computeCorrectedLatitude(double argumentOfLatitude, double latitudeCorrection);

// (sqrtA sqrtA)(1 - e cos E) + delta r, in m.
double computeOrbitRadius(double sqrtA, double eccentricity, double eccentricAnomaly,
                          double radiusCorrection);

// r cos u and r sin u, in m: the position in the orbital plane.
double computeOrbitPlaneX(double orbitRadius, double correctedLatitude);
double computeOrbitPlaneY(double orbitRadius, double correctedLatitude);

// i0 + IDOT tk + delta i, in rad.
double computeInclination(double inclinationAtToe, double inclinationRate, double timeFromEphemeris,
                          double inclinationCorrection);

// Omega0 + (OmegaDot - we) tk - we toe, in rad, not reduced.
double computeNodeLongitude(double nodeLongitudeAtWeek, double nodeRate, double timeFromEphemeris,
                            double toe);

// ECEF coordinates from the orbital plane, in m.
double computeSatX(double orbitPlaneX, double orbitPlaneY, double inclination,
                   double nodeLongitude);
double computeSatY(double orbitPlaneX, double orbitPlaneY, double inclination,
                   double nodeLongitude);
double computeSatZ(double orbitPlaneY, double inclination);

// (dx^2 + dy^2 + dz^2)^(1/2), in m: the distance from the receiver's approximate position to
// the satellite, from the coordinate differences satellite - receiver (m).
double computeGeometricRange(double dx, double dy, double dz);

// Fills satelliteWork[j][i] for slot i of epoch j at the given receiver clock estimate (s)
// and prints the slot's heading and X, Y, Z to out. Without a usable record it prints the
// heading only, keeps the two receive-side times, zeroes the rest and returns false. A null
// out prints nothing.
bool computeSatellite(DataStore& store, int j, int i, double receiverClockEstimate, std::FILE* out);

// What the iterations of epoch j share, as computeSatellite works it out: the receive time
// (s of the GPS week) and each slot's record (-1 when the slot has no usable one).
struct EpochRecords {
  double receiveTime;
  int chosen[kMaxSatellites];
};
EpochRecords chooseEpochRecords(const DataStore& store, int j);

// The table's record indices by PRN, each PRN's in table order, for a caller that chooses
// records for many epochs of one table; rebuilt whenever the table changes.
struct RecordIndex {
  int count = 0;
  int order[kMaxEphemerides];
  // By table index: each record's day number and hours of the day, and whether usable.
  std::int64_t day[kMaxEphemerides];
  double hours[kMaxEphemerides];
  bool usable[kMaxEphemerides];
};
void buildRecordIndex(const DataStore& store, RecordIndex& index);

// selectEphemeris and chooseEpochRecords looking only at the PRN's records: the same choice.
bool selectEphemeris(const DataStore& store, const RecordIndex& index, std::int32_t prn,
                     const ObservationEpoch& epoch, int& chosen);
EpochRecords chooseEpochRecords(const DataStore& store, const RecordIndex& index, int j);

// computeSatellite with the choices of chooseEpochRecords, so that an epoch's iterations
// neither search the table nor date the epoch again; the same values, bit for bit.
bool computeSatellite(DataStore& store, int j, int i, const EpochRecords& records,
                      double receiverClockEstimate, std::FILE* out);
