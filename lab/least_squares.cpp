/*
 * Gathers the rows of an adjustment one at a time and then judges a correction the caller
 * supplies. addGeometryRow fills the fixed arrays of GeometryRows; assessAdjustment passes over
 * them once, building the 4 x 4 normal matrix and the sum of squared residuals together, and
 * inverts the matrix for the PDOP.
 */
#include "lab/least_squares.h"

#include <cmath>
#include <limits>
#include <utility>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Inverse of a symmetric 4 x 4 matrix by Gauss-Jordan with partial pivoting; false when
// a pivot vanishes.
bool invert4(double m[4][4], double inverse[4][4]) {
  double work[4][8];
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      work[r][c] = m[r][c];
      work[r][c + 4] = r == c ? 1.0 : 0.0;
    }
  }
  for (int c = 0; c < 4; ++c) {
    int pivot = c;
    for (int r = c + 1; r < 4; ++r) {
      if (std::fabs(work[r][c]) > std::fabs(work[pivot][c])) pivot = r;
    }
    // Written as a negated comparison so that a NaN pivot fails too.
    if (!(std::fabs(work[pivot][c]) > 1e-12)) return false;
    if (pivot != c) {
      for (int k = 0; k < 8; ++k) std::swap(work[c][k], work[pivot][k]);
    }
    const double scale = work[c][c];
    for (int k = 0; k < 8; ++k) work[c][k] /= scale;
    for (int r = 0; r < 4; ++r) {
      if (r == c) continue;
      const double factor = work[r][c];
      for (int k = 0; k < 8; ++k) work[r][k] -= factor * work[c][k];
    }
  }
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) inverse[r][c] = work[r][c + 4];
  }
  return true;
}

}  // namespace

void addGeometryRow(GeometryRows& rows, double ax, double ay, double az, double misclosure) {
  // A row past the capacity is dropped without notice, which keeps the arrays from being overrun.
  if (rows.count >= kMaxSatellites) return;
  rows.a[rows.count][0] = ax;
  rows.a[rows.count][1] = ay;
  rows.a[rows.count][2] = az;
  rows.l[rows.count] = misclosure;
  ++rows.count;
}

AdjustmentQuality assessAdjustment(const GeometryRows& rows, const double correction[4]) {
  AdjustmentQuality quality{kNaN, kNaN, kNaN};
  const int n = rows.count;
  if (n == 0) return quality;
  double normal[4][4] = {};
  double squares = 0.0;
  for (int i = 0; i < n; ++i) {
    const double row[4] = {rows.a[i][0], rows.a[i][1], rows.a[i][2], 1.0};
    double predicted = 0.0;
    for (int c = 0; c < 4; ++c) {
      predicted += row[c] * correction[c];
      for (int k = 0; k < 4; ++k) normal[c][k] += row[c] * row[k];
    }
    const double v = predicted - rows.l[i];
    squares += v * v;
  }
  quality.residualRms = std::sqrt(squares / n);
  // Four unknowns leave n - 4 degrees of freedom: 6 rows with squares of 8 m^2 give a sigma of
  // sqrt(8 / 2) = 2 m.
  if (n > 4) quality.sigma = std::sqrt(squares / (n - 4));
  double cofactor[4][4];
  if (n >= 4 && invert4(normal, cofactor)) {
    // Position terms only; the clock's cofactor [3][3] stays out of the PDOP.
    const double trace = cofactor[0][0] + cofactor[1][1] + cofactor[2][2];
    if (trace >= 0.0) quality.pdop = std::sqrt(trace);
  }
  return quality;
}
