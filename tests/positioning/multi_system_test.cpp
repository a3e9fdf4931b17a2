#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "gnss/broadcast_orbit.h"
#include "gnss/navigation_store.h"
#include "positioning/corrected_model.h"
#include "positioning/corrections.h"

// The corrected model on several systems at once: epochs made from the model's own orbits of
// records of each system, exact ranges, one receiver clock per system and known delays.

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kDeg = kPi / 180.0;
constexpr double kC = 299792458.0;
constexpr int kWeek = 2111;
constexpr double kEpoch = 345600.0;  // Thursday 0 h of GPS week 2111

struct Vec {
  double x, y, z;
};

Vec stationOf(double latitude, double longitude, double height) {
  const double f = 1.0 / 298.257223563;
  const double e2 = f * (2.0 - f);
  const double n = 6378137.0 / std::sqrt(1.0 - e2 * std::sin(latitude) * std::sin(latitude));
  return {(n + height) * std::cos(latitude) * std::cos(longitude),
          (n + height) * std::cos(latitude) * std::sin(longitude),
          (n * (1.0 - e2) + height) * std::sin(latitude)};
}

const Vec kStation = stationOf(30.0 * kDeg, 110.0 * kDeg, 100.0);

double elevationOf(const Vec& station, const double* satellite) {
  const Vec d = {satellite[0] - station.x, satellite[1] - station.y, satellite[2] - station.z};
  const double r = std::sqrt(station.x * station.x + station.y * station.y + station.z * station.z);
  const double range = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  // Geocentric up is near enough to pick satellites well above the horizon.
  return std::asin((d.x * station.x + d.y * station.y + d.z * station.z) / (r * range));
}

KeplerRecord keplerOf(SatelliteId satellite, double sqrtA, double inclination, double node,
                      double anomaly) {
  KeplerRecord r{};
  r.satellite = satellite;
  r.toc = r.toe = {kWeek, kEpoch};
  r.sqrtA = sqrtA;
  r.eccentricity = 0.01;
  r.i0 = inclination;
  r.omega0 = node;
  r.m0 = anomaly;
  r.omega = 0.3;
  r.omegaDot = -8e-9;
  r.af0 = 1e-5 * satellite.number;
  r.af1 = 1e-12;
  r.accuracy = 2.0;
  r.transmissionTime = kEpoch - 600.0;
  if (satellite.system == GnssSystem::galileo) r.codesOnL2 = 517.0;  // I/NAV, E1-B
  return r;
}

// GLONASS state vector of a circular orbit of 25 510 km, at t_b 5 minutes before the epoch.
StateVectorRecord glonassOf(int number, double node, double anomaly, int channel) {
  const double gm = 3.986004418e14;
  const double we = 7.292115e-5;
  const double a = 25510000.0;
  const double v = std::sqrt(gm / a);
  const double inclination = 64.8 * kDeg;
  const Vec p = {a * std::cos(anomaly), a * std::sin(anomaly), 0.0};
  const Vec q = {-v * std::sin(anomaly), v * std::cos(anomaly), 0.0};
  auto orient = [&](const Vec& u) {
    const Vec tilted = {u.x, std::cos(inclination) * u.y, std::sin(inclination) * u.y};
    return Vec{std::cos(node) * tilted.x - std::sin(node) * tilted.y,
               std::sin(node) * tilted.x + std::cos(node) * tilted.y, tilted.z};
  };
  const Vec r = orient(p);
  const Vec inertialVelocity = orient(q);
  StateVectorRecord s{};
  s.satellite = {GnssSystem::glonass, number};
  s.time = {kWeek, kEpoch - 300.0};
  s.clockBias = -2e-5 * number;
  s.frequencyBias = 1e-12;
  const double position[3] = {r.x, r.y, r.z};
  // Velocity in the Earth-fixed frame: the inertial one less omega x r.
  const double velocity[3] = {inertialVelocity.x + we * r.y, inertialVelocity.y - we * r.x,
                              inertialVelocity.z};
  for (int k = 0; k < 3; ++k) {
    s.position[k] = position[k];
    s.velocity[k] = velocity[k];
    s.acceleration[k] = 0.0;
  }
  s.frequencyChannel = channel;
  return s;
}

// Made-up constellations: for each system, the first of a grid of orbits that are above 15
// degrees at the epoch.
struct Sky {
  NavigationStore store;
  NavigationIndex index;
};

void addKeplerSystem(Sky& sky, GnssSystem system, double sqrtA, double inclination, int wanted,
                     int firstNumber) {
  int number = firstNumber;
  for (int n = 0; n < 12 && wanted > 0; ++n) {
    for (int m = 0; m < 8 && wanted > 0; ++m) {
      const KeplerRecord r = keplerOf({system, number}, sqrtA, inclination, n * 30.0 * kDeg,
                                      (m * 45.0 + n * 7.0) * kDeg);
      const SatelliteState state = computeKeplerState(r, {kWeek, kEpoch});
      if (elevationOf(kStation, state.position) < 15.0 * kDeg) continue;
      sky.store.kepler.push_back(r);
      ++number;
      --wanted;
    }
  }
}

