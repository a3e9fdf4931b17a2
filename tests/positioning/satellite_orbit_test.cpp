/*
 * Checks the steps that lead from a broadcast ephemeris record to a satellite position, first one
 * by one and then together through computeSatellite. The selection tests build a fresh store for
 * each table row and ask for a record twice, once from the store itself and once through a
 * RecordIndex, which has to be rebuilt whenever the store's records change. The formula tests use
 * inputs whose answers are known in closed form. The computeSatellite tests prepare an epoch and
 * its slots, add records, run the computation and then read satelliteWork and, in some cases, the
 * printed text.
 */
#include "positioning/satellite_orbit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "positioning/gps_time.h"
#include "tests/positioning/test_support.h"

namespace {

using testing_support::CircularOrbit;
using testing_support::EpochTime;
using testing_support::makeRecord;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// A plausible GPS orbit; the selection tests only look at PRN, date and time.
const CircularOrbit kOrbit = {5153.6, 0.96, 1.2, 0.4, 381600.0, 1e-5, 1e-12};

// The empty braces zero the remaining fields, so a test epoch carries a date and time and no
// satellites. Years have the short form used in the tables, 7 for 2007.
ObservationEpoch epochAt(const EpochTime& t) {
  ObservationEpoch epoch{};
  epoch.year = t.year;
  epoch.month = t.month;
  epoch.day = t.day;
  epoch.hour = t.hour;
  epoch.minute = t.minute;
  epoch.second = t.second;
  return epoch;
}

// One record to be put in the store. Its position in the list becomes its index there, which is
// what the expected value of a case refers to.
struct Listed {
  std::int32_t prn;
  EpochTime time;
};

TEST(SelectEphemeris, ChoosesTheNearestRecordOfThePrnWithinTwoHours) {
  struct Case {
    const char* label;
    std::vector<Listed> records;
    std::int32_t prn;
    EpochTime epoch;
    int expected;  // -1: none
  };
  // At 10:15 the 10:00 record is 15 minutes away and the 12:00 one 105, so index 0 wins; at 11:00
  // both are 60 minutes away and the higher index wins, whichever time it holds. In the case on
  // seconds, 9:59:44 is 16 s away and 10:00:30 is 30 s away; without seconds the second record
  // would look like an exact match.
  const Case cases[] = {
      {"nearest wins",
       {{5, {7, 3, 15, 10, 0, 0.0f}}, {5, {7, 3, 15, 12, 0, 0.0f}}},
       5,
       {7, 3, 15, 10, 15, 0.0f},
       0},
      {"a tie goes to the later record",
       {{5, {7, 3, 15, 10, 0, 0.0f}}, {5, {7, 3, 15, 12, 0, 0.0f}}},
       5,
       {7, 3, 15, 11, 0, 0.0f},
       1},
      {"a tie goes to the later record whatever its time",
       {{5, {7, 3, 15, 12, 0, 0.0f}}, {5, {7, 3, 15, 10, 0, 0.0f}}},
       5,
       {7, 3, 15, 11, 0, 0.0f},
       1},
      {"exactly 2 h qualifies", {{5, {7, 3, 15, 10, 0, 0.0f}}}, 5, {7, 3, 15, 12, 0, 0.0f}, 0},
      {"exactly 2 h before qualifies",
       {{5, {7, 3, 15, 14, 0, 0.0f}}},
       5,
       {7, 3, 15, 12, 0, 0.0f},
       0},
      {"2 h 1 s is out", {{5, {7, 3, 15, 10, 0, 0.0f}}}, 5, {7, 3, 15, 12, 0, 1.0f}, -1},
      {"other PRNs are never chosen",
       {{6, {7, 3, 15, 10, 15, 0.0f}},
        {5, {7, 3, 15, 11, 30, 0.0f}},
        {15, {7, 3, 15, 10, 15, 0.0f}}},
       5,
       {7, 3, 15, 10, 15, 0.0f},
       1},
      {"ties among other PRNs' records go to the last in the table",
       {{5, {7, 3, 15, 10, 0, 0.0f}},
        {6, {7, 3, 15, 10, 30, 0.0f}},
        {5, {7, 3, 15, 11, 0, 0.0f}},
        {3, {7, 3, 15, 10, 30, 0.0f}},
        {5, {7, 3, 15, 11, 0, 0.0f}},
        {7, {7, 3, 15, 10, 30, 0.0f}}},
       5,
       {7, 3, 15, 10, 30, 0.0f},
       4},
      {"no record of the PRN", {{6, {7, 3, 15, 10, 0, 0.0f}}}, 5, {7, 3, 15, 10, 0, 0.0f}, -1},
      {"empty table", {}, 5, {7, 3, 15, 10, 0, 0.0f}, -1},
      {"the record second counts",
       {{5, {7, 3, 15, 9, 59, 44.0f}}, {5, {7, 3, 15, 10, 0, 30.0f}}},
       5,
       {7, 3, 15, 10, 0, 0.0f},
       0},
      // Dates take part: the next day's 00:00 record no longer ties with today's.
      {"today's midnight record beats tomorrow's",
       {{5, {5, 4, 2, 0, 0, 0.0f}}, {5, {5, 4, 3, 0, 0, 0.0f}}},
       5,
       {5, 4, 2, 0, 30, 0.0f},
       0},
      {"tomorrow's midnight record is half an hour from 23:30",
       {{5, {5, 4, 2, 22, 0, 0.0f}}, {5, {5, 4, 3, 0, 0, 0.0f}}},
       5,
       {5, 4, 2, 23, 30, 0.0f},
       1},
      {"across a year end", {{5, {4, 1, 1, 0, 0, 0.0f}}}, 5, {3, 12, 31, 23, 0, 0.0f}, 0},
      {"another day at the same time of day is out",
       {{5, {5, 4, 1, 10, 0, 0.0f}}},
       5,
       {5, 4, 2, 10, 0, 0.0f},
       -1},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.label);
    auto store = testing_support::makeStore();
    for (const Listed& listed : row.records) {
      testing_support::addRecord(*store, makeRecord(listed.prn, listed.time, kOrbit));
    }
    // Starting from -1 shows whether a search without a match has left an index behind.
    int chosen = -1;
    const bool found = selectEphemeris(*store, row.prn, epochAt(row.epoch), chosen);
    EXPECT_EQ(found, row.expected >= 0);
    EXPECT_EQ(chosen, row.expected);
    // The same choice from the table indexed by PRN.
    auto index = std::make_unique<RecordIndex>();
    // The index is built after the last record has been added, since it has to describe the
    // finished table.
    buildRecordIndex(*store, *index);
    // Reset so that the indexed search cannot pass on the result of the direct one.
    chosen = -1;
    EXPECT_EQ(selectEphemeris(*store, *index, row.prn, epochAt(row.epoch), chosen),
              row.expected >= 0);
    EXPECT_EQ(chosen, row.expected);
  }
}

