/*
 * Checks the GPS time functions against fixed values: a date with a two-digit year becomes a
 * weekday and a day count, a weekday and clock time become seconds of the week, and a pseudorange
 * becomes transmit and travel times. Most tests loop over a local table and trace each row's
 * label, so a failure names its case. The functions are called with plain values and the tests
 * share no state, so their order is free. Doubles are compared exactly, so even a last-bit change
 * in the arithmetic can fail a test.
 */
#include "positioning/gps_time.h"

#include <gtest/gtest.h>

namespace {

// Sunday is 0 and Saturday 6. The rows for 80 and 81 straddle the century split: 81 is read as
// 1981 and 80 as 2080. 6 January tells the two apart, being a Sunday (0) in 1980 but a Saturday
// (6) in 2080.
TEST(ComputeDayOfWeek, WorkedDates) {
  struct Case {
    const char* label;
    int day;
    int month;
    int year;
    int expected;
  };
  const Case cases[] = {
      {"1 January 1981, a Thursday", 1, 1, 81, 4},
      {"15 March 2007", 15, 3, 7, 4},
      {"18 March 2007, a Sunday", 18, 3, 7, 0},
      {"29 February 2000", 29, 2, 0, 2},
      {"1 March 2000", 1, 3, 0, 3},
      {"year 80 is 2080: 6 January", 6, 1, 80, 6},
      {"31 December 2080", 31, 12, 80, 2},
      {"31 December 1999, a Friday", 31, 12, 99, 5},
      {"1 January 2000, a Saturday", 1, 1, 0, 6},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.label);
    EXPECT_EQ(computeDayOfWeek(row.day, row.month, row.year), row.expected);
  }
}

TEST(ComputeDayNumber, CountsDaysFromTheGpsOrigin) {
  // 361 days from 6 January 1980 to 1 January 1981; consecutive days across a month, a
  // leap day and a year end differ by one.
  EXPECT_EQ(computeDayNumber(1, 1, 81), 361);
  struct Pair {
    const char* label;
    int day;
    int month;
    int year;
    int nextDay;
    int nextMonth;
    int nextYear;
  };
  const Pair pairs[] = {
      {"month end", 31, 3, 5, 1, 4, 5},
      {"leap day", 28, 2, 4, 29, 2, 4},
      {"after the leap day", 29, 2, 4, 1, 3, 4},
      {"year end", 31, 12, 20, 1, 1, 21},
      {"century year 2000 is leap", 28, 2, 0, 29, 2, 0},
  };
  for (const Pair& row : pairs) {
    SCOPED_TRACE(row.label);
    // The difference cancels the origin, so these rows test only the calendar step; the 361 above
    // fixes the origin itself.
    EXPECT_EQ(computeDayNumber(row.nextDay, row.nextMonth, row.nextYear) -
                  computeDayNumber(row.day, row.month, row.year),
              1);
  }
}

TEST(ComputeDayNumber, FieldsFarOutOfRangeDoNotOverflow) {
  // Nonsense fields run through the arithmetic; under UBSan an overflow would abort here.
  const std::int32_t extremes[] = {INT32_MIN, -1, 0, INT32_MAX};
  for (std::int32_t day : extremes) {
    for (std::int32_t month : extremes) {
      for (std::int32_t year : extremes) {
        const int dayOfWeek = computeDayOfWeek(day, month, year);
        // Negative results down to -6 are accepted, because a C++ remainder takes the sign of its
        // dividend.
        EXPECT_GT(dayOfWeek, -7);
        EXPECT_LT(dayOfWeek, 7);
      }
    }
  }
}

TEST(ComputeSecondsOfWeek, WorkedTimes) {
  struct Case {
    const char* label;
    double dayOfWeek;
    double hour;
    double minute;
    double second;
    double expected;
  };
  const Case cases[] = {
      {"Sunday 00:00:00", 0, 0, 0, 0, 0.0},
      {"Saturday 23:59:59", 6, 23, 59, 59, 604799.0},
      {"Thursday 10:15:30.5", 4, 10, 15, 30.5, 382530.5},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.label);
    EXPECT_EQ(computeSecondsOfWeek(row.dayOfWeek, row.hour, row.minute, row.second), row.expected);
  }
}

TEST(TransmitAndTravelTimes, PseudorangeTurnsIntoSecondsByTheInverseFactor) {
  EXPECT_EQ(20000000.0 * kInverseSpeedOfLight, 0.0667128190396304);
  EXPECT_EQ(computeRawTransmitTime(382500.0, 20000000.0), 382500.0 - 0.0667128190396304);
  // pseudorange / c - receiver clock + satellite clock
  EXPECT_EQ(computeTravelTime(20000000.0, 0.0, 0.0), 0.0667128190396304);
  // Swapping the two clock signs would give about 0.0042 instead of 0.1292.
  EXPECT_EQ(computeTravelTime(20000000.0, 0.0625, 0.125), 0.0667128190396304 - 0.0625 + 0.125);
  EXPECT_EQ(computeTransmitTime(382500.0, 0.0625), 382499.9375);
}

// Differences beyond 302400 s either way shift by one week of 604800 s: 603900 becomes -900, and
// 1800 - 597600 = -595800 becomes 9000.
TEST(ComputeTimeFromEphemeris, WrapsOnlyBeyondHalfAWeek) {
  struct Case {
    const char* label;
    double transmitTime;
    double toe;
    double expected;
  };
  const Case cases[] = {
      {"after toe", 382500.0, 381600.0, 900.0},
      {"before toe stays negative", 381000.0, 381600.0, -600.0},
      {"exactly half a week ahead is kept", 302400.0, 0.0, 302400.0},
      {"exactly half a week behind is kept", 0.0, 302400.0, -302400.0},
      {"Saturday night against next Sunday's toe 0", 603900.0, 0.0, -900.0},
      {"Sunday 00:30 against last Saturday 22:00", 1800.0, 597600.0, 9000.0},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.label);
    EXPECT_EQ(computeTimeFromEphemeris(row.transmitTime, row.toe), row.expected);
  }
}

}  // namespace