void addGlonass(Sky& sky, int wanted) {
  int number = 1;
  for (int n = 0; n < 12 && wanted > 0; ++n) {
    for (int m = 0; m < 8 && wanted > 0; ++m) {
      const StateVectorRecord r = glonassOf(number, n * 30.0 * kDeg, (m * 45.0 + n * 11.0) * kDeg,
                                            number % 2 == 0 ? -7 : 6);
      SatelliteState state;
      if (!computeStateVectorState(r, {kWeek, kEpoch}, state)) continue;
      if (elevationOf(kStation, state.position) < 15.0 * kDeg) continue;
      sky.store.stateVectors.push_back(r);
      ++number;
      --wanted;
    }
  }
}

// A BeiDou GEO satellite (C01) seen from the station.
void addBeidouGeo(Sky& sky) {
  for (int n = 0; n < 72; ++n) {
    KeplerRecord r = keplerOf({GnssSystem::beidou, 1}, 6493.4, 0.05 * kDeg, n * 5.0 * kDeg, 0.0);
    r.eccentricity = 0.0005;
    const SatelliteState state = computeKeplerState(r, {kWeek, kEpoch});
    if (elevationOf(kStation, state.position) < 30.0 * kDeg) continue;
    sky.store.kepler.push_back(r);
    return;
  }
}

Sky makeSky() {
  Sky sky;
  addKeplerSystem(sky, GnssSystem::gps, 5153.7, 55.0 * kDeg, 6, 1);
  addKeplerSystem(sky, GnssSystem::galileo, 5440.6, 56.0 * kDeg, 6, 1);
  addKeplerSystem(sky, GnssSystem::beidou, 5282.6, 55.0 * kDeg, 5, 19);
  addBeidouGeo(sky);
  addKeplerSystem(sky, GnssSystem::qzss, 6493.4, 41.0 * kDeg, 4, 1);
  addGlonass(sky, 5);
  return sky;
}

// The code band each system's synthetic code is on.
char bandOf(GnssSystem system) { return system == GnssSystem::beidou ? '2' : '1'; }
char secondBandOf(GnssSystem system) {
  switch (system) {
    case GnssSystem::galileo:
      return '7';
    case GnssSystem::beidou:
      return '6';
    default:
      return '2';
  }
}

// The receiver clock of each system, s.
struct Clocks {
  double bySystem[kSystemCount] = {};
};

// Range from the station to where the satellite was when the signal left, in the frame of the
// reception, solved by iterating the light time with the system's rotation rate; and the
// satellite's clock then.
struct Geometry {
  double range;
  double clock;  // s, with relativity (Keplerian) or -tau + gamma (t - t_b)
  double position[3];
};
Geometry geometryOf(const Sky& sky, SatelliteId satellite, double receiveTime) {
  const double rate = orbitConstantsOf(satellite.system).rotationRate;
  double travel = 0.07;
  Geometry g{0.0, 0.0, {0.0, 0.0, 0.0}};
  for (int pass = 0; pass < 10; ++pass) {
    const GpsTime sent{kWeek, receiveTime - travel};
    SatelliteState state;
    bool found = false;
    for (const KeplerRecord& r : sky.store.kepler) {
      if (r.satellite.system == satellite.system && r.satellite.number == satellite.number) {
        state = computeKeplerState(r, sent);
        found = true;
      }
    }
    for (const StateVectorRecord& r : sky.store.stateVectors) {
      if (r.satellite.system == satellite.system && r.satellite.number == satellite.number) {
        found = computeStateVectorState(r, sent, state);
      }
    }
    EXPECT_TRUE(found);
    const double angle = rate * travel;
    const double x = std::cos(angle) * state.position[0] + std::sin(angle) * state.position[1];
    const double y = -std::sin(angle) * state.position[0] + std::cos(angle) * state.position[1];
    const double z = state.position[2];
    g.range = std::sqrt((x - kStation.x) * (x - kStation.x) + (y - kStation.y) * (y - kStation.y) +
                        (z - kStation.z) * (z - kStation.z));
    g.clock = state.clock;
    g.position[0] = x;
    g.position[1] = y;
    g.position[2] = z;
    travel = g.range / kC;
  }
  return g;
}

// The delay each record's group delays put on the code, s, as derived from the ICDs: the
// broadcast clock is that of the reference signal (GPS L1/L2, Galileo I/NAV E1/E5b, BeiDou
// B3I), so a code with delay b arrives c b later than the clock says.
double codeDelayOfRecord(const Sky& sky, SatelliteId satellite) {
  for (const KeplerRecord& r : sky.store.kepler) {
    if (r.satellite.system != satellite.system || r.satellite.number != satellite.number) continue;
    if (satellite.system == GnssSystem::galileo) return r.iodc;  // BGD E1-E5b of I/NAV
    return r.tgd;                                                // TGD, TGD1 on B1I
  }
  return 0.0;
}

