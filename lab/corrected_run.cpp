/*
 * Carries a corrected-model run from its settings through its epochs. setUpCorrectedRun must come
 * first: it indexes the navigation store, fills the options and forgets any earlier solution. Then
 * solveCorrectedRunEpoch takes the epochs one by one, screens the observations, starts the solver
 * from the last good solution and converts the outcome to the lab's record. The CorrectedRun holds
 * the state that passes between epochs, so their order influences the starting points.
 */
#include "lab/corrected_run.h"

#include <cmath>

namespace {

EpochStatus toEpochStatus(CorrectedStatus status) {
  switch (status) {
    case CorrectedStatus::ok:
      return EpochStatus::ok;
    case CorrectedStatus::underdetermined:
      return EpochStatus::underdetermined;
    case CorrectedStatus::noEphemeris:
      return EpochStatus::noEphemeris;
    case CorrectedStatus::notConverged:
      return EpochStatus::notConverged;
    case CorrectedStatus::rejected:
      return EpochStatus::rejected;
    case CorrectedStatus::invalid:
      break;
  }
  return EpochStatus::invalid;
}

// Accepts a distance from the Earth's centre between 6000 and 6500 km, which brackets the surface
// at roughly 6357 to 6378 km. A position of 0, 0, 0 fails, and so does one with a NaN coordinate.
bool plausibleApprox(const EcefPosition& p) {
  const double r = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
  return std::isfinite(r) && r > 6.0e6 && r < 6.5e6;
}

}  // namespace

// effects is both input and output: the named bits are cleared from what the caller passes in. On
// an unknown name the ones before it have already been cleared.
bool parseEffectList(const std::string& text, unsigned& effects, std::string& message) {
  std::size_t at = 0;
  // With "sagnac,relatividade" the names span 0 to 6 and 7 to 19; at then becomes 20, past the
  // size of 19, and the loop ends. The <= means that a trailing comma or an empty text still
  // yields one empty name to look up.
  while (at <= text.size()) {
    std::size_t end = text.find(',', at);
    if (end == std::string::npos) end = text.size();
    const std::string name = text.substr(at, end - at);
    const unsigned effect = findEffect(name.c_str());
    if (effect == 0) {
      message = "efeito '" + name + "' desconhecido em --sem; efeitos:";
      for (const EffectName& e : kEffectNames) message += std::string(" ") + e.name;
      return false;
    }
    effects &= ~effect;
    at = end + 1;
  }
  return true;
}

unsigned resolveCorrectedSystems(unsigned asked, const NavigationStore& store, unsigned observed) {
  // Zero asks for the automatic choice: systems that have records in the store, were observed and
  // can be solved. An explicit request is not checked against the store.
  if (asked != 0) return asked & kSolvableSystems;
  unsigned stored = 0;
  for (const KeplerRecord& r : store.kepler) stored |= systemBit(r.satellite.system);
  for (const StateVectorRecord& r : store.stateVectors) stored |= systemBit(r.satellite.system);
  return stored & observed & kSolvableSystems;
}

// False only when GPS alone was asked for; the automatic choice counts as needing the others,
// because it may turn out to include them.
bool needsEverySystem(const CorrectedSettings& settings) {
  return settings.systems == 0 || (settings.systems & ~systemBit(GnssSystem::gps)) != 0;
}

void setUpCorrectedRun(const NavigationStore& store, const EcefPosition& approx,
                       const IonosphereCoefficients& coefficients,
                       const CorrectedSettings& settings, CorrectedRun& run,
                       const IonosphereCoefficients& beidou) {
  buildNavigationIndex(store, run.index);
  // Starting from defaults keeps options of an earlier setup out of this run.
  run.options = CorrectedOptions{};
  run.options.systems = resolveCorrectedSystems(settings.systems, store);
  run.options.beidouCoefficients = beidou;
  run.options.effects = settings.effects;
  run.options.ionosphere = settings.ionosphere;
  run.options.coefficients = coefficients;
  run.options.elevationMask = settings.elevationMask;
  run.options.raim = settings.raim;
  run.options.testProbability = settings.testProbability;
  run.options.pdopLimit = settings.pdopLimit;
  // Either limit above zero turns the solution test on; with both at zero it stays off.
  run.options.solutionTest = settings.testProbability > 0.0 || settings.pdopLimit > 0.0;
  // An implausible header position leaves knownPosition at its default, while run.approx keeps the
  // raw value and startOf checks it again.
  if (plausibleApprox(approx)) run.options.knownPosition = approx;
  run.approx = approx;
  run.hasLast = false;
}

// Prefers the last good solution, then a plausible header position, then the Earth's centre.
EcefPosition startOf(const CorrectedRun& run) {
  if (run.hasLast) return run.last;
  return plausibleApprox(run.approx) ? run.approx : EcefPosition{0.0, 0.0, 0.0};
}

