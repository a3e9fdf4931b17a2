/*
 * Fixes field types, sizes and capacities of the data store at compile time, then tests the
 * functions that turn stored counts into usable ones. A changed layout stops the build before any
 * test runs. The count functions clamp to the range from zero to the capacity, so a damaged count
 * cannot carry a loop past it.
 */
#include "store/data_store.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <type_traits>

namespace {

// The record layouts are part of what the readers and the engine agree on.
static_assert(std::is_same_v<decltype(ObservationEpoch::second), float>);
static_assert(std::is_same_v<decltype(EphemerisRecord::second), float>);
static_assert(std::is_same_v<decltype(ObservationEpoch::year), std::int32_t>);
static_assert(std::is_same_v<decltype(DataStore::epochCount), std::int32_t>);
static_assert(sizeof(SatelliteWork) == 26 * sizeof(double));
static_assert(sizeof(EpochSolution) == 4 * sizeof(double));
static_assert(std::is_trivial_v<DataStore> && std::is_standard_layout_v<DataStore>);
static_assert(kMaxEpochs == 30 && kMaxSatellites == 20 && kEphemerisValues == 31);
static_assert(kMaxEphemerides >= 2000);

TEST(CountsInUse, StayWithinZeroAndTheCapacity) {
  struct Case {
    std::int32_t count;
    int expected;
  };
  // The first count is the lowest 32-bit value, written as a subtraction because 2147483648 does
  // not fit an int literal.
  const Case cases[] = {{-2147483647 - 1, 0}, {-1, 0}, {0, 0}, {1, 1}, {29, 29}, {30, 30}, {31, 30},
                        {2147483647, 30}};
  for (const Case& c : cases) EXPECT_EQ(countInUse(c.count, kMaxEpochs), c.expected) << c.count;

  ObservationEpoch epoch{};
  epoch.satelliteCount = 21;
  EXPECT_EQ(slotsInUse(epoch), kMaxSatellites);
  DataStore* store = new DataStore{};
  store->epochCount = -3;
  store->ephemerisCount = kMaxEphemerides + 1;
  EXPECT_EQ(epochsInUse(*store), 0);
  EXPECT_EQ(recordsInUse(*store), kMaxEphemerides);
  delete store;
}

}  // namespace
