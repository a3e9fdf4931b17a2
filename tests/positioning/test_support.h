#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "store/data_store.h"

namespace testing_support {

// A zero-filled store on the heap (it is too large for a test's stack under ASan).
std::unique_ptr<DataStore> makeStore();

// The whole content of a stream, read from its start.
std::string readAll(std::FILE* stream);

// Binds the console token stream to a copy of text for the lifetime of the object.
class ScriptedInput {
 public:
  explicit ScriptedInput(const std::string& text);
  ~ScriptedInput();
  ScriptedInput(const ScriptedInput&) = delete;
  ScriptedInput& operator=(const ScriptedInput&) = delete;

 private:
  std::string text_;
  std::FILE* stream_;
};

// Redirects a standard stream's descriptor (1 or 2) into a temporary file until text()
// is called, which restores it and returns what was written.
class CapturedDescriptor {
 public:
  explicit CapturedDescriptor(int descriptor);
  ~CapturedDescriptor();
  CapturedDescriptor(const CapturedDescriptor&) = delete;
  CapturedDescriptor& operator=(const CapturedDescriptor&) = delete;
  std::string text();

 private:
  void restore();
  int descriptor_;
  int saved_;
  std::FILE* file_;
};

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

// Appends a record to the store's table.
void addRecord(DataStore& store, const EphemerisRecord& record);

// Sets the date and time of epoch j and clears its slots.
void setEpoch(DataStore& store, int j, const EpochTime& time);

// Appends a satellite slot to epoch j.
void addSlot(DataStore& store, int j, std::int32_t prn, double pseudorange);

}  // namespace testing_support
