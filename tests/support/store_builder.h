#pragma once

#include <cstdint>
#include <memory>

#include "store/data_store.h"

// Stores built by hand for tests: epochs, satellite slots and broadcast records.
namespace support {

// A zero-filled store on the heap (it is too large for a test's stack under ASan).
std::unique_ptr<DataStore> makeStore();

// A date and time as written in RINEX 2 (two-digit year).
struct EpochTime {
  std::int32_t year;
  std::int32_t month;
  std::int32_t day;
  std::int32_t hour;
  std::int32_t minute;
  float second;
};

// A circular broadcast orbit: e, omega and the six harmonic terms zero.
struct CircularOrbit {
  double sqrtA;                  // m^1/2
  double inclination;            // rad at toe
  double node;                   // rad, OMEGA0
  double meanAnomaly;            // rad at toe
  double toe;                    // s of the week
  double af0;                    // s
  double af1;                    // s/s
  double deltaN = 0.0;           // rad/s
  double nodeRate = 0.0;         // rad/s
  double inclinationRate = 0.0;  // rad/s
};

// A record of the PRN with its clock epoch at time and the given orbit.
EphemerisRecord makeRecord(std::int32_t prn, const EpochTime& time, const CircularOrbit& orbit);

// The first record of the fixture rinex/standard.05n, typed from the file: PRN 1 at
// 05-04-02 02:00:00 with its 31 values.
EphemerisRecord workedRecord();

// Appends a record to the store's table.
void addRecord(DataStore& store, const EphemerisRecord& record);

// Sets the date and time of epoch j and clears its slots.
void setEpoch(DataStore& store, int j, const EpochTime& time);

// Appends a satellite slot to epoch j.
void addSlot(DataStore& store, int j, std::int32_t prn, double pseudorange);

}  // namespace support
