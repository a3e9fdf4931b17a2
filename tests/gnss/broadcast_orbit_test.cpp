// Broadcast positions and clocks against closed forms worked out by hand: circular orbits
// seen from the rotating Earth, BeiDou's tilted GEO frame, the relativistic clock term, and
// a GLONASS circular equatorial orbit under J2.

#include "gnss/broadcast_orbit.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

// A circular orbit of radius a: every harmonic, e, omega, M0 and Omega0 zero.
KeplerRecord circular(SatelliteId satellite, double a, double inclination, GpsTime toe) {
  double v[31] = {};
  v[10] = std::sqrt(a);
  v[15] = inclination;
  KeplerRecord r = keplerRecordOf(satellite, toe, v);
  r.toe = toe;
  return r;
}

GpsTime later(GpsTime t, double seconds) {
  t.secondsOfWeek += seconds;
  return t;
}

TEST(BroadcastOrbit, CircularOrbitsByEachSystemsConstants) {
  // In the Earth-fixed frame the satellite is at the angle n tk - w (toe + tk), n from the
  // system's GM (values of the ICDs, written here apart from the code); BeiDou's toe
  // counts in BDT, 14 s behind the GPS time the store holds.
  const struct {
    const char* name;
    SatelliteId satellite;
    double a;
    double gm;
    double w;
    double toeOffset;  // system toe - GPS toe
  } rows[] = {
      {"GPS", {GnssSystem::gps, 5}, 26559.7e3, 3.986005e14, 7.2921151467e-5, 0.0},
      {"QZSS", {GnssSystem::qzss, 2}, 42164.0e3, 3.986005e14, 7.2921151467e-5, 0.0},
      {"Galileo", {GnssSystem::galileo, 11}, 29600.3e3, 3.986004418e14, 7.2921151467e-5, 0.0},
      {"BeiDou MEO", {GnssSystem::beidou, 20}, 27906.1e3, 3.986004418e14, 7.292115e-5, -14.0},
      {"BeiDou IGSO", {GnssSystem::beidou, 8}, 42162.0e3, 3.986004418e14, 7.292115e-5, -14.0},
  };
  const GpsTime toe{2111, 345614.0};
  for (const auto& row : rows) {
    for (const double tk : {0.0, 3600.0, -5400.0}) {
      SCOPED_TRACE(std::string(row.name) + " tk " + std::to_string(tk));
      const SatelliteState s =
          computeKeplerState(circular(row.satellite, row.a, 0.0, toe), later(toe, tk));
      const double angle = std::sqrt(row.gm / (row.a * row.a * row.a)) * tk -
                           row.w * (toe.secondsOfWeek + row.toeOffset + tk);
      EXPECT_NEAR(s.position[0], row.a * std::cos(angle), 1e-4);
      EXPECT_NEAR(s.position[1], row.a * std::sin(angle), 1e-4);
      EXPECT_NEAR(s.position[2], 0.0, 1e-6);
    }
  }
}

TEST(BroadcastOrbit, PolarOrbitAndTheHarmonics) {
  // Inclination 90 degrees, a quarter period after toe: over the pole, the radius shifted
  // by Crc (cos 2u = -1 at u = 90 degrees).
  const double a = 26559.7e3;
  const GpsTime toe{2111, 0.0};
  KeplerRecord r = circular({GnssSystem::gps, 1}, a, kPi / 2.0, toe);
  r.crc = 10.0;
  const double quarter = kPi / 2.0 / std::sqrt(3.986005e14 / (a * a * a));
  const SatelliteState s = computeKeplerState(r, later(toe, quarter));
  EXPECT_NEAR(s.position[2], a - 10.0, 1e-4);
  EXPECT_NEAR(std::hypot(s.position[0], s.position[1]), 0.0, 1e-4);
}

TEST(BroadcastOrbit, BeidouGeoElementsAreTiltedFiveDegreesAboutX) {
  // At toe (tk = 0, toe 14 s of BDT so no rotation of the week either way: GPS toe 14 s),
  // u = 90 degrees puts the satellite at (0, a, 0) in the elements' frame: (0, a cos 5,
  // a sin 5) Earth-fixed for a GEO; a MEO of the same elements stays at (0, a, 0).
  const double a = 42164.0e3;
  const GpsTime toe{2111, 14.0};
  for (const int number : {1, 5, 59, 63, 6}) {
    SCOPED_TRACE(number);
    KeplerRecord r = circular({GnssSystem::beidou, number}, a, 0.0, toe);
    r.m0 = kPi / 2.0;
    const SatelliteState s = computeKeplerState(r, toe);
    const bool geo = number != 6;
    EXPECT_EQ(isBeidouGeo(r.satellite), geo);
    const double tilt = geo ? 5.0 * kPi / 180.0 : 0.0;
    EXPECT_NEAR(s.position[0], 0.0, 1e-4);
    EXPECT_NEAR(s.position[1], a * std::cos(tilt), 1e-4);
    EXPECT_NEAR(s.position[2], a * std::sin(tilt), 1e-4);
  }
  // An hour later the GEO's frame has turned with the Earth by w tk about Z, the elements'
  // node not: the satellite at u = 90 degrees + n tk, tilted, then turned by -w tk.
  KeplerRecord r = circular({GnssSystem::beidou, 3}, a, 0.0, toe);
  const double tk = 3600.0;
  const double u = std::sqrt(3.986004418e14 / (a * a * a)) * tk;
  const double w = 7.292115e-5 * tk;
  const SatelliteState s = computeKeplerState(r, later(toe, tk));
  const double c = std::cos(5.0 * kPi / 180.0);
  const double y = a * std::sin(u) * c;
  EXPECT_NEAR(s.position[0], a * std::cos(u) * std::cos(w) + y * std::sin(w), 1e-4);
  EXPECT_NEAR(s.position[1], -a * std::cos(u) * std::sin(w) + y * std::cos(w), 1e-4);
  EXPECT_NEAR(s.position[2], a * std::sin(u) * std::sin(5.0 * kPi / 180.0), 1e-4);
}

