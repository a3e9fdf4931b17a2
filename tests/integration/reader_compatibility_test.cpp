// The program's own readers take what the converter writes, including the cases real
// files seldom show: two-digit counts, continuation lines, a negative clock offset
// beside a full satellite list, negative navigation values side by side.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "rinex/navigation_reader.h"
#include "rinex/observation_reader.h"
#include "store/data_store.h"
#include "tests/prep/prep_test_support.h"
#include "tests/support/console_binding.h"
#include "tests/support/files.h"

namespace {

using support::FilePointer;
using support::fileWithText;

// The fixture goes through the converter, its output into a temporary file, and that file through
// readObservations into a store. Values are compared exactly: the decimal text and the literal
// here round to the same nearest double, so a single lost digit fails.
TEST(ReaderCompatibility, ObservationReaderTakesTheConvertedRinex2Fixture) {
  const auto run =
      prep_test::convertObservationText(prep_test::readFile(prep_test::fixturePath("good_v2.o")));
  ASSERT_TRUE(run.converted) << run.error.message;
  FilePointer file = fileWithText(run.output);
  FilePointer progress = support::emptyFile();
  auto store = std::make_unique<DataStore>();
  support::CapturedProblems problems;
  readObservations(file.get(), 3, *store, progress.get());
  EXPECT_EQ(problems.text(), "");
  // Stops the test when epochs are missing, since the checks below index epochs[0] to epochs[2].
  ASSERT_EQ(store->epochCount, 3);
  EXPECT_EQ(store->approx.x, 4000000.1234);
  EXPECT_EQ(store->approx.z, -4000000.9012);
  EXPECT_EQ(store->epochs[0].satelliteCount, 1);
  EXPECT_EQ(store->epochs[0].prn[0], 7);
  EXPECT_EQ(store->epochs[0].pseudorange[0], 21000001.333);
  const ObservationEpoch& fourteen = store->epochs[1];
  // The f suffix is needed: the float nearest 30.004 is not the double 30.004, so a double literal
  // would not equal the stored second.
  EXPECT_EQ(fourteen.second, 30.004f);
  ASSERT_EQ(fourteen.satelliteCount, 14);
  for (int k = 0; k < 14; ++k) {
    EXPECT_EQ(fourteen.prn[k], k + 1);
    // The fraction .125 is exact in binary, so the sum adds no rounding: k = 13 expects
    // 20000014.125.
    EXPECT_EQ(fourteen.pseudorange[k], 20000000.125 + (k + 1));
  }
  EXPECT_EQ(store->epochs[2].prn[0], 9);
  EXPECT_EQ(store->epochs[2].pseudorange[0], 23456789.012);
}

// The source lists 24 satellites, more than kMaxSatellites, so this covers the cut as well as the
// full list. The first ones in file order stay: slot 19 holds PRN 20 with 20000020.5, and PRN 21
// to 24 are gone.
TEST(ReaderCompatibility, ObservationReaderTakesTwentySatellites) {
  std::vector<prep_test::SourceSatellite> satellites;
  for (int prn = 1; prn <= 24; ++prn)
    satellites.push_back({prn, std::to_string(20000000 + prn) + ".5"});
  const std::string input =
      prep_test::rinex2File({{prep_test::epochStart(0, 0, 0.0), satellites, "-0.000954017"}});
  const auto run = prep_test::convertObservationText(input);
  ASSERT_TRUE(run.converted) << run.error.message;
  FilePointer file = fileWithText(run.output);
  FilePointer progress = support::emptyFile();
  auto store = std::make_unique<DataStore>();
  support::CapturedProblems problems;
  readObservations(file.get(), 1, *store, progress.get());
  EXPECT_EQ(problems.text(), "");
  ASSERT_EQ(store->epochCount, 1);
  ASSERT_EQ(store->epochs[0].satelliteCount, kMaxSatellites);
  EXPECT_EQ(store->epochs[0].prn[19], 20);
  EXPECT_EQ(store->epochs[0].pseudorange[19], 20000020.5);
}

TEST(ReaderCompatibility, NavigationReaderTakesBothConvertedFixtures) {
  struct Case {
    const char* file;
    int records;
    int lastPrn;
    double lastClockBias;  // from the fixture's text
  };
  constexpr Case kCases[] = {
      {"good_v2.n", 3, 30, -1.23456789012e-05},
      {"good_v3.n", 2, 15, -2.11907085031e-04},
  };
  for (const Case& row : kCases) {
    SCOPED_TRACE(row.file);
    const auto run =
        prep_test::convertNavigationText(prep_test::readFile(prep_test::fixturePath(row.file)));
    ASSERT_TRUE(run.converted) << run.error.message;
    FilePointer file = fileWithText(run.output);
    // A new store for each fixture, so that ephemerisCount and the last index belong to this file
    // alone.
    auto store = std::make_unique<DataStore>();
    support::CapturedProblems problems;
    readEphemerides(file.get(), *store);
    EXPECT_EQ(problems.text(), "");
    ASSERT_EQ(store->ephemerisCount, row.records);
    // Depends on the count asserted just before. Checking the last record shows that the reader
    // kept its place through all the earlier ones.
    const EphemerisRecord& last = store->ephemerides[row.records - 1];
    EXPECT_EQ(last.prn, row.lastPrn);
    EXPECT_EQ(last.values[0], row.lastClockBias);
  }
}

}  // namespace
