#include "positioning/corrected_model.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kPi = 3.141592653589793;
constexpr double kDegree = kPi / 180.0;
const double kFreeZenithVariance = computeRangeVariance(kPi / 2.0, 2.0, 0.0, true, true);
// Heights between which the estimate is taken as a place on the Earth: below or above,
// elevations and the atmosphere mean nothing yet, so they wait for a later iteration.
constexpr double kLowestHeight = -5000.0;    // m
constexpr double kHighestHeight = 100000.0;  // m

// Solves the symmetric 4 x 4 system n x = u by Cholesky; false when not positive definite.
bool solveNormal(const double n[4][4], const double u[4], double x[4]) {
  double l[4][4] = {};
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j <= i; ++j) {
      double sum = n[i][j];
      for (int k = 0; k < j; ++k) sum -= l[i][k] * l[j][k];
      if (i == j) {
        if (!(sum > 0.0)) return false;
        l[i][i] = std::sqrt(sum);
      } else {
        l[i][j] = sum / l[j][j];
      }
    }
  }
  double y[4];
  for (int i = 0; i < 4; ++i) {
    double sum = u[i];
    for (int k = 0; k < i; ++k) sum -= l[i][k] * y[k];
    y[i] = sum / l[i][i];
  }
  for (int i = 3; i >= 0; --i) {
    double sum = y[i];
    for (int k = i + 1; k < 4; ++k) sum -= l[k][i] * x[k];
    x[i] = sum / l[i][i];
  }
  return true;
}

// Inverse of a symmetric positive-definite 4 x 4 matrix, column by column.
bool invertNormal(const double n[4][4], double inverse[4][4]) {
  for (int c = 0; c < 4; ++c) {
    const double unit[4] = {c == 0 ? 1.0 : 0.0, c == 1 ? 1.0 : 0.0, c == 2 ? 1.0 : 0.0,
                            c == 3 ? 1.0 : 0.0};
    double column[4];
    if (!solveNormal(n, unit, column)) return false;
    for (int r = 0; r < 4; ++r) inverse[r][c] = column[r];
  }
  return true;
}

// One satellite's row of the linearised system at an iteration.
struct Row {
  int slot;
  double a[4];
  double misclosure;  // m
  double weight;
  double variance;  // m^2, a priori, for the solution test
};

struct Fit {
  std::vector<Row> rows;
  int count = 0;
};

// Critical values of the chi-square test by degrees of freedom, worked out once a
// probability: the bisection costs far more than an epoch's fit.
double chiSquareLimit(int degreesOfFreedom, double probability) {
  constexpr int kCached = 64;
  thread_local double cachedProbability = -1.0;
  thread_local double cache[kCached];
  if (degreesOfFreedom < 1 || degreesOfFreedom >= kCached)
    return computeChiSquareCritical(degreesOfFreedom, probability);
  if (probability != cachedProbability) {
    for (double& value : cache) value = kNaN;
    cachedProbability = probability;
  }
  double& value = cache[degreesOfFreedom];
  if (std::isnan(value)) value = computeChiSquareCritical(degreesOfFreedom, probability);
  return value;
}

// Residuals of the fit after the update.
void computeResiduals(const Fit& fit, const double update[4], std::vector<double>& residual) {
  residual.resize(static_cast<std::size_t>(fit.count));
  for (int k = 0; k < fit.count; ++k) {
    const Row& row = fit.rows[static_cast<std::size_t>(k)];
    double v = row.misclosure;
    for (int r = 0; r < 4; ++r) v -= row.a[r] * update[r];
    residual[static_cast<std::size_t>(k)] = v;
  }
}

double chiSquareOf(const Fit& fit, const std::vector<double>& residual) {
  double sum = 0.0;
  for (int k = 0; k < fit.count; ++k) {
    const double v = residual[static_cast<std::size_t>(k)];
    sum += v * v / fit.rows[static_cast<std::size_t>(k)].variance;
  }
  return sum;
}

