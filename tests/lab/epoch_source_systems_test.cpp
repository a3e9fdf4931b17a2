// The lab's epoch source on every system: each satellite with its system, number, code,
// second code and their bands, and what each system used said per system.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "lab/epoch_source.h"
#include "rinex_std/line_reader.h"
#include "tests/support/text.h"

namespace {

using support::field;
using support::headerLine;

// The per-system tables (codeType, secondType, fallbackType, satellitesTakenBySystem) are indexed
// by the enumerator's value, so each system is kept here as a plain int.
constexpr int kG = static_cast<int>(GnssSystem::gps);
constexpr int kR = static_cast<int>(GnssSystem::glonass);
constexpr int kE = static_cast<int>(GnssSystem::galileo);
constexpr int kC = static_cast<int>(GnssSystem::beidou);
constexpr int kJ = static_cast<int>(GnssSystem::qzss);

// RINEX 3.02: BeiDou's B1I written C1I. GPS without P2 on its satellite (the civil L2
// taken), GLONASS with C2P, QZSS without L2C on its satellite (L5 taken).
const std::string kFile =
    headerLine("     3.02           OBSERVATION DATA    M", "RINEX VERSION / TYPE") +
    headerLine("        1.0000        2.0000        3.0000", "APPROX POSITION XYZ") +
    headerLine("G    4 C1C L1C C2W C2L", "SYS / # / OBS TYPES") +
    headerLine("E    3 C1C L1C C5Q", "SYS / # / OBS TYPES") +
    headerLine("C    3 C1I L1I C6I", "SYS / # / OBS TYPES") +
    headerLine("R    3 C1C C2P C2C", "SYS / # / OBS TYPES") +
    headerLine("J    3 C1C C2L C5Q", "SYS / # / OBS TYPES") + headerLine("", "END OF HEADER") +
    "> 2024 04 01 00 00  0.0000000  0  5\n" + "R24" + field("24000000.000") +
    field("24000001.000") + field("24000002.000") + "\n" + "G05" + field("20000000.000") +
    field("105000000.000") + field("") + field("20000003.000") + "\n" + "C30" +
    field("22000000.000") + field("115000000.000") + field("22000002.000") + "\n" + "E11" +
    field("21000000.000") + field("110000000.000") + field("21000002.000") + "\n" + "J03" +
    field("25000000.000") + field("") + field("25000002.000") + "\n";

// The header names the systems in the order G, E, C, R, J while the epoch's records run R, G, C,
// E, J, so the test can tell the order of the records from that of the header.
TEST(EpochSourceSystems, EverySatelliteWithItsSystemCodesAndBands) {
  LineReader in = makeLineReader(kFile);
  ObservationOptions options;
  options.systems = kAllSystems;
  // One RINEX 2 name asks for a second code on every system; each gets its own equivalent, such as
  // C2W for GPS and C6I for BeiDou. Without it the second code stays NaN, as in GpsAloneByDefault.
  options.fourthType = "P2";
  EpochSource source;
  ConversionError error;
  ASSERT_TRUE(openEpochSource(in, options, 0, source, error, MeasurementChoice{true, false, false}))
      << error.message;
  struct Said {
    int system;
    const char* code;
    const char* second;
    const char* fallback;
  };
  // The codes are settled when the source opens, before an epoch is read. The fallback serves a
  // satellite whose second code is blank: G05 has no C2W, so its C2L, 20000003.0, is taken.
  const Said kSaid[] = {{kG, "C1C", "C2W", "C2L"},
                        {kE, "C1C", "C5Q", ""},
                        {kC, "C1I", "C6I", ""},
                        {kR, "C1C", "C2P", "C2C"},
                        {kJ, "C1C", "C2L", "C5Q"}};
  for (const Said& row : kSaid) {
    SCOPED_TRACE(row.system);
    EXPECT_EQ(source.codeType[row.system], row.code);
    EXPECT_EQ(source.secondType[row.system], row.second);
    EXPECT_EQ(source.fallbackType[row.system], row.fallback);
  }
  MeasurementEpoch epoch;
  ASSERT_TRUE(readEpoch(source, epoch, error)) << error.message;
  struct Row {
    GnssSystem system;
    int number;
    double code, second, phase;  // NaN: none
    char codeBand, secondBand;
  };
  const double none = std::nan("");
  using S = GnssSystem;
  // In the order of the file's records. A band belongs to the code really taken on that satellite:
  // J03 has no C2L and falls back to C5Q, so its second band is '5'. BeiDou's is '2' although the
  // file writes C1I, because B1I is band 2.
  const Row kRows[] = {
      {S::glonass, 24, 24000000.0, 24000001.0, none, '1', '2'},
      {S::gps, 5, 20000000.0, 20000003.0, 105000000.0, '1', '2'},
      {S::beidou, 30, 22000000.0, 22000002.0, 115000000.0, '2', '6'},
      {S::galileo, 11, 21000000.0, 21000002.0, 110000000.0, '1', '5'},
      {S::qzss, 3, 25000000.0, 25000002.0, none, '1', '5'},
  };
  // Fatal on failure, since the loop below indexes five satellites.
  ASSERT_EQ(epoch.satellites.size(), 5u);
  for (std::size_t k = 0; k < 5; ++k) {
    const Row& row = kRows[k];
    const SatelliteMeasurement& m = epoch.satellites[k];
    SCOPED_TRACE(std::string(1, systemLetter(row.system)) + std::to_string(row.number));
    EXPECT_EQ(m.satellite.system, row.system);
    EXPECT_EQ(m.satellite.number, row.number);
    EXPECT_EQ(m.code, row.code);
    EXPECT_EQ(m.secondCode, row.second);
    // NaN is unequal to itself, so a missing phase needs its own check.
    if (std::isnan(row.phase)) {
      EXPECT_TRUE(std::isnan(m.phase)) << m.phase;
    } else {
      EXPECT_EQ(m.phase, row.phase);
    }
    EXPECT_EQ(m.codeBand, row.codeBand);
    EXPECT_EQ(m.secondBand, row.secondBand);
  }
  const ObservationCounts& counts = source.reader.counts;
  for (const int s : {kG, kR, kE, kC, kJ}) EXPECT_EQ(counts.satellitesTakenBySystem[s], 1) << s;
}

TEST(EpochSourceSystems, GpsAloneByDefault) {
  LineReader in = makeLineReader(kFile);
  ObservationOptions options;
  EpochSource source;
  ConversionError error;
  ASSERT_TRUE(openEpochSource(in, options, 0, source, error)) << error.message;
  EXPECT_EQ(source.codeType[kG], "C1C");
  // A system that was not asked for keeps an empty code, although the header lists its types.
  for (const int s : {kR, kE, kC, kJ}) EXPECT_EQ(source.codeType[s], "") << s;
  MeasurementEpoch epoch;
  ASSERT_TRUE(readEpoch(source, epoch, error)) << error.message;
  ASSERT_EQ(epoch.satellites.size(), 1u);
  EXPECT_EQ(epoch.satellites[0].satellite.number, 5);
  EXPECT_TRUE(std::isnan(epoch.satellites[0].secondCode));  // none asked
  // R24, C30, E11 and J03 are left out of the epoch but still counted.
  EXPECT_EQ(source.reader.counts.nonGpsSatellites, 4);
}

}  // namespace
