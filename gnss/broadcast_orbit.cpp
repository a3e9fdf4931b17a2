/*
 * Computes satellite positions and clock offsets in the Earth-fixed frame from broadcast
 * navigation records. Records with Kepler elements go through Kepler's equation, the orbital plane
 * and the node angle, with an extra rotation for BeiDou geostationary satellites. Records with a
 * state vector are integrated numerically for GLONASS and extrapolated as a quadratic for other
 * systems. For repeated GLONASS queries, computeStateVectorNodes stores motions at fixed spacing,
 * and the overload that takes them integrates only from the nearest one. Nothing is kept between
 * calls: the nodes belong to the caller.
 */
#include "gnss/broadcast_orbit.h"

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kLightSpeed = 299792458.0;  // m/s
constexpr double kBeidouSecondsBehindGps = 14.0;
constexpr double kKeplerTolerance = 1e-14;  // rad
constexpr int kKeplerMaxSteps = 30;

// PZ-90: equatorial radius and second zonal harmonic.
constexpr double kGlonassRadius = 6378136.0;           // m
constexpr double kGlonassJ2 = 1082625.75e-9;           //
constexpr double kBeidouGeoTilt = -5.0 * kPi / 180.0;  // rad, about X

// Rows are picked by the numeric value of GnssSystem, so their order must follow the enumeration.
constexpr OrbitConstants kConstants[kSystemCount] = {
    {3.986005e14, 7.2921151467e-5},     // GPS
    {3.986004418e14, 7.292115e-5},      // GLONASS
    {3.986004418e14, 7.2921151467e-5},  // Galileo
    {3.986004418e14, 7.292115e-5},      // BeiDou
    {3.986005e14, 7.2921151467e-5},     // QZSS
    {3.986005e14, 7.2921151467e-5},     // NavIC
    {3.986005e14, 7.2921151467e-5},     // SBAS
};

// toe as seconds of the system's own week: the Earth's rotation angle at the week's start is
// counted from it.
double toeOfSystemWeek(const KeplerRecord& record) {
  if (record.satellite.system != GnssSystem::beidou) return record.toe.secondsOfWeek;
  // A toe of 5 s in the GPS week becomes -9 s, which is 604791 s of the week before in BeiDou
  // time.
  double seconds = record.toe.secondsOfWeek - kBeidouSecondsBehindGps;
  if (seconds < 0.0) seconds += kWeekSeconds;
  return seconds;
}

// Holds a position and velocity, or their time derivatives: in what derivative returns, r is a
// velocity and v an acceleration.
struct Motion {
  double r[3];
  double v[3];
};

// PZ-90 acceleration in the rotating frame: central term, J2, centrifugal and Coriolis, and
// the message's luni-solar acceleration.
Motion derivative(const Motion& m, const double* extra) {
  const double w = kConstants[static_cast<int>(GnssSystem::glonass)].rotationRate;
  const double gm = kConstants[static_cast<int>(GnssSystem::glonass)].gm;
  const double r2 = m.r[0] * m.r[0] + m.r[1] * m.r[1] + m.r[2] * m.r[2];
  const double r = std::sqrt(r2);
  const double central = -gm / (r2 * r);
  const double j2 = 1.5 * kGlonassJ2 * gm * kGlonassRadius * kGlonassRadius / (r2 * r2 * r);
  // Runs from 0 on the equator to 5 on the polar axis, so the J2 term changes sign with latitude.
  const double zRatio = 5.0 * m.r[2] * m.r[2] / r2;
  Motion d;
  for (int k = 0; k < 3; ++k) d.r[k] = m.v[k];
  // The frame turns about Z, so the centrifugal and Coriolis terms appear in X and Y only.
  d.v[0] = (central - j2 * (1.0 - zRatio) + w * w) * m.r[0] + 2.0 * w * m.v[1] + extra[0];
  d.v[1] = (central - j2 * (1.0 - zRatio) + w * w) * m.r[1] - 2.0 * w * m.v[0] + extra[1];
  d.v[2] = (central - j2 * (3.0 - zRatio)) * m.r[2] + extra[2];
  return d;
}