TEST(SelectEphemeris, NeverChoosesAnUnusableRecord) {
  struct Case {
    const char* label;
    // Position in the record's values array that the case overwrites.
    int slot;  // -1: the epoch second
    double value;
  };
  const Case cases[] = {
      {"sqrt(A) zero", 10, 0.0},
      {"sqrt(A) negative", 10, -5153.6},
      {"eccentricity 1", 8, 1.0},
      {"eccentricity above 1", 8, 1.5},
      {"negative eccentricity", 8, -0.01},
      {"NaN mean anomaly", 6, kNaN},
      {"infinite Cuc", 7, kInfinity},
      {"NaN clock bias", 0, kNaN},
      {"infinite IDOT", 19, -kInfinity},
      {"unhealthy", 24, 63.0},
      {"NaN health", 24, kNaN},
      {"NaN epoch second", -1, kNaN},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.label);
    auto store = testing_support::makeStore();
    // The bad record is the nearest; a usable one lies further away.
    testing_support::addRecord(*store, makeRecord(5, {7, 3, 15, 9, 0, 0.0f}, kOrbit));
    // This record has exactly the epoch's time, while the usable one is an hour off. A search that
    // ignored usability would return index 1.
    EphemerisRecord bad = makeRecord(5, {7, 3, 15, 10, 0, 0.0f}, kOrbit);
    if (row.slot < 0) {
      // The second is a float field outside the values array, hence the separate branch; NaN
      // survives the narrowing.
      bad.second = static_cast<float>(row.value);
    } else {
      bad.values[row.slot] = row.value;
    }
    EXPECT_FALSE(isUsableEphemeris(bad));
    testing_support::addRecord(*store, bad);
    const ObservationEpoch epoch = epochAt({7, 3, 15, 10, 0, 0.0f});
    int chosen = -1;
    EXPECT_TRUE(selectEphemeris(*store, 5, epoch, chosen));
    EXPECT_EQ(chosen, 0);
    auto index = std::make_unique<RecordIndex>();
    buildRecordIndex(*store, *index);
    chosen = -1;
    EXPECT_TRUE(selectEphemeris(*store, *index, 5, epoch, chosen));
    EXPECT_EQ(chosen, 0);
    // Alone in the window, the bad record leaves nothing.
    store->ephemerides[0].hour = 6;
    chosen = -1;
    EXPECT_FALSE(selectEphemeris(*store, 5, epoch, chosen));
    EXPECT_EQ(chosen, -1);
    buildRecordIndex(*store, *index);  // the table changed
    EXPECT_FALSE(selectEphemeris(*store, *index, 5, epoch, chosen));
    EXPECT_EQ(chosen, -1);
  }
  // The same record without a damaged value is usable, so the rejections above come from the one
  // altered field.
  EXPECT_TRUE(isUsableEphemeris(makeRecord(5, {7, 3, 15, 10, 0, 0.0f}, kOrbit)));
}

