#include "positioning/corrections.h"

#include <gtest/gtest.h>

#include <cmath>

#include "store/data_store.h"

namespace {

// The record of 31 broadcast values in file order, toc at its toe.
KeplerRecord keplerOf(const double* v) {
  return keplerRecordOf({GnssSystem::gps, 1}, GpsTime{1316, v[kToe]}, v);
}

constexpr double kPi = 3.141592653589793;
constexpr double kDeg = kPi / 180.0;
constexpr double kC = 299792458.0;

TEST(GpsTimeTest, CalendarDatesGiveTheirWeekAndSecond) {
  struct Case {
    int year, month, day, hour, minute;
    double second;
    int week;
    double secondsOfWeek;
  };
  // The origin; the first rollover (22 August 1999); the GEONET hour (week 1316, Saturday,
  // 518400 s, as the peer tool's header prints it); the USNO day (Thursday of week 1306).
  const Case cases[] = {
      {1980, 1, 6, 0, 0, 0.0, 0, 0.0},         {99, 8, 22, 0, 0, 0.0, 1024, 0.0},
      {2005, 4, 2, 0, 0, 0.0, 1316, 518400.0}, {5, 4, 2, 0, 59, 30.004, 1316, 521970.004},
      {5, 1, 20, 12, 0, 0.0, 1306, 388800.0},  {2005, 4, 3, 0, 0, 0.0, 1317, 0.0},
  };
  for (const Case& c : cases) {
    const GpsTime t = computeGpsTime(c.year, c.month, c.day, c.hour, c.minute, c.second);
    EXPECT_EQ(t.week, c.week) << c.year << "-" << c.month << "-" << c.day;
    EXPECT_NEAR(t.secondsOfWeek, c.secondsOfWeek, 1e-9) << c.year << "-" << c.month;
  }
  EXPECT_DOUBLE_EQ(computeGpsTimeDifference({1317, 10.0}, {1316, 604790.0}), 20.0);
}

TEST(KeplerTest, EccentricAnomalySatisfiesKeplersEquation) {
  // M = E - e sin E worked forward from a chosen E; the solver must give E back.
  const double eccentricities[] = {0.0, 0.005, 0.02, 0.3, 0.7};
  const double anomalies[] = {-2.5, 0.0, 1.0, 3.0, 7.5};
  for (double e : eccentricities) {
    for (double anomaly : anomalies) {
      const double mean = anomaly - e * std::sin(anomaly);
      EXPECT_NEAR(computeEccentricAnomaly(mean, e), anomaly, 1e-12) << "e " << e;
    }
  }
}

// A broadcast record whose harmonic terms and rates are zero unless a test sets them.
void setOrbit(double* v, double sqrtA, double e, double i0, double node, double perigee,
              double meanAnomaly, double toe) {
  for (int k = 0; k < kEphemerisValues; ++k) v[k] = 0.0;
  v[kSqrtA] = sqrtA;
  v[kEccentricity] = e;
  v[kI0] = i0;
  v[kOmega0] = node;
  v[kOmega] = perigee;
  v[kM0] = meanAnomaly;
  v[kToe] = toe;
}

TEST(BroadcastOrbitTest, CircularEquatorialOrbitTurnsAtTheMeanMotionLessTheEarthRate) {
  double v[kEphemerisValues];
  const double sqrtA = 5153.6;
  const double a = sqrtA * sqrtA;
  setOrbit(v, sqrtA, 0.0, 0.0, 0.4, 0.0, 1.1, 86400.0);
  for (double tk : {0.0, 900.0, -3600.0, 7200.0}) {
    // Longitude in the Earth-fixed frame: M0 + Omega0 + n tk - we (toe + tk).
    const double n = std::sqrt(3.986005e14 / (a * a * a));
    const double angle = 1.1 + 0.4 + n * tk - 7.2921151467e-5 * (86400.0 + tk);
    const BroadcastState s = computeBroadcastState(keplerOf(v), tk, kGpsOrbitConstants);
    EXPECT_NEAR(s.position.x, a * std::cos(angle), 1e-6) << tk;
    EXPECT_NEAR(s.position.y, a * std::sin(angle), 1e-6) << tk;
    EXPECT_NEAR(s.position.z, 0.0, 1e-6) << tk;
  }
}

TEST(BroadcastOrbitTest, PerigeeApogeeHarmonicsAndInclination) {
  double v[kEphemerisValues];
  const double sqrtA = 5153.6;
  const double a = sqrtA * sqrtA;
  const double e = 0.02;
  auto radius = [](const EcefPosition& p) { return std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z); };
  // Perigee (M = 0) at a (1 - e), apogee (M = pi) at a (1 + e).
  setOrbit(v, sqrtA, e, 0.96, 0.0, 0.0, 0.0, 0.0);
  EXPECT_NEAR(radius(computeBroadcastState(keplerOf(v), 0.0, kGpsOrbitConstants).position),
              a * (1 - e), 1e-6);
  v[kM0] = kPi;
  EXPECT_NEAR(radius(computeBroadcastState(keplerOf(v), 0.0, kGpsOrbitConstants).position),
              a * (1 + e), 1e-6);
  // A polar orbit with perigee at the ascending node plus 90 degrees: at perigee the
  // satellite is over the pole, z = a (1 - e).
  setOrbit(v, sqrtA, e, kPi / 2.0, 0.0, kPi / 2.0, 0.0, 0.0);
  const EcefPosition pole = computeBroadcastState(keplerOf(v), 0.0, kGpsOrbitConstants).position;
  EXPECT_NEAR(pole.z, a * (1 - e), 1e-6);
  EXPECT_NEAR(std::hypot(pole.x, pole.y), 0.0, 1e-6);
  // Crs at u = 45 degrees (sin 2u = 1) adds itself to the radius; Crc there adds nothing.
  setOrbit(v, sqrtA, 0.0, 0.96, 0.0, kPi / 4.0, 0.0, 0.0);
  v[kCrs] = 100.0;
  v[kCrc] = 250.0;
  EXPECT_NEAR(radius(computeBroadcastState(keplerOf(v), 0.0, kGpsOrbitConstants).position),
              a + 100.0, 1e-6);
  // The teaching constants only change the mean motion and the Earth's turn.
  setOrbit(v, sqrtA, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0);
  const double tk = 3600.0;
  const double n1 = std::sqrt(3.98601e14 / (a * a * a));
  const double angle = n1 * tk - 7.292115147e-5 * tk;
  const EcefPosition teaching =
      computeBroadcastState(keplerOf(v), tk, kTeachingOrbitConstants).position;
  EXPECT_NEAR(teaching.x, a * std::cos(angle), 1e-6);
  EXPECT_NEAR(teaching.y, a * std::sin(angle), 1e-6);
}

