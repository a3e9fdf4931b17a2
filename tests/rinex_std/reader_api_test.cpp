// The shared reader as its two programs call it: header facts, epochs with their time,
// clock and chosen satellites, the values of the slots, navigation records and ionosphere.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "rinex_std/navigation_reader.h"
#include "rinex_std/observation_reader.h"
#include "tests/support/text.h"

namespace {

using support::field;
using support::headerLine;

// An observation field: the value right-justified in 14 columns, then LLI and SSI.
// RINEX 2.11 with C1 L1 P1 P2 L2 (five fields, one line per satellite), a clock offset and
// non-integral seconds; values chosen so that each can be told apart.
const std::string kRinex2 =
    headerLine("     2.11           OBSERVATION DATA    G (GPS)", "RINEX VERSION / TYPE") +
    headerLine("SITE", "MARKER NAME") +
    headerLine("  1234567.8900 -2345678.9010  3456789.0120", "APPROX POSITION XYZ") +
    headerLine("     5    C1    L1    P1    P2    L2", "# / TYPES OF OBSERV") +
    headerLine("", "END OF HEADER") + " 05  4  2  0  0 30.0040000  0  2G 3G11" +
    std::string(30, ' ') + "-0.000123456\n" + field("20000001.125", "1 ") +
    field("105100000.250", "17") + field("20000002.500") + field("20000003.875", " 8") +
    field("81900000.750") + "\n" + field("21000001.000") + field("110300000.500") + field("") +
    field("21000003.250") + field("85900000.000") + "\n";

TEST(ObservationReader, Rinex2EpochWithItsTimeClockAndSlots) {
  LineReader in = makeLineReader(kRinex2);
  ObservationReader reader;
  ConversionError error;
  ObservationOptions options;
  ASSERT_TRUE(openObservations(in, options, reader, error)) << error.message;
  EXPECT_EQ(reader.header.majorVersion, 2);
  EXPECT_EQ(reader.header.versionText, "2.11");
  EXPECT_EQ(reader.header.markerName, "SITE");
  EXPECT_EQ(reader.header.approx[1], -2345678.9010);
  EXPECT_EQ(reader.header.types, (std::vector<std::string>{"C1", "L1", "P1", "P2", "L2"}));
  EXPECT_EQ(reader.codeType, "C1");
  EXPECT_EQ(reader.c1Slot, reader.codeSlot);  // the code is C1: one slot for both
  ASSERT_GE(reader.p1Slot, 0);
  ASSERT_GE(reader.p2Slot, 0);

  ASSERT_TRUE(nextObservationEpoch(reader, error)) << error.message;
  const ObservedEpoch& e = reader.epoch;
  EXPECT_EQ(e.line, 6);
  EXPECT_EQ(e.year, 2005);
  EXPECT_EQ(e.month, 4);
  EXPECT_EQ(e.day, 2);
  EXPECT_EQ(e.second, 30.004);
  EXPECT_EQ(e.secondAsWritten(), "30.0040000");
  EXPECT_TRUE(e.hasClock);
  EXPECT_EQ(e.clock, -0.000123456);
  ASSERT_EQ(e.chosen.size(), 2u);
  EXPECT_EQ(e.chosen[0]->prn, 3);
  EXPECT_EQ(slotValue(*e.chosen[0], reader.codeSlot), 20000001.125);
  EXPECT_EQ(slotValue(*e.chosen[0], reader.p1Slot), 20000002.5);
  EXPECT_EQ(slotValue(*e.chosen[0], reader.p2Slot), 20000003.875);
  EXPECT_EQ(e.chosen[1]->prn, 11);
  EXPECT_EQ(slotValue(*e.chosen[1], reader.codeSlot), 21000001.0);
  EXPECT_EQ(slotValue(*e.chosen[1], reader.p1Slot), 0.0);  // blank: missing
  EXPECT_EQ(slotValue(*e.chosen[1], reader.p2Slot), 21000003.25);
  EXPECT_EQ(slotValue(*e.chosen[1], -1), 0.0);
  EXPECT_FALSE(nextObservationEpoch(reader, error));
  EXPECT_TRUE(error.message.empty()) << error.message;
  EXPECT_EQ(reader.counts.epochsTaken, 1);
}

// Lines as writers leave them: negative values, the blanks at the end left out (the last
// field without its SSI, or whole fields missing); every one read as its columns say.
TEST(ObservationReader, ShortLinesAndNegativeValuesAreReadByTheirColumns) {
  const std::string header = kRinex2.substr(0, kRinex2.find(" 05  4  2"));
  const std::string epoch = " 05  4  2  0  0 30.0040000  0  2G 3G11\n";
  const std::string text = header + epoch + field("20000001.125", "1 ") +
                           field("-105100000.250", "17") + field("20000002.500") +
                           field("20000003.875", " 8") + field("-81900000.750", "1") + "\n" +
                           field("21000001.000") + field("-110300000.500", "") + "\n";
  LineReader in = makeLineReader(text);
  ObservationReader reader;
  ConversionError error;
  ASSERT_TRUE(openObservations(in, ObservationOptions(), reader, error)) << error.message;
  chooseSlots(reader, {"C1", "L1", "P2", "L2"}, 0);
  ASSERT_TRUE(nextObservationEpoch(reader, error)) << error.message;
  const ObservedEpoch& e = reader.epoch;
  ASSERT_EQ(e.chosen.size(), 2u);
  const std::vector<std::string> first = {"  20000001.125", "-105100000.250", "  20000003.875",
                                          " -81900000.750"};
  const std::vector<std::string> second = {"  21000001.000", "-110300000.500", "         0.000",
                                           "         0.000"};
  for (int slot = 0; slot < 4; ++slot) {
    SCOPED_TRACE(slot);
    EXPECT_EQ(slotText(*e.chosen[0], slot), first[static_cast<std::size_t>(slot)]);
    EXPECT_EQ(slotText(*e.chosen[1], slot), second[static_cast<std::size_t>(slot)]);
  }
  EXPECT_EQ(slotValue(*e.chosen[0], 3), -81900000.75);
  EXPECT_FALSE(nextObservationEpoch(reader, error));
  EXPECT_TRUE(error.message.empty()) << error.message;
}

// A writer that leaves out the zero before the point (.12341 for 0.123 with flags 4 1) is
// read as the value, and its slot holds the text other writers give the same value, so a
// file and its Hatanaka twin convert alike.
TEST(ObservationReader, ValueWithoutTheZeroBeforeItsPointGetsItBack) {
  const std::string header = kRinex2.substr(0, kRinex2.find(" 05  4  2"));
  struct Case {
    const char* label;
    const char* field;  // the L1 field, 16 columns
    const char* slot;   // the L1 slot's text, 14 columns
  };
  const Case kCases[] = {
      {"with flags", "          .12341", "         0.123"},
      {"positive", "          .250  ", "         0.250"},
      {"negative", "         -.250  ", "        -0.250"},
      {"written with the zero", "         0.250  ", "         0.250"},
      {"shorter decimals", "           .5   ", "           0.5"},
  };
  for (const Case& row : kCases) {
    SCOPED_TRACE(row.label);
    const std::string text = header + " 05  4  2  0  0 30.0040000  0  1G 3\n" +
                             field("20000001.125") + row.field + field("20000002.500") +
                             field("20000003.875") + field("81900000.750") + "\n";
    LineReader in = makeLineReader(text);
    ObservationReader reader;
    ConversionError error;
    ASSERT_TRUE(openObservations(in, ObservationOptions(), reader, error)) << error.message;
    chooseSlots(reader, {"C1", "L1", "P2", "L2"}, 0);
    ASSERT_TRUE(nextObservationEpoch(reader, error)) << error.message;
    ASSERT_EQ(reader.epoch.chosen.size(), 1u);
    EXPECT_EQ(slotText(*reader.epoch.chosen[0], 1), std::string(row.slot));
  }
}

TEST(ObservationReader, Rinex3SlotsTakeTheUsualTypesOfP1AndP2) {
  const std::string text =
      headerLine("     3.04           OBSERVATION DATA    M", "RINEX VERSION / TYPE") +
      headerLine("        1.0000        2.0000        3.0000", "APPROX POSITION XYZ") +
      headerLine("G    5 C1C L1C C1W C2L C2W", "SYS / # / OBS TYPES") +
      headerLine("E    2 C1X L1X", "SYS / # / OBS TYPES") + headerLine("", "END OF HEADER") +
      "> 2024 04 01 08 31 16.4430000  0  2\n"
      "E11  22000000.000 8 115000000.000 8\n"
      "G05  23000001.111   120000000.222    23000003.333    23000004.444    23000005.555\n";
  LineReader in = makeLineReader(text);
  ObservationReader reader;
  ConversionError error;
  ASSERT_TRUE(openObservations(in, ObservationOptions(), reader, error)) << error.message;
  EXPECT_EQ(reader.header.types, (std::vector<std::string>{"C1C", "L1C", "C1W", "C2L", "C2W"}));
  EXPECT_EQ(reader.codeType, "C1C");
  ASSERT_TRUE(nextObservationEpoch(reader, error)) << error.message;
  const ObservedEpoch& e = reader.epoch;
  EXPECT_EQ(e.year, 2024);
  EXPECT_EQ(e.secondAsWritten(), "16.4430000");
  EXPECT_FALSE(e.hasClock);
  EXPECT_EQ(e.satellites.size(), 2u);
  ASSERT_EQ(e.chosen.size(), 1u);
  EXPECT_EQ(slotValue(*e.chosen[0], reader.codeSlot), 23000001.111);
  EXPECT_EQ(slotValue(*e.chosen[0], reader.p1Slot), 23000003.333);  // C1W
  EXPECT_EQ(slotValue(*e.chosen[0], reader.p2Slot), 23000005.555);  // C2W, not C2L
  EXPECT_EQ(reader.counts.nonGpsSatellites, 1);
}

// RINEX 3 lines as receivers leave them: negative phases, a blank field inside, the line
// stopping after a value's LLI or before its last fields.
TEST(ObservationReader, Rinex3ShortLinesAndNegativeValuesAreReadByTheirColumns) {
  const std::string text =
      headerLine("     3.04           OBSERVATION DATA    G", "RINEX VERSION / TYPE") +
      headerLine("        1.0000        2.0000        3.0000", "APPROX POSITION XYZ") +
      headerLine("G    4 C1C L1C C2W L2W", "SYS / # / OBS TYPES") +
      headerLine("", "END OF HEADER") + "> 2024 04 01 08 31 16.0000000  0  3\n" + "G01" +
      field("23000001.111", " 7") + field("-120000000.222", "17") + field("23000003.333") +
      field("-93000000.444", "1") + "\n" + "G02" + field("24000001.111") + field("") +
      field("24000003.333") + field("94000000.444", " 6") + "\n" + "G03" + field("25000001.111") +
      field("-130000000.222", "1") + "\n";
  LineReader in = makeLineReader(text);
  ObservationReader reader;
  ConversionError error;
  ASSERT_TRUE(openObservations(in, ObservationOptions(), reader, error)) << error.message;
  chooseSlots(reader, {"C1C", "L1C", "C2W", "L2W"}, 0);
  ASSERT_TRUE(nextObservationEpoch(reader, error)) << error.message;
  const ObservedEpoch& e = reader.epoch;
  ASSERT_EQ(e.chosen.size(), 3u);
  const std::vector<std::vector<std::string>> expected = {
      {"  23000001.111", "-120000000.222", "  23000003.333", " -93000000.444"},
      {"  24000001.111", "         0.000", "  24000003.333", "  94000000.444"},
      {"  25000001.111", "-130000000.222", "         0.000", "         0.000"},
  };
  for (std::size_t k = 0; k < 3; ++k) {
    for (int slot = 0; slot < 4; ++slot) {
      SCOPED_TRACE(std::to_string(k) + " " + std::to_string(slot));
      EXPECT_EQ(slotText(*e.chosen[k], slot), expected[k][static_cast<std::size_t>(slot)]);
    }
  }
}

// A RINEX 4 record's body line: four blanks, then values of 19 columns.
std::string rinex4Line(std::initializer_list<const char*> values) {
  std::string line = "    ";
  for (const char* value : values) line += std::string(19 - std::string(value).size(), ' ') + value;
  return line + "\n";
}

// The seven orbit lines of an ephemeris, every value k as k.0e+00 from first on.
std::string orbitLines(int first, int lines) {
  std::string text;
  for (int k = 0; k < lines; ++k) {
    std::string values[4];
    for (int v = 0; v < 4; ++v) values[v] = std::to_string(first + 4 * k + v) + ".0e+00";
    text +=
        rinex4Line({values[0].c_str(), values[1].c_str(), values[2].c_str(), values[3].c_str()});
  }
  return text;
}

// RINEX 4 navigation: the GPS LNAV ephemeris read among messages of every other kind, each
// skipped and counted; the first GPS LNAV ionosphere record's coefficients kept as the
// header's would be, the later one not.
TEST(NavigationReader, Rinex4TakesGpsLnavRecordsAndCountsTheOtherMessages) {
  const std::string text =
      headerLine("     4.01           N: GNSS NAV DATA    M: MIXED", "RINEX VERSION / TYPE") +
      headerLine("    18", "LEAP SECONDS") + headerLine("", "END OF HEADER") +
      "> STO G01 LNAV\n    2023 03 12 00 20 00 GPUT\n" +
      rinex4Line({"1.0e+00", "2.0e+00", "3.0e+00", "4.0e+00"}) +
      "> ION G12 LNAV\n"
      "    2023 03 12 00 08 54 3.259629011154e-08 7.450580596924e-09-1.788139343262e-07\n" +
      rinex4Line({"0.000000000000e+00", "1.351680000000e+05", "0.000000000000e+00",
                  "-2.621440000000e+05"}) +
      rinex4Line({"1.310720000000e+05"}) +
      "> EPH G05 CNAV\n"
      "G05 2023 03 12 01 30 00 9.0e+00 9.0e+00 9.0e+00\n" +
      orbitLines(100, 9) +
      "> EPH E11 INAV\n"
      "E11 2023 03 12 01 30 00 9.0e+00 9.0e+00 9.0e+00\n" +
      orbitLines(200, 7) +
      "> EPH G05 LNAV\n"
      "G05 2023 03 12 02 00 00-6.528543308377e-04 3.410605131648e-13 0.000000000000e+00\n" +
      orbitLines(3, 7) +
      "> ION G21 LNAV\n"
      "    2023 03 12 23 41 24 1.0e-08 1.0e-08 1.0e-08\n" +
      rinex4Line({"1.0e-08", "1.0e+05", "1.0e+05", "1.0e+05"}) + rinex4Line({"1.0e+05"}) +
      "> ION E01 IFNV\n" + rinex4Line({"1.0e+00", "2.0e+00", "3.0e+00"}) + "> EOP G27 CNVX\n" +
      rinex4Line({"1.0e+00", "2.0e+00", "3.0e+00"}) +
      rinex4Line({"1.0e+00", "2.0e+00", "3.0e+00"}) + rinex4Line({"1.0e+00", "2.0e+00", "3.0e+00"});
  LineReader in = makeLineReader(text);
  NavigationReader reader;
  ConversionError error;
  ASSERT_TRUE(openNavigation(in, reader, error)) << error.message;
  EXPECT_EQ(reader.header.majorVersion, 4);
  EXPECT_FALSE(reader.header.hasIonAlpha);
  ASSERT_TRUE(nextNavigationRecord(reader, error)) << error.message;
  EXPECT_EQ(reader.record.prn, 5);
  EXPECT_EQ(reader.record.hour, 2);
  // Header 1-3, STO 4-6, ION 7-10, CNAV 11-21, Galileo 22-30, the "> EPH G05 LNAV" line 31.
  EXPECT_EQ(reader.record.line, 32);
  EXPECT_EQ(reader.record.values[0], -6.528543308377e-04);
  EXPECT_EQ(reader.record.values[3], 3.0);
  EXPECT_EQ(reader.record.values[30], 30.0);
  EXPECT_FALSE(nextNavigationRecord(reader, error));
  EXPECT_EQ(error.message, "");
  EXPECT_EQ(reader.recordsRead, 1);
  EXPECT_EQ(reader.otherGpsMessages, 1);
  EXPECT_EQ(reader.otherSystemRecords, 1);
  EXPECT_EQ(reader.timeOffsetRecords, 1);
  EXPECT_EQ(reader.earthOrientationRecords, 1);
  EXPECT_EQ(reader.ionosphereRecordsSkipped, 2);
  ASSERT_TRUE(reader.header.hasIonAlpha && reader.header.hasIonBeta);
  const double alpha[4] = {3.259629011154e-08, 7.450580596924e-09, -1.788139343262e-07, 0.0};
  const double beta[4] = {1.351680000000e+05, 0.0, -2.621440000000e+05, 1.310720000000e+05};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(reader.header.ionAlpha[k], alpha[k]) << k;
    EXPECT_EQ(reader.header.ionBeta[k], beta[k]) << k;
  }
}

