#include "gnss/navigation_store.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

KeplerRecord usable(SatelliteId satellite, const GpsTime& toc) {
  double v[31] = {};
  v[10] = 5153.6;  // sqrt A
  v[11] = toc.secondsOfWeek;
  return keplerRecordOf(satellite, toc, v);
}

TEST(KeplerRecordTest, ValuesInTheMessagesOrder) {
  double v[31];
  for (int k = 0; k < 31; ++k) v[k] = 100.0 + k;
  const KeplerRecord r = keplerRecordOf({GnssSystem::gps, 5}, {1316, 100.0}, v);
  EXPECT_EQ(r.af0, 100.0);
  EXPECT_EQ(r.af2, 102.0);
  EXPECT_EQ(r.iode, 103.0);
  EXPECT_EQ(r.m0, 106.0);
  EXPECT_EQ(r.sqrtA, 110.0);
  EXPECT_EQ(r.toe.secondsOfWeek, 111.0);
  EXPECT_EQ(r.omega0, 113.0);
  EXPECT_EQ(r.idot, 119.0);
  EXPECT_EQ(r.toeWeek, 121.0);
  EXPECT_EQ(r.health, 124.0);
  EXPECT_EQ(r.tgd, 125.0);
  EXPECT_EQ(r.fitInterval, 128.0);
}

// The week of toe is toc's unless toe lies more than half a week away.
TEST(KeplerRecordTest, ToeWeekFromToc) {
  EXPECT_EQ(computeToe({1316, 604784.0}, 0.0).week, 1317);   // toc 16 s before Sunday
  EXPECT_EQ(computeToe({1317, 10.0}, 604790.0).week, 1316);  // toe of the last week
  EXPECT_EQ(computeToe({1317, 7200.0}, 7200.0).week, 1317);
  EXPECT_EQ(computeToe({1317, 7200.0}, 7200.0).secondsOfWeek, 7200.0);
}

TEST(KeplerRecordTest, UnusableRecords) {
  KeplerRecord r = usable({GnssSystem::gps, 1}, {1316, 0.0});
  EXPECT_TRUE(isUsableKeplerRecord(r));
  struct Case {
    const char* label;
    void (*spoil)(KeplerRecord&);
  };
  const Case cases[] = {
      {"unhealthy", [](KeplerRecord& k) { k.health = 1.0; }},
      {"no orbit", [](KeplerRecord& k) { k.sqrtA = 0.0; }},
      {"hyperbolic", [](KeplerRecord& k) { k.eccentricity = 1.0; }},
      {"negative e", [](KeplerRecord& k) { k.eccentricity = -0.1; }},
      {"NaN clock", [](KeplerRecord& k) { k.af1 = std::nan(""); }},
      {"infinite rate", [](KeplerRecord& k) { k.idot = INFINITY; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    KeplerRecord spoilt = r;
    c.spoil(spoilt);
    EXPECT_FALSE(isUsableKeplerRecord(spoilt));
  }
}

// Ten thousand records: every PRN of GPS and Galileo every hour for a week and more. The
// choice finds the nearest toe within the system's window, whatever its place in the store.
TEST(NavigationIndexTest, TenThousandRecords) {
  NavigationStore store;
  const GnssSystem systems[] = {GnssSystem::gps, GnssSystem::galileo};
  for (int hour = 0; store.kepler.size() < 10000; ++hour) {
    for (const GnssSystem system : systems) {
      for (int prn = 1; prn <= 32 && store.kepler.size() < 10000; ++prn) {
        const double seconds = hour * 3600.0;
        store.kepler.push_back(usable({system, prn}, {1316 + static_cast<int>(seconds / 604800.0),
                                                      std::fmod(seconds, 604800.0)}));
      }
    }
  }
  ASSERT_EQ(store.kepler.size(), 10000u);
  NavigationIndex index;
  buildNavigationIndex(store, index);
  EXPECT_EQ(index.records.size(), 10000u);
  // Hour 150 (day 6, 06:00) of GPS PRN 7: 64 records an hour.
  const int expected = 150 * 64 + 6;
  EXPECT_EQ(chooseKeplerRecord(index, {GnssSystem::gps, 7}, {1316, 150 * 3600.0 + 1000.0}),
            expected);
  // 29.5 min after: still the nearest; at 2 h from any toe for GPS there is always a nearer one.
  EXPECT_EQ(chooseKeplerRecord(index, {GnssSystem::gps, 7}, {1316, 150 * 3600.0 + 1799.0}),
            expected);
  // Galileo PRN 8 at hour 100: after the 32 GPS records of that hour.
  const int galileo = chooseKeplerRecord(index, {GnssSystem::galileo, 8}, {1316, 360000.0});
  EXPECT_EQ(galileo, 100 * 64 + 32 + 7);
  EXPECT_EQ(store.kepler[galileo].satellite.system, GnssSystem::galileo);
  // PRN 20's last records are of hour 155 (the last hour holds GPS 1 to 16 only): 2.5 h
  // later GPS, whose window is 2 h, has none; Galileo, whose window is 3 h, has it.
  const GpsTime late{1316, 155 * 3600.0 + 9000.0};
  EXPECT_EQ(chooseKeplerRecord(index, {GnssSystem::gps, 20}, late), -1);
  EXPECT_EQ(chooseKeplerRecord(index, {GnssSystem::galileo, 20}, late), 155 * 64 + 32 + 19);
  EXPECT_EQ(chooseKeplerRecord(index, {GnssSystem::gps, 1}, late), 156 * 64);
  EXPECT_EQ(chooseKeplerRecord(index, {GnssSystem::beidou, 1}, late), -1);  // none stored
}

TEST(RecordRuleTest, EachSystemHasItsOwnRow) {
  for (int k = 0; k < kSystemCount; ++k) {
    const GnssSystem system = static_cast<GnssSystem>(k);
    EXPECT_EQ(recordRuleOf(system).system, system);
    EXPECT_GT(recordRuleOf(system).window, 0.0);
  }
  EXPECT_EQ(recordRuleOf(GnssSystem::gps).kind, RecordKind::kepler);
  EXPECT_EQ(recordRuleOf(GnssSystem::gps).window, 7200.0);
  EXPECT_EQ(recordRuleOf(GnssSystem::glonass).kind, RecordKind::stateVector);
}

}  // namespace
