/*
 * Stateless functions turn a broadcast record, a signal's code and a receiver position into the
 * terms of a modelled pseudorange, and into the weight, variance and chi-square limit used to
 * judge a fit. The order of calls follows the data: the eccentric anomaly of computeBroadcastState
 * feeds computeRelativisticClock, and a geodetic position gives the local horizon, whose look
 * angles feed the ionosphere, troposphere and weight functions. Arguments and results are in
 * radians, metres, seconds and Hz; semicircles appear only inside the two Klobuchar models.
 */
#include "positioning/corrections.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kPiValue = 3.141592653589793;
constexpr double kSecondsPerWeek = 604800.0;
constexpr double kSecondsPerDay = 86400.0;
constexpr double kHalfWeekSeconds = 302400.0;

// Shifts by one week at most, so the input must lie within a week and a half of zero. Exactly half
// a week is left as it is.
double wrapHalfWeek(double t) {
  if (t > kHalfWeekSeconds) return t - kSecondsPerWeek;
  if (t < -kHalfWeekSeconds) return t + kSecondsPerWeek;
  return t;
}

}  // namespace

// The wrap lets a caller subtract plain seconds of week across a rollover: toe 597600 and time
// 3600 of the next week give -594000, which becomes the true 10800 s. Without it the orbit would
// be propagated almost a week backwards.
BroadcastState computeBroadcastState(const KeplerRecord& v, double timeFromEphemeris,
                                     const OrbitConstants& constants) {
  const KeplerPosition kepler = computeKeplerPosition(v, wrapHalfWeek(timeFromEphemeris),
                                                      v.toe.secondsOfWeek, constants, false);
  BroadcastState state;
  state.position = {kepler.position[0], kepler.position[1], kepler.position[2]};
  state.eccentricAnomaly = kepler.eccentricAnomaly;
  return state;
}

// Unlike the orbit's time, dt is used as given, so the caller must already have brought it across
// a week rollover.
double computeClockPolynomial(double af0, double af1, double af2, double timeFromClockEpoch) {
  const double dt = timeFromClockEpoch;
  return af0 + af1 * dt + af2 * dt * dt;
}

double computeRelativisticClock(double eccentricity, double sqrtA, double eccentricAnomaly) {
  return kRelativityF * eccentricity * sqrtA * std::sin(eccentricAnomaly);
}

// Negative because it is added to the satellite clock: a positive delay lowers the clock and so
// lengthens the modelled range.
double computeGroupDelayClock(double groupDelay) { return -groupDelay; }

// The pseudorange is c times (travel time + receiver clock - satellite clock), here solved for the
// travel time. Both clocks are in seconds, so a receiver clock held in metres must be divided by c
// first.
double computeSignalTravelTime(double pseudorange, double receiverClock, double satelliteClock) {
  return pseudorange / kGpsSpeedOfLight - receiverClock + satelliteClock;
}

// Expresses the satellite in the Earth-fixed axes of the reception time, turned about Z since
// transmission. A travel time of 0.07 s turns them by about 5.1e-6 rad, which moves a GPS
// satellite by up to some 136 m; z does not change.
EcefPosition computeEarthRotationPosition(const EcefPosition& satellite, double travelTime,
                                          double rotationRate) {
  const double angle = rotationRate * travelTime;
  // Travel times give angles below 1e-5 rad, where the series' next terms (angle^4 / 24,
  // angle^5 / 120) are below the last bit of the result.
  double c = 1.0 - angle * angle / 2.0;
  double s = angle - angle * angle * angle / 6.0;
  // An odd pseudorange or clock can give a large travel time, for which the short series fails. At
  // this threshold the first dropped term is about 4e-14, a micrometre at orbit radius.
  if (std::fabs(angle) > 1e-3) {
    c = std::cos(angle);
    s = std::sin(angle);
  }
  return {c * satellite.x + s * satellite.y, -s * satellite.x + c * satellite.y, satellite.z};
}

