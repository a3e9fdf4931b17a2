/*
 * Checks the helpers that turn data into plot markup, from the choice of tick steps and their
 * labels to projected points, colours and polylines. Plain results are compared directly, while
 * functions that write to a stream are run through written(), which hands back their output as a
 * string. The tests share no state, and several tables include NaN, empty or reversed input, for
 * which a defined result is required.
 */
#include "plot/plot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

namespace {

// Seven days of 86400 seconds. Times in these tests are seconds since the GPS origin, built as
// week number times kWeek plus seconds into the week.
constexpr double kWeek = 604800.0;

// What a writer puts on a stream, as a string.
template <typename Write>
std::string written(Write write) {
  char* buffer = nullptr;
  std::size_t size = 0;
  std::FILE* out = open_memstream(&buffer, &size);
  write(out);
  // open_memstream guarantees buffer and size only after a flush or close, so the string must be
  // built after this call. The buffer comes from malloc and is the caller's to free.
  std::fclose(out);
  std::string text(buffer, size);
  std::free(buffer);
  return text;
}

TEST(PlotTicks, OneTwoFiveTimesAPowerOfTen) {
  struct Case {
    double span;
    int ticks;
    double step;
  };
  // The raw step, span over ticks, is rounded up to the next 1, 2 or 5 times a power of ten: 7 / 6
  // is about 1.17 and becomes 2. A span of zero or NaN falls back to 1.
  const Case cases[] = {{10.0, 5, 2.0}, {100.0, 5, 20.0}, {7.0, 6, 2.0}, {0.3, 6, 0.05},
                        {1.0, 10, 0.1}, {80.0, 8, 10.0},  {0.0, 6, 1.0}, {NAN, 6, 1.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.span);
    EXPECT_DOUBLE_EQ(chooseTickStep(c.span, c.ticks), c.step);
  }
}

TEST(PlotTicks, MultiplesOfTheStepInsideTheRange) {
  // Ticks start at the first multiple inside the range, not at its low end: 0, 2, 4, 6, 8 and 10
  // make six.
  const std::vector<double> tens = tickValues(-0.8, 10.8, 2.0);
  ASSERT_EQ(tens.size(), 6u);
  EXPECT_DOUBLE_EQ(tens.front(), 0.0);
  EXPECT_DOUBLE_EQ(tens.back(), 10.0);
  const std::vector<double> signed_ = tickValues(-3.3, 3.3, 1.0);
  ASSERT_EQ(signed_.size(), 7u);
  EXPECT_DOUBLE_EQ(signed_.front(), -3.0);
  // A range ending on a multiple keeps it despite the sums' rounding.
  const std::vector<double> tenths = tickValues(0.0, 0.3, 0.1);
  EXPECT_EQ(tenths.size(), 4u);
  // A zero step would never advance and NaN bounds cannot be counted through, so both give no
  // ticks.
  EXPECT_TRUE(tickValues(0.0, 1.0, 0.0).empty());
  EXPECT_TRUE(tickValues(NAN, 1.0, 0.1).empty());
}

TEST(PlotTicks, RangesPaddedAndLabelsAsTheStepNeeds) {
  struct Case {
    double low, high, paddedLow, paddedHigh;
  };
  // Padding is 8% of the span on each side, so 0 to 10 gains 0.8. A single value has no span and
  // gets 0.5 each way; NaN or reversed bounds are replaced by a range around zero.
  const Case cases[] = {
      {0.0, 10.0, -0.8, 10.8}, {5.0, 5.0, 4.5, 5.5}, {NAN, NAN, -0.5, 0.5}, {1.0, 0.0, -0.5, 0.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.low);
    double low = c.low, high = c.high;
    padRange(low, high);
    EXPECT_DOUBLE_EQ(low, c.paddedLow);
    EXPECT_DOUBLE_EQ(high, c.paddedHigh);
  }
  // The step, not the value, sets the number of decimals: none for 5, two for 0.05 and one for
  // 0.5, so labels along one axis line up.
  EXPECT_EQ(numberLabel(20.0, 5.0), "20");
  EXPECT_EQ(numberLabel(0.25, 0.05), "0.25");
  EXPECT_EQ(numberLabel(-1e-12, 0.5), "0.0");  // no "-0.0"
  EXPECT_EQ(numberLabel(-1.5, 0.5), "-1.5");
}

TEST(PlotTime, StepsFromSecondsToDays) {
  struct Case {
    double span, step;
  };
  // Each row ends with at most eight steps: 86370 / 10800 is just under 8, and 30 days at 4 days a
  // step is 7.5. 3570 and 86370 are an hour and a day less one 30-second sample.
  const Case cases[] = {{60.0, 10.0},       {3570.0, 600.0},        {3600.0, 600.0},
                        {86370.0, 10800.0}, {7 * 86400.0, 86400.0}, {30 * 86400.0, 4 * 86400.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.span);
    EXPECT_DOUBLE_EQ(chooseTimeStep(c.span), c.step);
  }
}

TEST(PlotTime, LabelsAcrossMidnightAndAcrossAWeek) {
  // 2005-04-02 is a Saturday, GPS week 1316 from 518400 s; the next day starts week 1317.
  const double saturday = 1316 * kWeek + 518400.0;
  struct Case {
    const char* name;
    double t, step, axisStart;
    const char* label;
  };
  // Labels are day/month at a midnight after the axis start and time of day elsewhere, with
  // seconds when the step is under a minute. In the last row 3599.9996 s must carry into the hour,
  // giving 01:00:00 and not 00:59:60.
  const Case cases[] = {
      {"time of day", saturday + 13 * 3600.0 + 1800.0, 600.0, saturday, "13:30"},
      {"seconds under a minute's step", saturday + 3570.0, 30.0, saturday, "00:59:30"},
      {"midnight at the axis' start", saturday, 3600.0, saturday, "00:00"},
      {"midnight inside the axis, the week's change", 1317 * kWeek, 3600.0, saturday + 23 * 3600.0,
       "03/04"},
      {"a day's step", saturday, 86400.0, saturday - 86400.0, "02/04"},
      {"the GPS week rollover of 1999", 1024 * kWeek, 7200.0, 1024 * kWeek - 7200.0, "22/08"},
      {"a leap day", 635817600.0, 43200.0, 635817600.0 - 43200.0, "29/02"},
      {"the day after it", 635904000.0, 43200.0, 635817600.0, "01/03"},
      {"rounded to the second", saturday + 3599.9996, 30.0, saturday, "01:00:00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(timeTickLabel(c.t, c.step, c.axisStart), c.label);
  }
  int year = 0, month = 0, day = 0;
  gpsCalendarDate(1482192000.0 + 3600.0, year, month, day);  // the GPS origin plus 17155 days
  // Packing the date into one number checks all three parts at once and keeps a failure readable.
  // The extra hour above must not move the day.
  EXPECT_EQ(year * 10000 + month * 100 + day, 20261225);
  gpsCalendarDate(0.0, year, month, day);
  EXPECT_EQ(year * 10000 + month * 100 + day, 19800106);
}

TEST(PlotSky, KnownAzimuthElevationPairs) {
  struct Case {
    double azimuth, elevation, x, y;
  };
  // Centre (200, 100), horizon radius 90: the distance from the centre is 90 - elevation.
  const Case cases[] = {
      {0.0, 0.0, 200.0, 10.0},     {90.0, 0.0, 290.0, 100.0},  {180.0, 45.0, 200.0, 145.0},
      {270.0, 30.0, 140.0, 100.0}, {45.0, 90.0, 200.0, 100.0}, {135.0, 0.0, 263.6396, 163.6396},
      {0.0, -5.0, 200.0, 10.0},  // below the horizon drawn on it
  };
  // Azimuth turns clockwise from the top and y grows downwards. Azimuth 270 at elevation 30 lies
  // 60 to the left, at x = 140; azimuth 180 at 45 lies 45 below the centre, at y = 145.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.azimuth) + " " + std::to_string(c.elevation));
    const PlotPoint p = projectSky(c.azimuth, c.elevation, 200.0, 100.0, 90.0);
    EXPECT_NEAR(p.x, c.x, 1e-4);
    EXPECT_NEAR(p.y, c.y, 1e-4);
  }
}

// Accepts '#' and six lower-case hex digits; upper case fails. The search starts at 1 to skip the
// '#'.
bool isColour(const std::string& text) {
  if (text.size() != 7 || text[0] != '#') return false;
  return text.find_first_not_of("0123456789abcdef", 1) == std::string::npos;
}

TEST(PlotColours, OneForEachSystemAndTwelveForSatellites) {
  std::set<std::string> systems;
  std::set<std::string> names;
  // The cast relies on the GnssSystem values running from 0 without gaps. Repeated colours or
  // names collapse in the sets, so the sizes checked afterwards prove them distinct.
  for (int k = 0; k < kSystemCount; ++k) {
    const GnssSystem system = static_cast<GnssSystem>(k);
    SCOPED_TRACE(k);
    EXPECT_TRUE(isColour(systemColour(system)));
    systems.insert(systemColour(system));
    names.insert(systemName(system));
  }
  EXPECT_EQ(systems.size(), static_cast<std::size_t>(kSystemCount));
  EXPECT_EQ(names.size(), static_cast<std::size_t>(kSystemCount));
  EXPECT_STREQ(systemName(GnssSystem::galileo), "Galileo");
  std::set<std::string> series;
  for (int k = 0; k < 12; ++k) series.insert(seriesColour(k));
  EXPECT_EQ(series.size(), 12u);
  EXPECT_STREQ(seriesColour(12), seriesColour(0));
  // The palette wraps in both directions. A plain % would give -1 for this index, so negatives
  // need their own handling.
  EXPECT_STREQ(seriesColour(-1), seriesColour(11));
}

TEST(PlotText, NamesEscaped) {
  EXPECT_EQ(escapeMarkup("a<b & \"c\">"), "a&lt;b &amp; &quot;c&quot;&gt;");
  // Replacement is per byte: the two accented letters take two UTF-8 bytes each and become four
  // question marks, and the newline becomes the last one.
  EXPECT_EQ(escapeMarkup("esta\xc3\xa7\xc3\xa3o\n"), "esta????o?");
  EXPECT_EQ(escapeMarkup("</svg><script>"), "&lt;/svg&gt;&lt;script&gt;");
  EXPECT_EQ(escapeMarkup("0759_0920.05o"), "0759_0920.05o");
}

TEST(PlotDecimation, EachColumnKeepsItsExtremes) {
  // 1000 samples over 10 columns, a spike up and one down among them.
  ColumnExtremes extremes(10, 0.0, 999.0);
  for (int k = 0; k < 1000; ++k) {
    double v = std::sin(k * 0.01);
    if (k == 333) v = 50.0;
    if (k == 777) v = -40.0;
    if (k >= 555 && k < 666) v = NAN;  // the whole of column 5: it stays empty
    extremes.add(k, v);
  }
  EXPECT_DOUBLE_EQ(extremes.high(extremes.columnOf(333.0)), 50.0);
  EXPECT_DOUBLE_EQ(extremes.low(extremes.columnOf(777.0)), -40.0);
  EXPECT_EQ(extremes.columnOf(0.0), 0);
  EXPECT_EQ(extremes.columnOf(999.0), 9);
  EXPECT_EQ(extremes.columnOf(-5.0), 0);  // outside the range: the edge column
  EXPECT_EQ(extremes.columnOf(5000.0), 9);
  // Converting NaN to an integer is undefined in C++, so it needs an answer chosen beforehand.
  EXPECT_EQ(extremes.columnOf(NAN), 0);
  // Ten columns over 0 to 999 start 111 apart, so 600 falls in column 5, which covers 555 up to
  // 666. Only NaN was added there, and NaN must not count as a sample.
  EXPECT_TRUE(extremes.empty(extremes.columnOf(600.0)));
  EXPECT_FALSE(extremes.empty(0));
  EXPECT_DOUBLE_EQ(extremes.low(0), 0.0);  // sin(0), the least of the first column
}

TEST(PlotDecimation, ColumnsDrawnAsBrokenPolylines) {
  ColumnExtremes extremes(3, 0.0, 2.0);
  extremes.add(0.0, 1.0);
  extremes.add(0.0, 2.0);
  extremes.add(2.0, 3.0);
  // The value range 0 to 4 over a height of 100 puts 1 at y = 75, 2 at 50 and 3 at 25, as y is
  // measured from the top. Columns 0 and 2 land at x = 10 and 12.
  const PlotBox box{10.0, 0.0, 3.0, 100.0, 0.0, 2.0, 0.0, 4.0};
  const std::string text =
      written([&](std::FILE* out) { writeColumnExtremes(out, box, extremes); });
  // The empty middle column breaks the line in two. A column with one sample repeats its point,
  // since a polyline needs two points to be drawn.
  EXPECT_EQ(text,
            "<polyline points=\"10.0,75.0 10.0,50.0\"/>\n"
            "<polyline points=\"12.0,25.0 12.0,25.0\"/>\n");
}

TEST(PlotAxes, TimeAxisLabelsAndValueAxisTitleEscaped) {
  const double start = 1316 * kWeek + 518400.0 + 23 * 3600.0;  // 2005-04-02 23:00
  const PlotBox box{100.0, 0.0, 800.0, 100.0, start, start + 7200.0, 0.0, 1.0};
  const std::string time = written([&](std::FILE* out) { writeTimeTicks(out, box, true); });
  // The angle brackets in the search text pin the whole content of an element, so a longer label
  // such as "23:00:00" would not match.
  EXPECT_NE(time.find(">23:00<"), std::string::npos);
  EXPECT_NE(time.find(">03/04<"), std::string::npos);  // the next day's midnight
  EXPECT_NE(time.find(">00:15<"), std::string::npos);
  const std::string values =
      written([&](std::FILE* out) { writeValueTicks(out, box, "E<N> (m)"); });
  EXPECT_NE(values.find(">E&lt;N&gt; (m)<"), std::string::npos);
  EXPECT_NE(values.find(">0.2<"), std::string::npos);
}

}  // namespace
