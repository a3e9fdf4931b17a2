#pragma once

struct Geodetic {
  double latitude;   // rad
  double longitude;  // rad
  double height;     // m above the ellipsoid
};

// ECEF (m) to WGS-84 geodetic, by the engine's computeGeodetic; the poles and the centre
// give a finite answer.
Geodetic ecefToGeodetic(double x, double y, double z);

struct EastNorthUp {
  double east;   // m
  double north;  // m
  double up;     // m
};

// The ECEF difference (dx, dy, dz) in the local frame at the given geodetic point.
EastNorthUp ecefToEastNorthUp(double dx, double dy, double dz, const Geodetic& at);

// Where the east-north-up frame sits and where its origin came from.
struct Reference {
  double x, y, z;  // m, ECEF
  Geodetic geodetic;
  bool fromHeader;  // the header's approximate position, not --referencia
};
