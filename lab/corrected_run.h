#pragma once

#include <string>
#include <vector>

#include "gnss/measurement_epoch.h"
#include "gnss/navigation_store.h"
#include "positioning/corrected_model.h"
#include "positioning/epoch_result.h"

// The corrected model inside the lab: its options as the command line gives them and the
// run's state from one epoch to the next.

// What the command line chose for the corrected model.
struct CorrectedSettings {
  IonosphereMode ionosphere = IonosphereMode::klobuchar;
  unsigned effects = kAllEffects;  // --sem takes effects out
  double elevationMask = 0.0;      // deg
  bool raim = false;
  double testProbability = 1e-3;  // of the chi-square test; 0 without it
  double pdopLimit = 10.0;        // 0 without a limit
  unsigned systems = 0;           // --sistemas: systemBit of each; 0 for every system that has
                                  // both observations and records
};

// Parses "sagnac,relatividade" into effect bits; false with a message naming the first
// unknown name and listing the known ones.
bool parseEffectList(const std::string& text, unsigned& effects, std::string& message);

// What the run left out of the epochs before solving them.
struct ScreenCounts {
  long impossibleCodes = 0;     // pseudoranges outside isPossiblePseudorange
  long repeatedSatellites = 0;  // satellites listed more than once in an epoch (each copy)
};

// The epoch without what no receiver can measure: impossible pseudoranges and satellites
// listed twice (every copy, as nothing tells which is right). Returns in itself when there
// is nothing to leave out, else screened, filled.
const MeasurementEpoch& screenEpoch(const MeasurementEpoch& in, MeasurementEpoch& screened,
                                    ScreenCounts& counts);

// The run's state: the navigation store indexed, the options, the last solution.
struct CorrectedRun {
  NavigationIndex index;
  CorrectedOptions options;
  EcefPosition approx{0.0, 0.0, 0.0};
  bool hasLast = false;
  EcefPosition last{0.0, 0.0, 0.0};  // the previous epoch's solution, the next start
  double lastClock = 0.0;            // m, its receiver clock
  CorrectedOutcome lastOutcome;      // of the last epoch solved
  ScreenCounts screened;             // of every epoch solved
  MeasurementEpoch scratch;          // the last screened epoch
};

// The systems a run solves with (systemBit of each): those asked among kSolvableSystems, or
// for asked 0 every solvable system that has records in the store and is among observed (the
// observation file's systems; kAllSystems when they are not known, as a system without
// satellites in an epoch adds nothing to its solution).
unsigned resolveCorrectedSystems(unsigned asked, const NavigationStore& store,
                                 unsigned observed = kAllSystems);

// Whether the navigation files must be read for every system: the corrected model asks for
// a system other than GPS, or for every system (settings.systems 0).
bool needsEverySystem(const CorrectedSettings& settings);

// Indexes the store (which must outlive the run) and sets the options, the systems by
// resolveCorrectedSystems(settings.systems, store); approx is the header's position (m,
// ECEF), the first start when it is on the Earth; beidou the BDS Klobuchar coefficients
// (BDSA, BDSB) where a header gives them.
void setUpCorrectedRun(const NavigationStore& store, const EcefPosition& approx,
                       const IonosphereCoefficients& coefficients,
                       const CorrectedSettings& settings, CorrectedRun& run,
                       const IonosphereCoefficients& beidou = IonosphereCoefficients{});

// Where the next epoch starts: the last solution, else the header position when it is
// plausible, else the centre of the Earth; and the clock (m) with it.
EcefPosition startOf(const CorrectedRun& run);
double startClockOf(const CorrectedRun& run);

// Converts the model's outcome into the lab's record.
EpochResult toEpochResult(const CorrectedOutcome& outcome);

// Solves one epoch from startOf(run); with detail, appends one row per satellite and
// iteration.
EpochResult solveCorrectedRunEpoch(CorrectedRun& run, const MeasurementEpoch& epoch,
                                   std::vector<SatelliteDetail>* detail);