// Baarda's external reliability: the largest position shift that an error in one range, of
// the size the test finds with 80% power at 0.1% (noncentrality 17.07), would leave
// behind. Infinite when a range has no redundancy at all (the normal matrix singular too).
double computeUndetectedShift(const Fit& fit, const double normal[4][4]) {
  constexpr double kNoncentrality = 17.07;
  double inverse[4][4];
  if (!invertNormal(normal, inverse)) return std::numeric_limits<double>::infinity();
  double largest = 0.0;
  for (int k = 0; k < fit.count; ++k) {
    const Row& row = fit.rows[static_cast<std::size_t>(k)];
    double column[4];
    for (int r = 0; r < 4; ++r) {
      column[r] = 0.0;
      for (int c = 0; c < 4; ++c) column[r] += inverse[r][c] * row.a[c];
    }
    double q = 0.0;
    for (int r = 0; r < 4; ++r) q += row.a[r] * column[r];
    const double redundancy = 1.0 - row.weight * q;
    if (!(redundancy > 1e-12)) return std::numeric_limits<double>::infinity();
    const double bias = std::sqrt(row.variance * kNoncentrality / redundancy);  // m
    const double scale = row.weight * bias;
    const double shift =
        std::sqrt(column[0] * column[0] + column[1] * column[1] + column[2] * column[2]) * scale;
    if (shift > largest) largest = shift;
  }
  return largest;
}

void addDetail(std::vector<SatelliteDetail>* detail, int iteration, const PreparedSatellite& s,
               SatelliteUse use) {
  if (detail == nullptr) return;
  SatelliteDetail d{};
  d.iteration = iteration;
  d.satellite = s.satellite;
  d.use = use;
  d.elevation = kNaN;
  d.azimuth = kNaN;
  d.range = kNaN;
  d.residual = kNaN;
  detail->push_back(d);
}

}  // namespace

const EffectName kEffectNames[kEffectCount] = {
    {kEffectEarthRotation, "sagnac", "rotacao da Terra durante o percurso do sinal"},
    {kEffectRelativity, "relatividade", "termo relativistico do relogio do satelite"},
    {kEffectGroupDelay, "tgd", "atraso de grupo (TGD) do codigo L1"},
    {kEffectIonosphere, "ionosfera", "ionosfera"},
    {kEffectTroposphere, "troposfera", "troposfera (Saastamoinen)"},
    {kEffectGpsConstants, "constantes", "constantes GPS (GM e rotacao da Terra)"},
    {kEffectWeights, "pesos", "pesos pela elevacao"},
};

IonosphereCoefficients defaultIonosphereCoefficients() {
  IonosphereCoefficients c;
  c.present = true;
  const double alpha[4] = {0.1118e-07, -0.7451e-08, -0.5961e-07, 0.1192e-06};
  const double beta[4] = {0.1167e+06, -0.2294e+06, -0.1311e+06, 0.1049e+07};
  for (int k = 0; k < 4; ++k) {
    c.alpha[k] = alpha[k];
    c.beta[k] = beta[k];
  }
  return c;
}

const char* findImpossibleRecord(const KeplerRecord& r) {
  if (!isUsableKeplerRecord(r)) return nullptr;
  if (r.sqrtA < 4000.0 || r.sqrtA > 7000.0) return "raiz de A fora de 4000 a 7000 m^1/2";
  if (r.eccentricity >= 0.1) return "excentricidade de 0.1 ou mais";
  // The broadcast clock terms' ranges are 1 ms, 4e-9 s/s and 4e-15 s/s^2 in GPS; these
  // bounds leave every system room.
  if (std::fabs(r.af0) > 2e-3) return "af0 acima de 2 ms";
  if (std::fabs(r.af1) > 1e-7) return "af1 acima de 1e-7 s/s";
  if (std::fabs(r.af2) > 1e-12) return "af2 acima de 1e-12 s/s2";
  for (const double tk : {-7200.0, 0.0, 7200.0}) {
    const EcefPosition p = computeBroadcastState(r, tk, kGpsOrbitConstants).position;
    const double radius = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
    if (!(radius > 1.5e7 && radius < 5.0e7)) return "posicao fora de qualquer orbita";
  }
  return nullptr;
}

