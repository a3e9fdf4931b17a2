#include "lab/geodesy.h"

#include <cmath>

namespace {
constexpr double kHalfPi = 1.5707963267948966;
}  // namespace

Geodetic ecefToGeodetic(double x, double y, double z) {
  const double a = kWgs84SemiMajorAxis;
  const double e2 = kWgs84Flattening * (2.0 - kWgs84Flattening);
  const double p = std::sqrt(x * x + y * y);
  Geodetic g{0.0, std::atan2(y, x), 0.0};
  if (p < 1e-9) {  // on the axis
    const double b = a * (1.0 - kWgs84Flattening);
    g.latitude = z >= 0.0 ? kHalfPi : -kHalfPi;
    g.height = std::fabs(z) - b;
    return g;
  }
  double latitude = std::atan2(z, p * (1.0 - e2));
  for (int pass = 0; pass < 20; ++pass) {
    const double s = std::sin(latitude);
    const double n = a / std::sqrt(1.0 - e2 * s * s);
    const double next = std::atan2(z + e2 * n * s, p);
    const bool settled = std::fabs(next - latitude) < 1e-12;
    latitude = next;
    if (settled) break;
  }
  const double s = std::sin(latitude);
  const double c = std::cos(latitude);
  const double n = a / std::sqrt(1.0 - e2 * s * s);
  g.latitude = latitude;
  // Near the equator divide by the cosine, near the poles by the sine.
  g.height = std::fabs(c) > 0.5 ? p / c - n : z / s - n * (1.0 - e2);
  return g;
}

EastNorthUp ecefToEastNorthUp(double dx, double dy, double dz, const Geodetic& at) {
  const double sinLat = std::sin(at.latitude);
  const double cosLat = std::cos(at.latitude);
  const double sinLon = std::sin(at.longitude);
  const double cosLon = std::cos(at.longitude);
  return EastNorthUp{-sinLon * dx + cosLon * dy,
                     -sinLat * cosLon * dx - sinLat * sinLon * dy + cosLat * dz,
                     cosLat * cosLon * dx + cosLat * sinLon * dy + sinLat * dz};
}
