#pragma once

#include "store/data_store.h"

// The rows of a code adjustment in metres: unit-vector terms and a clock column of 1, and
// the misclosure of each row.
struct GeometryRows {
  int count = 0;
  double a[kMaxSatellites][3];  // d(range)/d(X, Y, Z)
  double l[kMaxSatellites];     // m
};

void addGeometryRow(GeometryRows& rows, double ax, double ay, double az, double misclosure);

struct AdjustmentQuality {
  double pdop;         // NaN when the geometry is singular
  double residualRms;  // m, sqrt(v'v / n)
  double sigma;        // m, sqrt(v'v / (n - 4)); NaN without redundancy
};

// Residuals v = A x - l of the correction x (dX, dY, dZ in m, clock in m) and the PDOP of
// (A'A)^-1, which does not depend on the unit of the clock column.
AdjustmentQuality assessAdjustment(const GeometryRows& rows, const double correction[4]);