bool isPossiblePseudorange(double code) { return code > 1.0e7 && code < 6.0e7; }

unsigned findEffect(const char* name) {
  for (const EffectName& entry : kEffectNames) {
    if (std::strcmp(entry.name, name) == 0) return entry.effect;
  }
  return 0;
}

void prepareEpoch(const MeasurementEpoch& epoch, const NavigationIndex& index, unsigned orbits,
                  PreparedEpoch& prepared) {
  prepared.time = epoch.time;
  prepared.satelliteCount = static_cast<int>(epoch.satellites.size());
  prepared.satellitesWithEphemeris = 0;
  prepared.satellites.resize(epoch.satellites.size());
  for (int i = 0; i < prepared.satelliteCount; ++i) {
    const SatelliteMeasurement& obs = epoch.satellites[static_cast<std::size_t>(i)];
    PreparedSatellite& s = prepared.satellites[static_cast<std::size_t>(i)];
    s = PreparedSatellite{};
    s.satellite = obs.satellite;
    const double code = obs.code > 0.0 ? obs.code : kNaN;
    const double p2 = obs.secondCode > 0.0 ? obs.secondCode : kNaN;
    s.code = code;
    s.ionosphereFree =
        std::isfinite(p2) && std::isfinite(code) ? computeIonosphereFreeCode(code, p2) : kNaN;
    s.gpsOrbit = s.teachingOrbit = {kNaN, kNaN, kNaN};
    if (!std::isfinite(code)) {
      s.use = SatelliteUse::noCode;
      continue;
    }
    const int chosen = chooseKeplerRecord(index, obs.satellite, epoch.time);
    if (chosen < 0) {
      s.use = SatelliteUse::noEphemeris;
      continue;
    }
    ++prepared.satellitesWithEphemeris;
    s.use = std::isfinite(s.ionosphereFree) ? SatelliteUse::used : SatelliteUse::noP2;
    const KeplerRecord& v = index.store->kepler[static_cast<std::size_t>(chosen)];
    // Transmit time in GPS time: the reception's clock reading less the pseudorange's time,
    // less the satellite clock at that time (the receiver clock cancels out). Two passes
    // settle the clock polynomial to far below a nanosecond.
    GpsTime transmit = {epoch.time.week, epoch.time.secondsOfWeek - code / kGpsSpeedOfLight};
    for (int pass = 0; pass < 2; ++pass) {
      s.clockPolynomial =
          computeClockPolynomial(v.af0, v.af1, v.af2, computeGpsTimeDifference(transmit, v.toc));
      transmit.secondsOfWeek =
          epoch.time.secondsOfWeek - code / kGpsSpeedOfLight - s.clockPolynomial;
    }
    const double tk = computeGpsTimeDifference(transmit, v.toe);
    BroadcastState gps{};
    if (orbits & kGpsOrbit) {
      gps = computeBroadcastState(v, tk, kGpsOrbitConstants);
      s.gpsOrbit = gps.position;
    }
    if (orbits & kTeachingOrbit) {
      const BroadcastState teaching = computeBroadcastState(v, tk, kTeachingOrbitConstants);
      s.teachingOrbit = teaching.position;
      if (!(orbits & kGpsOrbit)) gps.eccentricAnomaly = teaching.eccentricAnomaly;
    }
    s.relativity = computeRelativisticClock(v.eccentricity, v.sqrtA, gps.eccentricAnomaly);
    s.groupDelay = std::isfinite(v.tgd) ? v.tgd : 0.0;
    s.accuracy = v.accuracy;
  }
}