GeodeticPosition computeGeodetic(const EcefPosition& p) {
  const double e2 = kWgs84F * (2.0 - kWgs84F);
  const double r2 = p.x * p.x + p.y * p.y;
  // Within 1 m of the Earth's centre the direction is undefined and sinLat could become 0 / 0, so
  // a fixed answer is returned.
  if (r2 + p.z * p.z < 1.0) return {0.0, 0.0, -kWgs84A};
  // z is lifted to where the normal through the point meets the polar axis' side.
  double z = p.z;
  double n = kWgs84A;
  double sinLat = 0.0;
  // Fixed-point iteration: the latitude gives n, n gives a new lift of z, and that gives a better
  // latitude. Near the surface each pass shrinks the error by roughly e2, about 0.0067, so few of
  // the 20 steps are used.
  for (int step = 0; step < 20; ++step) {
    const double previous = z;
    sinLat = z / std::sqrt(r2 + z * z);
    n = kWgs84A / std::sqrt(1.0 - e2 * sinLat * sinLat);
    z = p.z + n * e2 * sinLat;
    // Written as a negation so that a NaN also ends the loop.
    if (!(std::fabs(z - previous) > 1e-6)) break;
  }
  GeodeticPosition g;
  const double rho = std::sqrt(r2);
  g.latitude = std::atan2(z, rho);
  g.longitude = r2 > 0.0 ? std::atan2(p.y, p.x) : 0.0;
  // Measured along the normal, so it needs no division by cos(latitude) and holds at the poles:
  // there it reduces to |p.z| minus the polar radius.
  g.height = std::sqrt(r2 + z * z) - n;
  return g;
}