// A straight-line step of h along d, which gives the trial points where integrated samples the
// derivative.
Motion advanced(const Motion& m, const Motion& d, double h) {
  Motion out;
  for (int k = 0; k < 3; ++k) {
    out.r[k] = m.r[k] + h * d.r[k];
    out.v[k] = m.v[k] + h * d.v[k];
  }
  return out;
}

// The motion span seconds on, by 4th-order Runge-Kutta in steps of at most
// kMaxIntegrationStep.
Motion integrated(Motion m, double span, const double* acceleration) {
  // The absolute value makes the step count positive for a span into the past, while h keeps the
  // sign. A span of -2.5 maximum steps gives 3 steps, each -0.83 of the maximum. A zero span gives
  // no steps, avoids the division and returns the motion unchanged.
  const int steps = static_cast<int>(std::ceil(std::fabs(span) / kMaxIntegrationStep));
  const double h = steps > 0 ? span / steps : 0.0;
  for (int s = 0; s < steps; ++s) {
    const Motion k1 = derivative(m, acceleration);
    const Motion k2 = derivative(advanced(m, k1, h / 2.0), acceleration);
    const Motion k3 = derivative(advanced(m, k2, h / 2.0), acceleration);
    const Motion k4 = derivative(advanced(m, k3, h), acceleration);
    for (int k = 0; k < 3; ++k) {
      m.r[k] += h / 6.0 * (k1.r[k] + 2.0 * k2.r[k] + 2.0 * k3.r[k] + k4.r[k]);
      m.v[k] += h / 6.0 * (k1.v[k] + 2.0 * k2.v[k] + 2.0 * k3.v[k] + k4.v[k]);
    }
  }
  return m;
}

}  // namespace

OrbitConstants orbitConstantsOf(GnssSystem system) { return kConstants[static_cast<int>(system)]; }

bool isBeidouGeo(SatelliteId satellite) {
  if (satellite.system != GnssSystem::beidou) return false;
  return (satellite.number >= 1 && satellite.number <= 5) ||
         (satellite.number >= 59 && satellite.number <= 63);
}

double computeEccentricAnomaly(double meanAnomaly, double eccentricity) {
  // Newton's iteration on E - e sin E = M starts from M, which is already the answer for a
  // circular orbit. For M = 1 and e = 0.1 the first change is -0.0841 / 0.9460 = -0.0890, so E
  // becomes 1.0890.
  double anomaly = meanAnomaly;
  for (int step = 0; step < kKeplerMaxSteps; ++step) {
    const double change = (anomaly - eccentricity * std::sin(anomaly) - meanAnomaly) /
                          (1.0 - eccentricity * std::cos(anomaly));
    anomaly -= change;
    // Written as a negation so that a NaN change also ends the loop.
    if (!(std::fabs(change) > kKeplerTolerance)) break;
  }
  return anomaly;
}