void computeEpochTerms(const PreparedEpoch& prepared, const IonosphereCoefficients& coefficients,
                       const EcefPosition& receiver, double receiverClock, EpochTerms& terms) {
  terms.at = receiver;
  terms.valid = true;
  const GeodeticPosition place = computeGeodetic(receiver);
  terms.onEarth = place.height > kLowestHeight && place.height < kHighestHeight;
  if (!terms.onEarth) return;
  const Atmosphere air = computeStandardAtmosphere(place.height);
  const double receiveSeconds = prepared.time.secondsOfWeek - receiverClock;
  terms.satellites.resize(prepared.satellites.size());
  for (int i = 0; i < prepared.satelliteCount; ++i) {
    const PreparedSatellite& s = prepared.satellites[static_cast<std::size_t>(i)];
    SatelliteTerms& t = terms.satellites[static_cast<std::size_t>(i)];
    // Either orbit, turned by the travel time of the code, shows the same sky.
    const EcefPosition& orbit = std::isfinite(s.gpsOrbit.x) ? s.gpsOrbit : s.teachingOrbit;
    if (!std::isfinite(orbit.x)) {
      t = SatelliteTerms{kNaN, kNaN, 0.0, 0.0, 1.0};
      continue;
    }
    const EcefPosition satellite = computeEarthRotationPosition(
        orbit, s.code / kGpsSpeedOfLight - receiverClock, kGpsEarthRotationRate);
    const LookAngles look = computeLookAngles(place, receiver, satellite);
    t.elevation = look.elevation;
    t.azimuth = look.azimuth;
    t.klobuchar =
        coefficients.present
            ? computeKlobucharDelay(coefficients.alpha, coefficients.beta, place.latitude,
                                    place.longitude, look.elevation, look.azimuth, receiveSeconds)
            : 0.0;
    t.troposphere = computeSaastamoinenDelay(air, place.latitude, place.height,
                                             3.141592653589793 / 2.0 - look.elevation);
    t.weight = computeElevationWeight(look.elevation);
  }
}