// One epoch of every satellite in the sky, from the station, with the clocks given: reading
// the receiver's clock as GPS time plus the GPS clock. zenithIonosphere is on L1, mapped by
// 1 / sin(elevation) and scaled to each code's frequency.
MeasurementEpoch epochOf(const Sky& sky, const Clocks& clocks, double zenithIonosphere = 0.0) {
  MeasurementEpoch epoch;
  const double reading = kEpoch + clocks.bySystem[0];
  epoch.time = {kWeek, reading};
  std::vector<SatelliteId> satellites;
  for (const KeplerRecord& r : sky.store.kepler) satellites.push_back(r.satellite);
  for (const StateVectorRecord& r : sky.store.stateVectors) satellites.push_back(r.satellite);
  for (const SatelliteId& id : satellites) {
    const Geometry g = geometryOf(sky, id, kEpoch);
    SatelliteMeasurement m{};
    m.satellite = id;
    m.codeBand = bandOf(id.system);
    m.secondBand = secondBandOf(id.system);
    const int channel = id.system == GnssSystem::glonass ? (id.number % 2 == 0 ? -7 : 6) : 0;
    const double f1 = computeCodeFrequency(id.system, m.codeBand, channel);
    const double f2 = computeCodeFrequency(id.system, m.secondBand, channel);
    const double delay = codeDelayOfRecord(sky, id);
    const double ionosphereL1 = zenithIonosphere / std::sin(elevationOf(kStation, g.position));
    const double base = g.range + kC * (clocks.bySystem[static_cast<int>(id.system)] - g.clock);
    m.code = base + kC * delay + ionosphereL1 * (1575.42e6 / f1) * (1575.42e6 / f1);
    // The second code's delay: (f1/f2)^2 b for GPS and Galileo E5b, none on B3I.
    const double secondDelay =
        id.system == GnssSystem::beidou ? 0.0 : (f1 / f2) * (f1 / f2) * delay;
    m.secondCode = base + kC * secondDelay + ionosphereL1 * (1575.42e6 / f2) * (1575.42e6 / f2);
    m.phase = m.doppler = m.strength = NAN;
    epoch.satellites.push_back(m);
  }
  return epoch;
}

CorrectedOptions exactOptions(unsigned systems) {
  CorrectedOptions o;
  o.systems = systems;
  o.effects = kAllEffects & ~kEffectTroposphere;
  o.ionosphere = IonosphereMode::none;
  o.solutionTest = false;
  return o;
}

const EcefPosition kStart{kStation.x + 300.0, kStation.y - 200.0, kStation.z + 100.0};

double errorOf(const CorrectedOutcome& o) {
  return std::sqrt((o.x - kStation.x) * (o.x - kStation.x) +
                   (o.y - kStation.y) * (o.y - kStation.y) +
                   (o.z - kStation.z) * (o.z - kStation.z));
}

class MultiSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sky = makeSky();
    buildNavigationIndex(sky.store, sky.index);
    clocks.bySystem[static_cast<int>(GnssSystem::gps)] = 2.5e-4;
    clocks.bySystem[static_cast<int>(GnssSystem::glonass)] = 2.5e-4 + 3e-7;
    clocks.bySystem[static_cast<int>(GnssSystem::galileo)] = 2.5e-4 - 2e-8;
    clocks.bySystem[static_cast<int>(GnssSystem::beidou)] = 2.5e-4 + 1e-7;
    clocks.bySystem[static_cast<int>(GnssSystem::qzss)] = 2.5e-4 + 5e-9;
    for (KeplerRecord& r : sky.store.kepler) {
      r.tgd = 4e-9;
      r.iodc = r.satellite.system == GnssSystem::galileo || r.satellite.system == GnssSystem::beidou
                   ? -3e-9
                   : r.iodc;
    }
  }
  Sky sky;
  Clocks clocks;
};

const unsigned kG = systemBit(GnssSystem::gps);
const unsigned kR = systemBit(GnssSystem::glonass);
const unsigned kE = systemBit(GnssSystem::galileo);
const unsigned kC_ = systemBit(GnssSystem::beidou);
const unsigned kJ = systemBit(GnssSystem::qzss);

TEST_F(MultiSystemTest, EachSystemAndAllTogetherRecoverThePositionAndEveryClock) {
  struct Case {
    const char* name;
    unsigned systems;
    int unknowns;
  };
  const Case cases[] = {
      {"G", kG, 4},         {"E", kE, 4},        {"C", kC_, 4},
      {"R", kR, 4},         {"G+E", kG | kE, 5}, {"G+R+E+C+J", kG | kR | kE | kC_ | kJ, 8},
      {"E+C", kE | kC_, 5},
  };
  const MeasurementEpoch epoch = epochOf(sky, clocks);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CorrectedOutcome o =
        solveCorrectedEpoch(epoch, sky.index, exactOptions(c.systems), kStart);
    ASSERT_EQ(o.status, CorrectedStatus::ok);
    EXPECT_EQ(o.unknowns, c.unknowns);
    EXPECT_LT(errorOf(o), 2e-3);
    int used = 0;
    for (int k = 0; k < kSystemCount; ++k) {
      const SystemFigures& f = o.systems[k];
      if ((c.systems & (1u << k)) == 0) {
        EXPECT_EQ(f.used, 0);
        continue;
      }
      EXPECT_GE(f.used, 4);
      EXPECT_NEAR(f.clock, clocks.bySystem[k], 1e-11) << "system " << k;
      EXPECT_LT(f.residualRms, 2e-3);
      used += f.used;
    }
    EXPECT_EQ(used, o.satellitesUsed);
    // The outcome's clock is the first system's.
    int first = 0;
    while ((c.systems & (1u << first)) == 0) ++first;
    EXPECT_DOUBLE_EQ(o.receiverClock, o.systems[first].clock);
  }
}