TEST(BroadcastOrbitTest, TimeFromEphemerisWrapsAtHalfAWeek) {
  double v[kEphemerisValues];
  setOrbit(v, 5153.6, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0);
  const EcefPosition wrapped =
      computeBroadcastState(keplerOf(v), 604800.0 - 60.0, kGpsOrbitConstants).position;
  const EcefPosition direct =
      computeBroadcastState(keplerOf(v), -60.0, kGpsOrbitConstants).position;
  EXPECT_DOUBLE_EQ(wrapped.x, direct.x);
  EXPECT_DOUBLE_EQ(wrapped.y, direct.y);
}

TEST(SatelliteClockTest, PolynomialRelativityGroupDelayAndTravelTime) {
  EXPECT_DOUBLE_EQ(computeClockPolynomial(1e-4, 2e-11, 1e-18, 1000.0),
                   1e-4 + 2e-11 * 1000.0 + 1e-18 * 1e6);
  // F = -2 sqrt(GM) / c^2 of the GPS interface.
  EXPECT_NEAR(kRelativityF, -2.0 * std::sqrt(3.986005e14) / (kC * kC), 1e-18);
  // e = 0.01, sqrt(A) = 5153.7, E = 90 degrees: -4.442807633e-10 * 51.537 s = 6.86 m.
  EXPECT_NEAR(computeRelativisticClock(0.01, 5153.7, kPi / 2.0), -2.2896897698e-8, 1e-17);
  EXPECT_NEAR(computeRelativisticClock(0.01, 5153.7, 0.0), 0.0, 1e-20);
  EXPECT_DOUBLE_EQ(computeGroupDelayClock(-1.1641532182693e-8), 1.1641532182693e-8);
  EXPECT_NEAR(computeSignalTravelTime(21000000.0, 1e-3, 1e-4), 21000000.0 / kC - 9e-4, 1e-15);
}

