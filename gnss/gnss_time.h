#pragma once

// Time of the lab's data model: GPS time as a week from the GPS origin (6 January 1980,
// 0 h) and the seconds of that week. Every system's time is carried in it (their offsets
// from GPS time are the records' business).

constexpr double kWeekSeconds = 604800.0;  // s
constexpr double kDaySeconds = 86400.0;    // s

struct GpsTime {
  int week = 0;
  double secondsOfWeek = 0.0;  // s, from Sunday 0 h
};

// The GPS week and seconds of a calendar date and time taken as GPS time. Years 0 to 79 are
// 2000 to 2079, 80 to 99 are 1980 to 1999, four-digit years are taken as they are; dates
// before the origin give negative weeks with the seconds still in [0, 604800).
GpsTime computeGpsTime(int year, int month, int day, int hour, int minute, double second);

// (week - referenceWeek) * 604800 + (seconds - referenceSeconds), in s.
double computeGpsTimeDifference(const GpsTime& time, const GpsTime& reference);

// week * 604800 + seconds: seconds from the GPS origin, for ordering and plotting.
double computeGpsSeconds(const GpsTime& time);

// GPS time minus UTC on a date, in s: the leap seconds since 6 January 1980 (0 before the
// first, 18 from 1 January 2017, the last one announced; later announcements need the
// table extended).
int gpsMinusUtcSeconds(int year, int month, int day);