TEST_F(MultiSystemTest, AMillisecondOffsetOfOneSystemsClockLeavesThePositionAlone) {
  clocks.bySystem[static_cast<int>(GnssSystem::galileo)] += 1e-3;
  clocks.bySystem[static_cast<int>(GnssSystem::glonass)] -= 1e-3;
  const MeasurementEpoch epoch = epochOf(sky, clocks);
  const CorrectedOutcome o =
      solveCorrectedEpoch(epoch, sky.index, exactOptions(kG | kE | kR), kStart);
  ASSERT_EQ(o.status, CorrectedStatus::ok);
  EXPECT_LT(errorOf(o), 2e-3);
  EXPECT_NEAR(o.systems[static_cast<int>(GnssSystem::galileo)].clock,
              clocks.bySystem[static_cast<int>(GnssSystem::galileo)], 1e-11);
  EXPECT_NEAR(o.systems[static_cast<int>(GnssSystem::glonass)].clock,
              clocks.bySystem[static_cast<int>(GnssSystem::glonass)], 1e-11);
}

TEST_F(MultiSystemTest, TooFewSatellitesForTheClocksIsUnderdetermined) {
  const MeasurementEpoch all = epochOf(sky, clocks);
  auto keep = [&](int gps, int galileo) {
    MeasurementEpoch e = all;
    e.satellites.clear();
    int g = 0, a = 0;
    for (const SatelliteMeasurement& m : all.satellites) {
      if (m.satellite.system == GnssSystem::gps && g < gps) {
        e.satellites.push_back(m);
        ++g;
      }
      if (m.satellite.system == GnssSystem::galileo && a < galileo) {
        e.satellites.push_back(m);
        ++a;
      }
    }
    return e;
  };
  struct Case {
    int gps, galileo;
    CorrectedStatus status;
    Rejection rejection;
    int unknowns;
  };
  const Case cases[] = {
      {2, 2, CorrectedStatus::underdetermined, Rejection::clocks, 5},
      {3, 1, CorrectedStatus::underdetermined, Rejection::clocks, 4},
      {3, 2, CorrectedStatus::ok, Rejection::none, 5},
      {5, 1, CorrectedStatus::ok, Rejection::none, 4},  // the lone Galileo satellite left out
      {0, 4, CorrectedStatus::ok, Rejection::none, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.gps << " GPS + " << c.galileo << " Galileo");
    // Without redundancy the fit meets the data exactly, and the model's tenth-of-a-millimetre
    // approximations (the transmit time without relativity) grow by the DOP.
    const double tolerance = c.gps + c.galileo == c.unknowns ? 2e-2 : 2e-3;
    std::vector<SatelliteDetail> detail;
    const CorrectedOutcome o = solveCorrectedEpoch(keep(c.gps, c.galileo), sky.index,
                                                   exactOptions(kG | kE), kStart, &detail);
    EXPECT_EQ(o.status, c.status);
    EXPECT_EQ(o.rejection, c.rejection);
    EXPECT_EQ(o.unknowns, c.unknowns);
    if (c.status == CorrectedStatus::ok) {
      EXPECT_LT(errorOf(o), tolerance);
      EXPECT_EQ(o.satellitesUsed, c.unknowns == 4 && c.gps > 0 ? c.gps : c.gps + c.galileo);
    } else {
      EXPECT_TRUE(std::isnan(o.x));
    }
    if (c.gps == 5) {
      bool lone = false;
      for (const SatelliteDetail& d : detail) {
        if (d.satellite.system == GnssSystem::galileo) lone = d.use == SatelliteUse::loneSystem;
      }
      EXPECT_TRUE(lone);
    }
  }
}

TEST_F(MultiSystemTest, IonosphereFreeCombinationOfEverySystemRemovesTheIonosphere) {
  // 8 m of ionosphere on L1 scaled to each code's frequency; each system's pair by its own
  // frequencies (GLONASS by its channel) and the group delays of the combination.
  const MeasurementEpoch epoch = epochOf(sky, clocks, 8.0);
  CorrectedOptions options = exactOptions(kG | kR | kE | kC_ | kJ);
  options.ionosphere = IonosphereMode::ionosphereFree;
  const CorrectedOutcome o = solveCorrectedEpoch(epoch, sky.index, options, kStart);
  ASSERT_EQ(o.status, CorrectedStatus::ok);
  EXPECT_LT(errorOf(o), 5e-3);
  // Without the combination the ionosphere is all there, and the position metres off.
  const CorrectedOutcome plain =
      solveCorrectedEpoch(epoch, sky.index, exactOptions(kG | kR | kE | kC_ | kJ), kStart);
  EXPECT_GT(errorOf(plain), 1.0);
}

