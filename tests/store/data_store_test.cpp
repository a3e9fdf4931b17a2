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

DataStore staticStore;

TEST(DataStore, StaticInstanceStartsAllZero) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(&staticStore);
  std::size_t nonZero = 0;
  for (std::size_t k = 0; k < sizeof staticStore; ++k) nonZero += bytes[k] != 0;
  EXPECT_EQ(nonZero, 0u);
}

}  // namespace