TEST(SatelliteClock, BroadcastPolynomial) {
  // The terms are 0.5 + 0.25 * 2 + 0.125 * 4 = 1.5, then -0.25 + 0.5 * -3 = -1.75. These are sums
  // of powers of two, so exact comparison holds.
  EXPECT_EQ(computeSatClockOffset(0.5, 0.25, 0.125, 2.0), 1.5);
  EXPECT_EQ(computeSatClockOffset(-0.25, 0.5, 0.0, -3.0), -1.75);
  // With both rate terms zero the offset must equal the bias exactly, however long the elapsed
  // time.
  for (double d : {-7200.0, 0.0, 13.25, 302400.0}) {
    SCOPED_TRACE(d);
    EXPECT_EQ(computeSatClockOffset(1.234e-4, 0.0, 0.0, d), 1.234e-4);
  }
}

TEST(SolveKepler, ZeroEccentricityStopsAtTheMeanAnomaly) {
  // With no eccentricity the equation reduces to E = M. The values -2 and 40 show that the solver
  // returns the angle without reducing it to one turn.
  for (double m : {0.0, 0.5, 3.0, -2.0, 40.0}) {
    SCOPED_TRACE(m);
    EXPECT_EQ(solveKepler(m, 0.0), m);
  }
}

TEST(SolveKepler, SolvesKeplersEquation) {
  // Pick E, form M = E - e sin E and get E back.
  struct Case {
    double e;
    double anomaly;
  };
  // The rows run from nearly circular to strongly eccentric. For e = 0.1 and E = 4, sin E is about
  // -0.7568, so M is about 4.0757. The tolerance widens with e, reaching about 3.3e-8 at 0.7.
  for (const Case row : {Case{0.01, 1.0}, Case{0.1, 4.0}, Case{0.3, -2.5}, Case{0.7, 0.3}}) {
    SCOPED_TRACE(std::to_string(row.e) + " " + std::to_string(row.anomaly));
    const double m = row.anomaly - row.e * std::sin(row.anomaly);
    // The stopping rule bounds the last step; the error is below it over (1 - e).
    EXPECT_NEAR(solveKepler(m, row.e), row.anomaly, 1e-8 / (1.0 - row.e));
  }
}

