// Counts every allocation through the global operator new (the shared counter), so a
// processing run can be shown to allocate nothing.
#include <gtest/gtest.h>

#include <cstdio>

#include "positioning/epoch_adjustment.h"
#include "tests/positioning/constellation.h"
#include "tests/positioning/test_support.h"
#include "tests/support/allocation_counter.h"

namespace {

TEST(ProcessEpochs, AllocatesNothing) {
  auto store = testing_support::makeStore();
  const ApproxPosition approx = {testing_support::kStation.x + 40.0, testing_support::kStation.y,
                                 testing_support::kStation.z};
  testing_support::loadConstellation(*store, kMaxEpochs, testing_support::kStation, approx, 1e-4);
  // One satellite without ephemeris and one epoch too few, so the messages run too.
  store->epochs[3].prn[2] = 40;
  store->epochs[5].satelliteCount = 3;
  testing_support::ScriptedInput input("0");
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  testing_support::CapturedProblems err;
  // The counter must see this test's own allocations, or it proves nothing.
  const long beforeProbe = support::allocationCount();
  ::operator delete(::operator new(1));  // a call, which no compiler may leave out
  ASSERT_EQ(support::allocationCount(), beforeProbe + 1);

  const long before = support::allocationCount();
  processEpochs(*store, out);
  const long during = support::allocationCount() - before;
  EXPECT_EQ(during, 0);
  EXPECT_NE(err.text().find("satelite 40"), std::string::npos);
  std::fclose(out);
}

}  // namespace