double computeRange(const EcefPosition& from, const EcefPosition& to) {
  const double dx = to.x - from.x;
  const double dy = to.y - from.y;
  const double dz = to.z - from.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// These four values depend on the receiver alone, so one horizon can serve all the satellites seen
// from the same position.
LocalHorizon computeLocalHorizon(const GeodeticPosition& receiver) {
  return {std::sin(receiver.latitude), std::cos(receiver.latitude), std::sin(receiver.longitude),
          std::cos(receiver.longitude)};
}

LookAngles computeLookAngles(const GeodeticPosition& receiver, const EcefPosition& receiverEcef,
                             const EcefPosition& satellite) {
  return computeLookAngles(computeLocalHorizon(receiver), receiverEcef, satellite);
}

LookAngles computeLookAngles(const LocalHorizon& horizon, const EcefPosition& receiverEcef,
                             const EcefPosition& satellite) {
  const double sinLat = horizon.sinLat;
  const double cosLat = horizon.cosLat;
  const double sinLon = horizon.sinLon;
  const double cosLon = horizon.cosLon;
  const double dx = satellite.x - receiverEcef.x;
  const double dy = satellite.y - receiverEcef.y;
  const double dz = satellite.z - receiverEcef.z;
  const double east = -sinLon * dx + cosLon * dy;
  const double north = -sinLat * cosLon * dx - sinLat * sinLon * dy + cosLat * dz;
  const double up = cosLat * cosLon * dx + cosLat * sinLon * dy + sinLat * dz;
  LookAngles look;
  look.elevation = std::atan2(up, std::sqrt(east * east + north * north));
  double azimuth = std::atan2(east, north);
  // atan2 gives -pi to pi; due west comes out as -pi/2 and is turned to 3 pi/2, or 270 degrees.
  if (azimuth < 0.0) azimuth += 2.0 * kPiValue;
  look.azimuth = azimuth;
  return look;
}

// Delay in metres at the L1 frequency; a code on another frequency needs it scaled by (f_L1 /
// f)^2. gpsTime may be seconds of week, as it is folded into a day below.
double computeKlobucharDelay(const double alpha[4], const double beta[4], double latitude,
                             double longitude, double elevation, double azimuth, double gpsTime) {
  const double elevationSc = elevation / kPiValue;  // semicircles
  // Angle at the Earth's centre between receiver and pierce point: 0.0005 semicircles at the
  // zenith, 0.077 (14 degrees) at 5 degrees of elevation. The elevation must stay above -0.11
  // semicircles, where the divisor reaches zero.
  const double earthAngle = 0.0137 / (elevationSc + 0.11) - 0.022;
  double pierceLatitude = latitude / kPiValue + earthAngle * std::cos(azimuth);
  // The limit, about 75 degrees, also keeps the cosine dividing the longitude term below well away
  // from zero.
  if (pierceLatitude > 0.416) pierceLatitude = 0.416;
  if (pierceLatitude < -0.416) pierceLatitude = -0.416;
  const double pierceLongitude =
      longitude / kPiValue + earthAngle * std::sin(azimuth) / std::cos(pierceLatitude * kPiValue);
  const double magneticLatitude =
      pierceLatitude + 0.064 * std::cos((pierceLongitude - 1.617) * kPiValue);
  // One semicircle of longitude is 43200 s of local time: a pierce point at 90 degrees east is
  // 21600 s ahead.
  double localTime = 4.32e4 * pierceLongitude + gpsTime;
  if (localTime < 0.0 || localTime >= kSecondsPerDay) {
    localTime = std::fmod(localTime, kSecondsPerDay);
    if (localTime < 0.0) localTime += kSecondsPerDay;
  }
  const double lift = 0.53 - elevationSc;
  // Slant factor: about 1.0004 at the zenith and 3.03 at 5 degrees.
  const double obliquity = 1.0 + 16.0 * lift * lift * lift;
  const double m = magneticLatitude;
  double amplitude = alpha[0] + m * (alpha[1] + m * (alpha[2] + m * alpha[3]));
  // The cubic can go negative for some latitudes; without this limit the daytime delay would sink
  // below the night floor.
  if (amplitude < 0.0) amplitude = 0.0;
  double period = beta[0] + m * (beta[1] + m * (beta[2] + m * beta[3]));
  if (period < 72000.0) period = 72000.0;
  const double phase = 2.0 * kPiValue * (localTime - 50400.0) / period;
  double delay = 5e-9;  // s, the night-time floor
  // The cosine hump covers about a quarter period either side of 14:00 local time (50400 s). The
  // series is still 0.02 at this edge, so the delay steps there by 2% of the amplitude.
  if (std::fabs(phase) < 1.57) {
    const double x2 = phase * phase;
    delay += amplitude * (1.0 - x2 / 2.0 + x2 * x2 / 24.0);
  }
  return kGpsSpeedOfLight * obliquity * delay;
}

// The second code carries gamma times the first one's ionosphere, so the difference cancels it.
// Code noise grows about threefold in exchange, which computeRangeVariance allows for.
double computeIonosphereFreeCode(double l1Code, double p2) {
  return (kGammaL2 * l1Code - p2) / (kGammaL2 - 1.0);
}

// Differs from the GPS form in working in radians with full spherical trigonometry, a thin shell
// at 375 km, and the geographic latitude's absolute value in place of a magnetic latitude.
double computeBeidouKlobucharDelay(const double alpha[4], const double beta[4], double latitude,
                                   double longitude, double elevation, double azimuth,
                                   double bdtTime) {
  constexpr double kRadius = 6378.0;  // km
  constexpr double kShell = 375.0;    // km
  // Sine of the zenith angle at the shell. It is at most 6378 / 6753 = 0.944, so the root in the
  // final slant factor never reaches zero; at the horizon that factor is about 3.04.
  const double ratio = kRadius / (kRadius + kShell) * std::cos(elevation);
  const double centralAngle = kPiValue / 2.0 - elevation - std::asin(ratio);
  const double pierceLatitude =
      std::asin(std::sin(latitude) * std::cos(centralAngle) +
                std::cos(latitude) * std::sin(centralAngle) * std::cos(azimuth));
  const double pierceLongitude =
      longitude + std::asin(std::sin(centralAngle) * std::sin(azimuth) / std::cos(pierceLatitude));
  double localTime = std::fmod(bdtTime + pierceLongitude * 43200.0 / kPiValue, kSecondsPerDay);
  if (localTime < 0.0) localTime += kSecondsPerDay;
  const double x = std::fabs(pierceLatitude / kPiValue);
  double amplitude = alpha[0] + x * (alpha[1] + x * (alpha[2] + x * alpha[3]));
  if (amplitude < 0.0) amplitude = 0.0;
  double period = beta[0] + x * (beta[1] + x * (beta[2] + x * beta[3]));
  if (period >= 172800.0) period = 172800.0;
  if (period < 72000.0) period = 72000.0;
  double zenith = 5e-9;  // s
  // The true cosine is zero at a quarter period from the peak, so this hump joins the night floor
  // without a step.
  if (std::fabs(localTime - 50400.0) < period / 4.0) {
    zenith += amplitude * std::cos(2.0 * kPiValue * (localTime - 50400.0) / period);
  }
  return kGpsSpeedOfLight * zenith / std::sqrt(1.0 - ratio * ratio);
}

// The band digit has a meaning only within its system: '2' is 1227.60 MHz for GPS but 1561.098 MHz
// for BeiDou. An unknown pair gives NaN, which callers must test before scaling.
double computeCodeFrequency(GnssSystem system, char band, int channel) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  switch (system) {
    case GnssSystem::gps:
    case GnssSystem::qzss:
      if (band == '1') return 1575.42e6;
      if (band == '2') return 1227.60e6;
      if (band == '5') return 1176.45e6;
      if (band == '6' && system == GnssSystem::qzss) return 1278.75e6;
      return nan;
    case GnssSystem::galileo:
      if (band == '1') return 1575.42e6;
      if (band == '5') return 1176.45e6;
      if (band == '7') return 1207.14e6;
      if (band == '8') return 1191.795e6;
      if (band == '6') return 1278.75e6;
      return nan;
    case GnssSystem::beidou:
      if (band == '2') return 1561.098e6;
      if (band == '1') return 1575.42e6;
      if (band == '5') return 1176.45e6;
      if (band == '7') return 1207.14e6;
      if (band == '8') return 1191.795e6;
      if (band == '6') return 1268.52e6;
      return nan;
    case GnssSystem::glonass:
      // Channel -4 gives 1602 - 2.25 = 1599.75 MHz. A channel out of range falls through to NaN;
      // bands 3, 4 and 6 below ignore the channel.
      if (band == '1' && channel >= -7 && channel <= 13) return 1602.0e6 + channel * 0.5625e6;
      if (band == '2' && channel >= -7 && channel <= 13) return 1246.0e6 + channel * 0.4375e6;
      if (band == '3') return 1202.025e6;
      if (band == '4') return 1600.995e6;
      if (band == '6') return 1248.06e6;
      return nan;
    case GnssSystem::irnss:
      if (band == '5') return 1176.45e6;
      if (band == '9') return 2492.028e6;
      return nan;
    case GnssSystem::sbas:
      if (band == '1') return 1575.42e6;
      if (band == '5') return 1176.45e6;
      return nan;
  }
  return nan;
}