TEST(SolveKepler, EndsOnNonFiniteInputAndOnItsPassCap) {
  EXPECT_TRUE(std::isnan(solveKepler(kNaN, 0.01)));
  // The sine of infinity is NaN, so an infinite mean anomaly has to come out as NaN too.
  EXPECT_TRUE(std::isnan(solveKepler(kInfinity, 0.01)));
  EXPECT_TRUE(std::isnan(solveKepler(1.0, kNaN)));
  // Beyond e = 1 the fixed point repels and the passes would never settle: the cap ends them.
  for (double e : {1.0, 5.0}) {
    SCOPED_TRACE(e);
    const double anomaly = solveKepler(0.5, e);
    EXPECT_TRUE(std::isfinite(anomaly));
    // Each pass yields M + e sin E, and the sine stays within [-1, 1]. Even an unsettled result
    // therefore lies within e of M: for e = 5, between -4.5 and 5.5.
    EXPECT_LE(std::fabs(anomaly - 0.5), e);
  }
}

TEST(TrueAnomaly, QuadrantRule) {
  struct Case {
    const char* label;
    double sine;
    double cosine;
    double expected;
  };
  // The sine and cosine of 45 degrees, so the four sign combinations give the middle of each
  // quadrant. Angles are expected in [0, 2 pi): the third quadrant is 5 pi / 4 where atan2 would
  // give -3 pi / 4.
  const double r = std::sqrt(0.5);
  const Case cases[] = {
      {"zero sine, positive cosine", 0.0, 1.0, 0.0},
      {"zero sine, negative cosine", 0.0, -1.0, kPi},
      {"first quadrant", r, r, kPi / 4.0},
      {"second quadrant", r, -r, 3.0 * kPi / 4.0},
      {"third quadrant", -r, -r, 5.0 * kPi / 4.0},
      {"fourth quadrant", -r, r, 7.0 * kPi / 4.0},
      {"zero cosine, positive sine", 1.0, 0.0, kPi / 2.0},
      {"zero cosine, negative sine", -1.0, 0.0, 3.0 * kPi / 2.0},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.label);
    EXPECT_NEAR(computeTrueAnomaly(row.sine, row.cosine), row.expected, 1e-15);
  }
}

TEST(TrueAnomaly, JustBelowTwoPiNotNegative) {
  const double e = 0.0;
  // The sine is about -1e-9 and the cosine rounds to 1, so the angle lies just under a full turn.
  // The distance of 1e-9 is far larger than the spacing of doubles near 2 pi, so the result must
  // stay strictly below it.
  const double eccentricAnomaly = -1e-9;
  const double v = computeTrueAnomaly(computeSinTrueAnomaly(eccentricAnomaly, e),
                                      computeCosTrueAnomaly(eccentricAnomaly, e));
  EXPECT_LT(v, kTwoPi);
  EXPECT_NEAR(v, kTwoPi - 1e-9, 1e-15);
}

TEST(TrueAnomaly, FromTheEccentricAnomaly) {
  // e = 0.5, E = pi/2: cos v = -e, sin v = sqrt(1 - e^2), so v = 2 pi / 3.
  const double e = 0.5;
  const double eccentricAnomaly = kPi / 2.0;
  EXPECT_NEAR(computeCosTrueAnomaly(eccentricAnomaly, e), -0.5, 1e-15);
  EXPECT_NEAR(computeSinTrueAnomaly(eccentricAnomaly, e), std::sqrt(0.75), 1e-15);
  EXPECT_NEAR(computeTrueAnomaly(computeSinTrueAnomaly(eccentricAnomaly, e),
                                 computeCosTrueAnomaly(eccentricAnomaly, e)),
              2.0 * kPi / 3.0, 1e-15);
  // With e = 0 the true anomaly is the mean anomaly reduced into [0, 2 pi).
  for (double m : {0.25, 2.0, 4.0, 6.0, 7.5, -1.0}) {
    SCOPED_TRACE(m);
    const double anomaly = solveKepler(m, 0.0);
    const double v = computeTrueAnomaly(computeSinTrueAnomaly(anomaly, 0.0),
                                        computeCosTrueAnomaly(anomaly, 0.0));
    // fmod keeps the sign of its dividend, so two turns are added first: -1 becomes about 11.566
    // and reduces to 5.283. The wider tolerance leaves room for the rounding in that sum.
    EXPECT_NEAR(v, std::fmod(m + 2.0 * kTwoPi, kTwoPi), 1e-14);
  }
}