TEST(EarthRotationTest, SatelliteTurnsBackByTheAngleOfTheTravel) {
  const EcefPosition satellite = {26000000.0, 1000000.0, 5000000.0};
  const double theta = 7.2921151467e-5 * 0.075;
  const EcefPosition turned = computeEarthRotationPosition(satellite, 0.075, 7.2921151467e-5);
  EXPECT_NEAR(turned.x, 26000000.0 * std::cos(theta) + 1000000.0 * std::sin(theta), 1e-7);
  EXPECT_NEAR(turned.y, -26000000.0 * std::sin(theta) + 1000000.0 * std::cos(theta), 1e-7);
  EXPECT_DOUBLE_EQ(turned.z, 5000000.0);
  // In 0.075 s the Earth turns 5.47e-6 rad: a satellite 26000 km out moves 142 m west.
  EXPECT_NEAR(turned.y - satellite.y, -142.19, 0.01);
}

TEST(GeodeticTest, InvertsTheClosedFormFromLatitudeLongitudeAndHeight) {
  const double a = 6378137.0;
  const double f = 1.0 / 298.257223563;
  const double e2 = f * (2.0 - f);
  struct Case {
    double latitude, longitude, height;  // deg, deg, m
  };
  const Case cases[] = {{0.0, 0.0, 0.0},        {35.16, 139.62, 52.0},    {-22.0, -47.9, 850.0},
                        {45.0, -179.9, -100.0}, {89.9999, 10.0, 20000.0}, {-60.0, 90.0, 5000.0}};
  for (const Case& c : cases) {
    const double lat = c.latitude * kDeg;
    const double lon = c.longitude * kDeg;
    const double n = a / std::sqrt(1.0 - e2 * std::sin(lat) * std::sin(lat));
    const EcefPosition p = {(n + c.height) * std::cos(lat) * std::cos(lon),
                            (n + c.height) * std::cos(lat) * std::sin(lon),
                            (n * (1.0 - e2) + c.height) * std::sin(lat)};
    const GeodeticPosition g = computeGeodetic(p);
    EXPECT_NEAR(g.latitude, lat, 1e-11) << c.latitude;
    EXPECT_NEAR(g.longitude, lon, 1e-11) << c.latitude;
    EXPECT_NEAR(g.height, c.height, 1e-4) << c.latitude;
  }
  // The pole (semi-minor axis b) and the centre.
  const GeodeticPosition pole = computeGeodetic({0.0, 0.0, a * (1.0 - f)});
  EXPECT_NEAR(pole.latitude, kPi / 2.0, 1e-12);
  EXPECT_NEAR(pole.height, 0.0, 1e-6);
  EXPECT_DOUBLE_EQ(computeGeodetic({0.0, 0.0, 0.0}).height, -a);
}

TEST(LookAnglesTest, DirectionsSeenFromLatitudeAndLongitudeZero) {
  const EcefPosition receiver = {6378137.0, 0.0, 0.0};
  const GeodeticPosition place = {0.0, 0.0, 0.0};
  struct Case {
    EcefPosition offset;
    double elevation, azimuth;  // deg
  };
  const Case cases[] = {{{1000.0, 0.0, 0.0}, 90.0, -1.0},      {{0.0, 1000.0, 0.0}, 0.0, 90.0},
                        {{0.0, 0.0, 1000.0}, 0.0, 0.0},        {{0.0, -1000.0, 0.0}, 0.0, 270.0},
                        {{1000.0, 0.0, -1000.0}, 45.0, 180.0}, {{-500.0, 500.0, 0.0}, -45.0, 90.0}};
  for (const Case& c : cases) {
    const EcefPosition satellite = {receiver.x + c.offset.x, receiver.y + c.offset.y,
                                    receiver.z + c.offset.z};
    const LookAngles look = computeLookAngles(place, receiver, satellite);
    EXPECT_NEAR(look.elevation / kDeg, c.elevation, 1e-9);
    if (c.azimuth >= 0.0) {
      EXPECT_NEAR(look.azimuth / kDeg, c.azimuth, 1e-9);
    }
  }
}