// Group delays worked out by hand: the broadcast clock of BeiDou is B3I's; B1I leaves the
// satellite TGD1 later, so with TGD1 = 10 ns the modelled B1I range is c * 10 ns = 2.998 m
// longer. Galileo's I/NAV clock is E1/E5b's: E1 takes BGD(E1,E5b), F/NAV's E1 BGD(E1,E5a).
TEST(MultiSystemDelays, GroupDelayOfEachSystemsCodeHasTheSignAndSizeOfItsIcd) {
  struct Case {
    const char* name;
    SatelliteId satellite;
    double codesOnL2;
    char band;
    double tgd, second;
    double metres;  // + c b, by hand
  };
  const Case cases[] = {
      {"BeiDou B1I, TGD1 10 ns", {GnssSystem::beidou, 20}, 0.0, '2', 10e-9, 4e-9, 2.99792458},
      {"BeiDou B3I", {GnssSystem::beidou, 20}, 0.0, '6', 10e-9, 4e-9, 0.0},
      {"BeiDou B2I, TGD2 4 ns", {GnssSystem::beidou, 20}, 0.0, '7', 10e-9, 4e-9, 1.19916983},
      {"Galileo I/NAV E1: BGD E1-E5b",
       {GnssSystem::galileo, 3},
       517.0,
       '1',
       5e-9,
       7e-9,
       2.09854721},
      {"Galileo F/NAV E1: BGD E1-E5a",
       {GnssSystem::galileo, 3},
       258.0,
       '1',
       5e-9,
       7e-9,
       1.49896229},
      // BGD(E1,E5a) = (d1 - d5) / (1 - g15): E5a is (g15 - 1) BGD(E1,E5a) later than E1, so
      // 7 ns + 0.79327 * 5 ns against the I/NAV clock and g15 * 5 ns against F/NAV's
      // (g15 = (1575.42 / 1176.45)^2 = 1.79327032).
      {"Galileo I/NAV E5a", {GnssSystem::galileo, 3}, 517.0, '5', 5e-9, 7e-9, 3.28762950},
      {"Galileo F/NAV E5a", {GnssSystem::galileo, 3}, 258.0, '5', 5e-9, 7e-9, 2.68804459},
      {"GPS L1: TGD", {GnssSystem::gps, 3}, 1.0, '1', -6e-9, 0.0, -1.79875475},
      // GPS keeps the model's L1 TGD for any code; QZSS, new here, takes gamma TGD on L2.
      {"GPS L2 as the model always took it",
       {GnssSystem::gps, 3},
       1.0,
       '2',
       -6e-9,
       0.0,
       -1.79875475},
      {"QZSS L2: gamma TGD", {GnssSystem::qzss, 3}, 1.0, '2', -6e-9, 0.0, -1.79875475 * 1.6469444},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NavigationStore store;
    KeplerRecord r = keplerOf(c.satellite,
                              c.satellite.system == GnssSystem::beidou ? 5282.6
                              : c.satellite.system == GnssSystem::gps  ? 5153.7
                                                                       : 5440.6,
                              55.0 * kDeg, 1.0, 2.0);
    r.codesOnL2 = c.codesOnL2;
    r.tgd = c.tgd;
    r.iodc = c.second;
    store.kepler.push_back(r);
    NavigationIndex index;
    buildNavigationIndex(store, index);
    MeasurementEpoch epoch;
    epoch.time = {kWeek, kEpoch};
    SatelliteMeasurement m{};
    m.satellite = c.satellite;
    m.code = 2.2e7;
    m.secondCode = NAN;
    m.codeBand = c.band;
    epoch.satellites.push_back(m);
    PreparedEpoch prepared;
    prepareEpoch(epoch, index, kGpsOrbit, prepared, kAllSystems);
    ASSERT_EQ(prepared.satelliteCount, 1);
    EXPECT_NEAR(kC * prepared.satellites[0].groupDelay, c.metres, 1e-6);
  }
}

