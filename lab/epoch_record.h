#pragma once

#include "store/data_store.h"

// One observation epoch as the lab reads it: the engine's record and the exact time.
struct LabEpoch {
  ObservationEpoch epoch;  // two-digit year, single-precision second, as the engine takes
  int year = 0;            // four digits
  double second = 0.0;     // s of the minute, as written in the file
  int flag = 0;
  long gpsWeek = 0;
  double secondsOfWeek = 0.0;              // s
  int satellitesOverCapacity = 0;          // GPS satellites with the code beyond kMaxSatellites
  double secondCode[kMaxSatellites] = {};  // m, P2 where asked for and written; 0 where missing
};

// GPS week and seconds of the week of a calendar date and time taken as GPS time.
void computeGpsWeekTime(int year, int month, int day, int hour, int minute, double second,
                        long& week, double& secondsOfWeek);
