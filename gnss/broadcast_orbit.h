#pragma once

#include "gnss/gnss_time.h"
#include "gnss/navigation_store.h"
#include "gnss/satellite.h"

// A satellite's Earth-fixed position and clock offset from its broadcast record, each system
// by its own constants and frame: GPS and QZSS in WGS-84, Galileo in its GTRF, BeiDou in
// CGCS2000 (its GEO satellites by their own rotation), GLONASS in PZ-90 by integrating the
// state vector. Times are GPS time; the position is the one at the given time, in the
// Earth-fixed frame of that same time (the rotation during the signal's travel is the
// caller's).

struct OrbitConstants {
  double gm;            // m^3/s^2
  double rotationRate;  // rad/s
};

// GPS, QZSS, NavIC: WGS-84 (3.986005e14, 7.2921151467e-5); Galileo: 3.986004418e14 and
// 7.2921151467e-5; BeiDou: CGCS2000 (3.986004418e14, 7.292115e-5); GLONASS: PZ-90
// (3.986004418e14, 7.292115e-5); SBAS as GPS.
OrbitConstants orbitConstantsOf(GnssSystem system);

// BeiDou's geostationary satellites: C01 to C05 and C59 to C63.
bool isBeidouGeo(SatelliteId satellite);

// Eccentric anomaly, in rad, from Kepler's equation M = E - e sin E by Newton's method to
// 1e-14 rad (at most 30 steps); mean anomaly in rad.
double computeEccentricAnomaly(double meanAnomaly, double eccentricity);

// Where Kepler's elements put the satellite tk seconds from toe, and the eccentric anomaly
// that took; toe is the node's reference, in seconds of the record's own week.
struct KeplerPosition {
  double position[3];       // m; Earth-fixed of that instant, or for a BeiDou GEO its
                            // inertial-like frame before the tilt and the Earth's turn
  double eccentricAnomaly;  // rad
};
// The standard user algorithm with the given constants; geo keeps the Earth's rotation
// during tk out of the node, for BeiDou's GEO satellites, whose caller turns it after.
KeplerPosition computeKeplerPosition(const KeplerRecord& record, double tk, double toe,
                                     const OrbitConstants& constants, bool geo);

struct SatelliteState {
  double position[3] = {0.0, 0.0, 0.0};  // m, Earth-fixed
  double clock = 0.0;                    // s, satellite clock ahead of system time
  double velocity[3] = {0.0, 0.0, 0.0};  // m/s, Earth-fixed; state vectors only
};

// Keplerian record: the Earth-fixed position at the time by the given constants (toe counted
// in the system's own week, BeiDou's GEO satellites by their own rotation), and the eccentric
// anomaly that took, for the relativistic clock term.
struct KeplerOrbit {
  double position[3];       // m, Earth-fixed
  double eccentricAnomaly;  // rad
};
KeplerOrbit computeKeplerOrbit(const KeplerRecord& record, const GpsTime& time,
                               const OrbitConstants& constants);

// Keplerian record: position at the time, and the clock polynomial about toc with the
// relativistic term of the eccentric orbit (group delays are left to the caller).
SatelliteState computeKeplerState(const KeplerRecord& record, const GpsTime& time);

// Longest integration of a GLONASS state vector (either side of its reference time) and
// the longest Runge-Kutta step.
constexpr double kMaxStateVectorSpan = 900.0;  // s
constexpr double kMaxIntegrationStep = 60.0;   // s

// A GLONASS record's motion integrated once at every kNodeSpacing s of t_b across
// kMaxStateVectorSpan either side, so that a time is reached from the node nearest it by one
// short step rather than from t_b: a day's epochs integrate each record once.
// (StateVectorNodes is beside the records.)
constexpr double kNodeSpacing = 60.0;  // s
void computeStateVectorNodes(const StateVectorRecord& record, StateVectorNodes& nodes);

// computeStateVectorState from the nodes of a GLONASS record (for SBAS the same as without).
bool computeStateVectorState(const StateVectorRecord& record, const StateVectorNodes& nodes,
                             const GpsTime& time, SatelliteState& state);

// State-vector record: GLONASS integrated with J2 and the message's luni-solar acceleration
// by 4th-order Runge-Kutta, clock -tau_n + gamma_n (t - t_b); SBAS by its quadratic, clock
// a_Gf0 + a_Gf1 (t - t0). False when the time is more than kMaxStateVectorSpan away.
bool computeStateVectorState(const StateVectorRecord& record, const GpsTime& time,
                             SatelliteState& state);
