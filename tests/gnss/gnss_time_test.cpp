/*
 * Checks the conversion of calendar dates to GPS week and seconds of week, the arithmetic on such
 * times, and the GPS - UTC offset by date. The arithmetic test builds its times directly, so it
 * does not depend on the calendar conversion. The offset is tested on dates alone and shares
 * nothing with the other two.
 */
#include "gnss/gnss_time.h"

#include <gtest/gtest.h>

namespace {

// Weeks and seconds worked out by hand from the origin, Sunday 1980-01-06.
TEST(GpsTimeTest, KnownDates) {
  struct Case {
    const char* label;
    int year, month, day, hour, minute;
    double second;
    int week;
    double secondsOfWeek;
  };
  // Seconds count from Sunday 00:00 and stay non-negative even before the origin: noon on Saturday
  // 5 January 1980 is week -1 with 6 * 86400 + 43200 = 561600 s, not week 0 with a negative count.
  const Case cases[] = {
      {"the origin", 1980, 1, 6, 0, 0, 0.0, 0, 0.0},
      {"a Saturday", 2005, 4, 2, 0, 0, 30.004, 1316, 6 * 86400 + 30.004},
      {"the next Sunday", 2005, 4, 3, 0, 0, 0.0, 1317, 0.0},
      {"a Thursday's last half minute", 2005, 1, 20, 23, 59, 30.0, 1306, 4 * 86400 + 86370.0},
      {"two-digit 05 is 2005", 5, 4, 3, 0, 0, 0.0, 1317, 0.0},
      {"two-digit 80 is 1980", 80, 1, 6, 0, 0, 0.0, 0, 0.0},
      {"the day before the origin", 1980, 1, 5, 12, 0, 0.0, -1, 6 * 86400 + 43200.0},
      {"the 1999 rollover", 1999, 8, 22, 0, 0, 0.0, 1024, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const GpsTime t = computeGpsTime(c.year, c.month, c.day, c.hour, c.minute, c.second);
    EXPECT_EQ(t.week, c.week);
    EXPECT_DOUBLE_EQ(t.secondsOfWeek, c.secondsOfWeek);
  }
}

TEST(GpsTimeTest, DifferenceAndSecondsCrossTheWeek) {
  const GpsTime saturday{1316, 604790.0};
  const GpsTime sunday{1317, 10.0};
  // Saturday's time is 10 s short of the 604800 s week and Sunday's 10 s into the next. Whole
  // seconds of this size are exact in a double, so plain equality holds.
  EXPECT_EQ(computeGpsTimeDifference(sunday, saturday), 20.0);
  EXPECT_EQ(computeGpsTimeDifference(saturday, sunday), -20.0);
  EXPECT_EQ(computeGpsSeconds(sunday), 1317.0 * 604800.0 + 10.0);
  EXPECT_EQ(computeGpsSeconds(sunday) - computeGpsSeconds(saturday), 20.0);
}

}  // namespace

TEST(GpsMinusUtc, LeapSecondsOnTheDaysAroundEachChange) {
  // GPS - UTC as the IERS bulletins give it: 0 at the origin, 1 s from 1 July 1981, 13 s
  // through 2005, 15 s in 2009 to mid 2012, 18 s since 2017.
  const struct {
    int year, month, day, seconds;
  } rows[] = {{1980, 1, 6, 0},    {1981, 6, 30, 0}, {1981, 7, 1, 1},   {2005, 12, 31, 13},
              {2006, 1, 1, 14},   {2009, 4, 1, 15}, {2012, 6, 30, 15}, {2012, 7, 1, 16},
              {2016, 12, 31, 17}, {2017, 1, 1, 18}, {2020, 6, 25, 18}, {2024, 4, 1, 18}};
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.year) + "-" + std::to_string(row.month) + "-" +
                 std::to_string(row.day));
    EXPECT_EQ(gpsMinusUtcSeconds(row.year, row.month, row.day), row.seconds);
  }
}