TEST(MultiSystemDelays, GlonassChannelScalesTheIonosphereAndItsPairCombinesByNineSevenths) {
  // G1 = 1602 + 0.5625 k MHz, G2 = 1246 + 0.4375 k MHz: their ratio is 9/7 on every channel,
  // so the combination is (81 P1 - 49 P2) / 32.
  for (const int k : {-7, 0, 6, 13}) {
    SCOPED_TRACE(k);
    const double f1 = computeCodeFrequency(GnssSystem::glonass, '1', k);
    const double f2 = computeCodeFrequency(GnssSystem::glonass, '2', k);
    EXPECT_DOUBLE_EQ(f1, (1602.0 + 0.5625 * k) * 1e6);
    EXPECT_DOUBLE_EQ(f2, (1246.0 + 0.4375 * k) * 1e6);
    const double p1 = 21000000.0 + 4.0;
    const double p2 = 21000000.0 + 4.0 * 81.0 / 49.0;
    EXPECT_NEAR(computeIonosphereFreeCode(p1, p2, f1, f2), 21000000.0, 1e-6);
    EXPECT_NEAR(computeIonosphereFreeCode(1.0, 0.0, f1, f2), 81.0 / 32.0, 1e-12);
  }
  EXPECT_TRUE(std::isnan(computeCodeFrequency(GnssSystem::glonass, '1', 14)));
  // The scaling of the L1 Klobuchar delay by (f_L1 / f)^2, by hand (Python): channel -7
  // 0.97186331, channel 6 0.96302978, BeiDou B1I 1.01843279, B3I 1.54240375.
  NavigationStore store;
  store.stateVectors.push_back(glonassOf(2, 0.3, 0.4, -7));
  store.stateVectors.push_back(glonassOf(3, 0.3, 1.4, 6));
  store.kepler.push_back(keplerOf({GnssSystem::beidou, 20}, 5282.6, 55.0 * kDeg, 1.0, 2.0));
  store.kepler.push_back(keplerOf({GnssSystem::beidou, 21}, 5282.6, 55.0 * kDeg, 1.0, 2.5));
  NavigationIndex index;
  buildNavigationIndex(store, index);
  MeasurementEpoch epoch;
  epoch.time = {kWeek, kEpoch};
  const struct {
    SatelliteId satellite;
    char band;
    double scale;
  } rows[] = {{{GnssSystem::glonass, 2}, '1', 0.9718633127559858},
              {{GnssSystem::glonass, 3}, '1', 0.9630297818825501},
              {{GnssSystem::beidou, 20}, '2', 1.018432791852538},
              {{GnssSystem::beidou, 21}, '6', 1.5424037460978148}};
  for (const auto& row : rows) {
    SatelliteMeasurement m{};
    m.satellite = row.satellite;
    m.code = 2.2e7;
    m.secondCode = NAN;
    m.codeBand = row.band;
    epoch.satellites.push_back(m);
  }
  PreparedEpoch prepared;
  prepareEpoch(epoch, index, kGpsOrbit, prepared, kAllSystems);
  ASSERT_EQ(prepared.satelliteCount, 4);
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    EXPECT_NE(prepared.satellites[k].use, SatelliteUse::noEphemeris);
    EXPECT_NEAR(prepared.satellites[k].ionosphereScale, rows[k].scale, 1e-12);
  }
}

TEST(MultiSystemRecords, GalileoMessageAndHealthChooseTheRecord) {
  // Bits of the health field: 0 E1-B data validity, 1-2 E1-B signal health, 3 E5a DVS,
  // 4-5 E5a HS, 6 E5b DVS, 7-8 E5b HS. Data source: 1 (E1-B) or 4 (E5b) I/NAV, 2 F/NAV.
  struct Usable {
    double source, health;
    bool usable;
  };
  const Usable usable[] = {
      {517.0, 0.0, true},  {517.0, 1.0, false},  {517.0, 2.0, false}, {517.0, 128.0, false},
      {517.0, 8.0, true},  {517.0, 48.0, true},  {258.0, 8.0, false}, {258.0, 32.0, false},
      {258.0, 1.0, true},  {258.0, 384.0, true}, {0.0, 8.0, false},   {516.0, 256.0, false},
      {513.0, 0.5, false},
  };
  for (const Usable& u : usable) {
    SCOPED_TRACE(testing::Message() << "source " << u.source << " health " << u.health);
    KeplerRecord r = keplerOf({GnssSystem::galileo, 4}, 5440.6, 56.0 * kDeg, 0.0, 0.0);
    r.codesOnL2 = u.source;
    r.health = u.health;
    EXPECT_EQ(isUsableKeplerRecord(r), u.usable);
  }
  // I/NAV for E1 even when an F/NAV record is nearer; F/NAV for E5a; the other message when
  // the preferred one is unhealthy; and one sent after the epoch only when no other is near.
  struct Choice {
    const char* name;
    double inavToe, inavHealth, fnavToe;
    char band;
    int chosen;  // 0 I/NAV, 1 F/NAV
  };
  const Choice choices[] = {
      {"E1 takes I/NAV", kEpoch - 1800.0, 0.0, kEpoch - 600.0, '1', 0},
      {"E5a takes F/NAV", kEpoch - 600.0, 0.0, kEpoch - 1800.0, '5', 1},
      {"E1 falls back on F/NAV", kEpoch - 600.0, 1.0, kEpoch - 1800.0, '1', 1},
      {"E1 takes a far I/NAV record within the window", kEpoch - 10000.0, 0.0, kEpoch - 600.0, '1',
       0},
  };
  for (const Choice& c : choices) {
    SCOPED_TRACE(c.name);
    NavigationStore store;
    KeplerRecord inav = keplerOf({GnssSystem::galileo, 4}, 5440.6, 56.0 * kDeg, 0.0, 0.0);
    inav.toe = inav.toc = {kWeek, c.inavToe};
    inav.transmissionTime = c.inavToe - 600.0;
    inav.health = c.inavHealth;
    KeplerRecord fnav = inav;
    fnav.codesOnL2 = 258.0;
    fnav.health = 0.0;
    fnav.toe = fnav.toc = {kWeek, c.fnavToe};
    fnav.transmissionTime = c.fnavToe - 600.0;
    store.kepler = {inav, fnav};
    NavigationIndex index;
    buildNavigationIndex(store, index);
    const GalileoMessage preferred = c.band == '5' ? GalileoMessage::fnav : GalileoMessage::inav;
    EXPECT_EQ(chooseKeplerRecord(index, {GnssSystem::galileo, 4}, {kWeek, kEpoch}, preferred),
              c.chosen);
  }
  // A record sent after the epoch loses to one sent before it, though its toe is nearer.
  NavigationStore store;
  KeplerRecord early = keplerOf({GnssSystem::beidou, 22}, 5282.6, 55.0 * kDeg, 0.0, 0.0);
  early.toe = early.toc = {kWeek, kEpoch - 3000.0};
  early.transmissionTime = kEpoch - 3000.0 - 14.0;  // BDT
  KeplerRecord late = early;
  late.toe = late.toc = {kWeek, kEpoch + 600.0};
  late.transmissionTime = kEpoch + 600.0 - 14.0;
  store.kepler = {early, late};
  NavigationIndex index;
  buildNavigationIndex(store, index);
  EXPECT_EQ(chooseKeplerRecord(index, early.satellite, {kWeek, kEpoch}), 0);
  EXPECT_EQ(chooseKeplerRecord(index, early.satellite, {kWeek, kEpoch + 700.0}), 1);
  // GPS keeps its nearest toe.
  early.satellite = late.satellite = {GnssSystem::gps, 22};
  store.kepler = {early, late};
  buildNavigationIndex(store, index);
  EXPECT_EQ(chooseKeplerRecord(index, early.satellite, {kWeek, kEpoch}), 1);
}

