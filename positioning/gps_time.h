#pragma once

#include <cstdint>

// Times are seconds of the GPS week from Sunday 0 h; the week number is never formed.
// Two-digit years 0 to 80 are 2000 to 2080, 81 to 99 are 1981 to 1999.

constexpr double kInverseSpeedOfLight = 3.3356409519815204e-9;  // s/m, nearest to 1/c
constexpr double kHalfWeek = 302400.0;                          // s
constexpr double kWeek = 604800.0;                              // s

// Whole days from 6 January 1980 (the GPS origin, a Sunday) to the date, by the Julian
// date calendar algorithm. Fields outside their ranges run through the same arithmetic.
std::int64_t computeDayNumber(std::int32_t day, std::int32_t month, std::int32_t year);

// Day of the week of the date, 0 = Sunday to 6 = Saturday (negative only for dates
// before the origin, which two-digit years never give).
int computeDayOfWeek(std::int32_t day, std::int32_t month, std::int32_t year);

// Seconds of the week: (minute * 60 + second) + (dayOfWeek * 24 + hour) * 3600.
double computeSecondsOfWeek(double dayOfWeek, double hour, double minute, double second);

// receiveTime - pseudorange * kInverseSpeedOfLight, in s; pseudorange in m.
double computeRawTransmitTime(double receiveTime, double pseudorange);

// Signal travel time corrected by both clocks, in s:
// pseudorange * kInverseSpeedOfLight - receiverClockEstimate + satClockOffset.
double computeTravelTime(double pseudorange, double receiverClockEstimate, double satClockOffset);

// receiveTime - travelTime, in s.
double computeTransmitTime(double receiveTime, double travelTime);

// transmitTime - toe, brought into [-302400, 302400] s by one whole week when it lies
// beyond, so a record of the neighbouring week is evaluated right.
double computeTimeFromEphemeris(double transmitTime, double toe);