TEST(HarmonicCorrection, SineAndCosineTermsOfTwicePhi) {
  // phi = pi/4: sin 2 phi = 1, cos 2 phi = 0; phi = 0: the cosine term alone.
  EXPECT_NEAR(computeHarmonicCorrection(3.0, 5.0, kPi / 4.0), 3.0, 1e-15);
  // Exact comparison works here because sin 0 and cos 0 are exact.
  EXPECT_EQ(computeHarmonicCorrection(3.0, 5.0, 0.0), 5.0);
  // Twice phi is pi, where the cosine is -1 and leaves -5. The sine of the rounded pi is not quite
  // zero, so this needs a tolerance.
  EXPECT_NEAR(computeHarmonicCorrection(3.0, 5.0, kPi / 2.0), -5.0, 1e-14);
}

// Slot 0 of epoch 0 on a store holding the given records.
struct OneSlot {
  std::unique_ptr<DataStore> store = testing_support::makeStore();
  // Prepares the epoch and its first slot. The tests add the ephemeris records, and further slots
  // where needed, afterwards.
  OneSlot(const EpochTime& time, std::int32_t prn, double pseudorange) {
    store->epochCount = 1;
    testing_support::setEpoch(*store, 0, time);
    testing_support::addSlot(*store, 0, prn, pseudorange);
  }
};

TEST(GeometricRange, EuclideanNormOfTheDifferences) {
  // Pythagorean quadruples: the range is an exact integer, whatever the signs.
  EXPECT_EQ(computeGeometricRange(3.0, 4.0, 12.0), 13.0);
  // The squares here are whole numbers well below 2^53, so their sums are exact and the root is
  // too: 1 + 4 + 4 = 9 gives 3.0e6 in the next check.
  EXPECT_EQ(computeGeometricRange(-2.0e7, 0.0, 0.0), 2.0e7);
  EXPECT_EQ(computeGeometricRange(-1.0e6, 2.0e6, -2.0e6), 3.0e6);
  EXPECT_EQ(computeGeometricRange(0.0, 0.0, 0.0), 0.0);
}

TEST(ComputeSatellite, CircularEquatorialOrbitClosedForm) {
  // Thursday 15 March 2007, 10:15:00 is 382500 s of the week.
  struct Case {
    const char* label;
    double pseudorange;
    double toe;
    double af0;
  };
  // 10:00 is 381600 and 11:00 is 385200 in seconds of the week. In the first row travel time and
  // clock bias are both zero, so the transmit time equals toe and the orbital motion drops out.
  const Case cases[] = {
      {"tk zero still turns the node by the Earth's rotation at toe", 0.0, 382500.0, 0.0},
      {"a quarter of an hour after toe", 21000000.0, 381600.0, 0.0},
      {"with a clock bias", 22500000.0, 381600.0, -2.5e-4},
      {"before toe", 20500000.0, 385200.0, 1e-4},
  };
  const double sqrtA = 5153.7;
  for (const Case& row : cases) {
    SCOPED_TRACE(row.label);
    OneSlot fixture({7, 3, 15, 10, 15, 0.0f}, 11, row.pseudorange);
    // The last value, the clock drift, is zero, so the satellite clock offset must be exactly af0
    // whatever the time.
    const CircularOrbit orbit = {sqrtA, 0.0, 0.0, 0.0, row.toe, row.af0, 0.0};
    testing_support::addRecord(*fixture.store, makeRecord(11, {7, 3, 15, 10, 0, 0.0f}, orbit));
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(computeSatellite(*fixture.store, 0, 0, 0.0, out));
    std::fclose(out);
    const SatelliteWork& w = fixture.store->satelliteWork[0][0];
    // Receive time less travel time less clock offset. In the third row the travel time is about
    // 0.075052 s and the offset -0.00025 s, which gives about 382499.925198.
    const double transmitTime = 382500.0 - (row.pseudorange / 299792458.0 + row.af0);
    EXPECT_NEAR(w.transmitTime, transmitTime, 1e-9);
    EXPECT_NEAR(w.timeFromEphemeris, transmitTime - row.toe, 1e-9);
    EXPECT_EQ(w.satClockOffset, row.af0);
    const double a = sqrtA * sqrtA;
    // Mean motion from Kepler's third law, the square root of the gravitational constant over the
    // cube of the semi-major axis.
    const double n0 = std::sqrt(3.98601e14 / (a * a * a));
    // The satellite advances from toe, while the Earth's rotation counts from the start of the
    // week. Its parts for toe and for the time since toe add up to the whole transmit time, so one
    // product covers both.
    const double angle = n0 * (transmitTime - row.toe) - 7.292115147e-5 * transmitTime;
    // The orbit radius is about 2.66e7 m, so 1e-5 m corresponds to an angle error of about 4e-13
    // rad.
    EXPECT_NEAR(w.satX, a * std::cos(angle), 1e-5);
    EXPECT_NEAR(w.satY, a * std::sin(angle), 1e-5);
    EXPECT_NEAR(w.satZ, 0.0, 1e-9);
  }
}

