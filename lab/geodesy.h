#pragma once

// WGS-84 ellipsoid.
constexpr double kWgs84SemiMajorAxis = 6378137.0;  // m
constexpr double kWgs84Flattening = 1.0 / 298.257223563;

struct Geodetic {
  double latitude;   // rad
  double longitude;  // rad
  double height;     // m above the ellipsoid
};

// ECEF to geodetic by iteration on the latitude until it moves less than 1e-12 rad; the
// poles and the centre give a finite answer.
Geodetic ecefToGeodetic(double x, double y, double z);

struct EastNorthUp {
  double east;   // m
  double north;  // m
  double up;     // m
};

// The ECEF difference (dx, dy, dz) in the local frame at the given geodetic point.
EastNorthUp ecefToEastNorthUp(double dx, double dy, double dz, const Geodetic& at);