TEST(KlobucharTest, HandWorkedCases) {
  const double alphaA0[4] = {2.0e-8, 0.0, 0.0, 0.0};
  const double beta[4] = {100000.0, 0.0, 0.0, 0.0};
  const double zenithObliquity = 1.0 + 16.0 * std::pow(0.53 - 0.5, 3.0);  // 1.000432
  // Zenith at longitude 0 at 14 h local: the cosine's peak, F (5 ns + A0).
  EXPECT_NEAR(computeKlobucharDelay(alphaA0, beta, 0.3, 0.0, kPi / 2.0, 0.0, 50400.0),
              kC * zenithObliquity * (5e-9 + 2.0e-8), 1e-9);
  // A quarter period later the phase is pi/2 > 1.57: night, F 5 ns.
  EXPECT_NEAR(computeKlobucharDelay(alphaA0, beta, 0.3, 0.0, kPi / 2.0, 0.0, 50400.0 + 25000.0),
              kC * zenithObliquity * 5e-9, 1e-9);
  // Phase 1 rad: the cosine's series 1 - x^2/2 + x^4/24.
  const double t1 = 50400.0 + 100000.0 / (2.0 * kPi);
  EXPECT_NEAR(computeKlobucharDelay(alphaA0, beta, 0.3, 0.0, kPi / 2.0, 0.0, t1),
              kC * zenithObliquity * (5e-9 + 2.0e-8 * (1.0 - 0.5 + 1.0 / 24.0)), 1e-9);
  // The local time follows the longitude: 90 degrees east is 6 h ahead.
  EXPECT_NEAR(computeKlobucharDelay(alphaA0, beta, 0.3, kPi / 2.0, kPi / 2.0, 0.0, 28800.0),
              kC * zenithObliquity * (5e-9 + 2.0e-8), 1e-9);
  // A period below 72000 s is raised to it, a negative amplitude to zero.
  const double shortBeta[4] = {1000.0, 0.0, 0.0, 0.0};
  const double t72 = 50400.0 + 72000.0 / (2.0 * kPi);
  EXPECT_NEAR(computeKlobucharDelay(alphaA0, shortBeta, 0.3, 0.0, kPi / 2.0, 0.0, t72),
              kC * zenithObliquity * (5e-9 + 2.0e-8 * (1.0 - 0.5 + 1.0 / 24.0)), 1e-9);
  const double negative[4] = {-1e-8, 0.0, 0.0, 0.0};
  EXPECT_NEAR(computeKlobucharDelay(negative, beta, 0.3, 0.0, kPi / 2.0, 0.0, 50400.0),
              kC * zenithObliquity * 5e-9, 1e-9);
  // Elevation 45 degrees (0.25 semicircle) looking north from latitude 0.2 semicircle and
  // longitude -0.883 semicircle, where cos((lon - 1.617) pi) = 0: the pierce point's
  // latitude is 0.2 + 0.0137 / 0.36 - 0.022 = 0.21605556 semicircle, the amplitude
  // a1 times that, the obliquity 1 + 16 (0.28)^3; 14 h local at t = 50400 + 0.883 * 43200.
  const double alphaA1[4] = {0.0, 4.0e-8, 0.0, 0.0};
  const double pierce = 0.2 + 0.0137 / 0.36 - 0.022;
  EXPECT_NEAR(computeKlobucharDelay(alphaA1, beta, 0.2 * kPi, -0.883 * kPi, kPi / 4.0, 0.0,
                                    50400.0 + 0.883 * 43200.0),
              kC * (1.0 + 16.0 * 0.28 * 0.28 * 0.28) * (5e-9 + 4.0e-8 * pierce), 1e-7);
}

TEST(IonosphereFreeTest, RemovesADelayThatScalesAsOneOverFrequencySquared) {
  const double range = 22345678.901;
  for (double delay : {0.0, 3.2, 25.0}) {
    const double gamma = (1575.42 / 1227.60) * (1575.42 / 1227.60);
    EXPECT_NEAR(computeIonosphereFreeCode(range + delay, range + gamma * delay), range, 1e-6);
  }
}

TEST(TroposphereTest, StandardAtmosphereMatchesTheTable) {
  // US Standard Atmosphere 1976: pressure (hPa) and temperature (K) by height.
  struct Case {
    double height, pressure, temperature;
  };
  const Case cases[] = {{-50.0, 1013.25, 288.15},
                        {0.0, 1013.25, 288.15},
                        {1000.0, 898.76, 281.65},
                        {2000.0, 795.01, 275.15},
                        {5000.0, 540.48, 255.65}};
  for (const Case& c : cases) {
    const Atmosphere air = computeStandardAtmosphere(c.height);
    EXPECT_NEAR(air.pressure, c.pressure, 0.5) << c.height;
    EXPECT_NEAR(air.temperature, c.temperature, 1e-9) << c.height;
  }
  // Water vapour at 15 C and 70%: saturation 17.04 hPa by the tables.
  EXPECT_NEAR(computeStandardAtmosphere(0.0).waterVapour, 0.7 * 17.04, 0.7 * 17.04 * 0.01);
}