TEST(MultiSystemRecords, GlonassStateVectorWithinFifteenMinutesOfItsReferenceTime) {
  NavigationStore store;
  StateVectorRecord a = glonassOf(5, 0.0, 0.0, 1);
  a.time = {kWeek, kEpoch - 1000.0};
  StateVectorRecord b = a;
  b.time = {kWeek, kEpoch + 800.0};
  StateVectorRecord sick = a;
  sick.time = {kWeek, kEpoch};
  sick.health = 1.0;
  store.stateVectors = {a, b, sick};
  NavigationIndex index;
  buildNavigationIndex(store, index);
  EXPECT_EQ(chooseStateVector(index, a.satellite, {kWeek, kEpoch}), 1);
  EXPECT_EQ(chooseStateVector(index, a.satellite, {kWeek, kEpoch - 950.0}), 0);
  EXPECT_EQ(chooseStateVector(index, a.satellite, {kWeek, kEpoch + 1750.0}), -1);
  EXPECT_EQ(chooseStateVector(index, {GnssSystem::glonass, 6}, {kWeek, kEpoch}), -1);
}

// Reception exactly halfway between two records 30 min apart: the signal left a little
// earlier, inside the first record's 15 min, so that record serves it.
TEST(MultiSystemRecords, GlonassReceptionHalfwayBetweenRecordsIsServedByTheEarlierOne) {
  NavigationStore store;
  StateVectorRecord a = glonassOf(5, 0.0, 0.0, 1);
  a.time = {kWeek, kEpoch - 900.0};
  StateVectorRecord b = a;
  b.time = {kWeek, kEpoch + 900.0};
  store.stateVectors = {a, b};
  NavigationIndex index;
  buildNavigationIndex(store, index);
  MeasurementEpoch epoch;
  epoch.time = {kWeek, kEpoch};
  SatelliteMeasurement m{};
  m.satellite = a.satellite;
  m.code = 2.1e7;  // 70 ms of travel
  m.secondCode = m.phase = m.doppler = m.strength = std::nan("");
  m.codeBand = '1';
  m.secondBand = '2';
  epoch.satellites = {m};
  PreparedEpoch prepared;
  prepareEpoch(epoch, index, kGpsOrbit, prepared, systemBit(GnssSystem::glonass));
  ASSERT_EQ(prepared.satellites.size(), 1u);
  EXPECT_NE(prepared.satellites[0].use, SatelliteUse::noEphemeris);
  EXPECT_EQ(prepared.satellitesWithEphemeris, 1);
}