KeplerPosition computeKeplerPosition(const KeplerRecord& v, double tk, double toe,
                                     const OrbitConstants& constants, bool geo) {
  const double a = v.sqrtA * v.sqrtA;
  const double e = v.eccentricity;
  const double meanMotion = std::sqrt(constants.gm / (a * a * a)) + v.deltaN;
  const double meanAnomaly = v.m0 + meanMotion * tk;
  const double eccentricAnomaly = computeEccentricAnomaly(meanAnomaly, e);
  const double sinE = std::sin(eccentricAnomaly);
  const double cosE = std::cos(eccentricAnomaly);
  // The two arguments leave out the common divisor 1 - e cos E, positive for e below 1, and atan2
  // keeps the quadrant.
  const double trueAnomaly = std::atan2(std::sqrt(1.0 - e * e) * sinE, cosE - e);
  const double latitudeArgument = trueAnomaly + v.omega;
  // The harmonic corrections to argument, radius and inclination all use the uncorrected latitude
  // argument, so these two values must not be recomputed from u.
  const double sin2u = std::sin(2.0 * latitudeArgument);
  const double cos2u = std::cos(2.0 * latitudeArgument);
  const double u = latitudeArgument + v.cus * sin2u + v.cuc * cos2u;
  const double r = a * (1.0 - e * cosE) + v.crs * sin2u + v.crc * cos2u;
  const double inclination = v.i0 + v.idot * tk + v.cis * sin2u + v.cic * cos2u;
  const double planeX = r * std::cos(u);
  const double planeY = r * std::sin(u);
  // The toe term turns the node from its angle at the start of the week, hence toe in the system's
  // own week. With geo set, the Earth's rotation during tk is left out, so the result is not yet
  // Earth-fixed and the caller must apply the rotation.
  const double node =
      geo ? v.omega0 + v.omegaDot * tk - constants.rotationRate * toe
          : v.omega0 + (v.omegaDot - constants.rotationRate) * tk - constants.rotationRate * toe;
  const double cosNode = std::cos(node);
  const double sinNode = std::sin(node);
  const double cosI = std::cos(inclination);
  KeplerPosition out;
  out.position[0] = planeX * cosNode - planeY * cosI * sinNode;
  out.position[1] = planeX * sinNode + planeY * cosI * cosNode;
  out.position[2] = planeY * std::sin(inclination);
  out.eccentricAnomaly = eccentricAnomaly;
  return out;
}

KeplerOrbit computeKeplerOrbit(const KeplerRecord& record, const GpsTime& time,
                               const OrbitConstants& constants) {
  // Both times are on the GPS scale, so tk needs no 14 s shift; only the toe passed for the node
  // angle does.
  const double tk = computeGpsTimeDifference(time, record.toe);
  // The GEO elements are in a frame that does not turn with the Earth during tk: the
  // rotation is applied after the 5 degree tilt.
  const bool geo = isBeidouGeo(record.satellite);
  const KeplerPosition kepler =
      computeKeplerPosition(record, tk, toeOfSystemWeek(record), constants, geo);
  KeplerOrbit orbit;
  double* p = orbit.position;
  for (int k = 0; k < 3; ++k) p[k] = kepler.position[k];
  orbit.eccentricAnomaly = kepler.eccentricAnomaly;
  if (geo) {
    const double cosT = std::cos(kBeidouGeoTilt);
    const double sinT = std::sin(kBeidouGeoTilt);
    // Both tilted components are computed before p is written, since each needs the old Y and Z.
    const double gy = cosT * p[1] + sinT * p[2];
    const double gz = -sinT * p[1] + cosT * p[2];
    // For tk = 3600 s this is 7.292115e-5 * 3600 = 0.2625 rad, about 15 degrees.
    const double angle = constants.rotationRate * tk;
    const double cosA = std::cos(angle);
    const double sinA = std::sin(angle);
    // A copy, because p[0] is overwritten before p[1] uses the old X.
    const double gx = p[0];
    p[0] = cosA * gx + sinA * gy;
    p[1] = -sinA * gx + cosA * gy;
    p[2] = gz;
  }
  return orbit;
}

SatelliteState computeKeplerState(const KeplerRecord& record, const GpsTime& time) {
  const OrbitConstants constants = orbitConstantsOf(record.satellite.system);
  const KeplerOrbit orbit = computeKeplerOrbit(record, time, constants);
  SatelliteState state;
  for (int k = 0; k < 3; ++k) state.position[k] = orbit.position[k];
  const double sinE = std::sin(orbit.eccentricAnomaly);
  // The clock polynomial counts from toc, which is separate from the toe used for the orbit.
  const double dt = computeGpsTimeDifference(time, record.toc);
  // The periodic relativistic effect of an eccentric orbit. For GPS with sqrtA near 5153.7 and
  // eccentricity 0.01 its amplitude is about 2.3e-8 s, or nearly 7 m of range.
  const double relativity = -2.0 * std::sqrt(constants.gm) / (kLightSpeed * kLightSpeed) *
                            record.eccentricity * record.sqrtA * sinE;
  state.clock = record.af0 + record.af1 * dt + record.af2 * dt * dt + relativity;
  return state;
}