TEST(BroadcastOrbit, ClockPolynomialAndRelativisticTerm) {
  // F = -2 sqrt(GM) / c^2 = -4.442807633e-10 s/m^(1/2) for GPS (IS-GPS-200); at E = 90
  // degrees the term is F e sqrt(A).
  const GpsTime toe{2111, 7200.0};
  KeplerRecord r = circular({GnssSystem::gps, 1}, 26559.7e3, 0.0, toe);
  r.af0 = 1e-4;
  r.af1 = 1e-11;
  r.af2 = 1e-18;
  EXPECT_NEAR(computeKeplerState(r, later(toe, 100.0)).clock, 1e-4 + 1e-9 + 1e-14, 1e-20);
  r.eccentricity = 0.01;
  r.m0 = kPi / 2.0 - 0.01;  // M = E - e sin E with E = 90 degrees
  EXPECT_NEAR(computeKeplerState(r, toe).clock,
              1e-4 - 4.442807633e-10 * 0.01 * std::sqrt(26559.7e3), 1e-15);
}

StateVectorRecord glonass(double radius, double speed, const GpsTime& time) {
  StateVectorRecord r{};
  r.satellite = {GnssSystem::glonass, 1};
  r.time = time;
  r.position[0] = radius;
  r.velocity[1] = speed;
  return r;
}

TEST(BroadcastOrbit, GlonassCircularEquatorialOrbitUnderJ2) {
  // On the equator J2 pulls inwards only: n^2 = GM / r^3 (1 + 1.5 J2 (ae / r)^2). Seen from
  // the Earth the satellite turns at n - w; the velocity given is the Earth-fixed one.
  const double gm = 3.986004418e14;
  const double j2 = 1082625.75e-9;
  const double ae = 6378136.0;
  const double w = 7.292115e-5;
  const double radius = 25510.0e3;
  const double n =
      std::sqrt(gm / (radius * radius * radius) * (1.0 + 1.5 * j2 * (ae / radius) * (ae / radius)));
  const GpsTime tb{2111, 345618.0};
  const StateVectorRecord r = glonass(radius, (n - w) * radius, tb);
  for (const double dt : {900.0, -900.0, 450.0, 37.0}) {
    SCOPED_TRACE(dt);
    SatelliteState s;
    ASSERT_TRUE(computeStateVectorState(r, later(tb, dt), s));
    const double angle = (n - w) * dt;
    EXPECT_NEAR(s.position[0], radius * std::cos(angle), 0.01);
    EXPECT_NEAR(s.position[1], radius * std::sin(angle), 0.01);
    EXPECT_NEAR(s.position[2], 0.0, 1e-6);
  }
  SatelliteState s;
  EXPECT_FALSE(computeStateVectorState(r, later(tb, 900.5), s));
  EXPECT_FALSE(computeStateVectorState(r, later(tb, -901.0), s));
}

TEST(BroadcastOrbit, GlonassLuniSolarAccelerationAndClock) {
  // A constant 1e-6 m/s^2 along Z on the equatorial orbit: z = a / k (1 - cos(sqrt(k) t)),
  // k the vertical restoring rate GM / r^3 (1 + 4.5 J2 (ae / r)^2) to first order.
  const double gm = 3.986004418e14;
  const double radius = 25510.0e3;
  const double ratio = 6378136.0 / radius;
  const double n =
      std::sqrt(gm / (radius * radius * radius) * (1.0 + 1.5 * 1082625.75e-9 * ratio * ratio));
  const GpsTime tb{2111, 345618.0};
  StateVectorRecord r = glonass(radius, (n - 7.292115e-5) * radius, tb);
  r.acceleration[2] = 1e-6;
  r.clockBias = 6.356183439493e-05;  // -tau_n
  r.frequencyBias = 1e-12;           // gamma_n
  const double k = gm / (radius * radius * radius) * (1.0 + 4.5 * 1082625.75e-9 * ratio * ratio);
  SatelliteState s;
  ASSERT_TRUE(computeStateVectorState(r, later(tb, 900.0), s));
  EXPECT_NEAR(s.position[2], 1e-6 / k * (1.0 - std::cos(std::sqrt(k) * 900.0)), 1e-3);
  EXPECT_NEAR(s.clock, 6.356183439493e-05 + 1e-12 * 900.0, 1e-18);
}

}  // namespace
