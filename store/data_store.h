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
  float second;                 // s
  std::int32_t satelliteCount;  // slots in use, 0 to kMaxSatellites
  std::int32_t prn[kMaxSatellites];
  double pseudorange[kMaxSatellites];  // m, same index as prn
};

// The 31 broadcast values of a GPS navigation record, in file order: the three clock terms
// of the PRN / EPOCH / SV CLK line, then four per BROADCAST ORBIT line (the seventh has three
// values, and may stop after the transmission time).
enum EphemerisValue {
  kClockBias = 0,          // s (af0)
  kClockDrift = 1,         // s/s (af1)
  kClockDriftRate = 2,     // s/s^2 (af2)
  kIssueOfData = 3,        // IODE
  kCrs = 4,                // m
  kDeltaN = 5,             // rad/s
  kM0 = 6,                 // rad
  kCuc = 7,                // rad
  kEccentricity = 8,       // e
  kCus = 9,                // rad
  kSqrtA = 10,             // m^(1/2)
  kToe = 11,               // s of the GPS week
  kCic = 12,               // rad
  kOmega0 = 13,            // rad
  kCis = 14,               // rad
  kI0 = 15,                // rad
  kCrc = 16,               // m
  kOmega = 17,             // rad
  kOmegaDot = 18,          // rad/s
  kIdot = 19,              // rad/s
  kL2Codes = 20,           // codes on L2
  kGpsWeek = 21,           // week of toe
  kL2PDataFlag = 22,       // L2 P data flag
  kAccuracy = 23,          // m (SV accuracy)
  kHealth = 24,            // SV health, 0 is healthy
  kGroupDelay = 25,        // s (TGD)
  kIssueOfClock = 26,      // IODC
  kTransmissionTime = 27,  // s of the GPS week
  kFitInterval = 28,       // h
  kSpare1 = 29,
  kSpare2 = 30,
};
constexpr int kClockLineValues = 3;  // on the PRN / EPOCH / SV CLK line
constexpr int kOrbitLineValues = 4;  // on BROADCAST ORBIT lines 1 to 6 (7 holds the last 4)
constexpr int kOrbitLines = 7;
static_assert(kClockLineValues + kOrbitLines * kOrbitLineValues == kEphemerisValues,
              "the record's lines hold the 31 values");

// One broadcast ephemeris record: PRN, clock epoch and the 31 values in file order
// (EphemerisValue names each).
struct EphemerisRecord {
  std::int32_t prn;
  std::int32_t year;
  std::int32_t month;
  std::int32_t day;
  std::int32_t hour;
  std::int32_t minute;
  float second;  // s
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
  double receiveTime;          // s of the GPS week
  double rawTransmitTime;      // s
  double satClockOffset;       // s
  double travelTime;           // s
  double transmitTime;         // s
  double timeFromEphemeris;    // s
  double computedMeanMotion;   // rad/s
  double correctedMeanMotion;  // rad/s
  double meanAnomaly;          // rad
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

// A file a reader loaded, by device and inode, so that no result is saved over it.
struct LoadedFile {
  std::uint64_t present;  // 0 until a file is loaded
  std::uint64_t device;
  std::uint64_t inode;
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
  LoadedFile observationFile;  // the last file option 1 opened
  LoadedFile navigationFile;   // the last file option 3 opened
};

// The counts bound what is looked at; a count outside its capacity (a store no reader made)
// is taken as the nearest bound.
inline int countInUse(std::int32_t count, int capacity) {
  if (count < 0) return 0;
  return count < capacity ? count : capacity;
}
inline int epochsInUse(const DataStore& store) { return countInUse(store.epochCount, kMaxEpochs); }
inline int recordsInUse(const DataStore& store) {
  return countInUse(store.ephemerisCount, kMaxEphemerides);
}
inline int slotsInUse(const ObservationEpoch& epoch) {
  return countInUse(epoch.satelliteCount, kMaxSatellites);
}
