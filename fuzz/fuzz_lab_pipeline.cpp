// The lab's whole road on any bytes: the standard-layout readers, then the engine on every
// epoch read. Input layout: byte 0 picks the code, then the observation file and the
// navigation file separated by kSeparator. Every epoch must end with a status that agrees
// with its figures: a position only with 4 or more satellites used, never more satellites
// used than observed.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "lab/corrected_run.h"
#include "lab/epoch_source.h"
#include "lab/navigation_input.h"
#include "lab/teaching_model.h"
#include "positioning/epoch_adjustment.h"
#include "rinex_std/line_reader.h"

namespace {

// The first occurrence divides the input, so a later one belongs to the navigation text.
constexpr char kSeparator[] = "\n~~~\n";
constexpr const char* kCodes[] = {"C1", "P1", "P2", "C1C", "C1W", "C2W"};
constexpr int kMaxEpochsRun = 200;  // keeps one run short; the loop is the same for more

}  // namespace

// A file refused with a message is a good end of the run; the engines are reached only when both
// readers accept. The navigation text stands second in the input but is read first, since it fills
// the store that the epochs are solved with.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Byte 0 is read below, and size - 1 would wrap around for an empty input.
  if (size < 1) return 0;
  const std::string_view all(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::size_t cut = all.find(kSeparator);
  const std::string_view obsText = all.substr(0, cut);
  // Without a separator the whole input is observations and the navigation text is empty. The test
  // is needed because npos + 5 wraps to 4, which would start the navigation inside the
  // observations.
  const std::string_view navText = cut == std::string_view::npos
                                       ? std::string_view()
                                       : all.substr(cut + std::strlen(kSeparator));

  static TeachingRun teaching;
  DataStore& store = *teaching.store;
  fuzzing::resetStore(store);
  ConversionError error;
  LineReader navReader = makeLineReader(navText);
  LabNavigation navigation;
  if (!loadNavigationFile(navReader, navigation, &store, error)) {
    fuzzing::require(!error.message.empty(), "navigation refused without a message");
    return 0;
  }
  fuzzing::require(store.ephemerisCount >= 0 && store.ephemerisCount <= kMaxEphemerides,
                   "ephemeris count out of range");
  // One load fills two tables. Each record in the full one must be either in the teaching store or
  // counted as dropped: 40 records with 2 dropped leave 38.
  fuzzing::require(navigation.store.kepler.size() ==
                       static_cast<std::size_t>(store.ephemerisCount + navigation.teachingDropped),
                   "the two tables disagree");
  ObservationOptions options;
  options.code = kCodes[data[0] % (sizeof kCodes / sizeof kCodes[0])];
  options.maxEpochs = 0;
  LineReader obsReader = makeLineReader(obsText);
  EpochSource source;
  // Capacity 0 sets no limit on the satellites of an epoch, so the solvers may be handed more than
  // kMaxSatellites.
  if (!openEpochSource(obsReader, options, 0, source, error)) {
    fuzzing::require(!error.message.empty(), "observations refused without a message");
    return 0;
  }
  // The approximate position is known only once the source is open, hence the copy here and not
  // beside the reset.
  store.approx = ApproxPosition{source.approx[0], source.approx[1], source.approx[2]};
  setUpTeachingRun(teaching);
  // The corrected model on the same epochs, the residual check on for odd first bytes.
  CorrectedSettings settings;
  // The flags share byte 0 with the choice of code: 0x31 is 49, which picks P1 (49 % 6 = 1), turns
  // raim on and sets the mask to 10.
  settings.raim = (data[0] & 0x10) != 0;
  settings.elevationMask = (data[0] & 0x20) != 0 ? 10.0 : 0.0;
  static CorrectedRun corrected;
  // The run is static while navigation is local to this call, so it must be set up again for each
  // input.
  setUpCorrectedRun(navigation.store, {source.approx[0], source.approx[1], source.approx[2]},
                    navigation.ionosphere, settings, corrected);
  MeasurementEpoch epoch;
  // The run count is tested first, so no epoch is read beyond the limit. A refusal in mid-file
  // ends the loop as the end of the file does, after the epochs before it were checked.
  for (int run = 0; run < kMaxEpochsRun && readEpoch(source, epoch, error); ++run) {
    const EpochResult result = solveTeachingEpoch(teaching, epoch);
    fuzzing::require(
        store.epochs[0].satelliteCount >= 0 && store.epochs[0].satelliteCount <= kMaxSatellites,
        "satellite count out of range");
    fuzzing::require(result.satellitesUsed >= 0 &&
                         result.satellitesUsed <= result.satellitesObserved &&
                         result.satellitesObserved <= kMaxSatellites,
                     "satellites used out of range");
    // An epoch that did not converge still carries its last position, so it must meet the same
    // demands as a solved one.
    const bool positioned =
        result.status == EpochStatus::ok || result.status == EpochStatus::notConverged;
    fuzzing::require(
        !positioned || (result.satellitesUsed >= kUnknowns && std::isfinite(result.x) &&
                        std::isfinite(result.y) && std::isfinite(result.z)),
        "a position without 4 satellites or not finite");
    // The other direction: any other status must leave x as NaN, so a stale position cannot pass
    // for a result.
    fuzzing::require(positioned || std::isnan(result.x), "a position for an unsolved epoch");
    fuzzing::require(result.iterations >= 0 && result.iterations <= kMaxIterations,
                     "iterations out of range");

    const EpochResult full = solveCorrectedRunEpoch(corrected, epoch, nullptr);
    // A rejected epoch keeps its position in this model, whereas the teaching check above would
    // demand NaN for that status.
    const bool located = full.status == EpochStatus::ok ||
                         full.status == EpochStatus::notConverged ||
                         full.status == EpochStatus::rejected;
    // No comparison with kMaxSatellites here, unlike for the teaching model: the observed count is
    // bounded only from below, by the satellites used.
    fuzzing::require(full.satellitesUsed >= 0 && full.satellitesUsed <= full.satellitesObserved,
                     "corrected model: satellites used out of range");
    fuzzing::require(!located || (full.satellitesUsed >= 4 && std::isfinite(full.x) &&
                                  std::isfinite(full.y) && std::isfinite(full.z)),
                     "corrected model: a position without 4 satellites or not finite");
    fuzzing::require(located || std::isnan(full.x), "corrected model: a position unsolved");
    // The limit follows kMaxExcluded, not the teaching engine's kMaxIterations; zero is allowed in
    // both.
    fuzzing::require(full.iterations >= 0 && full.iterations <= 10 + kMaxExcluded,
                     "corrected model: iterations out of range");
  }
  return 0;
}
