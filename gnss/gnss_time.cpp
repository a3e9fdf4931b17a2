/*
 * Turns calendar dates into GPS weeks and seconds, and those pairs into plain second counts,
 * keeping no state. Week computation and leap-second lookup share one integer day count, so dates
 * are compared and subtracted as whole days. Only computeGpsTime expands two-digit years; the
 * leap-second lookup takes the year as given.
 */
#include "gnss/gnss_time.h"

namespace {

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
long long daysFromCivil(long long year, int month, int day) {
  // January and February count as the end of the previous year, which puts the leap day last and
  // spares it a special case.
  year -= month <= 2 ? 1 : 0;
  const long long era = (year >= 0 ? year : year - 399) / 400;
  const long long yearOfEra = year - era * 400;
  // Months run from March as 0: April gives (153 + 2) / 5 = 31 days before it, May (306 + 2) / 5 =
  // 61.
  const long long dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const long long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

}  // namespace

GpsTime computeGpsTime(int year, int month, int day, int hour, int minute, double second) {
  long long fullYear = year;
  if (year >= 0 && year < 80) {
    fullYear = 2000 + year;
  } else if (year >= 80 && year < 100) {
    fullYear = 1900 + year;
  }
  const long long days = daysFromCivil(fullYear, month, day) - daysFromCivil(1980, 1, 6);
  long long week = days / 7;
  long long dayOfWeek = days % 7;
  // The remainder takes the dividend's sign: 5 January 1980 is day -1, giving week 0 and day -1,
  // corrected here to week -1, day 6.
  if (dayOfWeek < 0) {
    dayOfWeek += 7;
    week -= 1;
  }
  const double seconds = static_cast<double>(dayOfWeek) * kDaySeconds +
                         static_cast<double>(hour) * 3600.0 + static_cast<double>(minute) * 60.0 +
                         second;
  return {static_cast<int>(week), seconds};
}

double computeGpsTimeDifference(const GpsTime& time, const GpsTime& reference) {
  // Subtracting the weeks as integers first keeps large second totals, and their rounding, out of
  // a short difference.
  return static_cast<double>(time.week - reference.week) * kWeekSeconds +
         (time.secondsOfWeek - reference.secondsOfWeek);
}

double computeGpsSeconds(const GpsTime& time) {
  return static_cast<double>(time.week) * kWeekSeconds + time.secondsOfWeek;
}

int gpsMinusUtcSeconds(int year, int month, int day) {
  // The first day of each new value: 1 July 1981 gave 1 s, and so on.
  static constexpr int kLeapDays[][3] = {
      {1981, 7, 1}, {1982, 7, 1}, {1983, 7, 1}, {1985, 7, 1}, {1988, 1, 1}, {1990, 1, 1},
      {1991, 1, 1}, {1992, 7, 1}, {1993, 7, 1}, {1994, 7, 1}, {1996, 1, 1}, {1997, 7, 1},
      {1999, 1, 1}, {2006, 1, 1}, {2009, 1, 1}, {2012, 7, 1}, {2015, 7, 1}, {2017, 1, 1}};
  const long long date = daysFromCivil(year, month, day);
  int seconds = 0;
  for (const auto& leap : kLeapDays) {
    if (date >= daysFromCivil(leap[0], leap[1], leap[2])) ++seconds;
  }
  return seconds;
}
