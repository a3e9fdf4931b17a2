// Counts every allocation through the global operator new of this test binary, so a
// processing run can be shown to allocate nothing.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "positioning/epoch_adjustment.h"
#include "tests/positioning/constellation.h"
#include "tests/positioning/test_support.h"

namespace {

std::atomic<long> allocations{0};

void* allocate(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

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
  const long beforeProbe = allocations.load();
  delete new int(1);
  ASSERT_EQ(allocations.load(), beforeProbe + 1);

  const long before = allocations.load();
  processEpochs(*store, out);
  const long during = allocations.load() - before;
  EXPECT_EQ(during, 0);
  EXPECT_NE(err.text().find("satelite 40"), std::string::npos);
  std::fclose(out);
}

}  // namespace
