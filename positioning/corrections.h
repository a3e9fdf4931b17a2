#pragma once

#include "gnss/broadcast_orbit.h"
#include "gnss/gnss_time.h"
#include "gnss/navigation_store.h"

// The effects the corrected model applies, one pure function per quantity. Angles are in
// radians unless a name says semicircles; times in seconds; lengths in metres.

// Constants of the GPS interface (the standard user algorithm).
constexpr double kGpsGM = 3.986005e14;                      // m^3/s^2
constexpr double kGpsEarthRotationRate = 7.2921151467e-5;   // rad/s
constexpr double kGpsSpeedOfLight = 299792458.0;            // m/s
constexpr double kRelativityF = -4.442807633e-10;           // s/m^(1/2), -2 sqrt(GM) / c^2
constexpr double kL1Frequency = 1575.42e6;                  // Hz
constexpr double kL2Frequency = 1227.60e6;                  // Hz
constexpr double kGammaL2 = (77.0 / 60.0) * (77.0 / 60.0);  // (f1 / f2)^2
constexpr double kWgs84A = 6378137.0;                       // m, semi-major axis
constexpr double kWgs84F = 1.0 / 298.257223563;             // flattening

// The two constants a broadcast orbit is evaluated with (OrbitConstants, beside the orbit
// of every system).
constexpr OrbitConstants kGpsOrbitConstants = {kGpsGM, kGpsEarthRotationRate};
// The teaching model's own values, for comparing the two.
constexpr OrbitConstants kTeachingOrbitConstants = {3.98601e14, 7.292115147e-5};

struct EcefPosition {
  double x;  // m
  double y;  // m
  double z;  // m
};

struct GeodeticPosition {
  double latitude;   // rad, geodetic (WGS-84)
  double longitude;  // rad
  double height;     // m above the ellipsoid
};

// Position of a broadcast satellite and the eccentric anomaly it was found with.
struct BroadcastState {
  EcefPosition position;    // m, ECEF of the transmit time
  double eccentricAnomaly;  // rad
};

// --- Satellite orbit and clock ------------------------------------------------------------

// ECEF position at tk seconds from toe of a Keplerian record, by the standard user
// algorithm with the given constants; the frame is the Earth-fixed frame of that instant.
BroadcastState computeBroadcastState(const KeplerRecord& record, double timeFromEphemeris,
                                     const OrbitConstants& constants);

// Satellite clock polynomial af0 + af1 dt + af2 dt^2, in s; dt = t - toc in s.
double computeClockPolynomial(double af0, double af1, double af2, double timeFromClockEpoch);

// Relativistic clock term F e sqrt(A) sin E, in s (add to the satellite clock).
double computeRelativisticClock(double eccentricity, double sqrtA, double eccentricAnomaly);

// Correction of the broadcast clock for single-frequency L1 code, in s: -TGD.
double computeGroupDelayClock(double groupDelay);

// Travel time of the signal, in s: pseudorange / c minus the receiver clock plus the
// satellite clock (both in s, the receiver's positive when it runs ahead).
double computeSignalTravelTime(double pseudorange, double receiverClock, double satelliteClock);

// --- Earth rotation during the travel -------------------------------------------------------

// The satellite position turned about the z axis by rate * travelTime, from the Earth-fixed
// frame of the transmit time into that of the reception, in m.
EcefPosition computeEarthRotationPosition(const EcefPosition& satellite, double travelTime,
                                          double rotationRate);

// --- Receiver geometry ----------------------------------------------------------------------

// WGS-84 latitude, longitude and height of an ECEF point (iterated to below 1e-12 rad). The
// centre of the Earth gives latitude 0, longitude 0 and height -a.
GeodeticPosition computeGeodetic(const EcefPosition& position);

// Geometric distance between two points, in m.
double computeRange(const EcefPosition& from, const EcefPosition& to);

// Elevation above the receiver's ellipsoidal horizon, in rad (-pi/2 to pi/2), and azimuth
// from north through east, in rad [0, 2 pi), of the satellite seen from the receiver.
struct LookAngles {
  double elevation;  // rad
  double azimuth;    // rad
};
LookAngles computeLookAngles(const GeodeticPosition& receiver, const EcefPosition& receiverEcef,
                             const EcefPosition& satellite);
// The receiver's side of the look angles, worked out once for all its satellites.
struct LocalHorizon {
  double sinLat;
  double cosLat;
  double sinLon;
  double cosLon;
};
LocalHorizon computeLocalHorizon(const GeodeticPosition& receiver);
// The same angles as computeLookAngles(receiver, ...) with horizon of receiver.
LookAngles computeLookAngles(const LocalHorizon& horizon, const EcefPosition& receiverEcef,
                             const EcefPosition& satellite);

// --- Ionosphere -------------------------------------------------------------------------

// Broadcast (Klobuchar) ionospheric delay on L1, in m: alpha in s/semicircle^n, beta in
// s/semicircle^n, receiver latitude and longitude and the look angles in rad, t the GPS
// seconds of the week (or of the day) of the reception.
double computeKlobucharDelay(const double alpha[4], const double beta[4], double latitude,
                             double longitude, double elevation, double azimuth, double gpsTime);

