#include "positioning/corrected_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "store/data_store.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kDeg = kPi / 180.0;
constexpr double kC = 299792458.0;
constexpr double kGM = 3.986005e14;
constexpr double kWe = 7.2921151467e-5;
constexpr double kToc = 518400.0;    // 2005-04-02 00:00, Saturday of week 1316
constexpr double kEpoch = 522000.0;  // 01:00 of the receiver's clock
constexpr double kClock = 3.5e-4;    // s, receiver ahead of GPS time
constexpr double kGammaL2Test = (1575.42 / 1227.60) * (1575.42 / 1227.60);

struct Vec {
  double x, y, z;
};
Vec sub(const Vec& a, const Vec& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double dot(const Vec& a, const Vec& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double norm(const Vec& a) { return std::sqrt(dot(a, a)); }
Vec rotZ(const Vec& v, double angle) {
  return {std::cos(angle) * v.x - std::sin(angle) * v.y,
          std::sin(angle) * v.x + std::cos(angle) * v.y, v.z};
}
Vec rotX(const Vec& v, double angle) {
  return {v.x, std::cos(angle) * v.y - std::sin(angle) * v.z,
          std::sin(angle) * v.y + std::cos(angle) * v.z};
}

// A satellite of a made-up constellation, moved by Kepler's laws in the inertial frame
// that matches the Earth-fixed one at the start of the week.
struct Satellite {
  int prn;
  double sqrtA, e, inclination, node, perigee, meanAnomaly, nodeRate;
  double af0, af1, tgd;
};

struct State {
  Vec position;  // m, inertial
  Vec velocity;  // m/s, inertial
};

State inertialState(const Satellite& s, double t) {
  const double a = s.sqrtA * s.sqrtA;
  const double n = std::sqrt(kGM / (a * a * a));
  const double mean = s.meanAnomaly + n * (t - kToc);
  double anomaly = mean;
  for (int k = 0; k < 60; ++k) anomaly = mean + s.e * std::sin(anomaly);
  const double b = a * std::sqrt(1.0 - s.e * s.e);
  const double rate = n / (1.0 - s.e * std::cos(anomaly));
  const Vec p = {a * (std::cos(anomaly) - s.e), b * std::sin(anomaly), 0.0};
  const Vec v = {-a * std::sin(anomaly) * rate, b * std::cos(anomaly) * rate, 0.0};
  const double node = s.node + s.nodeRate * (t - kToc);
  auto orient = [&](const Vec& q) { return rotZ(rotX(rotZ(q, s.perigee), s.inclination), node); };
  return {orient(p), orient(v)};
}

Vec receiverEcef(double latitude, double longitude, double height) {
  const double f = 1.0 / 298.257223563;
  const double e2 = f * (2.0 - f);
  const double n = 6378137.0 / std::sqrt(1.0 - e2 * std::sin(latitude) * std::sin(latitude));
  return {(n + height) * std::cos(latitude) * std::cos(longitude),
          (n + height) * std::cos(latitude) * std::sin(longitude),
          (n * (1.0 - e2) + height) * std::sin(latitude)};
}

// What the data carries beyond geometry and clocks.
struct Extras {
  double zenithIonosphere = 0.0;   // m on L1 at the zenith, thin shell at 350 km
  double zenithTroposphere = 0.0;  // m, mapped by 1 / sin(elevation)
  int blunderPrn = 0;
  double blunder = 0.0;  // m added to that satellite's codes
  double noise = 0.0;    // m, uniform-sum noise of about this sigma
};

struct Scenario {
  Vec receiver;
  std::vector<Satellite> satellites;  // the visible ones
  std::vector<KeplerRecord> records;
  std::vector<SatelliteMeasurement> observations;
  std::vector<double> elevations;  // deg, true, same order
};

KeplerRecord recordOf(const Satellite& s) {
  double v[kEphemerisValues] = {};
  v[kClockBias] = s.af0;
  v[kClockDrift] = s.af1;
  v[kSqrtA] = s.sqrtA;
  v[kEccentricity] = s.e;
  v[kI0] = s.inclination;
  v[kOmega0] = s.node;
  v[kOmega] = s.perigee;
  v[kM0] = s.meanAnomaly;
  v[kOmegaDot] = s.nodeRate;
  v[kToe] = kToc;
  v[kGpsWeek] = 1316.0;
  v[kGroupDelay] = s.tgd;
  return keplerRecordOf({GnssSystem::gps, s.prn}, computeGpsTime(5, 4, 2, 0, 0, 0.0), v);
}

// 24 satellites in six planes; those above 10 degrees from the receiver at the epoch are
// kept and observed: light time solved in the inertial frame (the receiver turning with
// the Earth), the clock with its relativistic term -2 r.v / c^2 from the orbit's state.
// The constellation: planes of slots, and the lowest elevation observed.
struct Constellation {
  int planes = 6;
  int slots = 4;
  double lowestElevation = 10.0 * kDeg;  // rad
};

Scenario makeScenario(const Extras& extras, double latitude = 35.16 * kDeg,
                      double longitude = 139.62 * kDeg, double height = 52.0,
                      const Constellation& constellation = Constellation{}) {
  Scenario sc;
  sc.receiver = receiverEcef(latitude, longitude, height);
  std::uint64_t seed = 12345;
  auto uniform = [&seed]() {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(seed >> 11) / 9007199254740992.0;
  };
  for (int plane = 0; plane < constellation.planes; ++plane) {
    for (int slot = 0; slot < constellation.slots; ++slot) {
      Satellite s;
      s.prn = plane * constellation.slots + slot + 1;
      s.sqrtA = 5153.6 + 0.05 * slot;
      s.e = 0.002 + 0.004 * ((plane + slot) % 5);
      s.inclination = 55.0 * kDeg;
      s.node = plane * 60.0 * kDeg + 0.3;
      s.perigee = 0.7 * slot + 0.2 * plane;
      s.meanAnomaly = slot * 90.0 * kDeg + plane * 15.0 * kDeg;
      s.nodeRate = -8.0e-9;
      s.af0 = (uniform() - 0.5) * 6e-4;
      s.af1 = (uniform() - 0.5) * 2e-11;
      s.tgd = (uniform() - 0.5) * 2e-8;
      // Reception in GPS time; the light time in the inertial frame.
      const double receive = kEpoch - kClock;
      const Vec receiverInertial = rotZ(sc.receiver, kWe * receive);
      double travel = 0.07;
      for (int k = 0; k < 20; ++k) {
        travel = norm(sub(inertialState(s, receive - travel).position, receiverInertial)) / kC;
      }
      const State at = inertialState(s, receive - travel);
      const Vec line = sub(at.position, receiverInertial);
      const Vec up = {receiverInertial.x / norm(receiverInertial),
                      receiverInertial.y / norm(receiverInertial),
                      receiverInertial.z / norm(receiverInertial)};
      const double sinElevation = dot(line, up) / norm(line);  // geocentric, close enough
      if (sinElevation < std::sin(constellation.lowestElevation)) continue;
      const double transmit = receive - travel;
      const double relativity = -2.0 * dot(at.position, at.velocity) / (kC * kC);
      const double satClock = s.af0 + s.af1 * (transmit - kToc) + relativity;
      // Thin-shell mapping of the ionosphere.
      const double re = 6371000.0;
      const double cosElevation = std::sqrt(1.0 - sinElevation * sinElevation);
      const double shell = re * cosElevation / (re + 350000.0);
      const double iono = extras.zenithIonosphere / std::sqrt(1.0 - shell * shell);
      const double tropo = extras.zenithTroposphere / sinElevation;
      double noise1 = 0.0;
      double noise2 = 0.0;
      if (extras.noise > 0.0) {
        for (int k = 0; k < 12; ++k) noise1 += uniform() - 0.5;
        for (int k = 0; k < 12; ++k) noise2 += uniform() - 0.5;
        noise1 *= extras.noise;
        noise2 *= extras.noise;
      }
      const double blunder = s.prn == extras.blunderPrn ? extras.blunder : 0.0;
      const double geometric = kC * travel + kC * (kClock - satClock) + tropo + blunder;
      SatelliteMeasurement obs;
      obs.satellite = {GnssSystem::gps, s.prn};
      obs.phase = obs.doppler = obs.strength = std::nan("");
      obs.code = geometric + kC * s.tgd + iono + noise1;
      obs.secondCode = geometric + kC * kGammaL2Test * s.tgd + kGammaL2Test * iono + noise2;
      sc.satellites.push_back(s);
      sc.observations.push_back(obs);
      sc.elevations.push_back(std::asin(sinElevation) / kDeg);
      sc.records.push_back(recordOf(s));
    }
  }
  return sc;
}

struct Solved {
  CorrectedOutcome outcome;
  double error;  // m, 3-D from the truth
};

Solved solve(const Scenario& sc, const CorrectedOptions& options,
             std::vector<SatelliteDetail>* detail = nullptr, Vec apriori = {0, 0, 0},
             bool aprioriGiven = false) {
  NavigationStore store;
  store.kepler = sc.records;
  NavigationIndex index;
  buildNavigationIndex(store, index);
  MeasurementEpoch epoch;
  epoch.time = {1316, kEpoch};
  epoch.satellites = sc.observations;
  const Vec start = aprioriGiven
                        ? apriori
                        : Vec{sc.receiver.x + 900.0, sc.receiver.y - 700.0, sc.receiver.z + 400.0};
  Solved s;
  s.outcome = solveCorrectedEpoch(epoch, index, options, {start.x, start.y, start.z}, detail);
  s.error = norm(sub({s.outcome.x, s.outcome.y, s.outcome.z}, sc.receiver));
  return s;
}

CorrectedOptions withEffects(unsigned effects, IonosphereMode mode = IonosphereMode::none) {
  CorrectedOptions o;
  o.effects = effects;
  o.ionosphere = mode;
  return o;
}

TEST(CorrectedModelTest, ScenarioHasTheSatellitesItNeeds) {
  const Scenario sc = makeScenario({});
  ASSERT_GE(sc.observations.size(), 7u);
}

TEST(CorrectedModelTest, RecoversTheTruthFromDataWithoutAtmosphere) {
  // Everything the data carries is modelled: the error is that of the arithmetic (the
  // geometry amplifies the ~1e-5 m of the orbit and light time by a PDOP of a few).
  const Scenario sc = makeScenario({});
  const unsigned effects = kAllEffects & ~(kEffectIonosphere | kEffectTroposphere);
  for (unsigned weights : {0u, static_cast<unsigned>(kEffectWeights)}) {
    const Solved s = solve(sc, withEffects((effects & ~kEffectWeights) | weights));
    ASSERT_EQ(s.outcome.status, CorrectedStatus::ok);
    EXPECT_LT(s.error, 0.005);
    EXPECT_NEAR(s.outcome.receiverClock, kClock, 0.005 / kC);
    EXPECT_EQ(s.outcome.satellitesUsed, static_cast<int>(sc.observations.size()));
    EXPECT_LT(s.outcome.residualRms, 0.005);
    EXPECT_GT(s.outcome.pdop, 1.0);
    EXPECT_LT(s.outcome.pdop, 6.0);
    EXPECT_LE(s.outcome.iterations, 5);
  }
}

// An epoch of 60 satellites (and of 99), three times what the teaching store holds: PRN 1
// to 99 in eleven planes, every one observed whatever its elevation (in a vacuum the signal
// through the Earth still gives a range), so only the effects without a sky are on.
TEST(CorrectedModelTest, TakesAnEpochOfSixtySatellites) {
  Constellation every;
  every.planes = 11;
  every.slots = 9;
  every.lowestElevation = -90.0 * kDeg;
  Scenario sc = makeScenario({}, 35.16 * kDeg, 139.62 * kDeg, 52.0, every);
  ASSERT_EQ(sc.observations.size(), 99u);
  CorrectedOptions options = withEffects(kEffectEarthRotation | kEffectRelativity |
                                         kEffectGroupDelay | kEffectGpsConstants);
  options.elevationMask = -90.0;
  for (const std::size_t count : {std::size_t{60}, std::size_t{99}}) {
    SCOPED_TRACE(count);
    Scenario some = sc;
    some.observations.resize(count);
    const Solved s = solve(some, options);
    ASSERT_EQ(s.outcome.status, CorrectedStatus::ok);
    EXPECT_EQ(s.outcome.satellitesObserved, static_cast<int>(count));
    EXPECT_EQ(s.outcome.satellitesUsed, static_cast<int>(count));
    EXPECT_LT(s.error, 0.005);
    EXPECT_LT(s.outcome.residualRms, 0.005);
  }
}

TEST(CorrectedModelTest, StartsFromTheEarthsCentre) {
  const Scenario sc = makeScenario({});
  const Solved s = solve(sc, withEffects(kAllEffects & ~(kEffectIonosphere | kEffectTroposphere)),
                         nullptr, {0.0, 0.0, 0.0}, true);
  ASSERT_EQ(s.outcome.status, CorrectedStatus::ok);
  EXPECT_LT(s.error, 0.005);
}

TEST(CorrectedModelTest, EachLeftOutEffectCostsWhatItsRangeErrorAllows) {
  // The effect's range error per satellite, worked out from the data's own terms, bounds
  // the position error through the geometry: |dx| <= PDOP-like factor * max |d rho|. The
  // lower bound says the effect is really applied: leaving it out moves the solution.
  const Scenario sc = makeScenario({});
  const unsigned base = kAllEffects & ~(kEffectIonosphere | kEffectTroposphere | kEffectWeights);
  double largestTgd = 0.0;
  double largestRelativity = 0.0;
  for (const Satellite& s : sc.satellites) {
    largestTgd = std::fmax(largestTgd, kC * std::fabs(s.tgd));
    largestRelativity = std::fmax(largestRelativity, 2.0 * std::sqrt(kGM) * s.e * s.sqrtA / kC);
  }
  // Earth rotation: we tau |r_s x r_r|_z / rho < we * 0.09 s * 26600 km.
  const double sagnac = kWe * 0.09 * 26600000.0;
  struct Case {
    unsigned effect;
    double smallest, largestRange;
  };
  const Case cases[] = {{kEffectEarthRotation, 1.0, sagnac},
                        {kEffectRelativity, 0.01, largestRelativity},
                        {kEffectGroupDelay, 0.01, largestTgd}};
  const Solved full = solve(sc, withEffects(base));
  for (const Case& c : cases) {
    // Without the effect the residuals fail the solution test: here its cost is measured.
    CorrectedOptions options = withEffects(base & ~c.effect);
    options.solutionTest = false;
    const Solved without = solve(sc, options);
    ASSERT_EQ(without.outcome.status, CorrectedStatus::ok);
    const double bound = 2.0 * full.outcome.pdop * c.largestRange;
    EXPECT_GT(without.error, c.smallest) << c.effect;
    EXPECT_LT(without.error, bound) << c.effect;
  }
}

TEST(CorrectedModelTest, IonosphereFreeCombinationRemovesADispersiveDelay) {
  Extras extras;
  extras.zenithIonosphere = 4.0;
  const Scenario sc = makeScenario(extras);
  const unsigned effects = kAllEffects & ~kEffectTroposphere;
  const Solved free = solve(sc, withEffects(effects, IonosphereMode::ionosphereFree));
  ASSERT_EQ(free.outcome.status, CorrectedStatus::ok);
  EXPECT_LT(free.error, 0.01);
  // Left uncorrected, the delay (4 to 12 m slant) lands mostly in the height and clock:
  // more than a metre, less than PDOP times the largest slant delay.
  const Solved none = solve(sc, withEffects(effects, IonosphereMode::none));
  EXPECT_GT(none.error, 1.0);
  EXPECT_LT(none.error, 2.0 * none.outcome.pdop * 4.0 * 3.1);
  // Klobuchar without coefficients corrects nothing: the same solution as none.
  const Solved noCoefficients = solve(sc, withEffects(effects, IonosphereMode::klobuchar));
  EXPECT_EQ(noCoefficients.outcome.x, none.outcome.x);
  EXPECT_EQ(noCoefficients.outcome.z, none.outcome.z);
}

TEST(CorrectedModelTest, IonosphereFreeLeavesOutSatellitesWithoutP2) {
  Scenario sc = makeScenario({});
  sc.observations[0].secondCode = std::nan("");
  const Solved s =
      solve(sc, withEffects(kAllEffects & ~kEffectTroposphere, IonosphereMode::ionosphereFree));
  ASSERT_EQ(s.outcome.status, CorrectedStatus::ok);
  EXPECT_EQ(s.outcome.satellitesUsed, static_cast<int>(sc.observations.size()) - 1);
  EXPECT_EQ(s.outcome.satellitesObserved, static_cast<int>(sc.observations.size()));
}

TEST(CorrectedModelTest, KlobucharMovesTheSolutionByItsDelay) {
  // Data without ionosphere, corrected with a broadcast model of 5 ns + 20 ns at 14 h:
  // the solution moves by at least part of the 1.5 to 7.5 m of the correction and by at
  // most the geometry's share of its largest slant value (3 times the zenith at 10 deg).
  const Scenario sc = makeScenario({});
  CorrectedOptions options =
      withEffects(kAllEffects & ~kEffectTroposphere, IonosphereMode::klobuchar);
  options.coefficients.present = true;
  options.coefficients.alpha[0] = 2.0e-8;
  options.coefficients.beta[0] = 100000.0;
  const Solved s = solve(sc, options);
  ASSERT_EQ(s.outcome.status, CorrectedStatus::ok);
  const double largest = kC * 25e-9 * 3.1;
  EXPECT_GT(s.error, 0.5);
  EXPECT_LT(s.error, 2.0 * s.outcome.pdop * largest);
}

TEST(CorrectedModelTest, TroposphereModelledFromTheStandardAtmosphere) {
  // Data with 2.4 m at the zenith mapped by 1 / sin E; the model's Saastamoinen at 52 m
  // gives 2.30 + 0.12 m over cos z, so what is left is under 0.05 m / sin E per satellite.
  Extras extras;
  extras.zenithTroposphere = 2.4;
  const Scenario sc = makeScenario(extras);
  const unsigned effects = kAllEffects & ~kEffectIonosphere;
  const Solved with = solve(sc, withEffects(effects));
  const Solved without = solve(sc, withEffects(effects & ~kEffectTroposphere));
  ASSERT_EQ(with.outcome.status, CorrectedStatus::ok);
  EXPECT_LT(with.error, 2.0 * with.outcome.pdop * 0.05 / std::sin(10.0 * kDeg));
  EXPECT_GT(without.error, 2.0);
}

TEST(CorrectedModelTest, NoiseStaysWithinTheGeometrysBound) {
  // Code noise of sigma 0.5 m on equal weights: the 3-D error's sigma is PDOP * 0.5 m,
  // so four times that is a bound one case in thousands would break.
  Extras extras;
  extras.noise = 0.5;
  const Scenario sc = makeScenario(extras);
  const Solved s = solve(
      sc, withEffects(kAllEffects & ~(kEffectIonosphere | kEffectTroposphere | kEffectWeights)));
  ASSERT_EQ(s.outcome.status, CorrectedStatus::ok);
  EXPECT_LT(s.error, 4.0 * s.outcome.pdop * 0.5);
  EXPECT_GT(s.outcome.sigma, 0.1);
  EXPECT_LT(s.outcome.sigma, 1.5);
}

TEST(CorrectedModelTest, ResidualCheckLeavesOutABlunder) {
  const unsigned effects = kAllEffects & ~(kEffectIonosphere | kEffectTroposphere);
  struct Case {
    double blunder;
    int keep;             // satellites kept in the data
    bool expectExcluded;  // at least 5 must remain after the exclusion
    bool expectRejected;  // left in, the blunder fails the solution test
  };
  const Case cases[] = {{30.0, 0, true, false},
                        {0.0, 0, false, false},
                        {30.0, 5, false, true},
                        {30.0, 7, true, false}};
  for (const Case& c : cases) {
    Extras extras;
    extras.noise = 0.3;
    Scenario sc = makeScenario(extras);
    if (c.keep > 0) {
      sc.observations.resize(c.keep);
      sc.satellites.resize(c.keep);
      sc.records.resize(c.keep);
    }
    const int target = sc.observations[1].satellite.number;
    sc.observations[1].code += c.blunder;
    CorrectedOptions options = withEffects(effects);
    options.raim = true;
    const Solved s = solve(sc, options);
    if (c.expectRejected) {
      EXPECT_EQ(s.outcome.status, CorrectedStatus::rejected) << c.keep;
      EXPECT_EQ(s.outcome.rejection, Rejection::residuals) << c.keep;
      EXPECT_EQ(s.outcome.excludedCount, 0) << c.keep;
      continue;
    }
    ASSERT_EQ(s.outcome.status, CorrectedStatus::ok) << c.keep;
    if (c.expectExcluded) {
      ASSERT_EQ(s.outcome.excludedCount, 1) << c.keep;
      EXPECT_EQ(s.outcome.excluded[0].number, target);
      EXPECT_EQ(s.outcome.satellitesUsed, static_cast<int>(sc.observations.size()) - 1);
      EXPECT_LT(s.error, 4.0 * s.outcome.pdop * 0.3);
    } else {
      EXPECT_EQ(s.outcome.excludedCount, 0) << c.keep << " " << c.blunder;
    }
  }
}

TEST(CorrectedModelTest, ElevationMaskAndStatuses) {
  const Scenario sc = makeScenario({});
  const unsigned effects = kAllEffects & ~(kEffectIonosphere | kEffectTroposphere);
  // A mask above the third-highest satellite leaves two: underdetermined.
  std::vector<double> sorted = sc.elevations;
  std::sort(sorted.begin(), sorted.end());
  CorrectedOptions masked = withEffects(effects);
  // The five highest alone are too weakly redundant to vouch for themselves; the known
  // position beside them does.
  masked.knownPosition = {sc.receiver.x, sc.receiver.y, sc.receiver.z};
  masked.elevationMask = sorted[sorted.size() - 3] + 0.01;
  EXPECT_EQ(solve(sc, masked).outcome.status, CorrectedStatus::underdetermined);
  // A mask just above the third-lowest leaves the others, enough to solve.
  masked.elevationMask = sorted[2] + 0.01;
  const Solved fewer = solve(sc, masked);
  ASSERT_EQ(fewer.outcome.status, CorrectedStatus::ok);
  EXPECT_EQ(fewer.outcome.satellitesUsed, static_cast<int>(sorted.size()) - 3);
  EXPECT_LT(fewer.error, 0.01);
  // Three observed satellites; five observed but two with records; one iteration allowed.
  Scenario three = sc;
  three.observations.resize(3);
  EXPECT_EQ(solve(three, withEffects(effects)).outcome.status, CorrectedStatus::underdetermined);
  Scenario unknown = sc;
  unknown.observations.resize(5);
  unknown.records.resize(2);
  EXPECT_EQ(solve(unknown, withEffects(effects)).outcome.status, CorrectedStatus::noEphemeris);
  CorrectedOptions once = withEffects(effects);
  once.maxIterations = 1;
  const Solved stopped = solve(sc, once);
  EXPECT_EQ(stopped.outcome.status, CorrectedStatus::notConverged);
  EXPECT_TRUE(std::isfinite(stopped.outcome.x));
  // A missing code is no satellite.
  Scenario missing = sc;
  missing.observations[0].code = std::nan("");
  const Solved lost = solve(missing, withEffects(effects));
  EXPECT_EQ(lost.outcome.satellitesUsed, static_cast<int>(sc.observations.size()) - 1);
}

TEST(CorrectedModelTest, DetailListsEachSatelliteAtEachIteration) {
  const Scenario sc = makeScenario({});
  std::vector<SatelliteDetail> detail;
  CorrectedOptions options = withEffects(kAllEffects & ~kEffectIonosphere);
  const Solved s = solve(sc, options, &detail);
  ASSERT_EQ(s.outcome.status, CorrectedStatus::ok);
  const size_t n = sc.observations.size();
  ASSERT_EQ(detail.size(), n * static_cast<size_t>(s.outcome.iterations));
  for (size_t k = 0; k < n; ++k) {
    const SatelliteDetail& last = detail[detail.size() - n + k];
    EXPECT_EQ(last.iteration, s.outcome.iterations);
    EXPECT_EQ(last.satellite.number, sc.observations[k].satellite.number);
    // The geocentric elevation of the data differs from the ellipsoidal one by < 0.2 deg.
    EXPECT_NEAR(last.elevation, sc.elevations[k], 0.2);
    EXPECT_GT(last.troposphere, 2.3);
    EXPECT_LT(last.troposphere, 2.5 / std::sin(9.8 * kDeg));
    EXPECT_NEAR(last.groupDelay, kC * sc.satellites[k].tgd, 1e-9);
    EXPECT_LT(std::fabs(last.earthRotation), kWe * 0.09 * 26600000.0);
    EXPECT_GT(last.range, 19000000.0);
    EXPECT_LT(last.range, 26000000.0);
  }
}

TEST(EphemerisChoiceTest, NearestToeAcrossDaysAndWeeks) {
  // One PRN with records at 22:00 of Saturday (week 1316), 00:00 of Sunday (week 1317,
  // toe 0) and 02:00, plus an unhealthy one at 23:00.
  NavigationStore store;
  auto add = [&store](int day, int hour, double toe, double health) {
    double v[kEphemerisValues] = {};
    v[kSqrtA] = 5153.6;
    v[kToe] = toe;
    v[kHealth] = health;
    store.kepler.push_back(
        keplerRecordOf({GnssSystem::gps, 7}, computeGpsTime(2005, 4, day, hour, 0, 0.0), v));
  };
  add(2, 22, 597600.0, 0.0);
  add(3, 0, 0.0, 0.0);
  add(3, 2, 7200.0, 0.0);
  add(2, 23, 601200.0, 63.0);
  NavigationIndex index;
  buildNavigationIndex(store, index);
  struct Case {
    GpsTime time;
    int record;  // -1: none
  };
  const Case cases[] = {{{1316, 601199.0}, 0}, {{1316, 601200.0}, 1},  // tie goes later
                        {{1316, 604000.0}, 1}, {{1317, 3600.0}, 2},    {{1317, 14400.0}, 2},
                        {{1317, 14401.0}, -1}, {{1316, 590399.0}, -1}, {{1315, 601200.0}, -1}};
  for (const Case& c : cases) {
    EXPECT_EQ(chooseKeplerRecord(index, {GnssSystem::gps, 7}, c.time), c.record)
        << c.time.week << " " << c.time.secondsOfWeek;
  }
  EXPECT_EQ(chooseKeplerRecord(index, {GnssSystem::gps, 8}, {1317, 0.0}), -1);
  EXPECT_EQ(chooseKeplerRecord(index, {GnssSystem::gps, 0}, {1317, 0.0}), -1);
  EXPECT_EQ(chooseKeplerRecord(index, {GnssSystem::gps, 1000}, {1317, 0.0}), -1);
  EXPECT_EQ(chooseKeplerRecord(index, {GnssSystem::galileo, 7}, {1317, 0.0}), -1);
}

TEST(EffectNamesTest, EveryEffectHasOneName) {
  unsigned seen = 0;
  for (const EffectName& e : kEffectNames) {
    EXPECT_EQ(findEffect(e.name), e.effect);
    EXPECT_EQ(seen & e.effect, 0u);
    seen |= e.effect;
  }
  EXPECT_EQ(seen, kAllEffects);
  EXPECT_EQ(findEffect("gravidade"), 0u);
}

TEST(StudentCriticalTest, ClosedFormsForOneAndTwoDegrees) {
  // t with 1 degree is Cauchy: tan(pi (p - 1/2)); with 2, (2p - 1) / sqrt(2 p (1 - p)).
  const double p = 0.9995;
  EXPECT_NEAR(computeStudentCritical(1), std::tan(kPi * (p - 0.5)), 1e-3);
  EXPECT_NEAR(computeStudentCritical(2), (2 * p - 1) / std::sqrt(2 * p * (1 - p)), 1e-3);
  EXPECT_NEAR(computeStudentCritical(200), 3.291, 0.05);
  for (int f = 1; f < 40; ++f) EXPECT_GE(computeStudentCritical(f), computeStudentCritical(f + 1));
}

}  // namespace

TEST(CorrectedModelTest, SolutionTestRejectsWhatItCannotVouchFor) {
  const unsigned effects = kAllEffects & ~(kEffectIonosphere | kEffectTroposphere);
  struct Case {
    const char* name;
    int keep;  // satellites kept, 0 for all
    double blunder;
    double probability;
    double pdopLimit;
    CorrectedStatus status;
    Rejection rejection;
    double knownOffset = std::nan("");  // m along z from the truth; NaN: no known position
  };
  const Case cases[] = {
      {"clean", 0, 0.0, 1e-3, 10.0, CorrectedStatus::ok, Rejection::none},
      // 60 m on one range against a-priori sigmas of about 2 m.
      {"blunder", 0, 60.0, 1e-3, 10.0, CorrectedStatus::rejected, Rejection::residuals},
      {"blunder, no test", 0, 60.0, 0.0, 0.0, CorrectedStatus::ok, Rejection::none},
      {"four satellites", 4, 0.0, 1e-3, 10.0, CorrectedStatus::rejected, Rejection::noRedundancy},
      // Four near a known position pass; 150 m from it, they do not.
      {"four at the known position", 4, 0.0, 1e-3, 10.0, CorrectedStatus::ok, Rejection::none, 0.0},
      {"four 150 m off it", 4, 0.0, 1e-3, 10.0, CorrectedStatus::rejected, Rejection::noRedundancy,
       150.0},
      {"four, no residual test", 4, 0.0, 0.0, 10.0, CorrectedStatus::ok, Rejection::none},
      // Five ranges pass the test, but with one degree of freedom an error the test finds only
      // four times in five (about 7 sigma on a weakly redundant range) would move this
      // geometry's position some 240 m; six bring that under 40 m.
      {"five satellites", 5, 0.0, 1e-3, 10.0, CorrectedStatus::rejected, Rejection::reliability},
      {"five at the known position", 5, 0.0, 1e-3, 10.0, CorrectedStatus::ok, Rejection::none, 0.0},
      {"five 150 m off it", 5, 0.0, 1e-3, 10.0, CorrectedStatus::rejected, Rejection::reliability,
       150.0},
      {"six satellites", 6, 0.0, 1e-3, 10.0, CorrectedStatus::ok, Rejection::none},
      // Any PDOP is at least 1/sqrt(3) of a unit vector's spread: 0.5 fails every epoch.
      {"pdop limit", 0, 0.0, 1e-3, 0.5, CorrectedStatus::rejected, Rejection::geometry},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Extras extras;
    extras.noise = 0.3;
    Scenario sc = makeScenario(extras);
    if (c.keep > 0) {
      sc.observations.resize(c.keep);
      sc.satellites.resize(c.keep);
      sc.records.resize(c.keep);
    }
    sc.observations[1].code += c.blunder;
    CorrectedOptions options = withEffects(effects);
    options.testProbability = c.probability;
    options.pdopLimit = c.pdopLimit;
    if (!std::isnan(c.knownOffset)) {
      // The known position offset along z from the truth.
      options.knownPosition = {sc.receiver.x, sc.receiver.y, sc.receiver.z + c.knownOffset};
    }
    const Solved s = solve(sc, options);
    EXPECT_EQ(s.outcome.status, c.status);
    EXPECT_EQ(s.outcome.rejection, c.rejection);
    // A rejected epoch keeps the position it found, for the table to show.
    EXPECT_TRUE(std::isfinite(s.outcome.x));
    if (c.rejection == Rejection::residuals) {
      EXPECT_GT(s.outcome.testStatistic, s.outcome.testLimit);
    }
  }
}

namespace {

// A GPS record as broadcast: a 26 560 km orbit, e 0.01, 55 degrees of inclination.
KeplerRecord plausibleRecord() {
  double v[31] = {};
  v[0] = 1.2e-4;    // af0
  v[1] = 3.4e-12;   // af1
  v[8] = 0.01;      // e
  v[10] = 5153.6;   // sqrt A
  v[11] = kEpoch;   // toe
  v[15] = 0.96;     // i0
  v[18] = -8.0e-9;  // OmegaDot
  return keplerRecordOf({GnssSystem::gps, 2}, {1316, kEpoch}, v);
}

}  // namespace

TEST(ImpossibleRecordTest, BoundsNoSatelliteCanPass) {
  EXPECT_EQ(findImpossibleRecord(plausibleRecord()), nullptr);
  struct Case {
    const char* name;
    void (*change)(KeplerRecord&);
    bool impossible;
  };
  const Case cases[] = {
      // The clock drift rate of PRN 2 in a real file: 0.1 s/s^2.
      {"af2 of 0.1", [](KeplerRecord& r) { r.af2 = 0.1; }, true},
      {"af0 of 10 ms", [](KeplerRecord& r) { r.af0 = -0.01; }, true},
      {"af1 of 1e-6", [](KeplerRecord& r) { r.af1 = 1e-6; }, true},
      {"a low orbit", [](KeplerRecord& r) { r.sqrtA = 2700.0; }, true},
      {"past the geostationary", [](KeplerRecord& r) { r.sqrtA = 7500.0; }, true},
      {"e of 0.2", [](KeplerRecord& r) { r.eccentricity = 0.2; }, true},
      // A radius correction of 30 000 km: the orbit's size is right, the position is not.
      {"crc far out", [](KeplerRecord& r) { r.crc = 3.0e7; }, true},
      // A geostationary orbit (BeiDou's) and a clock at the edge of GPS's range are real.
      {"geostationary", [](KeplerRecord& r) { r.sqrtA = 6493.4; }, false},
      {"af0 of 0.9 ms", [](KeplerRecord& r) { r.af0 = 9.0e-4; }, false},
      // A record isUsableKeplerRecord refuses is left to it.
      {"unhealthy",
       [](KeplerRecord& r) {
         r.health = 1.0;
         r.af2 = 0.1;
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KeplerRecord r = plausibleRecord();
    c.change(r);
    EXPECT_EQ(findImpossibleRecord(r) != nullptr, c.impossible);
  }
}

TEST(ImpossibleRecordTest, PseudorangesAReceiverCanMeasure) {
  struct Case {
    double code;
    bool possible;
  };
  // Blank-filled and placeholder values of real files, a negative one, GPS and GEO ranges.
  const Case cases[] = {{999999999999.9, false}, {0.001, false},    {-21000000.0, false},
                        {std::nan(""), false},   {0.0, false},      {20200000.0, true},
                        {25800000.0, true},      {38500000.0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(isPossiblePseudorange(c.code), c.possible);
  }
}
