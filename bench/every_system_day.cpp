// The corrected model's whole road on the ESBC day with every system: the observation file
// through the input layers and the epoch source, the navigation file of every system, each
// epoch screened and solved. Prints every epoch's solution with all its digits (so that two
// builds can be compared bit for bit) and the time of each phase on standard error.
// Usage: every_system_day [OBS NAV] [--quiet]; the ESBC pair of the peer corpus by default.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "lab/corrected_run.h"
#include "lab/epoch_source.h"
#include "lab/lab_report.h"
#include "lab/navigation_input.h"

namespace {

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  std::string observation =
      std::string(TAVORIN_PEER_DATA_DIR) + "/ESBC00DNK_R_20201770000_01D_30S_MO.crx.gz";
  std::string navigationPath =
      std::string(TAVORIN_PEER_DATA_DIR) + "/ESBC00DNK_R_20201770000_01D_MN.rnx.gz";
  bool quiet = false;
  std::vector<std::string> files;
  for (int k = 1; k < argc; ++k) {
    if (std::strcmp(argv[k], "--quiet") == 0) {
      quiet = true;
    } else {
      files.push_back(argv[k]);
    }
  }
  if (files.size() == 2) {
    observation = files[0];
    navigationPath = files[1];
  }
  const auto start = std::chrono::steady_clock::now();
  std::FILE* nav = std::fopen(navigationPath.c_str(), "rb");
  std::FILE* obs = std::fopen(observation.c_str(), "rb");
  if (nav == nullptr || obs == nullptr) {
    std::fprintf(stderr, "every_system_day: the ESBC day is absent\n");
    return 77;
  }
  LabNavigation navigation;
  ConversionError error;
  {
    LineReader reader = makeLineReader(nav, InputChoice{InputRole::navigation, {}});
    if (!loadNavigationFile(reader, navigation, nullptr, error, nullptr, true)) {
      std::fprintf(stderr, "every_system_day: %s\n", error.message.c_str());
      return 1;
    }
  }
  dropImpossibleRecords(navigation, stderr);
  const double navigationTime = secondsSince(start);

  LineReader reader = makeLineReader(obs, InputChoice{InputRole::observation, {}});
  ObservationOptions options;
  options.maxEpochs = 0;
  options.systems = kAllSystems;
  EpochSource source;
  if (!openEpochSource(reader, options, 0, source, error)) {
    std::fprintf(stderr, "every_system_day: %s\n", error.message.c_str());
    return 1;
  }
  CorrectedRun run;
  CorrectedSettings settings;
  settings.systems = 0;
  const IonosphereCoefficients coefficients =
      navigation.ionosphere.present ? navigation.ionosphere : defaultIonosphereCoefficients();
  setUpCorrectedRun(navigation.store, {source.approx[0], source.approx[1], source.approx[2]},
                    coefficients, settings, run, navigation.beidouIonosphere);
  MeasurementEpoch epoch;
  std::vector<MeasurementEpoch> epochs;
  double readTime = 0.0;
  double solveTime = 0.0;
  long count = 0;
  long solved = 0;
  while (true) {
    auto at = std::chrono::steady_clock::now();
    if (!readEpoch(source, epoch, error)) break;
    readTime += secondsSince(at);
    at = std::chrono::steady_clock::now();
    const EpochResult result = solveCorrectedRunEpoch(run, epoch, nullptr);
    solveTime += secondsSince(at);
    ++count;
    if (hasPosition(result.status)) ++solved;
    if (!quiet) {
      std::printf(
          "%ld %d %.17g %.17g %.17g %.17g %d %d %d %.17g %.17g %.17g %.17g %.17g %.17g %d\n", count,
          static_cast<int>(result.status), result.x, result.y, result.z, result.receiverClockOffset,
          result.satellitesUsed, result.iterations, result.unknowns, result.pdop, result.gdop,
          result.hdop, result.vdop, result.residualRms, result.sigma,
          static_cast<int>(result.rejection));
    }
  }
  if (!error.message.empty()) {
    std::fprintf(stderr, "every_system_day: %s\n", error.message.c_str());
    return 1;
  }
  std::fprintf(stderr,
               "every_system_day: %ld epochs, %ld solved, systems %#x; navigation %.3f s, "
               "observations %.3f s, model %.3f s, total %.3f s\n",
               count, solved, run.options.systems, navigationTime, readTime, solveTime,
               secondsSince(start));
  return 0;  // the files close at the exit, after the readers
}