// A RINEX 4 record line that does not begin with "> " and its type is refused at its line.
TEST(NavigationReader, Rinex4LineOutsideARecordIsRefusedAtItsLine) {
  const std::string header =
      headerLine("     4.00           N: GNSS NAV DATA    M: MIXED", "RINEX VERSION / TYPE") +
      headerLine("", "END OF HEADER");
  struct Case {
    const char* label;
    std::string body;
    long line;
    const char* message;
  };
  const Case kCases[] = {
      {"a RINEX 3 record", "G05 2023 03 12 02 00 00 1.0e+00 1.0e+00 1.0e+00\n", 3,
       "registro RINEX 4 esperado"},
      {"an unknown type", "> ALM G05 LNAV\n", 3, "tipo de registro RINEX 4 desconhecido: 'ALM'"},
      {"an ephemeris without its lines", "> EPH G05 LNAV\n", 3, "registro EPH sem linhas"},
      {"a cut ionosphere record", "> ION G05 LNAV\n    2023 03 12 00 08 54 1.0e-08\n", 4,
       "coeficiente ilegivel no registro ION"},
  };
  for (const Case& row : kCases) {
    SCOPED_TRACE(row.label);
    const std::string text = header + row.body;
    LineReader in = makeLineReader(text);
    NavigationReader reader;
    ConversionError error;
    ASSERT_TRUE(openNavigation(in, reader, error)) << error.message;
    EXPECT_FALSE(nextNavigationRecord(reader, error));
    EXPECT_EQ(error.line, row.line);
    EXPECT_NE(error.message.find(row.message), std::string::npos) << error.message;
  }
}

