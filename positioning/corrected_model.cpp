#include "positioning/corrected_model.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kPi = 3.141592653589793;
constexpr double kDegree = kPi / 180.0;
const double kFreeZenithVariance = computeRangeVariance(kPi / 2.0, 2.0, 0.0, true, true, 0.0);
const double kSingleZenithVariance = computeRangeVariance(kPi / 2.0, 2.0, 0.0, true, false, 0.0);
// Heights between which the estimate is taken as a place on the Earth: below or above,
// elevations and the atmosphere mean nothing yet, so they wait for a later iteration.
constexpr double kLowestHeight = -5000.0;    // m
constexpr double kHighestHeight = 100000.0;  // m

// 3 coordinates and one clock per system.
constexpr int kMaxUnknowns = 3 + kSystemCount;

// The Cholesky factor l (lower) of a symmetric size x size matrix; false when it is not
// positive definite.
bool factorNormal(const double n[kMaxUnknowns][kMaxUnknowns], int size,
                  double l[kMaxUnknowns][kMaxUnknowns]) {
  for (int i = 0; i < size; ++i) {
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
  return true;
}

// x of l l^T x = u, by forward and back substitution.
void substitute(const double l[kMaxUnknowns][kMaxUnknowns], int size, const double* u, double* x) {
  double y[kMaxUnknowns];
  for (int i = 0; i < size; ++i) {
    double sum = u[i];
    for (int k = 0; k < i; ++k) sum -= l[i][k] * y[k];
    y[i] = sum / l[i][i];
  }
  for (int i = size - 1; i >= 0; --i) {
    double sum = y[i];
    for (int k = i + 1; k < size; ++k) sum -= l[k][i] * x[k];
    x[i] = sum / l[i][i];
  }
}

// Solves the symmetric size x size system n x = u by Cholesky; false when not positive
// definite.
bool solveNormal(const double n[kMaxUnknowns][kMaxUnknowns], int size, const double* u, double* x) {
  double l[kMaxUnknowns][kMaxUnknowns];
  if (!factorNormal(n, size, l)) return false;
  substitute(l, size, u, x);
  return true;
}

// Inverse of a symmetric positive-definite matrix, column by column of one factor.
bool invertNormal(const double n[kMaxUnknowns][kMaxUnknowns], int size,
                  double inverse[kMaxUnknowns][kMaxUnknowns]) {
  double l[kMaxUnknowns][kMaxUnknowns];
  if (!factorNormal(n, size, l)) return false;
  for (int c = 0; c < size; ++c) {
    double unit[kMaxUnknowns];
    for (int r = 0; r < size; ++r) unit[r] = r == c ? 1.0 : 0.0;
    double column[kMaxUnknowns];
    substitute(l, size, unit, column);
    for (int r = 0; r < size; ++r) inverse[r][c] = column[r];
  }
  return true;
}

// One satellite's row of the linearised system at an iteration.
struct Row {
  int slot;
  int system;  // GnssSystem
  double a[kMaxUnknowns];
  double misclosure;  // m
  double weight;
  double variance;       // m^2, a priori, for the solution test
  std::size_t detailAt;  // its row in the detail, where one is kept
};

struct Fit {
  std::vector<Row> rows;
  int count = 0;
  int unknowns = 4;
};

// The normal matrix of the fit's rows (weighted, with the right-hand side, or not), whole.
// A clock column of a row is 1 for its system and 0 for every other: the products with the
// zeros add exact zeros to sums that never are -0, so only the others are formed, in the
// same order as the full product would add them.
void accumulateNormal(const Fit& fit, int size, bool weighted,
                      double normal[kMaxUnknowns][kMaxUnknowns], double* rhs) {
  for (int r = 0; r < size; ++r) {
    for (int c = 0; c <= r; ++c) normal[r][c] = 0.0;
  }
  for (int k = 0; k < fit.count; ++k) {
    const Row& row = fit.rows[static_cast<std::size_t>(k)];
    const double w = weighted ? row.weight : 1.0;
    for (int r = 0; r < 3; ++r) {
      const double wr = weighted ? w * row.a[r] : row.a[r];
      for (int c = 0; c <= r; ++c) normal[r][c] += wr * row.a[c];
      if (weighted) rhs[r] += wr * row.misclosure;
    }
    int clock = 3;
    while (clock < size && row.a[clock] != 1.0) ++clock;
    if (clock == size) continue;
    const double wr = weighted ? w * row.a[clock] : row.a[clock];
    for (int c = 0; c < 3; ++c) normal[clock][c] += wr * row.a[c];
    normal[clock][clock] += wr * row.a[clock];
    if (weighted) rhs[clock] += wr * row.misclosure;
  }
  for (int r = 0; r < size; ++r) {
    for (int c = 0; c < r; ++c) normal[c][r] = normal[r][c];
  }
}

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
void computeResiduals(const Fit& fit, const double* update, std::vector<double>& residual) {
  residual.resize(static_cast<std::size_t>(fit.count));
  for (int k = 0; k < fit.count; ++k) {
    const Row& row = fit.rows[static_cast<std::size_t>(k)];
    double v = row.misclosure;
    for (int r = 0; r < fit.unknowns; ++r) v -= row.a[r] * update[r];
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
double computeUndetectedShift(const Fit& fit, const double normal[kMaxUnknowns][kMaxUnknowns]) {
  constexpr double kNoncentrality = 17.07;
  const int size = fit.unknowns;
  double inverse[kMaxUnknowns][kMaxUnknowns];
  if (!invertNormal(normal, size, inverse)) return std::numeric_limits<double>::infinity();
  double largest = 0.0;
  for (int k = 0; k < fit.count; ++k) {
    const Row& row = fit.rows[static_cast<std::size_t>(k)];
    double column[kMaxUnknowns];
    for (int r = 0; r < size; ++r) {
      column[r] = 0.0;
      for (int c = 0; c < size; ++c) column[r] += inverse[r][c] * row.a[c];
    }
    double q = 0.0;
    for (int r = 0; r < size; ++r) q += row.a[r] * column[r];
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

// The satellites an epoch's clocks leave for the position: a system of one satellite adds a
// clock and nothing else, so where several systems have satellites such a system is left
// out. kept is how many satellites remain, systems how many clocks they need.
void countClocks(const int* bySystem, int& kept, int& systems) {
  int present = 0;
  for (int k = 0; k < kSystemCount; ++k) present += bySystem[k] > 0 ? 1 : 0;
  kept = 0;
  systems = 0;
  for (int k = 0; k < kSystemCount; ++k) {
    if (bySystem[k] == 0 || (present > 1 && bySystem[k] == 1)) continue;
    kept += bySystem[k];
    ++systems;
  }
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
  d.frequency = s.frequency / 1e6;
  d.ionosphereScale = s.ionosphereScale;
  detail->push_back(d);
}

// The code's delay against the record's broadcast clock, in s, for a code of the band and
// frequency given (f1 the frequency of the system's first reference signal): GPS and QZSS
// TGD on L1 and gamma TGD on L2; Galileo's from its two BGDs (below); BeiDou TGD1
// on B1I, TGD2 on B2I, nothing on B3I (its clock's reference); NavIC TGD on L5. 0 where the
// record says nothing of the band.
double codeDelayOf(const KeplerRecord& v, char band, double frequency) {
  const double f = frequency;
  switch (v.satellite.system) {
    case GnssSystem::gps:
    case GnssSystem::qzss:
      if (band == '1') return groupDelayOf(v);
      if (band == '2') return kGammaL2 * groupDelayOf(v);
      return 0.0;
    case GnssSystem::galileo: {
      // BGD(E1,E5a) = (d1 - d5) / (1 - g15) and BGD(E1,E5b) = (d1 - d7) / (1 - g17), with d
      // each signal's delay and g the squared frequency ratios to E1; against the I/NAV clock
      // (E1/E5b's) E1 is BGD(E1,E5b) late, E5a that plus (g15 - 1) BGD(E1,E5a); against the
      // F/NAV clock (E1/E5a's) E1 is BGD(E1,E5a) late. F/NAV gives no BGD(E1,E5b): taken as
      // BGD(E1,E5a) where it is 0.
      const bool fnav = galileoMessageOf(v) == GalileoMessage::fnav;
      const double e5a = groupDelayOf(v);
      double e5b = secondGroupDelayOf(v);
      if (fnav && e5b == 0.0) e5b = e5a;
      const double g = (kL1Frequency / f) * (kL1Frequency / f);
      const double e1 = fnav ? e5a : e5b;
      if (band == '1') return e1;
      if (band == '5') return e1 + (g - 1.0) * e5a;
      if (band == '7') return e1 + (g - 1.0) * e5b;
      return 0.0;
    }
    case GnssSystem::beidou:
      if (band == '2') return groupDelayOf(v);
      if (band == '7') return secondGroupDelayOf(v);
      return 0.0;
    case GnssSystem::irnss:
      if (band == '5') return groupDelayOf(v);
      return 0.0;
    case GnssSystem::glonass:
    case GnssSystem::sbas:
      break;
  }
  return 0.0;
}

// A clock difference between systems below which the satellite's move during it is left out:
// 4 km/s for 100 ns is 0.4 mm.
constexpr double kNegligibleOffset = 1e-7;  // s

// The satellite's Earth-fixed velocity at its transmit time (m/s): the state vector's, or a
// Keplerian record's over one second, which is wanted to far less than a millimetre a
// millisecond; zero for GPS, which is never moved.
EcefPosition velocityOf(const PreparedSatellite& s) {
  if (std::isfinite(s.velocity.x)) return s.velocity;
  if (s.record == nullptr) return {0.0, 0.0, 0.0};
  const OrbitConstants own = orbitConstantsOf(s.satellite.system);
  const KeplerOrbit now = computeKeplerOrbit(*s.record, s.transmit, own);
  const KeplerOrbit after =
      computeKeplerOrbit(*s.record, {s.transmit.week, s.transmit.secondsOfWeek + 1.0}, own);
  return {after.position[0] - now.position[0], after.position[1] - now.position[1],
          after.position[2] - now.position[2]};
}

// Where a system's Keplerian satellite differs from GPS's: the record (Galileo's message by
// the code), the orbit by the system's constants, its group delays and accuracy.
void prepareKepler(const SatelliteMeasurement& obs, const NavigationIndex& index,
                   const GpsTime& time, unsigned orbits, PreparedSatellite& s) {
  const GnssSystem system = obs.satellite.system;
  const GalileoMessage preferred = system == GnssSystem::galileo && obs.codeBand == '5'
                                       ? GalileoMessage::fnav
                                       : GalileoMessage::inav;
  const int chosen = chooseKeplerRecord(index, obs.satellite, time, preferred);
  if (chosen < 0) {
    s.use = SatelliteUse::noEphemeris;
    return;
  }
  const KeplerRecord& v = index.store->kepler[static_cast<std::size_t>(chosen)];
  GpsTime transmit = {time.week, time.secondsOfWeek - s.code / kGpsSpeedOfLight};
  for (int pass = 0; pass < 2; ++pass) {
    s.clockPolynomial =
        computeClockPolynomial(v.af0, v.af1, v.af2, computeGpsTimeDifference(transmit, v.toc));
    transmit.secondsOfWeek = time.secondsOfWeek - s.code / kGpsSpeedOfLight - s.clockPolynomial;
  }
  const OrbitConstants own = orbitConstantsOf(system);
  double anomaly = 0.0;
  if (orbits & kGpsOrbit) {
    const KeplerOrbit orbit = computeKeplerOrbit(v, transmit, own);
    s.gpsOrbit = {orbit.position[0], orbit.position[1], orbit.position[2]};
    anomaly = orbit.eccentricAnomaly;
  }
  s.record = &v;
  s.transmit = transmit;
  s.relativity = -2.0 * std::sqrt(own.gm) / (kGpsSpeedOfLight * kGpsSpeedOfLight) * v.eccentricity *
                 v.sqrtA * std::sin(anomaly);
  s.frequency = computeCodeFrequency(system, obs.codeBand, 0);
  const double second = computeCodeFrequency(system, obs.secondBand, 0);
  s.groupDelay = codeDelayOf(v, obs.codeBand, s.frequency);
  if (std::isfinite(s.ionosphereFree)) {
    const double g = (s.frequency / second) * (s.frequency / second);
    s.freeGroupDelay = (g * s.groupDelay - codeDelayOf(v, obs.secondBand, second)) / (g - 1.0);
  }
  s.accuracy = v.accuracy;
  if (system == GnssSystem::galileo) s.accuracy *= kGalileoAccuracyShare;
  if (isBeidouGeo(obs.satellite) && !(v.accuracy >= kBeidouGeoAccuracy)) {
    s.accuracy = kBeidouGeoAccuracy;
  }
}

// A GLONASS satellite: its state vector integrated to the transmit time, the clock
// -tau_n + gamma_n (t - t_b) (relativity is in it), the frequencies of its channel.
void prepareStateVector(const SatelliteMeasurement& obs, const NavigationIndex& index,
                        const GpsTime& time, PreparedSatellite& s) {
  int slot = -1;
  // Chosen at the transmit time, where the record is evaluated: chosen at the reception, a
  // record exactly at the end of its span would be taken and then be past it.
  const GpsTime sent = {time.week, time.secondsOfWeek - s.code / kGpsSpeedOfLight};
  const int chosen = obs.satellite.system == GnssSystem::glonass
                         ? chooseStateVector(index, obs.satellite, sent, &slot)
                         : -1;
  if (chosen < 0) {
    s.use = SatelliteUse::noEphemeris;
    return;
  }
  const StateVectorRecord& r = index.store->stateVectors[static_cast<std::size_t>(chosen)];
  GpsTime transmit = {time.week, time.secondsOfWeek - s.code / kGpsSpeedOfLight};
  for (int pass = 0; pass < 2; ++pass) {
    s.clockPolynomial = r.clockBias + r.frequencyBias * computeGpsTimeDifference(transmit, r.time);
    transmit.secondsOfWeek = time.secondsOfWeek - s.code / kGpsSpeedOfLight - s.clockPolynomial;
  }
  SatelliteState state;
  if (!computeStateVectorState(r, index.vectorNodes[static_cast<std::size_t>(slot)], transmit,
                               state)) {
    s.use = SatelliteUse::noEphemeris;
    return;
  }
  s.gpsOrbit = s.teachingOrbit = {state.position[0], state.position[1], state.position[2]};
  s.velocity = {state.velocity[0], state.velocity[1], state.velocity[2]};
  s.relativity = 0.0;
  s.groupDelay = 0.0;
  s.accuracy = kGlonassAccuracy;
  s.frequency = computeCodeFrequency(GnssSystem::glonass, obs.codeBand, r.frequencyChannel);
  if (std::isfinite(s.ionosphereFree) || std::isfinite(obs.secondCode)) {
    const double second =
        computeCodeFrequency(GnssSystem::glonass, obs.secondBand, r.frequencyChannel);
    s.ionosphereFree = obs.secondCode > 0.0
                           ? computeIonosphereFreeCode(s.code, obs.secondCode, s.frequency, second)
                           : kNaN;
  }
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
  const GnssSystem system = r.satellite.system;
  if (system == GnssSystem::galileo || system == GnssSystem::beidou) {
    const bool galileo = system == GnssSystem::galileo;
    if (galileo && (r.sqrtA < 5000.0 || r.sqrtA > 5700.0))
      return "raiz de A fora de 5000 a 5700 m^1/2 (Galileo)";
    if (!galileo && (r.sqrtA < 5000.0 || r.sqrtA > 6700.0))
      return "raiz de A fora de 5000 a 6700 m^1/2 (BeiDou)";
    if (r.eccentricity >= (galileo ? 0.2 : 0.1))
      return galileo ? "excentricidade de 0.2 ou mais" : "excentricidade de 0.1 ou mais";
    // Galileo's af0 is broadcast in 31 bits of 2^-34 s (62.5 ms), BeiDou's in 24 of 2^-33.
    if (galileo && std::fabs(r.af0) > 0.0625) return "af0 acima de 62.5 ms";
    if (!galileo && std::fabs(r.af0) > 2e-3) return "af0 acima de 2 ms";
    if (std::fabs(r.af1) > 1e-7) return "af1 acima de 1e-7 s/s";
    if (std::fabs(r.af2) > 1e-12) return "af2 acima de 1e-12 s/s2";
    const double low = 2.0e7;
    const double high = galileo ? 3.6e7 : 4.5e7;
    for (const double tk : {-7200.0, 0.0, 7200.0}) {
      const GpsTime at{r.toe.week, r.toe.secondsOfWeek + tk};
      const KeplerOrbit orbit = computeKeplerOrbit(r, at, orbitConstantsOf(system));
      const double* p = orbit.position;
      const double radius = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
      if (!(radius > low && radius < high)) return "posicao fora de qualquer orbita do sistema";
    }
    return nullptr;
  }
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

const char* findImpossibleStateVector(const StateVectorRecord& r) {
  if (r.satellite.system != GnssSystem::glonass) return nullptr;
  // tau_n is broadcast in 22 bits of 2^-30 s (1.95 ms), gamma_n in 11 bits of 2^-40.
  if (!(std::fabs(r.clockBias) <= 2e-3)) return "tau_n acima de 2 ms";
  if (!(std::fabs(r.frequencyBias) <= 1e-8)) return "gamma_n acima de 1e-8";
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
                  PreparedEpoch& prepared, unsigned systems) {
  prepared.time = epoch.time;
  prepared.satellitesWithEphemeris = 0;
  prepared.satellites.resize(epoch.satellites.size());
  int count = 0;
  for (const SatelliteMeasurement& obs : epoch.satellites) {
    if ((systemBit(obs.satellite.system) & systems) == 0) continue;
    PreparedSatellite& s = prepared.satellites[static_cast<std::size_t>(count++)];
    s = PreparedSatellite{};
    s.satellite = obs.satellite;
    s.weightScale = 1.0;
    s.ionosphereScale = 1.0;
    s.frequency = kNaN;
    const bool gps = obs.satellite.system == GnssSystem::gps;
    const double code = obs.code > 0.0 ? obs.code : kNaN;
    const double p2 = obs.secondCode > 0.0 ? obs.secondCode : kNaN;
    s.code = code;
    // GPS L1 and L2 by the interface's gamma; every other pair by its frequencies, once the
    // record (a GLONASS channel) is known.
    const bool gpsPair = gps && obs.secondBand == '2';
    s.ionosphereFree = std::isfinite(p2) && std::isfinite(code)
                           ? (gpsPair ? computeIonosphereFreeCode(code, p2) : 0.0)
                           : kNaN;
    s.gpsOrbit = s.teachingOrbit = s.velocity = {kNaN, kNaN, kNaN};
    if (!std::isfinite(code)) {
      s.use = SatelliteUse::noCode;
      continue;
    }
    if (!gps) {
      s.use = SatelliteUse::used;
      if (recordRuleOf(obs.satellite.system).kind == RecordKind::kepler) {
        prepareKepler(obs, index, epoch.time, orbits, s);
        if (std::isfinite(s.ionosphereFree)) {
          const double f2 = computeCodeFrequency(obs.satellite.system, obs.secondBand, 0);
          s.ionosphereFree = computeIonosphereFreeCode(code, p2, s.frequency, f2);
        }
      } else {
        prepareStateVector(obs, index, epoch.time, s);
      }
      if (s.use == SatelliteUse::noEphemeris) continue;
      ++prepared.satellitesWithEphemeris;
      if (!std::isfinite(s.ionosphereFree)) s.use = SatelliteUse::noP2;
      if (std::isfinite(s.frequency)) {
        s.ionosphereScale = (kL1Frequency / s.frequency) * (kL1Frequency / s.frequency);
      }
      if (s.accuracy > 2.0 &&
          (obs.satellite.system == GnssSystem::glonass || isBeidouGeo(obs.satellite))) {
        s.weightScale = computeRangeVariance(kPi / 2.0, 2.0, 0.0, true, false, 0.0) /
                        computeRangeVariance(kPi / 2.0, s.accuracy, 0.0, true, false, 0.0);
      }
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
    BroadcastState gpsState{};
    if (orbits & kGpsOrbit) {
      gpsState = computeBroadcastState(v, tk, kGpsOrbitConstants);
      s.gpsOrbit = gpsState.position;
    }
    if (orbits & kTeachingOrbit) {
      const BroadcastState teaching = computeBroadcastState(v, tk, kTeachingOrbitConstants);
      s.teachingOrbit = teaching.position;
      if (!(orbits & kGpsOrbit)) gpsState.eccentricAnomaly = teaching.eccentricAnomaly;
    }
    s.relativity = computeRelativisticClock(v.eccentricity, v.sqrtA, gpsState.eccentricAnomaly);
    // GPS's code is modelled as L1's whatever its band, as the model always did (an L2 code
    // keeps L1's TGD and ionosphere): every GPS figure stays as it was.
    s.frequency = computeCodeFrequency(GnssSystem::gps, obs.codeBand, 0);
    s.groupDelay = codeDelayOf(v, '1', kL1Frequency);
    if (std::isfinite(s.ionosphereFree) && !gpsPair) {
      const double f2 = computeCodeFrequency(GnssSystem::gps, obs.secondBand, 0);
      s.ionosphereFree = computeIonosphereFreeCode(code, p2, s.frequency, f2);
      const double g = (s.frequency / f2) * (s.frequency / f2);
      s.freeGroupDelay = (g * s.groupDelay - codeDelayOf(v, obs.secondBand, f2)) / (g - 1.0);
    }
    s.accuracy = v.accuracy;
  }
  prepared.satelliteCount = count;
  prepared.satellites.resize(static_cast<std::size_t>(count));
}

void computeEpochTerms(const PreparedEpoch& prepared, const IonosphereCoefficients& coefficients,
                       const EcefPosition& receiver, double receiverClock, EpochTerms& terms,
                       const IonosphereCoefficients* beidou) {
  const bool beidouModel = beidou != nullptr && beidou->present;
  // The BDS form gives B1I's delay: turned to L1's, as every other satellite's.
  constexpr double kB1IToL1 = (1561.098 / 1575.42) * (1561.098 / 1575.42);
  terms.at = receiver;
  terms.valid = true;
  const GeodeticPosition place = computeGeodetic(receiver);
  terms.onEarth = place.height > kLowestHeight && place.height < kHighestHeight;
  if (!terms.onEarth) return;
  const Atmosphere air = computeStandardAtmosphere(place.height);
  const LocalHorizon horizon = computeLocalHorizon(place);
  const double zenithDelay = computeSaastamoinenZenithDelay(air, place.latitude, place.height);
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
    const LookAngles look = computeLookAngles(horizon, receiver, satellite);
    t.elevation = look.elevation;
    t.azimuth = look.azimuth;
    if (beidouModel && s.satellite.system == GnssSystem::beidou) {
      t.klobuchar = kB1IToL1 * computeBeidouKlobucharDelay(
                                   beidou->alpha, beidou->beta, place.latitude, place.longitude,
                                   look.elevation, look.azimuth, receiveSeconds - 14.0);
    } else {
      t.klobuchar =
          coefficients.present
              ? computeKlobucharDelay(coefficients.alpha, coefficients.beta, place.latitude,
                                      place.longitude, look.elevation, look.azimuth, receiveSeconds)
              : 0.0;
    }
    t.troposphere =
        computeSaastamoinenSlantDelay(zenithDelay, 3.141592653589793 / 2.0 - look.elevation);
    t.weight = computeElevationWeight(look.elevation);
  }
}

CorrectedOutcome solvePreparedEpoch(const PreparedEpoch& prepared, const CorrectedOptions& options,
                                    const EcefPosition& apriori,
                                    std::vector<SatelliteDetail>* detail, double aprioriClock,
                                    EpochTerms* shared) {
  CorrectedOutcome out;
  const unsigned fx = options.effects;
  const bool gpsConstants = (fx & kEffectGpsConstants) != 0;
  const bool ionosphereOn = (fx & kEffectIonosphere) != 0;
  const bool ionosphereFree = ionosphereOn && options.ionosphere == IonosphereMode::ionosphereFree;
  const bool klobuchar = ionosphereOn && options.ionosphere == IonosphereMode::klobuchar &&
                         options.coefficients.present;
  const double mask = options.elevationMask * kDegree;
  const bool quality = options.quality || options.solutionTest;
  const bool residualTest = options.solutionTest && options.testProbability > 0.0;
  const unsigned systems = options.systems;
  auto asked = [systems](const PreparedSatellite& s) {
    return (systemBit(s.satellite.system) & systems) != 0;
  };

  // Per satellite: left out by the residual check, and its variance and weight while the
  // terms stay the same (they depend on nothing else that moves between iterations).
  struct SatelliteCache {
    bool excluded = false;
    bool weighted = false;
    double variance = 0.0;
    double weight = 1.0;
  };
  std::vector<SatelliteCache> cache(prepared.satellites.size());
  // Position, then one clock (m) per system in GnssSystem order: every one starts at the
  // a-priori clock.
  const double startClock = std::isfinite(aprioriClock) ? aprioriClock : 0.0;
  double x[kMaxUnknowns] = {apriori.x, apriori.y, apriori.z};
  for (int k = 0; k < kSystemCount; ++k) x[3 + k] = startClock;
  if (!(std::isfinite(x[0]) && std::isfinite(x[1]) && std::isfinite(x[2])))
    x[0] = x[1] = x[2] = 0.0;

  int observed = 0;
  int withEphemeris = 0;
  int available = 0;
  int availableBySystem[kSystemCount] = {};
  for (int i = 0; i < prepared.satelliteCount; ++i) {
    const PreparedSatellite& s = prepared.satellites[static_cast<std::size_t>(i)];
    if (!asked(s)) continue;
    ++observed;
    const SatelliteUse use = s.use;
    if (use != SatelliteUse::noCode && use != SatelliteUse::noEphemeris) ++withEphemeris;
    if (use == SatelliteUse::used || (use == SatelliteUse::noP2 && !ionosphereFree)) {
      ++available;
      ++availableBySystem[static_cast<int>(s.satellite.system)];
    }
  }
  out.satellitesObserved = observed;
  int keptForClocks = 0;
  int clockCount = 0;
  countClocks(availableBySystem, keptForClocks, clockCount);
  // The first system countClocks keeps gives the clock of the terms and of the transmit times.
  int firstSystem = 0;
  int present = 0;
  for (const int n : availableBySystem) present += n > 0 ? 1 : 0;
  for (int k = kSystemCount - 1; k >= 0; --k) {
    if (availableBySystem[k] > 1 || (present == 1 && availableBySystem[k] == 1)) firstSystem = k;
  }
  if (observed < 4) {
    out.status = CorrectedStatus::underdetermined;
  } else if (withEphemeris < 4) {
    out.status = CorrectedStatus::noEphemeris;
  } else if (available < 4) {
    out.status = CorrectedStatus::underdetermined;
  } else if (keptForClocks < 3 + clockCount) {
    out.status = CorrectedStatus::underdetermined;
    out.rejection = Rejection::clocks;
  }
  if (out.status != CorrectedStatus::invalid) {
    out.x = out.y = out.z = out.receiverClock = out.pdop = out.residualRms = out.sigma = kNaN;
    out.gdop = out.hdop = out.vdop = kNaN;
    out.unknowns = 3 + (clockCount > 0 ? clockCount : 1);
    return out;
  }

  EpochTerms local;
  const EpochTerms* terms = (shared != nullptr && shared->valid) ? shared : nullptr;
  const IonosphereCoefficients* beidou =
      options.beidouCoefficients.present ? &options.beidouCoefficients : nullptr;
  Fit fit;
  fit.rows.resize(prepared.satellites.size());
  double normal[kMaxUnknowns][kMaxUnknowns];
  double geometry[kMaxUnknowns][kMaxUnknowns];
  double update[kMaxUnknowns] = {};
  // The column of each system's clock in the fit, -1 for a system without rows.
  int column[kSystemCount];
  int columnSystem[kSystemCount];
  bool converged = false;
  int iteration = 0;
  for (;;) {
    // One pass over the satellites at the current estimate, then one update.
    ++iteration;
    const EcefPosition receiver = {x[0], x[1], x[2]};
    const double receiverClock = x[3 + firstSystem] / kGpsSpeedOfLight;
    // The look angles and delays barely change while the estimate moves
    // kTermsRefreshDistance, so they are worked out again only beyond it.
    if (terms == nullptr || computeRange(terms->at, receiver) > kTermsRefreshDistance) {
      EpochTerms* target = (shared != nullptr && !shared->valid) ? shared : &local;
      computeEpochTerms(prepared, options.coefficients, receiver, receiverClock, *target, beidou);
      terms = target;
      for (SatelliteCache& c : cache) c.weighted = false;
    }
    const bool onEarth = terms->onEarth;
    fit.count = 0;
    int masked = 0;
    for (int i = 0; i < prepared.satelliteCount; ++i) {
      const std::size_t at = static_cast<std::size_t>(i);
      const PreparedSatellite& s = prepared.satellites[at];
      if (!asked(s)) continue;
      const int system = static_cast<int>(s.satellite.system);
      SatelliteUse use = s.use;
      if (use == SatelliteUse::noP2 && !ionosphereFree) use = SatelliteUse::used;
      if (use == SatelliteUse::used && cache[at].excluded) use = SatelliteUse::excluded;
      // Satellites left out by the residual check are still listed with their terms.
      if (use != SatelliteUse::used && use != SatelliteUse::excluded) {
        addDetail(detail, iteration, s, use);
        continue;
      }
      const double observedRange = ionosphereFree ? s.ionosphereFree : s.code;
      double satelliteClock = s.clockPolynomial;
      if (fx & kEffectRelativity) satelliteClock += s.relativity;
      if (fx & kEffectGroupDelay) {
        if (!ionosphereFree) {
          satelliteClock += computeGroupDelayClock(s.groupDelay);
        } else if (s.freeGroupDelay != 0.0) {
          satelliteClock += computeGroupDelayClock(s.freeGroupDelay);
        }
      }
      const double systemClock = x[3 + system];
      EcefPosition atTransmit = gpsConstants ? s.gpsOrbit : s.teachingOrbit;
      const double offset = (systemClock - x[3 + firstSystem]) / kGpsSpeedOfLight;  // s
      if (std::fabs(offset) > kNegligibleOffset) {
        const EcefPosition velocity = velocityOf(s);
        atTransmit.x += velocity.x * offset;
        atTransmit.y += velocity.y * offset;
        atTransmit.z += velocity.z * offset;
      }
      EcefPosition satellite = atTransmit;
      if (fx & kEffectEarthRotation) {
        // Each system's own rate (the teaching model's without the GPS constants): GPS's
        // and Galileo's 7.2921151467e-5, BeiDou's and GLONASS's 7.292115e-5 rad/s.
        const double rotationRate = gpsConstants ? orbitConstantsOf(s.satellite.system).rotationRate
                                                 : kTeachingOrbitConstants.rotationRate;
        const double travel =
            computeSignalTravelTime(observedRange, systemClock / kGpsSpeedOfLight, satelliteClock);
        satellite = computeEarthRotationPosition(atTransmit, travel, rotationRate);
      }
      const double range = computeRange(receiver, satellite);
      LookAngles look = {kNaN, kNaN};
      double ionosphere = 0.0;
      double troposphere = 0.0;
      double weight = 1.0;
      double variance = 0.0;
      SatelliteCache& cached = cache[at];
      if (onEarth) {
        const SatelliteTerms& t = terms->satellites[at];
        look = {t.elevation, t.azimuth};
        if (look.elevation < mask && use == SatelliteUse::used) {
          use = SatelliteUse::belowMask;
          ++masked;
        }
        const double delay = s.ionosphereScale * t.klobuchar;
        if (klobuchar) ionosphere = delay;
        if (fx & kEffectTroposphere) troposphere = t.troposphere;
        if (!cached.weighted) {
          if (fx & kEffectWeights) weight = t.weight;
          // The troposphere model's error is left out of the ionosphere-free combination's
          // variance, and so of its weights: there the combination's noise already outweighs
          // it above 5 degrees.
          const double mapping =
              ionosphereFree ? 0.0 : computeTroposphereModelError(t.elevation, t.troposphere);
          variance = computeRangeVariance(t.elevation, s.accuracy, delay, klobuchar, ionosphereFree,
                                          mapping);
          // The combination's noise, three times the code's, and the orbit's URA outweigh the
          // elevation model: the weights follow the variances, scaled to a zenith satellite
          // of a 2 m URA so that sigma keeps its meaning. Single-frequency weights give way to
          // the troposphere model's error near the horizon (metres below 5 degrees, hundreds
          // below 1) by its share of the variance, so that such a satellite barely moves the
          // fit.
          if (ionosphereFree && (fx & kEffectWeights)) {
            weight = kFreeZenithVariance / variance;
          } else if ((fx & kEffectWeights) && s.satellite.system == GnssSystem::glonass) {
            weight =
                kSingleZenithVariance / computeRangeVariance(t.elevation, kGlonassWeightAccuracy,
                                                             delay, klobuchar, false, mapping);
          } else if (fx & kEffectWeights) {
            weight *= s.weightScale * ((variance - mapping * mapping) / variance);
          }
          cached.weighted = true;
          cached.variance = variance;
          cached.weight = weight;
        }
        variance = cached.variance;
        weight = cached.weight;
      } else {
        variance = computeRangeVariance(kPi / 2.0, s.accuracy, 0.0, true, ionosphereFree, 0.0);
      }
      const double modelled =
          range + systemClock - kGpsSpeedOfLight * satelliteClock + ionosphere + troposphere;
      const double misclosure = observedRange - modelled;
      std::size_t detailAt = 0;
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
        d.groupDelay = 0.0;
        if (fx & kEffectGroupDelay) {
          d.groupDelay = -kGpsSpeedOfLight *
                         computeGroupDelayClock(ionosphereFree ? s.freeGroupDelay : s.groupDelay);
        }
        d.ionosphere = ionosphere;
        d.troposphere = troposphere;
        d.earthRotation = range - computeRange(receiver, atTransmit);
        d.residual = misclosure;
        d.weight = weight;
        d.frequency = s.frequency / 1e6;
        d.ionosphereScale = s.ionosphereScale;
        detailAt = detail->size();
        detail->push_back(d);
      }
      if (use != SatelliteUse::used || !std::isfinite(misclosure)) continue;
      Row& row = fit.rows[static_cast<std::size_t>(fit.count++)];
      row.slot = i;
      row.system = system;
      row.a[0] = (receiver.x - satellite.x) / range;
      row.a[1] = (receiver.y - satellite.y) / range;
      row.a[2] = (receiver.z - satellite.z) / range;
      row.misclosure = misclosure;
      row.weight = weight;
      row.variance = variance;
      row.detailAt = detailAt;
    }
    // One clock column per system with rows; a system of one row is left out where others
    // have rows.
    int rowsBySystem[kSystemCount] = {};
    for (int k = 0; k < fit.count; ++k)
      ++rowsBySystem[fit.rows[static_cast<std::size_t>(k)].system];
    present = 0;
    for (const int n : rowsBySystem) present += n > 0 ? 1 : 0;
    const int rowsBefore = fit.count;
    if (present > 1) {
      int kept = 0;
      for (int k = 0; k < fit.count; ++k) {
        const Row& row = fit.rows[static_cast<std::size_t>(k)];
        if (rowsBySystem[row.system] == 1) {
          if (detail != nullptr) (*detail)[row.detailAt].use = SatelliteUse::loneSystem;
          continue;
        }
        if (kept != k) fit.rows[static_cast<std::size_t>(kept)] = row;
        ++kept;
      }
      fit.count = kept;
    }
    int clocks = 0;
    for (int k = 0; k < kSystemCount; ++k) {
      column[k] = -1;
      if (rowsBySystem[k] > 1 || (present == 1 && rowsBySystem[k] == 1)) {
        column[k] = 3 + clocks;
        columnSystem[clocks++] = k;
      }
    }
    const int size = 3 + (clocks > 0 ? clocks : 1);
    fit.unknowns = size;
    for (int k = 0; k < fit.count; ++k) {
      Row& row = fit.rows[static_cast<std::size_t>(k)];
      for (int c = 3; c < size; ++c) row.a[c] = 0.0;
      row.a[column[row.system]] = 1.0;
    }
    if (fit.count < size) {
      out.status = CorrectedStatus::underdetermined;
      // Said when the mask is what left too few, or the clocks of several systems.
      if (masked > 0 && fit.count + masked >= size) {
        out.rejection = Rejection::belowMask;
      } else if (rowsBefore >= 4) {
        out.rejection = Rejection::clocks;
      }
      break;
    }
    // The normal matrix, weighted.
    double rhs[kMaxUnknowns] = {};
    accumulateNormal(fit, size, true, normal, rhs);
    if (!solveNormal(normal, size, rhs, update)) {
      out.status = CorrectedStatus::invalid;
      break;
    }
    for (int r = 0; r < 3; ++r) x[r] += update[r];
    for (int c = 0; c < clocks; ++c) x[3 + columnSystem[c]] += update[3 + c];
    bool finite = std::isfinite(x[0]) && std::isfinite(x[1]) && std::isfinite(x[2]);
    for (int c = 0; c < clocks; ++c) finite = finite && std::isfinite(x[3 + columnSystem[c]]);
    if (!finite) {
      out.status = CorrectedStatus::invalid;
      break;
    }
    double squares = 0.0;
    for (int r = 0; r < size; ++r) squares += update[r] * update[r];
    const double step = std::sqrt(squares);
    converged = step < options.convergence;

    if (converged && options.raim && fit.count >= size + 2) {
      // Externally studentised residuals: each one against the epoch's sigma with that
      // satellite left out, which Student's t with n - unknowns - 1 degrees of freedom bounds.
      double inverse[kMaxUnknowns][kMaxUnknowns];
      if (invertNormal(normal, size, inverse)) {
        std::vector<double> residual(static_cast<std::size_t>(fit.count));
        double omega = 0.0;
        for (int k = 0; k < fit.count; ++k) {
          const Row& row = fit.rows[k];
          double v = row.misclosure;
          for (int r = 0; r < size; ++r) v -= row.a[r] * update[r];
          residual[k] = v;
          omega += row.weight * v * v;
        }
        int worst = -1;
        double worstT = 0.0;
        for (int k = 0; k < fit.count; ++k) {
          const Row& row = fit.rows[k];
          double q = 0.0;
          for (int r = 0; r < size; ++r)
            for (int c = 0; c < size; ++c) q += row.a[r] * inverse[r][c] * row.a[c];
          const double redundancy = 1.0 - row.weight * q;
          if (!(redundancy > 1e-9)) continue;
          const double wv2 = row.weight * residual[k] * residual[k];
          const double leftOut =
              (omega - wv2 / redundancy) / static_cast<double>(fit.count - size - 1);
          if (!(leftOut > 0.0)) continue;
          const double t = std::sqrt(wv2 / (leftOut * redundancy));
          if (t > worstT) {
            worstT = t;
            worst = k;
          }
        }
        // A fit whose residuals fail the solution test loses its worst satellite as well,
        // while one fit with redundancy remains.
        bool failing = worst >= 0 && worstT > computeStudentCritical(fit.count - size - 1);
        if (!failing && worst >= 0 && residualTest && fit.count >= size + 3) {
          computeResiduals(fit, update, residual);
          failing = chiSquareOf(fit, residual) >
                    chiSquareLimit(fit.count - size, options.testProbability);
        }
        if (failing && out.excludedCount < kMaxExcluded) {
          const int slot = fit.rows[worst].slot;
          cache[static_cast<std::size_t>(slot)].excluded = true;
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
  out.unknowns = fit.unknowns;
  if (out.status == CorrectedStatus::invalid || out.status == CorrectedStatus::underdetermined) {
    out.x = out.y = out.z = out.receiverClock = out.pdop = out.residualRms = out.sigma = kNaN;
    out.gdop = out.hdop = out.vdop = kNaN;
    out.satellitesUsed = fit.count;
    return out;
  }
  const int size = fit.unknowns;
  const int clocks = size - 3;
  out.x = x[0];
  out.y = x[1];
  out.z = x[2];
  out.receiverClock = x[3 + columnSystem[0]] / kGpsSpeedOfLight;
  out.satellitesUsed = fit.count;
  for (int c = 0; c < clocks; ++c) {
    out.systems[columnSystem[c]].clock = x[3 + columnSystem[c]] / kGpsSpeedOfLight;
  }
  for (int k = 0; k < fit.count; ++k)
    ++out.systems[fit.rows[static_cast<std::size_t>(k)].system].used;
  if (!quality) {
    out.pdop = out.gdop = out.hdop = out.vdop = out.residualRms = out.sigma = kNaN;
    return out;
  }
  // The geometry's normal matrix (unweighted, for the DOP) of the last iteration's rows.
  accumulateNormal(fit, size, false, geometry, nullptr);
  double sumSquares = 0.0;
  double weighted = 0.0;
  double systemSquares[kSystemCount] = {};
  for (int k = 0; k < fit.count; ++k) {
    const Row& row = fit.rows[k];
    double v = row.misclosure;
    for (int r = 0; r < size; ++r) v -= row.a[r] * update[r];
    sumSquares += v * v;
    weighted += row.weight * v * v;
    systemSquares[row.system] += v * v;
  }
  for (int c = 0; c < clocks; ++c) {
    SystemFigures& figures = out.systems[columnSystem[c]];
    figures.residualRms = std::sqrt(systemSquares[columnSystem[c]] / figures.used);
  }
  out.residualRms = std::sqrt(sumSquares / fit.count);
  out.sigma = fit.count > size ? std::sqrt(weighted / (fit.count - size)) : kNaN;
  double cofactor[kMaxUnknowns][kMaxUnknowns];
  out.pdop = out.gdop = out.hdop = out.vdop = kNaN;
  if (invertNormal(geometry, size, cofactor)) {
    out.pdop = std::sqrt(cofactor[0][0] + cofactor[1][1] + cofactor[2][2]);
    // GDOP with the first system's clock (GPS's when it is used).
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
    if (residualTest && fit.count == size) {
      // As many satellites as unknowns fit any ranges, right or wrong: nothing tests them but
      // a known position nearby.
      const EcefPosition solved{x[0], x[1], x[2]};
      if (!(computeRange(options.knownPosition, solved) <= kUntestedDistance))
        out.rejection = Rejection::noRedundancy;
    } else if (residualTest) {
      std::vector<double> residual;
      computeResiduals(fit, update, residual);
      out.testStatistic = chiSquareOf(fit, residual);
      out.testLimit = chiSquareLimit(fit.count - size, options.testProbability);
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
  prepareEpoch(epoch, index, orbits, prepared, options.systems);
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
