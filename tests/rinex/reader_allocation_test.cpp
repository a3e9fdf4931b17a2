// Counts every allocation through the global operator new (the shared counter), so the
// readers can be shown to allocate per file, never per epoch, record or value.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "rinex/navigation_reader.h"
#include "rinex/observation_reader.h"
#include "tests/rinex/rinex_test_support.h"
#include "tests/support/allocation_counter.h"

namespace {

std::string observationText(int epochs) {
  std::string text =
      "     2.11           OBSERVATION DATA    G (GPS)             RINEX VERSION / TYPE\n"
      "  3976219.5082 -3382372.5671  3652512.9849                  APPROX POSITION XYZ\n"
      "     4    L1    L2    C1    P2                              # / TYPES OF OBSERV\n"
      "                                                            END OF HEADER\n";
  for (int e = 0; e < epochs; ++e) {
    text +=
        " 05  4  6 12  0 30.0000000  0 14G01G02G03G04G05G06G07G08G09G10G11G12 0.000123456\n"
        "                                G13G14\n";
    for (int k = 0; k < 14; ++k) {
      text += "  112233445.12345 87654321.12345  21345678.12345  21345679.12345\n";
    }
  }
  return text;
}

std::string navigationText(int records) {
  std::string text =
      "     2.10           N: GPS NAV DATA                         RINEX VERSION / TYPE\n"
      "                                                            END OF HEADER\n";
  for (int r = 0; r < records; ++r) {
    text += " 5 05  4  6 12  0  0.0-0.136290676892D-03-0.397903932026D-11 0.000000000000D+00\n";
    for (int line = 0; line < 7; ++line) {
      text += "    0.630000000000D+02-.897500000000D+02 0.468055210664D-08-0.307674634178D+01\n";
    }
  }
  return text;
}

// Allocations of one read of the text (epochsWanted epochs of observations, every record
// of a navigation file); count receives the epochs or records read.
long allocationsReading(const std::string& text, bool observations, int& count,
                        int epochsWanted = 0) {
  auto file = rinex_test::fileWithText(text);
  auto store = rinex_test::makeStore();
  auto progress = rinex_test::emptyFile();
  const long before = support::allocationCount();
  if (observations) {
    readObservations(file.get(), epochsWanted, *store, progress.get());
  } else {
    readEphemerides(file.get(), *store);
  }
  const long during = support::allocationCount() - before;
  count = observations ? store->epochCount : store->ephemerisCount;
  return during;
}

// Both files stay within one read-ahead block, so only what a record costs can differ.
TEST(ReaderAllocations, DoNotGrowWithTheEpochsOrRecordsRead) {
  // The counter must see this test's own allocations, or it proves nothing.
  const long beforeProbe = support::allocationCount();
  ::operator delete(::operator new(1));  // a call, which no compiler may leave out
  ASSERT_EQ(support::allocationCount(), beforeProbe + 1);

  int count = 0;
  const long oneEpoch = allocationsReading(observationText(1), true, count, 1);
  EXPECT_EQ(count, 1);
  const long thirtyEpochs = allocationsReading(observationText(30), true, count, 30);
  EXPECT_EQ(count, 30);
  EXPECT_EQ(thirtyEpochs, oneEpoch);
  EXPECT_GT(oneEpoch, 0);  // the read-ahead block, at least

  const long twoRecords = allocationsReading(navigationText(2), false, count);
  EXPECT_EQ(count, 2);
  const long manyRecords = allocationsReading(navigationText(60), false, count);
  EXPECT_EQ(count, 60);
  EXPECT_EQ(manyRecords, twoRecords);
}

}  // namespace