bool computeStateVectorState(const StateVectorRecord& record, const GpsTime& time,
                             SatelliteState& state) {
  const double span = computeGpsTimeDifference(time, record.time);
  // The negated comparison refuses a NaN span too. On refusal state is left untouched.
  if (!(std::fabs(span) <= kMaxStateVectorSpan)) return false;
  state.clock = record.clockBias + record.frequencyBias * span;
  // Outside GLONASS the record's acceleration is taken as the whole acceleration and held
  // constant. For GLONASS it is only the luni-solar part, which derivative adds to gravity, so
  // that motion has to be integrated.
  if (record.satellite.system != GnssSystem::glonass) {
    for (int k = 0; k < 3; ++k) {
      state.position[k] = record.position[k] + record.velocity[k] * span +
                          0.5 * record.acceleration[k] * span * span;
      state.velocity[k] = record.velocity[k] + record.acceleration[k] * span;
    }
    return true;
  }
  Motion m;
  for (int k = 0; k < 3; ++k) {
    m.r[k] = record.position[k];
    m.v[k] = record.velocity[k];
  }
  m = integrated(m, span, record.acceleration);
  for (int k = 0; k < 3; ++k) {
    state.position[k] = m.r[k];
    state.velocity[k] = m.v[k];
  }
  return true;
}

void computeStateVectorNodes(const StateVectorRecord& record, StateVectorNodes& nodes) {
  // The middle node is the record's own epoch. Indexes reach kMiddle on either side, so
  // kStateVectorNodes must be odd: 5 nodes would give a middle of 2 and indexes 0 to 4.
  constexpr int kMiddle = kStateVectorNodes / 2;
  Motion start;
  for (int k = 0; k < 3; ++k) {
    start.r[k] = record.position[k];
    start.v[k] = record.velocity[k];
  }
  for (const int direction : {1, -1}) {
    Motion m = start;
    for (int n = 0; n <= kMiddle; ++n) {
      // Each node continues from the one before it, so a node costs one spacing of integration and
      // not the whole way from the epoch.
      if (n > 0) m = integrated(m, direction * kNodeSpacing, record.acceleration);
      double* node = nodes.motion[kMiddle + direction * n];
      for (int k = 0; k < 3; ++k) {
        node[k] = m.r[k];
        node[3 + k] = m.v[k];
      }
    }
  }
}

// The nodes must come from this same record, since its acceleration and epoch are used again here.
// For systems other than GLONASS they are not read and may be left unfilled.
bool computeStateVectorState(const StateVectorRecord& record, const StateVectorNodes& nodes,
                             const GpsTime& time, SatelliteState& state) {
  if (record.satellite.system != GnssSystem::glonass) {
    return computeStateVectorState(record, time, state);
  }
  const double span = computeGpsTimeDifference(time, record.time);
  // Tested before the rounding below, so a NaN or huge span never reaches the conversion to int.
  if (!(std::fabs(span) <= kMaxStateVectorSpan)) return false;
  state.clock = record.clockBias + record.frequencyBias * span;
  constexpr int kMiddle = kStateVectorNodes / 2;
  // Rounding to the nearest node leaves at most half a spacing to integrate: a span of 1.6
  // spacings takes node 2 and goes back 0.4. Past the outermost node the clamp holds the index in
  // the table and the remainder grows instead.
  int n = static_cast<int>(std::lround(span / kNodeSpacing));
  if (n < -kMiddle) n = -kMiddle;
  if (n > kMiddle) n = kMiddle;
  const double* node = nodes.motion[kMiddle + n];
  Motion m;
  for (int k = 0; k < 3; ++k) {
    // Each node is six doubles, position first and then velocity, as computeStateVectorNodes lays
    // them out.
    m.r[k] = node[k];
    m.v[k] = node[3 + k];
  }
  m = integrated(m, span - n * kNodeSpacing, record.acceleration);
  for (int k = 0; k < 3; ++k) {
    state.position[k] = m.r[k];
    state.velocity[k] = m.v[k];
  }
  return true;
}