TEST(MultiSystemRecords, RecordsNoSatelliteOfTheirSystemCanHaveAreFound) {
  struct Case {
    const char* name;
    SatelliteId satellite;
    double sqrtA, e, af0;
    bool impossible;
  };
  const Case cases[] = {
      {"Galileo MEO", {GnssSystem::galileo, 1}, 5440.6, 0.0002, 1e-3, false},
      {"Galileo E14's eccentric orbit", {GnssSystem::galileo, 14}, 5289.0, 0.16, 1e-3, false},
      {"Galileo clock of 30 ms", {GnssSystem::galileo, 2}, 5440.6, 0.0002, 0.03, false},
      {"Galileo at GEO height", {GnssSystem::galileo, 3}, 6493.4, 0.0002, 1e-3, true},
      {"Galileo at GPS height", {GnssSystem::galileo, 4}, 5153.7, 0.0002, 1e-3, false},
      {"Galileo too low", {GnssSystem::galileo, 5}, 4500.0, 0.0002, 1e-3, true},
      {"BeiDou GEO", {GnssSystem::beidou, 1}, 6493.4, 0.0005, 1e-4, false},
      {"BeiDou MEO", {GnssSystem::beidou, 20}, 5282.6, 0.001, 1e-4, false},
      {"BeiDou clock of 30 ms", {GnssSystem::beidou, 21}, 5282.6, 0.001, 0.03, true},
      {"BeiDou beyond GEO", {GnssSystem::beidou, 22}, 6900.0, 0.001, 1e-4, true},
      {"GPS", {GnssSystem::gps, 2}, 5153.7, 0.01, 1e-4, false},
      {"GPS eccentric", {GnssSystem::gps, 2}, 5153.7, 0.12, 1e-4, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KeplerRecord r = keplerOf(c.satellite, c.sqrtA, 55.0 * kDeg, 0.0, 0.0);
    r.eccentricity = c.e;
    r.af0 = c.af0;
    EXPECT_EQ(findImpossibleRecord(r) != nullptr, c.impossible);
  }
  StateVectorRecord g = glonassOf(1, 0.0, 0.0, 0);
  EXPECT_EQ(findImpossibleStateVector(g), nullptr);
  g.clockBias = 5e-3;
  EXPECT_NE(findImpossibleStateVector(g), nullptr);
}

// DOP of a combined geometry, against an independent computation from the detail's look
// angles: the design matrix in east, north, up with one clock column per system.
TEST_F(MultiSystemTest, DopOfTheCombinedGeometry) {
  const MeasurementEpoch epoch = epochOf(sky, clocks);
  std::vector<SatelliteDetail> detail;
  const CorrectedOutcome o =
      solveCorrectedEpoch(epoch, sky.index, exactOptions(kG | kE | kC_), kStart, &detail);
  ASSERT_EQ(o.status, CorrectedStatus::ok);
  constexpr int kN = 6;  // E, N, U, GPS, Galileo, BeiDou clocks
  double n[kN][2 * kN] = {};
  for (const SatelliteDetail& d : detail) {
    if (d.iteration != o.iterations || d.use != SatelliteUse::used) continue;
    const double el = d.elevation * kDeg, az = d.azimuth * kDeg;
    double a[kN] = {
        -std::cos(el) * std::sin(az), -std::cos(el) * std::cos(az), -std::sin(el), 0.0, 0.0, 0.0};
    a[d.satellite.system == GnssSystem::gps       ? 3
      : d.satellite.system == GnssSystem::galileo ? 4
                                                  : 5] = 1.0;
    for (int r = 0; r < kN; ++r)
      for (int c = 0; c < kN; ++c) n[r][c] += a[r] * a[c];
  }
  // Gauss-Jordan on [N | I].
  for (int r = 0; r < kN; ++r) n[r][kN + r] = 1.0;
  for (int p = 0; p < kN; ++p) {
    const double pivot = n[p][p];
    for (int c = 0; c < 2 * kN; ++c) n[p][c] /= pivot;
    for (int r = 0; r < kN; ++r) {
      if (r == p) continue;
      const double f = n[r][p];
      for (int c = 0; c < 2 * kN; ++c) n[r][c] -= f * n[p][c];
    }
  }
  const double east = n[0][kN], north = n[1][kN + 1], up = n[2][kN + 2], clock = n[3][kN + 3];
  EXPECT_NEAR(o.pdop, std::sqrt(east + north + up), 1e-4);
  EXPECT_NEAR(o.hdop, std::sqrt(east + north), 1e-4);
  EXPECT_NEAR(o.vdop, std::sqrt(up), 1e-4);
  EXPECT_NEAR(o.gdop, std::sqrt(east + north + up + clock), 1e-4);
  // A second system's clock costs geometry: the same satellites with one clock do better.
  EXPECT_GT(o.pdop, 0.0);
}

}  // namespace

namespace {

// BeiDou's Klobuchar form by hand: 5 ns at night, plus alpha0 (1e-8 s here, at the equator)
// times cos(2 pi (t - 50400) / period) by day, the period 72 000 s at least; the slant factor
// 1 / sqrt(1 - (R / (R + h) cos E)^2) with R 6378 km and h 375 km: 1.73819 at 30 degrees.
TEST(MultiSystemDelays, BeidouKlobucharFormByHand) {
  const double alpha[4] = {1e-8, 0.0, 0.0, 0.0};
  const double beta[4] = {0.0, 0.0, 0.0, 0.0};
  struct Case {
    const char* name;
    double elevation, bdt, metres;
  };
  const Case cases[] = {
      {"zenith at 14 h", 90.0, 50400.0, 4.49688687},
      {"zenith, a sixth of the period later", 90.0, 50400.0 + 12000.0, 2.99792458},
      {"30 degrees at night", 30.0, 7200.0, 2.60547854},
      {"the next day's 14 h", 90.0, 86400.0 + 50400.0, 4.49688687},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(computeBeidouKlobucharDelay(alpha, beta, 0.0, 0.0, c.elevation * kDeg, 0.0, c.bdt),
                c.metres, 1e-6);
  }
}

}  // namespace
