/*
 * Checks that satellites map to a dense range of indices and back, and that systems map to their
 * RINEX letters and back. Both mappings are also given input they must refuse, the first answering
 * -1 and the second false.
 */
#include "gnss/satellite.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(SatelliteIndexTest, EverySatelliteOnceAndBack) {
  std::vector<int> seen(kSatelliteIndexCount, 0);
  for (int system = 0; system < kSystemCount; ++system) {
    for (int number = 1; number <= kMaxSatelliteNumber; ++number) {
      const SatelliteId id{static_cast<GnssSystem>(system), number};
      const int index = satelliteIndex(id);
      // These assertions stop the test before a bad index is used as a subscript of seen.
      ASSERT_GE(index, 0);
      ASSERT_LT(index, kSatelliteIndexCount);
      ++seen[index];
      const SatelliteId back = satelliteOfIndex(index);
      EXPECT_EQ(back.system, id.system);
      EXPECT_EQ(back.number, id.number);
    }
  }
  // A 0 would be a gap in the range and a 2 a collision.
  for (int count : seen) EXPECT_EQ(count, 1);
  EXPECT_EQ(satelliteIndex({GnssSystem::gps, 1}), 0);
  // Each system's numbers are contiguous: GPS 1 to 99 take indices 0 to 98, so GLONASS starts at
  // 99.
  EXPECT_EQ(satelliteIndex({GnssSystem::glonass, 1}), 99);
}

TEST(SatelliteIndexTest, NumbersOutsideTheRangeHaveNone) {
  EXPECT_EQ(satelliteIndex({GnssSystem::gps, 0}), -1);
  EXPECT_EQ(satelliteIndex({GnssSystem::sbas, 100}), -1);
  EXPECT_EQ(satelliteIndex({GnssSystem::galileo, -3}), -1);
}

TEST(SystemLetterTest, RinexLetters) {
  const struct {
    char letter;
    GnssSystem system;
  } cases[] = {{'G', GnssSystem::gps},    {'R', GnssSystem::glonass}, {'E', GnssSystem::galileo},
               {'C', GnssSystem::beidou}, {'J', GnssSystem::qzss},    {'I', GnssSystem::irnss},
               {'S', GnssSystem::sbas}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.letter);
    EXPECT_EQ(systemLetter(c.system), c.letter);
    GnssSystem system = GnssSystem::gps;
    EXPECT_TRUE(systemOfLetter(c.letter, system));
    EXPECT_EQ(system, c.system);
  }
  // A refused letter must leave the output as it was; lower case is refused too.
  GnssSystem untouched = GnssSystem::beidou;
  EXPECT_FALSE(systemOfLetter('M', untouched));
  EXPECT_FALSE(systemOfLetter('g', untouched));
  EXPECT_EQ(untouched, GnssSystem::beidou);
}

}  // namespace
