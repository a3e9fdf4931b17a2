#pragma once

#include <cstdint>

// Capacities of the one in-memory store. The ephemeris table holds a whole day of a
// combined broadcast file (about 450 records) with room to spare.
constexpr int kMaxEpochs = 30;
constexpr int kMaxSatellites = 20;
constexpr int kMaxEphemerides = 2000;
constexpr int kEphemerisValues = 31;

// Receiver position from the observation header, ECEF.
struct ApproxPosition {
  double x;  // m
  double y;  // m
  double z;  // m
};

// One observation epoch as read; the year keeps the file's two digits (7 for 2007).
struct ObservationEpoch {
  std::int32_t year;
  std::int32_t month;
  std::int32_t day;
  std::int32_t hour;
  std::int32_t minute;
  float second;                             // s
  std::int32_t satelliteCount;              // slots in use, 0 to kMaxSatellites
  std::int32_t prn[kMaxSatellites];
  double pseudorange[kMaxSatellites];       // m, same index as prn
};

// One broadcast ephemeris record: PRN, clock epoch and the 31 values in file order
// (clock bias, drift, drift rate, then the seven broadcast-orbit lines).
struct EphemerisRecord {
  std::int32_t prn;
  std::int32_t year;
  std::int32_t month;
  std::int32_t day;
  std::int32_t hour;
  std::int32_t minute;
  float second;                             // s
  double values[kEphemerisValues];
};

// Adjusted receiver position and clock of one epoch.
struct EpochSolution {
  double x;              // m
  double y;              // m
  double z;              // m
  double receiverClock;  // s
};

// Every time, clock and orbit quantity of one epoch and satellite slot.
struct SatelliteWork {
  double receiveTime;            // s of the GPS week
  double rawTransmitTime;        // s
  double satClockOffset;         // s
  double travelTime;             // s
  double transmitTime;           // s
  double timeFromEphemeris;      // s
  double computedMeanMotion;     // rad/s
  double correctedMeanMotion;    // rad/s
  double meanAnomaly;            // rad
  double sinTrueAnomaly;
  double cosTrueAnomaly;
  double eccentricAnomaly;       // rad
  double trueAnomaly;            // rad, in [0, 2 pi)
  double argumentOfLatitude;     // rad
  double latitudeCorrection;     // rad
  double radiusCorrection;       // m
  double correctedLatitude;      // rad
  double orbitRadius;            // m
  double orbitPlaneX;            // m
  double orbitPlaneY;            // m
  double inclination;            // rad
  double nodeLongitude;          // rad
  double satX;                   // m, ECEF
  double satY;                   // m, ECEF
  double satZ;                   // m, ECEF
  double inclinationCorrection;  // rad
};

// The program's single store. Readers replace only their own members; nothing is ever
// cleared, and the counts bound what is looked at.
struct DataStore {
  ApproxPosition approx;
  std::int32_t epochCount;  // 0 to kMaxEpochs
  ObservationEpoch epochs[kMaxEpochs];
  std::int32_t ephemerisCount;
  EphemerisRecord ephemerides[kMaxEphemerides];
  EpochSolution solutions[kMaxEpochs];
  SatelliteWork satelliteWork[kMaxEpochs][kMaxSatellites];
};