// In metres, matching lastClock; zero until an epoch has been solved.
double startClockOf(const CorrectedRun& run) { return run.hasLast ? run.lastClock : 0.0; }

EpochResult toEpochResult(const CorrectedOutcome& o) {
  EpochResult r;
  r.status = toEpochStatus(o.status);
  r.x = o.x;
  r.y = o.y;
  r.z = o.z;
  r.receiverClockOffset = o.receiverClock;
  r.solutionClock = o.receiverClock;
  r.satellitesObserved = o.satellitesObserved;
  r.satellitesUsed = o.satellitesUsed;
  r.pdop = o.pdop;
  r.gdop = o.gdop;
  r.hdop = o.hdop;
  r.vdop = o.vdop;
  r.residualRms = o.residualRms;
  r.sigma = o.sigma;
  r.iterations = o.iterations;
  r.rejection = o.rejection;
  r.unknowns = o.unknowns;
  for (int k = 0; k < kSystemCount; ++k) {
    r.usedBySystem[k] = o.systems[k].used;
    r.rmsBySystem[k] = o.systems[k].residualRms;
  }
  return r;
}

// Drops satellites with an impossible code and those listed more than once, every copy of them.
// Returns in itself, uncopied, when nothing is dropped, otherwise screened, which must be a
// different object because it is cleared and refilled.
const MeasurementEpoch& screenEpoch(const MeasurementEpoch& in, MeasurementEpoch& screened,
                                    ScreenCounts& counts) {
  const std::size_t n = in.satellites.size();
  // How often each satellite is listed, by satelliteIndex (a number out of range by a slot
  // of its own, compared one by one).
  thread_local std::vector<unsigned char> listed(kSatelliteIndexCount, 0);
  auto repeatedOutOfRange = [&in, n](std::size_t i) {
    for (std::size_t j = 0; j < n; ++j) {
      const SatelliteId& a = in.satellites[j].satellite;
      const SatelliteId& b = in.satellites[i].satellite;
      if (j != i && a.system == b.system && a.number == b.number) return true;
    }
    return false;
  };
  for (std::size_t i = 0; i < n; ++i) {
    const int at = satelliteIndex(in.satellites[i].satellite);
    // Counting stops at 2, enough to tell a repeat and unable to overflow the byte.
    if (at >= 0 && listed[static_cast<std::size_t>(at)] < 2) ++listed[static_cast<std::size_t>(at)];
  }
  auto repeated = [&](std::size_t i) {
    const int at = satelliteIndex(in.satellites[i].satellite);
    return at >= 0 ? listed[static_cast<std::size_t>(at)] > 1 : repeatedOutOfRange(i);
  };
  auto keep = [&](std::size_t i) {
    return isPossiblePseudorange(in.satellites[i].code) && !repeated(i);
  };
  bool all = true;
  for (std::size_t i = 0; i < n && all; ++i) all = keep(i);
  if (!all) {
    screened.time = in.time;
    screened.calendar = in.calendar;
    screened.flag = in.flag;
    screened.satellites.clear();
    for (std::size_t i = 0; i < n; ++i) {
      // The code is tested first, so an entry failing both tests counts once, as impossible. If a
      // satellite appears twice and one code is impossible, each counter rises by one and neither
      // entry is kept.
      if (!isPossiblePseudorange(in.satellites[i].code)) {
        ++counts.impossibleCodes;
      } else if (repeated(i)) {
        ++counts.repeatedSatellites;
      } else {
        screened.satellites.push_back(in.satellites[i]);
      }
    }
  }
  // Resets just the slots this epoch touched instead of the whole table.
  for (std::size_t i = 0; i < n; ++i) {
    const int at = satelliteIndex(in.satellites[i].satellite);
    if (at >= 0) listed[static_cast<std::size_t>(at)] = 0;
  }
  return all ? in : screened;
}

EpochResult solveCorrectedRunEpoch(CorrectedRun& run, const MeasurementEpoch& read,
                                   std::vector<SatelliteDetail>* detail) {
  // epoch may refer to run.scratch, which the next call overwrites.
  const MeasurementEpoch& epoch = screenEpoch(read, run.scratch, run.screened);
  const CorrectedOutcome outcome =
      solveCorrectedEpoch(epoch, run.index, run.options, startOf(run), detail, startClockOf(run));
  run.lastOutcome = outcome;
  // Only a good solution becomes the next start; after a failed epoch the previous one stays in
  // use. lastOutcome is stored either way.
  if (outcome.status == CorrectedStatus::ok) {
    run.last = {outcome.x, outcome.y, outcome.z};
    // Seconds to metres, the unit startClockOf hands to the solver.
    run.lastClock = outcome.receiverClock * kGpsSpeedOfLight;
    run.hasLast = true;
  }
  return toEpochResult(outcome);
}