TEST(TroposphereTest, SaastamoinenHandValues) {
  const Atmosphere dry = {1013.25, 288.15, 0.0};
  // Sea level at 45 degrees: 0.0022768 * 1013.25 = 2.3070 m at the zenith, twice at z = 60.
  EXPECT_NEAR(computeSaastamoinenDelay(dry, 45.0 * kDeg, 0.0, 0.0), 2.30697, 1e-5);
  EXPECT_NEAR(computeSaastamoinenDelay(dry, 45.0 * kDeg, 0.0, 60.0 * kDeg), 2.0 * 2.30697, 1e-5);
  // The gravity term at the equator and 2 km.
  EXPECT_NEAR(computeSaastamoinenDelay(dry, 0.0, 2000.0, 0.0),
              0.0022768 * 1013.25 / (1.0 - 0.00266 - 0.00056), 1e-9);
  // The wet part with e = 10 hPa at 288.15 K: 0.002277 (4.3554 + 0.05) 10 = 0.10031 m.
  const Atmosphere wet = {0.0, 288.15, 10.0};
  EXPECT_NEAR(computeSaastamoinenDelay(wet, 45.0 * kDeg, 0.0, 0.0), 0.100310, 1e-5);
  // At and below the horizon nothing.
  EXPECT_EQ(computeSaastamoinenDelay(dry, 0.0, 0.0, kPi / 2.0), 0.0);
  EXPECT_EQ(computeSaastamoinenDelay(dry, 0.0, 0.0, 2.0), 0.0);
}

TEST(WeightTest, ElevationWeightsAgainstTheVarianceModel) {
  // 1 at the zenith; at 30 degrees (sin 0.5) (3 + 1/1.21) / (2 + 2 + 1/0.36).
  EXPECT_NEAR(computeElevationWeight(kPi / 2.0), 1.0, 1e-12);
  EXPECT_NEAR(computeElevationWeight(30.0 * kDeg), (3.0 + 1.0 / 1.21) / (4.0 + 1.0 / 0.36), 1e-12);
  // At 5 degrees the weight is about a fiftieth; below the horizon it stays at the floor.
  const double s5 = std::sin(5.0 * kDeg);
  EXPECT_NEAR(computeElevationWeight(5.0 * kDeg),
              (3.0 + 1.0 / 1.21) / (2.0 + 1.0 / s5 + 1.0 / ((s5 + 0.1) * (s5 + 0.1))), 1e-12);
  EXPECT_DOUBLE_EQ(computeElevationWeight(-0.2), computeElevationWeight(0.0));
  EXPECT_GT(computeElevationWeight(0.0), 0.0);
}

}  // namespace

TEST(KlobucharTest, EachTermAtAPointWhereItMatters) {
  // Values from an independent implementation of the interface's algorithm, written from
  // its flow chart while writing this test. Each point is chosen so that the term it names
  // moves the delay by far more than the tolerance: the magnetic-latitude coefficient 0.064
  // (0.070 moves the first by 4.8 cm, the last by 3.1 cm) and the +-0.416 clamp of the
  // pierce point (0.45 moves the polar ones by 0.20 m and 2.3 m).
  const double alpha[4] = {0.1118e-07, -0.7451e-08, -0.5961e-07, 0.1192e-06};
  const double beta[4] = {0.1167e+06, -0.2294e+06, -0.1311e+06, 0.1049e+07};
  const double evenAlpha[4] = {2e-8, 0.0, 1e-7, 0.0};
  const double flatBeta[4] = {100000.0, 0.0, 0.0, 0.0};
  struct Case {
    const char* name;
    const double* alpha;
    const double* beta;
    double latitude, longitude, elevation, azimuth, time;  // deg, s
    double delay;                                          // m
  };
  const Case cases[] = {
      {"mid-latitude", alpha, beta, 35.16, 139.61, 30.0, 120.0, 20000.0, 7.437994003},
      {"north polar, clamped", alpha, beta, 80.0, 20.0, 20.0, 0.0, 43200.0, 7.320427881},
      {"south polar, clamped", evenAlpha, flatBeta, -78.0, 166.0, 15.0, 180.0, 10600.0,
       33.089346083},
      {"equator, afternoon", alpha, beta, 5.0, -60.0, 60.0, 250.0, 64000.0, 5.081753615},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(computeKlobucharDelay(c.alpha, c.beta, c.latitude * kDeg, c.longitude * kDeg,
                                      c.elevation * kDeg, c.azimuth * kDeg, c.time),
                c.delay, 1e-6);
  }
}