TEST(ComputeSatellite, PrintsHeadingAndCoordinatesWithTheSlotNumber) {
  OneSlot fixture({7, 3, 15, 10, 15, 0.0f}, 4, 21000000.0);
  // The new satellite takes slot 1, and the printed number is one higher, [2]. PRN 4 in slot 0 has
  // no record, which must not affect this slot.
  testing_support::addSlot(*fixture.store, 0, 23, 22000000.0);
  testing_support::addRecord(*fixture.store, makeRecord(23, {7, 3, 15, 10, 0, 0.0f}, kOrbit));
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  EXPECT_TRUE(computeSatellite(*fixture.store, 0, 1, 0.0, out));
  const SatelliteWork& w = fixture.store->satelliteWork[0][1];
  char expected[256];
  // The expected text is formatted from the stored coordinates, so the test ties the printed
  // numbers to the results left in the store.
  std::snprintf(expected, sizeof expected,
                "\n\n\t  Satelite 23 \n\t  X \t\t[2] = %.6f\n\t  Y \t\t[2] = %.6f"
                "\n\t  Z \t\t[2] = %.6f",
                w.satX, w.satY, w.satZ);
  EXPECT_EQ(testing_support::readAll(out), expected);
  std::fclose(out);
  // The satellite lies on its orbit sphere (circular: r = A).
  EXPECT_NEAR(std::sqrt(w.satX * w.satX + w.satY * w.satY + w.satZ * w.satZ),
              kOrbit.sqrtA * kOrbit.sqrtA, 1e-6);
}

TEST(ComputeSatellite, WithoutAUsableRecordPrintsOnlyTheHeadingAndClearsTheRest) {
  OneSlot fixture({7, 3, 15, 10, 15, 0.0f}, 4, 21000000.0);
  // Another PRN's record close in time must not be borrowed.
  testing_support::addRecord(*fixture.store, makeRecord(9, {7, 3, 15, 10, 0, 0.0f}, kOrbit));
  SatelliteWork& w = fixture.store->satelliteWork[0][0];
  // Leftover values are planted in three fields so that the zeros checked below prove they were
  // cleared.
  w.satX = 1.0;
  w.satClockOffset = 2.0;
  w.trueAnomaly = 3.0;
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  EXPECT_FALSE(computeSatellite(*fixture.store, 0, 0, 0.0, out));
  EXPECT_EQ(testing_support::readAll(out), "\n\n\t  Satelite 4 ");
  std::fclose(out);
  // The receive time and the raw transmit time depend on the epoch and pseudorange alone, so they
  // are filled even when no record is found.
  EXPECT_EQ(w.receiveTime, 382500.0);
  // Multiplying by the inverse matches the tested code bit for bit; a division by the speed of
  // light could differ in the last digit and break the exact comparison.
  EXPECT_EQ(w.rawTransmitTime, 382500.0 - 21000000.0 * kInverseSpeedOfLight);
  EXPECT_EQ(w.satX, 0.0);
  EXPECT_EQ(w.satClockOffset, 0.0);
  EXPECT_EQ(w.trueAnomaly, 0.0);
}

