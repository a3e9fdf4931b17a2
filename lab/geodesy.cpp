/*
 * Converts ECEF positions to geodetic ones and turns ECEF differences into local east, north and
 * up.
 */
#include "lab/geodesy.h"

#include <cmath>

#include "positioning/corrections.h"

Geodetic ecefToGeodetic(double x, double y, double z) {
  const GeodeticPosition g = computeGeodetic(EcefPosition{x, y, z});
  return Geodetic{g.latitude, g.longitude, g.height};
}

// A pure rotation, so lengths are kept. At latitude and longitude 0, dx is up, dy east and dz
// north.
EastNorthUp ecefToEastNorthUp(double dx, double dy, double dz, const Geodetic& at) {
  const double sinLat = std::sin(at.latitude);
  const double cosLat = std::cos(at.latitude);
  const double sinLon = std::sin(at.longitude);
  const double cosLon = std::cos(at.longitude);
  return EastNorthUp{-sinLon * dx + cosLon * dy,
                     -sinLat * cosLon * dx - sinLat * sinLon * dy + cosLat * dz,
                     cosLat * cosLon * dx + cosLat * sinLon * dy + sinLat * dz};
}