CorrectedOutcome solvePreparedEpoch(const PreparedEpoch& prepared, const CorrectedOptions& options,
                                    const EcefPosition& apriori,
                                    std::vector<SatelliteDetail>* detail, double aprioriClock,
                                    EpochTerms* shared) {
  CorrectedOutcome out;
  out.satellitesObserved = prepared.satelliteCount;
  const unsigned fx = options.effects;
  const bool gpsConstants = (fx & kEffectGpsConstants) != 0;
  const double rotationRate =
      gpsConstants ? kGpsOrbitConstants.rotationRate : kTeachingOrbitConstants.rotationRate;
  const bool ionosphereOn = (fx & kEffectIonosphere) != 0;
  const bool ionosphereFree = ionosphereOn && options.ionosphere == IonosphereMode::ionosphereFree;
  const bool klobuchar = ionosphereOn && options.ionosphere == IonosphereMode::klobuchar &&
                         options.coefficients.present;
  const double mask = options.elevationMask * kDegree;
  const bool quality = options.quality || options.solutionTest;
  const bool residualTest = options.solutionTest && options.testProbability > 0.0;

  std::vector<char> excluded(prepared.satellites.size(), 0);
  double x[4] = {apriori.x, apriori.y, apriori.z, std::isfinite(aprioriClock) ? aprioriClock : 0.0};
  if (!(std::isfinite(x[0]) && std::isfinite(x[1]) && std::isfinite(x[2])))
    x[0] = x[1] = x[2] = 0.0;

  int available = 0;
  for (int i = 0; i < prepared.satelliteCount; ++i) {
    const SatelliteUse use = prepared.satellites[static_cast<std::size_t>(i)].use;
    if (use == SatelliteUse::used || (use == SatelliteUse::noP2 && !ionosphereFree)) ++available;
  }
  if (prepared.satelliteCount < 4) {
    out.status = CorrectedStatus::underdetermined;
  } else if (prepared.satellitesWithEphemeris < 4) {
    out.status = CorrectedStatus::noEphemeris;
  } else if (available < 4) {
    out.status = CorrectedStatus::underdetermined;
  }
  if (out.status != CorrectedStatus::invalid) {
    out.x = out.y = out.z = out.receiverClock = out.pdop = out.residualRms = out.sigma = kNaN;
    out.gdop = out.hdop = out.vdop = kNaN;
    return out;
  }

  EpochTerms local;
  const EpochTerms* terms = (shared != nullptr && shared->valid) ? shared : nullptr;
  Fit fit;
  fit.rows.resize(prepared.satellites.size());
  double normal[4][4];
  double geometry[4][4];
  double update[4] = {0.0, 0.0, 0.0, 0.0};
  bool converged = false;
  int iteration = 0;
  for (;;) {
    // One pass over the satellites at the current estimate, then one update.
    ++iteration;
    const EcefPosition receiver = {x[0], x[1], x[2]};
    const double receiverClock = x[3] / kGpsSpeedOfLight;
    // The look angles and delays barely change while the estimate moves
    // kTermsRefreshDistance, so they are worked out again only beyond it.
    if (terms == nullptr || computeRange(terms->at, receiver) > kTermsRefreshDistance) {
      EpochTerms* target = (shared != nullptr && !shared->valid) ? shared : &local;
      computeEpochTerms(prepared, options.coefficients, receiver, receiverClock, *target);
      terms = target;
    }
    const bool onEarth = terms->onEarth;
    fit.count = 0;
    int masked = 0;
    for (int i = 0; i < prepared.satelliteCount; ++i) {
      const std::size_t at = static_cast<std::size_t>(i);
      const PreparedSatellite& s = prepared.satellites[at];
      SatelliteUse use = s.use;
      if (use == SatelliteUse::noP2 && !ionosphereFree) use = SatelliteUse::used;
      if (use == SatelliteUse::used && excluded[at] != 0) use = SatelliteUse::excluded;
      // Satellites left out by the residual check are still listed with their terms.
      if (use != SatelliteUse::used && use != SatelliteUse::excluded) {
        addDetail(detail, iteration, s, use);
        continue;
      }
      const double observed = ionosphereFree ? s.ionosphereFree : s.code;
      double satelliteClock = s.clockPolynomial;
      if (fx & kEffectRelativity) satelliteClock += s.relativity;
      if ((fx & kEffectGroupDelay) && !ionosphereFree)
        satelliteClock += computeGroupDelayClock(s.groupDelay);
      const EcefPosition& atTransmit = gpsConstants ? s.gpsOrbit : s.teachingOrbit;
      EcefPosition satellite = atTransmit;
      if (fx & kEffectEarthRotation) {
        const double travel = computeSignalTravelTime(observed, receiverClock, satelliteClock);
        satellite = computeEarthRotationPosition(atTransmit, travel, rotationRate);
      }
      const double range = computeRange(receiver, satellite);
      LookAngles look = {kNaN, kNaN};
      double ionosphere = 0.0;
      double troposphere = 0.0;
      double weight = 1.0;
      double variance = computeRangeVariance(kPi / 2.0, s.accuracy, 0.0, true, ionosphereFree);
      if (onEarth) {
        const SatelliteTerms& t = terms->satellites[at];
        look = {t.elevation, t.azimuth};
        if (look.elevation < mask && use == SatelliteUse::used) {
          use = SatelliteUse::belowMask;
          ++masked;
        }
        if (klobuchar) ionosphere = t.klobuchar;
        if (fx & kEffectTroposphere) troposphere = t.troposphere;
        if (fx & kEffectWeights) weight = t.weight;
        variance =
            computeRangeVariance(t.elevation, s.accuracy, t.klobuchar, klobuchar, ionosphereFree);
        // The combination's noise, three times the code's, and the orbit's URA outweigh the
        // elevation model: the weights follow the variances, scaled to a zenith satellite of
        // a 2 m URA so that sigma keeps its meaning.
        if (ionosphereFree && (fx & kEffectWeights)) weight = kFreeZenithVariance / variance;
      }
      const double modelled =
          range + x[3] - kGpsSpeedOfLight * satelliteClock + ionosphere + troposphere;
      const double misclosure = observed - modelled;
      if (detail != nullptr) {
        SatelliteDetail d{};
        d.iteration = iteration;
        d.satellite = s.satellite;
        d.use = use;
        d.elevation = look.elevation / kDegree;
        d.azimuth = look.azimuth / kDegree;
        d.range = range;
        d.satelliteClock = -kGpsSpeedOfLight * s.clockPolynomial;
        d.relativity = (fx & kEffectRelativity) ? -kGpsSpeedOfLight * s.relativity : 0.0;
        d.groupDelay = ((fx & kEffectGroupDelay) && !ionosphereFree)
                           ? -kGpsSpeedOfLight * computeGroupDelayClock(s.groupDelay)
                           : 0.0;
        d.ionosphere = ionosphere;
        d.troposphere = troposphere;
        d.earthRotation = range - computeRange(receiver, atTransmit);
        d.residual = misclosure;
        d.weight = weight;
        detail->push_back(d);
      }
      if (use != SatelliteUse::used || !std::isfinite(misclosure)) continue;
      Row& row = fit.rows[static_cast<std::size_t>(fit.count++)];
      row.slot = i;
      row.a[0] = (receiver.x - satellite.x) / range;
      row.a[1] = (receiver.y - satellite.y) / range;
      row.a[2] = (receiver.z - satellite.z) / range;
      row.a[3] = 1.0;
      row.misclosure = misclosure;
      row.weight = weight;
      row.variance = variance;
    }
    if (fit.count < 4) {
      out.status = CorrectedStatus::underdetermined;
      // Said when the mask is what left too few.
      if (masked > 0 && fit.count + masked >= 4) out.rejection = Rejection::belowMask;
      break;
    }
    // The ten distinct sums of the symmetric normal matrix; the clock column is all ones.
    double rhs[4] = {0.0, 0.0, 0.0, 0.0};
    double n[10] = {};
    double g[10] = {};
    for (int k = 0; k < fit.count; ++k) {
      const Row& row = fit.rows[k];
      const double w = row.weight;
      const double w0 = w * row.a[0];
      const double w1 = w * row.a[1];
      const double w2 = w * row.a[2];
      n[0] += w0 * row.a[0];
      n[1] += w1 * row.a[0];
      n[2] += w1 * row.a[1];
      n[3] += w2 * row.a[0];
      n[4] += w2 * row.a[1];
      n[5] += w2 * row.a[2];
      n[6] += w0;
      n[7] += w1;
      n[8] += w2;
      n[9] += w;
      rhs[0] += w0 * row.misclosure;
      rhs[1] += w1 * row.misclosure;
      rhs[2] += w2 * row.misclosure;
      rhs[3] += w * row.misclosure;
      if (quality) {
        g[0] += row.a[0] * row.a[0];
        g[1] += row.a[1] * row.a[0];
        g[2] += row.a[1] * row.a[1];
        g[3] += row.a[2] * row.a[0];
        g[4] += row.a[2] * row.a[1];
        g[5] += row.a[2] * row.a[2];
        g[6] += row.a[0];
        g[7] += row.a[1];
        g[8] += row.a[2];
        g[9] += 1.0;
      }
    }
    // Lower-triangle order of n and g: (0,0) (1,0) (1,1) (2,0) (2,1) (2,2) (3,0) .. (3,3).
    for (int r = 0, k = 0; r < 4; ++r) {
      for (int c = 0; c <= r; ++c, ++k) {
        normal[r][c] = normal[c][r] = n[k];
        geometry[r][c] = geometry[c][r] = g[k];
      }
    }
    if (!solveNormal(normal, rhs, update)) {
      out.status = CorrectedStatus::invalid;
      break;
    }
    for (int r = 0; r < 4; ++r) x[r] += update[r];
    if (!(std::isfinite(x[0]) && std::isfinite(x[1]) && std::isfinite(x[2]) &&
          std::isfinite(x[3]))) {
      out.status = CorrectedStatus::invalid;
      break;
    }
    const double step = std::sqrt(update[0] * update[0] + update[1] * update[1] +
                                  update[2] * update[2] + update[3] * update[3]);
    converged = step < options.convergence;

    if (converged && options.raim && fit.count >= 6) {
      // Externally studentised residuals: each one against the epoch's sigma with that
      // satellite left out, which Student's t with n - 5 degrees of freedom bounds.
      double inverse[4][4];
      if (invertNormal(normal, inverse)) {
        std::vector<double> residual(static_cast<std::size_t>(fit.count));
        double omega = 0.0;
        for (int k = 0; k < fit.count; ++k) {
          const Row& row = fit.rows[k];
          double v = row.misclosure;
          for (int r = 0; r < 4; ++r) v -= row.a[r] * update[r];
          residual[k] = v;
          omega += row.weight * v * v;
        }
        int worst = -1;
        double worstT = 0.0;
        for (int k = 0; k < fit.count; ++k) {
          const Row& row = fit.rows[k];
          double q = 0.0;
          for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) q += row.a[r] * inverse[r][c] * row.a[c];
          const double redundancy = 1.0 - row.weight * q;
          if (!(redundancy > 1e-9)) continue;
          const double wv2 = row.weight * residual[k] * residual[k];
          const double leftOut = (omega - wv2 / redundancy) / static_cast<double>(fit.count - 5);
          if (!(leftOut > 0.0)) continue;
          const double t = std::sqrt(wv2 / (leftOut * redundancy));
          if (t > worstT) {
            worstT = t;
            worst = k;
          }
        }
        // A fit whose residuals fail the solution test loses its worst satellite as well,
        // while one fit with redundancy remains.
        bool failing = worst >= 0 && worstT > computeStudentCritical(fit.count - 5);
        if (!failing && worst >= 0 && residualTest && fit.count >= 7) {
          computeResiduals(fit, update, residual);
          failing =
              chiSquareOf(fit, residual) > chiSquareLimit(fit.count - 4, options.testProbability);
        }
        if (failing && out.excludedCount < kMaxExcluded) {
          const int slot = fit.rows[worst].slot;
          excluded[static_cast<std::size_t>(slot)] = 1;
          out.excluded[out.excludedCount++] =
              prepared.satellites[static_cast<std::size_t>(slot)].satellite;
          converged = false;
        }
      }
    }
    if (converged) {
      out.status = CorrectedStatus::ok;
      break;
    }
    if (iteration >= options.maxIterations + out.excludedCount) {
      out.status = CorrectedStatus::notConverged;
      break;
    }
  }
  out.iterations = iteration;
  if (out.status == CorrectedStatus::invalid || out.status == CorrectedStatus::underdetermined) {
    out.x = out.y = out.z = out.receiverClock = out.pdop = out.residualRms = out.sigma = kNaN;
    out.gdop = out.hdop = out.vdop = kNaN;
    out.satellitesUsed = fit.count;
    return out;
  }
  out.x = x[0];
  out.y = x[1];
  out.z = x[2];
  out.receiverClock = x[3] / kGpsSpeedOfLight;
  out.satellitesUsed = fit.count;
  if (!quality) {
    out.pdop = out.gdop = out.hdop = out.vdop = out.residualRms = out.sigma = kNaN;
    return out;
  }
  double sumSquares = 0.0;
  double weighted = 0.0;
  for (int k = 0; k < fit.count; ++k) {
    const Row& row = fit.rows[k];
    double v = row.misclosure;
    for (int r = 0; r < 4; ++r) v -= row.a[r] * update[r];
    sumSquares += v * v;
    weighted += row.weight * v * v;
  }
  out.residualRms = std::sqrt(sumSquares / fit.count);
  out.sigma = fit.count > 4 ? std::sqrt(weighted / (fit.count - 4)) : kNaN;
  double cofactor[4][4];
  out.pdop = out.gdop = out.hdop = out.vdop = kNaN;
  if (invertNormal(geometry, cofactor)) {
    out.pdop = std::sqrt(cofactor[0][0] + cofactor[1][1] + cofactor[2][2]);
    out.gdop = std::sqrt(cofactor[0][0] + cofactor[1][1] + cofactor[2][2] + cofactor[3][3]);
    // The position's cofactor turned into east, north and up at the solution.
    const GeodeticPosition place = computeGeodetic({x[0], x[1], x[2]});
    const double sp = std::sin(place.latitude), cp = std::cos(place.latitude);
    const double sl = std::sin(place.longitude), cl = std::cos(place.longitude);
    const double axes[3][3] = {{-sl, cl, 0.0}, {-sp * cl, -sp * sl, cp}, {cp * cl, cp * sl, sp}};
    double local[3];
    for (int a = 0; a < 3; ++a) {
      double sum = 0.0;
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) sum += axes[a][r] * cofactor[r][c] * axes[a][c];
      local[a] = sum;
    }
    out.hdop = std::sqrt(local[0] + local[1]);
    out.vdop = std::sqrt(local[2]);
  }
  out.testStatistic = kNaN;
  out.testLimit = std::numeric_limits<double>::infinity();
  out.undetectedShift = kNaN;
  if (options.solutionTest && out.status == CorrectedStatus::ok) {
    if (residualTest && fit.count == 4) {
      // Four satellites fit any four ranges, right or wrong: nothing tests them but a known
      // position nearby.
      const EcefPosition solved{x[0], x[1], x[2]};
      if (!(computeRange(options.knownPosition, solved) <= kUntestedDistance))
        out.rejection = Rejection::noRedundancy;
    } else if (residualTest) {
      std::vector<double> residual;
      computeResiduals(fit, update, residual);
      out.testStatistic = chiSquareOf(fit, residual);
      out.testLimit = chiSquareLimit(fit.count - 4, options.testProbability);
      if (!(out.testStatistic <= out.testLimit)) {
        out.rejection = Rejection::residuals;
      } else {
        // Passing says little where redundancy is thin: one range's error the test would
        // barely see may have carried the position far away, unless a known position is near.
        const EcefPosition solved{x[0], x[1], x[2]};
        out.undetectedShift = computeUndetectedShift(fit, normal);
        if (!(out.undetectedShift <= kUntestedDistance) &&
            !(computeRange(options.knownPosition, solved) <= kUntestedDistance))
          out.rejection = Rejection::reliability;
      }
    }
    if (out.rejection == Rejection::none && options.pdopLimit > 0.0 &&
        !(out.pdop <= options.pdopLimit))
      out.rejection = Rejection::geometry;
    if (out.rejection != Rejection::none) out.status = CorrectedStatus::rejected;
  }
  if (!options.quality)
    out.pdop = out.gdop = out.hdop = out.vdop = out.residualRms = out.sigma = kNaN;
  return out;
}