TEST(SolutionTestTest, ChiSquareCriticalValuesOfTheTables) {
  // Upper-tail points of the chi-square distribution as the published tables give them.
  struct Case {
    int degrees;
    double probability, value;
  };
  const Case cases[] = {{1, 1e-3, 10.828},  {2, 1e-3, 13.816},  {5, 1e-3, 20.515},
                        {10, 1e-3, 29.588}, {30, 1e-3, 59.703}, {1, 0.05, 3.841},
                        {4, 0.05, 9.488},   {60, 0.01, 88.379}, {100, 1e-3, 149.449}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.degrees);
    EXPECT_NEAR(computeChiSquareCritical(c.degrees, c.probability), c.value, 1.5e-3);
  }
  EXPECT_TRUE(std::isinf(computeChiSquareCritical(0, 1e-3)));
  EXPECT_TRUE(std::isinf(computeChiSquareCritical(3, 0.0)));
}

TEST(SolutionTestTest, RangeVarianceByHand) {
  struct Case {
    const char* name;
    double elevation, accuracy, klobuchar;  // deg, m, m
    bool applied, free;
    double troposphere;  // m, the troposphere model's error
    double variance;     // m^2
  };
  // Zenith: 0.09 (1 + 1 / 1.21 + 2) + 2^2 + (4 / 2)^2; 30 degrees: 0.09 (1 + 1 / 0.36 + 3)
  // + 2^2 (no accuracy given) + 6^2 + the troposphere model's error there for a 2.43 m zenith
  // delay, 0.017853443 m (below); ionosphere-free: the noise terms times 9, no ionosphere. At
  // 3 degrees the troposphere model's 10.839548485 m outweighs everything else.
  const double s3 = std::sin(3.0 * kDeg);
  const double at3 = 0.09 * (1.0 + 1.0 / ((s3 + 0.1) * (s3 + 0.1)) + 1.0 + 1.0 / s3) + 4.0 + 1.0;
  const Case cases[] = {
      {"zenith", 90.0, 2.0, 4.0, true, false, 0.0, 0.09 * (1.0 + 1.0 / 1.21 + 2.0) + 4.0 + 4.0},
      {"30 degrees, uncorrected", 30.0, std::nan(""), 6.0, false, false, 0.017853443,
       0.09 * (1.0 + 1.0 / 0.36 + 3.0) + 4.0 + 36.0 + 0.017853443 * 0.017853443},
      {"ionosphere-free", 90.0, 3.0, 4.0, true, true, 0.0, 0.09 * (1.0 + 1.0 / 1.21 + 18.0) + 9.0},
      {"3 degrees", 3.0, 2.0, 2.0, true, false, 10.839548485, at3 + 10.839548485 * 10.839548485},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(computeRangeVariance(c.elevation * kDeg, c.accuracy, c.klobuchar, c.applied, c.free,
                                     c.troposphere),
                c.variance, 1e-6);
  }
}

TEST(SolutionTestTest, TroposphereModelErrorAgainstAMappingFunction) {
  // The slant delay of a 2.43 m zenith delay over sin E less 2.43 m times Niell's hydrostatic
  // mapping (a = 1.2465397e-3, b = 2.9288445e-3, c = 62.721774e-3), worked out apart while
  // writing this test. Measured on the ESBC day (Esbjerg, 25 June 2020): every system's
  // residuals at the known position, against the satellites above 15 degrees, lie at -54 m
  // at 1 to 1.5 degrees, -19 m at 2 to 2.5, -9 m at 3 to 3.5 and -4.5 m at 4 to 5.
  struct Case {
    double elevation;  // deg
    double error;      // m
  };
  const Case cases[] = {{0.5, 206.474362112}, {1.0, 79.225774092}, {2.0, 24.660926819},
                        {3.0, 10.839548485},  {5.0, 3.265047562},  {10.0, 0.503156772},
                        {20.0, 0.064635417},  {90.0, 0.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.elevation);
    const double slant = 2.43 / std::sin(c.elevation * kDeg);
    EXPECT_NEAR(computeTroposphereModelError(c.elevation * kDeg, slant), c.error,
                1e-6 * (1.0 + c.error));
  }
  // Nothing without a delay (below the horizon the model gives none).
  EXPECT_EQ(computeTroposphereModelError(-0.01, 0.0), 0.0);
}
