#pragma once

#include <cstddef>
#include <vector>

#include "gnss/gnss_time.h"
#include "gnss/satellite.h"

// One observation epoch of any number of satellites, as the lab's models take it.

// A satellite's values at the epoch; every value NaN where the file has none or none was
// asked for.
struct SatelliteMeasurement {
  SatelliteId satellite;
  double code;        // m, the chosen code pseudorange
  double secondCode;  // m, the second code (P2) where asked for
  double phase;       // cycles, where asked for
  double doppler;     // Hz, where asked for
  double strength;    // dB-Hz (or the file's unit), where asked for
  // The RINEX 3 band digit of the code and of the second code ('1' L1/E1/G1, '2' L2/B1I/G2,
  // '5' L5/E5a, '6' B3I, '7' E5b/B2I, ...): with the system (and a GLONASS channel) their
  // frequencies.
  char codeBand = '1';
  char secondBand = '2';
};

// The epoch's date and time as the file writes them (the receiver's clock reading).
struct EpochCalendar {
  int year = 0;  // four digits
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  double second = 0.0;       // s of the minute
  char secondText[11] = {};  // the seconds as written, without blanks (not terminated)
  std::size_t secondLength = 0;
};

struct MeasurementEpoch {
  GpsTime time;  // of the calendar date and time, taken as GPS time
  EpochCalendar calendar;
  int flag = 0;                                  // 0, or 1 after a power failure
  std::vector<SatelliteMeasurement> satellites;  // in file order
};