CorrectedOutcome solveCorrectedEpoch(const MeasurementEpoch& epoch, const NavigationIndex& index,
                                     const CorrectedOptions& options, const EcefPosition& apriori,
                                     std::vector<SatelliteDetail>* detail, double aprioriClock) {
  PreparedEpoch prepared;
  const unsigned orbits = (options.effects & kEffectGpsConstants) ? kGpsOrbit : kTeachingOrbit;
  prepareEpoch(epoch, index, orbits, prepared);
  return solvePreparedEpoch(prepared, options, apriori, detail, aprioriClock);
}

double computeStudentCritical(int degreesOfFreedom) {
  // Two-sided 0.1% points of Student's t, 1 to 30 degrees of freedom, then the normal's:
  // the worst of about ten satellites then fails by chance in about 1% of the epochs.
  static const double kTable[30] = {636.619, 31.599, 12.924, 8.610, 6.869, 5.959, 5.408, 5.041,
                                    4.781,   4.587,  4.437,  4.318, 4.221, 4.140, 4.073, 4.015,
                                    3.965,   3.922,  3.883,  3.850, 3.819, 3.792, 3.768, 3.745,
                                    3.725,   3.707,  3.690,  3.674, 3.659, 3.646};
  if (degreesOfFreedom < 1) return std::numeric_limits<double>::infinity();
  if (degreesOfFreedom <= 30) return kTable[degreesOfFreedom - 1];
  return 3.291;
}
