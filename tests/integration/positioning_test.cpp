// Real station data converted, loaded by the program's readers and processed by its
// engine: every epoch must land near the station's known coordinates.
//
// The bound follows from what the engine leaves out on purpose (it is the program's model,
// not a fault):
// - Earth rotation during the signal's travel (70 to 90 ms): the satellites stand in the
//   frame of their transmit time, so the solution turns with them, about
//   7.29e-5 rad/s x 0.09 s x 5.2e6 m (the station's distance from the axis) = 34 m east.
// - Troposphere: 2.4 m at the zenith, 14 m at 10 degrees elevation; it biases the height
//   by two to three times the zenith delay, under 10 m.
// - Ionosphere (2005, morning in Japan, moderate activity): 1.5 to 5 m at the zenith on
//   L1, three times that near the horizon; a height bias under 15 m.
// - Relativistic clock term: F e sqrt(A) sin E, at most 4.44e-10 x 0.02 x 5153 s = 14 m on
//   one range; mapped through the geometry, under 20 m.
// - Group delay, broadcast orbit and clock errors, code noise and multipath: under 10 m.
// - Linearisation about the header position only: the header is 2 m from the truth, so the
//   second-order error is (2 m)^2 / 2e7 m, nothing.
// Added up, 34 + 10 + 15 + 20 + 10 = 89 m: every epoch within 100 m. The conversions'
// own faults are far larger: a phase column taken for the code, a PRN lost to blank
// padding, or a pseudorange misread by one column puts epochs kilometres off.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>

#include "positioning/epoch_adjustment.h"
#include "rinex/navigation_reader.h"
#include "rinex/observation_reader.h"
#include "store/data_store.h"
#include "tests/prep/prep_test_support.h"
#include "tests/support/console_binding.h"
#include "tests/support/files.h"

namespace {

using support::FilePointer;
using support::fileWithText;

constexpr double kBound = 100.0;  // m, derived above

struct Station {
  const char* label;
  const char* observations;
  const char* navigation;
  double x, y, z;     // m, ECEF, from the data folder's README
  const char* start;  // first epoch converted, nullptr for the file's first
};

std::ostream& operator<<(std::ostream& out, const Station& station) { return out << station.label; }

class ConvertedStation : public testing::TestWithParam<Station> {};

TEST_P(ConvertedStation, EveryEpochLandsNearTheKnownCoordinates) {
  const Station& station = GetParam();
  const std::string obsPath = prep_test::realDataPath(station.observations);
  const std::string navPath = prep_test::realDataPath(station.navigation);
  if (!prep_test::fileExists(obsPath) || !prep_test::fileExists(navPath)) {
    GTEST_SKIP() << "arquivos reais ausentes";
  }
  ObservationOptions options;
  if (station.start != nullptr) {
    ASSERT_TRUE(parseTimeOption(station.start, options.start));
    options.hasStart = true;
  }
  const auto observations =
      prep_test::convertObservationText(prep_test::readFile(obsPath), options);
  ASSERT_TRUE(observations.converted) << observations.error.message;
  const auto navigation = prep_test::convertNavigationText(prep_test::readFile(navPath));
  ASSERT_TRUE(navigation.converted) << navigation.error.message;

  auto store = std::make_unique<DataStore>();
  FilePointer sink = support::emptyFile();
  FilePointer obsFile = fileWithText(observations.output);
  FilePointer navFile = fileWithText(navigation.output);
  support::CapturedProblems problems;
  readObservations(obsFile.get(), kMaxEpochs, *store, sink.get());
  readEphemerides(navFile.get(), *store);
  {
    support::ScriptedInput answers("0\n");  // do not save the results
    processEpochs(*store, sink.get());
  }
  EXPECT_EQ(problems.text(), "");

  ASSERT_EQ(store->epochCount, kMaxEpochs);
  for (int j = 0; j < store->epochCount; ++j) {
    SCOPED_TRACE("epoca " + std::to_string(j + 1));
    const EpochSolution& solution = store->solutions[j];
    const double distance =
        std::sqrt(std::pow(solution.x - station.x, 2) + std::pow(solution.y - station.y, 2) +
                  std::pow(solution.z - station.z, 2));
    EXPECT_LT(distance, kBound);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Geonet, ConvertedStation,
    testing::Values(Station{"0759", "07590920.05o", "07590920.05n", -3976219.2580, 3382371.4347,
                            3652511.3468, nullptr},
                    // The last quarter hour: non-integral seconds and two splice events.
                    Station{"0759 from 00:45", "07590920.05o", "07590920.05n", -3976219.2580,
                            3382371.4347, 3652511.3468, "2005-04-02T00:45:00"},
                    Station{"3040", "30400920.05o", "30400920.05n", -3978242.0292, 3382840.0650,
                            3649901.0593, nullptr}));

}  // namespace