// The frequencies must differ, or g - 1 is zero. For 1575.42 and 1176.45 MHz g is 1.793, giving
// 2.261 code1 - 1.261 code2.
double computeIonosphereFreeCode(double code1, double code2, double f1, double f2) {
  const double g = (f1 / f2) * (f1 / f2);
  return (g * code1 - code2) / (g - 1.0);
}

Atmosphere computeStandardAtmosphere(double height) {
  const double h = height < 0.0 ? 0.0 : height;
  Atmosphere air;
  // The formula holds in the troposphere; above 30 km there is nothing left to delay.
  if (h > 30000.0) return {0.0, 216.65, 0.0};
  // The base turns negative above about 44 km, where pow would give NaN; the 30 km cut keeps it
  // positive.
  air.pressure = 1013.25 * std::pow(1.0 - 2.2557e-5 * h, 5.2568);
  air.temperature = 15.0 - 6.5e-3 * h + 273.15;
  // The 0.7 is the relative humidity; at sea level this gives about 12 hPa.
  air.waterVapour =
      6.108 * 0.7 * std::exp((17.15 * air.temperature - 4684.0) / (air.temperature - 38.45));
  return air;
}

double computeSaastamoinenDelay(const Atmosphere& air, double latitude, double height,
                                double zenithAngle) {
  if (!(zenithAngle < kPiValue / 2.0) || zenithAngle < 0.0) return 0.0;
  return computeSaastamoinenSlantDelay(computeSaastamoinenZenithDelay(air, latitude, height),
                                       zenithAngle);
}

// Needs no satellite, so one value serves a whole epoch. At sea level and 45 degrees of latitude
// it is about 2.31 m hydrostatic plus 0.12 m wet.
double computeSaastamoinenZenithDelay(const Atmosphere& air, double latitude, double height) {
  const double h = height < 0.0 ? 0.0 : height;
  const double hydrostatic =
      0.0022768 * air.pressure / (1.0 - 0.00266 * std::cos(2.0 * latitude) - 0.00028 * h / 1000.0);
  const double wet = 0.002277 * (1255.0 / air.temperature + 0.05) * air.waterVapour;
  return hydrostatic + wet;
}

double computeSaastamoinenSlantDelay(double zenithDelay, double zenithAngle) {
  // Zero at or below the horizon, where 1 / cos would blow up or change sign; the negated test
  // also catches NaN.
  if (!(zenithAngle < kPiValue / 2.0) || zenithAngle < 0.0) return 0.0;
  return zenithDelay / std::cos(zenithAngle);
}

// Inverse of a noise model, scaled to 1 at the zenith; 30 degrees gives 3.826 / 6.778 = 0.56. The
// floor on the sine keeps the weight positive even below the horizon.
double computeElevationWeight(double elevation) {
  const double s = std::max(std::sin(elevation), 1e-3);
  const double zenith = 2.0 + 1.0 + 1.0 / (1.1 * 1.1);
  return zenith / (2.0 + 1.0 / s + 1.0 / ((s + 0.1) * (s + 0.1)));
}