// RINEX 4 observation files are RINEX 3's records under another version number.
TEST(ObservationReader, Rinex4IsReadAsRinex3) {
  const std::string text =
      headerLine("     4.01           OBSERVATION DATA    M", "RINEX VERSION / TYPE") +
      headerLine("        1.0000        2.0000        3.0000", "APPROX POSITION XYZ") +
      headerLine("G    2 C1C L1C", "SYS / # / OBS TYPES") + headerLine("", "END OF HEADER") +
      "> 2024 04 01 08 31 16.4430000  0  1\n"
      "G05  23000001.111   120000000.222\n";
  LineReader in = makeLineReader(text);
  ObservationReader reader;
  ConversionError error;
  ASSERT_TRUE(openObservations(in, ObservationOptions(), reader, error)) << error.message;
  EXPECT_EQ(reader.header.versionText, "4.01");
  EXPECT_EQ(reader.header.majorVersion, 3);
  ASSERT_TRUE(nextObservationEpoch(reader, error)) << error.message;
  ASSERT_EQ(reader.epoch.chosen.size(), 1u);
  EXPECT_EQ(reader.epoch.chosen[0]->prn, 5);
  EXPECT_EQ(reader.epoch.second, 16.443);
}

TEST(NavigationReader, RecordsInTheStoresLayoutAndTheIonosphere) {
  std::FILE* file = std::fopen(TAVORIN_FIXTURES_DIR "/prep/good_v2.n", "rb");
  ASSERT_NE(file, nullptr);
  LineReader in = makeLineReader(file);
  NavigationReader reader;
  ConversionError error;
  ASSERT_TRUE(openNavigation(in, reader, error)) << error.message;
  EXPECT_EQ(reader.header.majorVersion, 2);
  ASSERT_TRUE(reader.header.hasIonAlpha);
  ASSERT_TRUE(reader.header.hasIonBeta);
  EXPECT_EQ(reader.header.ionAlpha[0], 1.1180e-08);
  EXPECT_EQ(reader.header.ionAlpha[3], -5.9600e-08);
  EXPECT_EQ(reader.header.ionBeta[0], 8.8060e+04);
  EXPECT_EQ(reader.header.ionBeta[2], -1.9660e+05);
  EXPECT_EQ(reader.header.leapSeconds, 13);
  long records = 0;
  while (nextNavigationRecord(reader, error)) {
    if (records++ > 0) continue;
    EXPECT_EQ(reader.record.line, 9);
    EXPECT_EQ(reader.record.year, 2005);
    const EphemerisRecord record = toEphemerisRecord(reader.record);
    EXPECT_EQ(record.prn, 1);
    EXPECT_EQ(record.year, 5);  // as the program's reader keeps it
    EXPECT_EQ(record.month, 4);
    EXPECT_EQ(record.hour, 2);
    EXPECT_EQ(record.second, 0.0f);
    EXPECT_EQ(record.values[0], -3.966595977540e-04);
    EXPECT_EQ(record.values[3], 140.0);
    EXPECT_EQ(record.values[4], -52.1875);
    EXPECT_EQ(record.values[21], 1316.0);  // GPS week, third value of the sixth orbit line
  }
  std::fclose(file);
  EXPECT_TRUE(error.message.empty()) << error.message;
  EXPECT_EQ(records, 3);
}

}  // namespace