TEST(ComputeSatellite, EachSatelliteUsesItsOwnNearestRecord) {
  // 11:40 is 20 minutes from 12:00 and 100 minutes from 10:00, so both times lie inside the
  // window. PRN 5 has a choice and must take 12:00; PRN 9 has just the 10:00 record.
  OneSlot fixture({7, 3, 15, 11, 40, 0.0f}, 5, 21000000.0);
  testing_support::addSlot(*fixture.store, 0, 9, 21000000.0);
  CircularOrbit early = kOrbit;
  early.af1 = 0.0;
  early.toe = 381600.0;  // 10:00
  CircularOrbit late = early;
  late.toe = 388800.0;  // 12:00
  // The right record for PRN 5 goes in first and its 10:00 record last, so taking the latest entry
  // of a PRN would give the wrong toe.
  testing_support::addRecord(*fixture.store, makeRecord(5, {7, 3, 15, 12, 0, 0.0f}, late));
  testing_support::addRecord(*fixture.store, makeRecord(9, {7, 3, 15, 10, 0, 0.0f}, early));
  testing_support::addRecord(*fixture.store, makeRecord(5, {7, 3, 15, 10, 0, 0.0f}, early));
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  ASSERT_TRUE(computeSatellite(*fixture.store, 0, 0, 0.0, out));
  ASSERT_TRUE(computeSatellite(*fixture.store, 0, 1, 0.0, out));
  std::fclose(out);
  // Both records carry the same constant clock, so only toe tells them apart.
  const double transmitTime = 4 * 86400.0 + 11 * 3600.0 + 40 * 60.0 - 21000000.0 / 299792458.0 -
                              fixture.store->satelliteWork[0][0].satClockOffset;
  // The receive time is 387600 s, so the time from toe is about -1200.07 s here and about 5999.93
  // s for the second satellite.
  EXPECT_NEAR(fixture.store->satelliteWork[0][0].timeFromEphemeris, transmitTime - 388800.0, 1e-9);
  EXPECT_NEAR(fixture.store->satelliteWork[0][1].timeFromEphemeris, transmitTime - 381600.0, 1e-9);
}

TEST(ComputeSatellite, NextWeeksRecordIsEvaluatedAcrossTheWeekEnd) {
  // Saturday 2 April 2005 23:45; Sunday's 00:00 record has toe 0 of the next week.
  OneSlot fixture({5, 4, 2, 23, 45, 0.0f}, 7, 21000000.0);
  CircularOrbit orbit = kOrbit;
  orbit.toe = 0.0;
  orbit.af0 = 1e-4;
  orbit.af1 = 1e-9;
  // The 22:00 record is 105 minutes from the epoch and the one for Sunday 00:00 is 15 minutes
  // away, so the record from the following week must be chosen.
  testing_support::addRecord(*fixture.store, makeRecord(7, {5, 4, 2, 22, 0, 0.0f}, kOrbit));
  testing_support::addRecord(*fixture.store, makeRecord(7, {5, 4, 3, 0, 0, 0.0f}, orbit));
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  ASSERT_TRUE(computeSatellite(*fixture.store, 0, 0, 0.0, out));
  std::fclose(out);
  const SatelliteWork& w = fixture.store->satelliteWork[0][0];
  // Six full days, 23 hours and 45 minutes: 518400 + 82800 + 2700 s.
  EXPECT_EQ(w.receiveTime, 603900.0);
  // The plain difference from toe 0 would be about 603900 s. Taking off a week of 604800 s gives
  // -900 s, less the travel time, so the satellite is evaluated shortly before toe.
  const double rawFromToe = -900.0 - 21000000.0 / 299792458.0;
  // The clock polynomial uses the elapsed time before any clock correction, giving about
  // 9.90999e-5 s. That offset is then subtracted to get the time used for the orbit, so the order
  // of the two steps matters.
  EXPECT_NEAR(w.satClockOffset, 1e-4 + 1e-9 * rawFromToe, 1e-15);
  EXPECT_NEAR(w.timeFromEphemeris, rawFromToe - w.satClockOffset, 1e-9);
}

}  // namespace