// Ionosphere-free combination (gamma P1 - P2) / (gamma - 1), in m, of an L1 code (C1 or P1)
// and P2, both in m.
double computeIonosphereFreeCode(double l1Code, double p2);

// BeiDou's broadcast ionosphere on B1I, in m (BDS-SIS-ICD B1I 5.2.4.7): the Klobuchar form with
// the BDS coefficients (alpha in s, beta in s, each per semicircle^n of the pierce point's
// geographic latitude), a 375 km shell and the pierce point's local time; t the BDT seconds of
// the week (or of the day) of the reception.
double computeBeidouKlobucharDelay(const double alpha[4], const double beta[4], double latitude,
                                   double longitude, double elevation, double azimuth,
                                   double bdtTime);

// The carrier frequency, in Hz, of a code of a system by its RINEX 3 band digit (a GLONASS
// FDMA band by the satellite's channel, -7 to 13): GPS and QZSS L1 1575.42, L2 1227.60,
// L5 1176.45 (QZSS L6 1278.75); Galileo E1 1575.42, E5a 1176.45, E5b 1207.14, E5 1191.795,
// E6 1278.75; BeiDou B1I 1561.098 (band 2), B1C 1575.42, B2a 1176.45, B2I/B2b 1207.14,
// B3I 1268.52; GLONASS G1 1602 + 0.5625 k, G2 1246 + 0.4375 k, G3 1202.025; NavIC L5, S
// 2492.028; SBAS L1, L5. NaN for a band the system does not have.
double computeCodeFrequency(GnssSystem system, char band, int glonassChannel);

// Ionosphere-free combination (f1^2 P1 - f2^2 P2) / (f1^2 - f2^2), in m, of two codes of
// frequencies f1 and f2 (Hz).
double computeIonosphereFreeCode(double code1, double code2, double f1, double f2);

// --- Troposphere --------------------------------------------------------------------------

// Standard atmosphere at a height above sea level (negative heights as 0), for the
// Saastamoinen model: pressure in hPa, temperature in K, water vapour pressure in hPa at
// 70% relative humidity.
struct Atmosphere {
  double pressure;     // hPa
  double temperature;  // K
  double waterVapour;  // hPa
};
Atmosphere computeStandardAtmosphere(double height);

// Saastamoinen tropospheric delay, in m, through the zenith angle: the hydrostatic part
// 0.0022768 P / (1 - 0.00266 cos 2 lat - 0.00028 h[km]) and the wet part
// 0.002277 (1255 / T + 0.05) e, both over cos z. Zero below the horizon.
double computeSaastamoinenDelay(const Atmosphere& atmosphere, double latitude, double height,
                                double zenithAngle);
// The same in two steps: the zenith delay (hydrostatic plus wet, m) once for a place, then
// each direction's.
double computeSaastamoinenZenithDelay(const Atmosphere& atmosphere, double latitude, double height);
double computeSaastamoinenSlantDelay(double zenithDelay, double zenithAngle);

// --- Weights ----------------------------------------------------------------------------

// Weight of an observation relative to one at the zenith, the inverse of a variance of
// (0.3 m)^2 times 1 (orbit and clock) + 1 + 1 / sin E (code noise) + 1 / (sin E + 0.1)^2
// (troposphere model); sin E is taken as at least 1e-3.
double computeElevationWeight(double elevation);

// What the Saastamoinen delay over sin E (above) leaves wrong, in m, at an elevation (rad)
// for the model's slant delay there (m): that slant delay less the zenith part mapped by a
// continued fraction close to the real atmosphere (Niell's hydrostatic one, 45 degrees of
// latitude, without its seasonal and height terms). For a 2.43 m zenith delay: 0.06 m at 20
// degrees, 0.5 m at 10, 3.3 m at 5, 11 m at 3, 79 m at 1, 206 m at 0.5, as 1 / sin E grows
// without bound at the horizon and the atmosphere's path does not. 0 for a delay of 0.
double computeTroposphereModelError(double elevation, double troposphere);

// A-priori variance of one pseudorange for the solution test, in m^2: the weights' model
// (above), with its code-noise terms times 9 for the ionosphere-free combination, plus the
// broadcast accuracy (URA, m; taken as 2 m when the record gives none) squared, the
// ionosphere the model leaves: half the Klobuchar delay (m) when it is corrected, all of it
// when it is not, nothing for the ionosphere-free combination; and the troposphere model's
// error (m, computeTroposphereModelError) squared.
double computeRangeVariance(double elevation, double accuracy, double klobuchar,
                            bool klobucharApplied, bool ionosphereFree, double troposphereError);

// --- Solution test ------------------------------------------------------------------------

// Value that a chi-square variable with the given degrees of freedom (1 or more) exceeds
// with the given probability (0 < p < 1); infinity otherwise.
double computeChiSquareCritical(int degreesOfFreedom, double probability);
