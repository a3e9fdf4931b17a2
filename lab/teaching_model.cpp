/*
 * Solves single epochs with the engine's adjustEpoch on a DataStore and turns what it leaves there
 * into an EpochResult. setUpTeachingRun comes first, once the ephemerides are loaded;
 * solveTeachingEpoch then copies each epoch into the store and passes it to solveDidacticEpoch,
 * which also works directly on any epoch of a store, with or without an index. The quality figures
 * are rebuilt afterwards from the satellite positions and clocks that the engine left in
 * satelliteWork.
 */
#include "lab/teaching_model.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "lab/least_squares.h"
#include "positioning/epoch_adjustment.h"

void setUpTeachingRun(TeachingRun& run) { buildRecordIndex(*run.store, run.records); }

int toTeachingEpoch(const MeasurementEpoch& epoch, ObservationEpoch& e) {
  const EpochCalendar& c = epoch.calendar;
  e.year = c.year % 100;
  e.month = c.month;
  e.day = c.day;
  e.hour = c.hour;
  e.minute = c.minute;
  // One byte longer than the source and zeroed, so strtof finds a terminator even when the text
  // fills its field.
  char second[sizeof c.secondText + 1] = {};
  for (std::size_t k = 0; k < c.secondLength && k < sizeof c.secondText; ++k) {
    second[k] = c.secondText[k];
  }
  // Going through double first would round twice and could change the last bit.
  e.second = std::strtof(second, nullptr);
  e.satelliteCount = 0;
  for (const SatelliteMeasurement& m : epoch.satellites) {
    if (m.satellite.system != GnssSystem::gps || e.satelliteCount == kMaxSatellites) continue;
    e.prn[e.satelliteCount] = m.satellite.number;
    e.pseudorange[e.satelliteCount] = m.code;
    ++e.satelliteCount;
  }
  // Counts other systems' satellites as well as GPS ones past the limit: 20 observed with 9 kept
  // returns 11.
  return static_cast<int>(epoch.satellites.size()) - e.satelliteCount;
}

EpochResult solveTeachingEpoch(TeachingRun& run, const MeasurementEpoch& epoch) {
  DataStore& store = *run.store;
  // Each call overwrites epoch 0 of the store, so one run cannot serve two threads at once.
  toTeachingEpoch(epoch, store.epochs[0]);
  store.epochCount = 1;
  return solveDidacticEpoch(store, 0, &run.records);
}

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// NaN keeps a missing position from passing for a real coordinate of zero. The status and the
// satellite counts are left as they are.
void clearPosition(EpochResult& outcome) {
  outcome.x = outcome.y = outcome.z = kNaN;
  outcome.receiverClockOffset = outcome.solutionClock = kNaN;
  outcome.pdop = outcome.residualRms = outcome.sigma = kNaN;
}

}  // namespace

EpochResult solveDidacticEpoch(DataStore& store, int j, const RecordIndex* index) {
  EpochResult outcome;
  const ObservationEpoch& epoch = store.epochs[j];
  const int slots = slotsInUse(epoch);
  outcome.satellitesObserved = slots;
  // The same choice the engine makes, asked before it runs: only these slots form rows.
  const EpochRecords records =
      index != nullptr ? chooseEpochRecords(store, *index, j) : chooseEpochRecords(store, j);
  bool used[kMaxSatellites] = {};
  for (int i = 0; i < slots; ++i) {
    used[i] = records.chosen[i] >= 0;
    if (used[i]) ++outcome.satellitesUsed;
  }
  // With four unknowns, 3 slots are underdetermined, while 6 slots of which only 3 have a record
  // are noEphemeris. Either way the engine is not run.
  if (slots < kUnknowns || outcome.satellitesUsed < kUnknowns) {
    outcome.status = slots < kUnknowns ? EpochStatus::underdetermined : EpochStatus::noEphemeris;
    clearPosition(outcome);
    return outcome;
  }
  EpochOutcome counts{};
  outcome.iterations = adjustEpoch(store, j, records, nullptr, &counts);
  outcome.satellitesUsed = counts.usedSatellites;
  const EpochSolution& solution = store.solutions[j];
  outcome.x = solution.x;
  outcome.y = solution.y;
  outcome.z = solution.z;
  outcome.solutionClock = solution.receiverClock;

  // The adjustment's own rows, about the header position, with the last iteration's
  // satellites; the clock unknown is the stored value less the last used slot's clock.
  const ApproxPosition& approx = store.approx;
  GeometryRows rows;
  double lastClock = 0.0;
  for (int i = 0; i < slots; ++i) {
    if (!used[i]) continue;
    const SatelliteWork& w = store.satelliteWork[j][i];
    const double dx = w.satX - approx.x;
    const double dy = w.satY - approx.y;
    const double dz = w.satZ - approx.z;
    const double rho = std::sqrt(dx * dx + dy * dy + dz * dz);
    // The row holds the derivatives of the range by the receiver's coordinates, and the observed
    // minus computed range. The satellite clock enters in metres: 0.0001 s adds about 29979 m.
    addGeometryRow(rows, -dx / rho, -dy / rho, -dz / rho,
                   (epoch.pseudorange[i] - rho) + kSpeedOfLight * w.satClockOffset);
    lastClock = w.satClockOffset;
  }
  const double clockUnknown = solution.receiverClock - lastClock;  // s
  outcome.receiverClockOffset = -clockUnknown;
  // The fourth term is the receiver clock offset in metres: a clockUnknown of -0.000002 s gives an
  // offset of +0.000002 s and about +600 m.
  const double correction[4] = {solution.x - approx.x, solution.y - approx.y, solution.z - approx.z,
                                -kSpeedOfLight * clockUnknown};
  const AdjustmentQuality quality = assessAdjustment(rows, correction);
  outcome.pdop = quality.pdop;
  outcome.residualRms = quality.residualRms;
  outcome.sigma = quality.sigma;
  const bool finite = std::isfinite(outcome.x) && std::isfinite(outcome.y) &&
                      std::isfinite(outcome.z) && std::isfinite(outcome.solutionClock) &&
                      std::isfinite(outcome.pdop);
  // Tested before convergence, so a result that is not finite is invalid whether or not the
  // iterations settled.
  if (!finite) {
    // A geometry too weak for a PDOP gives no position, even when the engine's own
    // inverse went through.
    const int iterations = outcome.iterations;
    clearPosition(outcome);
    outcome.iterations = iterations;
    outcome.status = EpochStatus::invalid;
  } else if (!counts.converged) {
    // The position and quality figures stay filled in; only the status tells them from an ok
    // epoch.
    outcome.status = EpochStatus::notConverged;
  } else {
    outcome.status = EpochStatus::ok;
  }
  return outcome;
}