// A slot's value from its 14 columns, whatever shape the text has: the exact decimal's
// nearest double (the integer of its digits over a power of ten), the sign of a negative
// zero kept, and 0.0 (missing) for what no F field reads as.
TEST(ObservationReader, SlotValueReadsEveryShapeOfItsColumns) {
  struct Case {
    const char* text;  // the slot's 14 value columns
    double value;
  };
  const Case cases[] = {
      {"  20000001.125", 20000001.125},
      {" -105100000.25", -105100000.25},
      {"         0.000", 0.0},
      {"        -0.000", -0.0},
      {"      0.1     ", 0.1},               // blanks after: read by the full reader
      {"          .123", 0.123},             // no digit before the point
      {"       +12.500", 12.5},              // a plus sign
      {"  123456789012", 123456789012.0},    // no point
      {"123456789.0123", 123456789.0123},    // 13 digits, the nearest double
      {"0.123456789012", 0.123456789012},    // 12 decimals
      {"- 12.500      ", 0.0},               // a sign apart from its digits
      {"   12.5.3     ", 0.0},               // two points
      {"              ", 0.0},               // blank: missing
      {"  9007199.2547", 9007199.2547},      // 11 digits
      {"99999999999999", 99999999999999.0},  // 14 digits, no point
      {"99999999.99999", 99999999.99999},    // 13 digits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ObservedSatellite satellite;
    std::memcpy(satellite.slots + kSlotWidth, c.text, kSlotValueWidth);
    const double value = slotValue(satellite, 1);
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(std::signbit(value), std::signbit(c.value));
  }
}