// Compares the 1 / sin(elevation) slant of the Saastamoinen delay with a continued-fraction
// mapping that bends less near the horizon. The difference is nil at the zenith and about 12% of
// the slant delay at 5 degrees.
double computeTroposphereModelError(double elevation, double troposphere) {
  if (!(troposphere > 0.0)) return 0.0;
  constexpr double a = 1.2465397e-3;
  constexpr double b = 2.9288445e-3;
  constexpr double c = 62.721774e-3;
  const double s = std::max(std::sin(elevation), 1e-3);
  const double mapping = (1.0 + a / (1.0 + b / (1.0 + c))) / (s + a / (s + b / (s + c)));
  return troposphere * (1.0 - s * mapping);
}

double computeRangeVariance(double elevation, double accuracy, double klobuchar,
                            bool klobucharApplied, bool ionosphereFree, double troposphereError) {
  const double s = std::max(std::sin(elevation), 1e-3);
  const double noise = 1.0 + 1.0 / s;  // the code-noise terms, in (0.3 m)^2
  const double model = 1.0 + 1.0 / ((s + 0.1) * (s + 0.1));
  // The factor 9 is the square of the threefold noise of the ionosphere-free combination; it
  // applies to the code noise alone.
  double variance = 0.09 * (model + (ionosphereFree ? 9.0 : 1.0) * noise);
  const double ura = std::isfinite(accuracy) && accuracy > 0.0 ? accuracy : 2.0;
  variance += ura * ura;
  if (!ionosphereFree) {
    // Half of an applied Klobuchar delay is taken as still in error, all of it when not applied.
    // At the zenith with URA 2 m and 4 m applied, the variance is 0.34 + 4 + 4 = 8.34 m^2.
    const double left = klobucharApplied ? 0.5 * klobuchar : klobuchar;
    variance += left * left;
  }
  variance += troposphereError * troposphereError;
  return variance;
}

namespace {

// Regularised lower incomplete gamma P(a, x), by its series below a + 1 and its continued
// fraction above (to 1e-14 relative).
double regularisedGammaP(double a, double x) {
  if (!(x > 0.0)) return 0.0;
  // Kept as a logarithm because the power and the gamma function would overflow separately for
  // large a.
  const double logFront = a * std::log(x) - x - std::lgamma(a);
  if (x < a + 1.0) {
    double term = 1.0 / a;
    double sum = term;
    for (int n = 1; n < 1000; ++n) {
      term *= x / (a + n);
      sum += term;
      if (std::fabs(term) < std::fabs(sum) * 1e-15) break;
    }
    return sum * std::exp(logFront);
  }
  // Lentz's method for the continued fraction of Q(a, x).
  const double tiny = 1e-300;
  double b = x + 1.0 - a;
  // Stands for an infinite start value; the later checks against tiny keep zero divisors out of
  // the recurrence. With a = 1 the first step ends the loop and Q is exp(-x), a handy check.
  double c = 1.0 / tiny;
  double d = 1.0 / b;
  double h = d;
  for (int i = 1; i < 1000; ++i) {
    const double an = -i * (i - a);
    b += 2.0;
    d = an * d + b;
    if (std::fabs(d) < tiny) d = tiny;
    c = b + an / c;
    if (std::fabs(c) < tiny) c = tiny;
    d = 1.0 / d;
    const double delta = d * c;
    h *= delta;
    if (std::fabs(delta - 1.0) < 1e-15) break;
  }
  return 1.0 - std::exp(logFront) * h;
}

}  // namespace

// Without redundancy the limit is infinite, so no statistic can exceed it. Two degrees of freedom
// at 0.001 give -2 ln(0.001) = 13.82.
double computeChiSquareCritical(int degreesOfFreedom, double probability) {
  if (degreesOfFreedom < 1 || !(probability > 0.0 && probability < 1.0))
    return std::numeric_limits<double>::infinity();
  // Bisection on the upper tail 1 - P(k/2, x/2), which falls from 1 to 0 as x grows.
  const double a = 0.5 * degreesOfFreedom;
  double low = 0.0;
  double high = degreesOfFreedom + 10.0;
  while (1.0 - regularisedGammaP(a, 0.5 * high) > probability) high *= 2.0;
  // The doubling above has made high a point whose tail is no larger than the probability, and
  // each halving keeps the answer between low and high. The tolerance is relative to high.
  for (int step = 0; step < 200 && high - low > 1e-10 * high; ++step) {
    const double mid = 0.5 * (low + high);
    if (1.0 - regularisedGammaP(a, 0.5 * mid) > probability) {
      low = mid;
    } else {
      high = mid;
    }
  }
  return 0.5 * (low + high);
}
