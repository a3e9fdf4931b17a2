#pragma once

#include <cmath>

#include "gnss/satellite.h"

// How one epoch ended, whichever model solved it.
enum class EpochStatus {
  ok,
  underdetermined,  // fewer than 4 satellites observed with the code
  noEphemeris,      // 4 or more observed, but fewer than 4 with a usable record near the epoch
  notConverged,     // the iteration limit was reached
  invalid,          // the adjustment gave no finite solution (singular geometry)
  rejected,         // a solution that failed the model's solution test
};
constexpr int kEpochStatusCount = 6;

// Why a solution failed the test: its residuals against their a-priori variances, no
// redundancy to test them with (4 satellites), too little for the test to guard the position
// (an error it would miss could move it more than kUntestedDistance), or its geometry (PDOP
// over the limit); and
// why an epoch is underdetermined when the elevation mask left it too few satellites.
// An underdetermined epoch may also have too few satellites for the receiver clocks of its
// systems (clocks: 3 coordinates and one clock per system need that many satellites).
enum class Rejection { none, residuals, noRedundancy, geometry, belowMask, reliability, clocks };

// What a model tells about one epoch: a plain record every model fills the same way.
// Without a position (underdetermined, noEphemeris, invalid) x, y, z and the clocks are NaN.
struct EpochResult {
  EpochStatus status = EpochStatus::invalid;
  double x = 0.0;                    // m, ECEF
  double y = 0.0;                    // m
  double z = 0.0;                    // m
  double receiverClockOffset = 0.0;  // s, ahead of GPS time when positive
  double solutionClock = 0.0;        // s, the fourth value of the model's stored solution
  int satellitesObserved = 0;
  int satellitesUsed = 0;
  double pdop = 0.0;
  double gdop = NAN;  // GDOP, HDOP and VDOP where the model gives them
  double hdop = NAN;
  double vdop = NAN;
  double residualRms = 0.0;  // m, of the adjustment's residuals
  double sigma = 0.0;        // m, a posteriori; NaN without redundancy (4 satellites)
  int iterations = 0;
  Rejection rejection = Rejection::none;  // with the status rejected
  int unknowns = 4;                       // 3 coordinates and one receiver clock per system used
  int usedBySystem[kSystemCount] = {};    // satellites used, by GnssSystem
  double rmsBySystem[kSystemCount] = {NAN, NAN, NAN, NAN, NAN, NAN, NAN};  // m, residual RMS
};
