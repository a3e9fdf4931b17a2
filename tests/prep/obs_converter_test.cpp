/*
 * Converts observation text to RINEX 2 with a chosen code as the third type, and checks the
 * written file, the report and the error. Inputs are fixtures or files built here from epochs:
 * epochWith and SourceEpoch describe an epoch, rinex2File puts a four-line header with types L1 C1
 * L2 P2 before them, and convertObservationText runs the conversion. tokenView then reads the
 * output back into epochs, satellites and pseudoranges; tests that depend on columns search the
 * output text itself. Counts in run.report.read tell what was skipped and why reading stopped.
 */
#include "prep/obs_converter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "prep_test_support.h"
#include "tests/support/text.h"

namespace {

using support::headerLine;

using prep_test::convertObservationText;
using prep_test::epochStart;
using prep_test::epochWith;
using prep_test::SourceEpoch;
using prep_test::tokenView;

// An observation line of F14.3 fields without flags.
std::string dataLine(const std::vector<std::string>& values) {
  std::string line;
  // Each value fills a field of 16 columns: 14 right-justified for the number and two blanks for
  // the LLI and SSI digits. "21000004.250" has 12 characters and gets two blanks in front. A value
  // must not exceed 14 characters, since the unsigned subtraction would wrap round. The caller
  // splits the values into lines of at most five.
  for (const std::string& value : values) {
    line += std::string(14 - value.size(), ' ') + value + "  ";
  }
  return line + "\n";
}

TEST(ObservationConverter, Rinex2FileWithEveryTrapConvertsAsWorkedOutByHand) {
  // Blank-padded PRNs, LLI and SSI digits glued to values, two lines per satellite, a
  // GLONASS entry, a satellite without C1, a flag-4 event, 14 satellites with a negative
  // clock offset, non-integral seconds, a flag-6 record, a flag-1 epoch with blank lines.
  const std::string input = prep_test::readFile(prep_test::fixturePath("good_v2.o"));
  ASSERT_FALSE(input.empty());
  ObservationOptions options;
  options.sourceName = "fixtures/good_v2.o";
  const auto run = convertObservationText(input, options);
  ASSERT_TRUE(run.converted) << run.error.message;
  const std::string expected = prep_test::readFile(prep_test::fixturePath("good_v2.o.expected"));
  // The second header line is removed from both texts, so it plays no part in the comparison.
  EXPECT_EQ(prep_test::withoutSecondLine(run.output), prep_test::withoutSecondLine(expected));
  EXPECT_EQ(run.report.epochsWritten, 3);
  EXPECT_EQ(run.report.satellitesWritten, 16);
  // The GLONASS satellite and the one without C1 are left out for different reasons and counted
  // apart, so neither count can hide an error in the other.
  EXPECT_EQ(run.report.read.nonGpsSatellites, 1);
  EXPECT_EQ(run.report.read.satellitesWithoutCode, 1);
  EXPECT_EQ(run.report.read.events, 1);
  EXPECT_EQ(run.report.read.eventRecords, 2);
  EXPECT_EQ(run.report.read.cycleSlipEpochs, 1);
  EXPECT_FALSE(run.report.read.stoppedAtLimit);
  EXPECT_EQ(run.report.read.lastLineRead, 61);
}

TEST(ObservationConverter, Rinex3MixedFileConvertsAsWorkedOutByHand) {
  // Blank-padded PRN "G 5", 14 GPS types over a continuation line, GLONASS and Galileo
  // lines, a blank C1C, an event, a clock offset with twelve decimals, a flag-6 record and
  // a line cut after its first field.
  const std::string input = prep_test::readFile(prep_test::fixturePath("good_v3.o"));
  ASSERT_FALSE(input.empty());
  ObservationOptions options;
  options.sourceName = "good_v3.o";
  const auto run = convertObservationText(input, options);
  ASSERT_TRUE(run.converted) << run.error.message;
  const std::string expected = prep_test::readFile(prep_test::fixturePath("good_v3.o.expected"));
  EXPECT_EQ(prep_test::withoutSecondLine(run.output), prep_test::withoutSecondLine(expected));
  EXPECT_EQ(run.report.sourceCode, "C1C");
  EXPECT_EQ(run.report.read.nonGpsSatellites, 2);
  EXPECT_EQ(run.report.read.satellitesWithoutCode, 1);
  // The flag-6 record is counted here and not as an epoch of its own, although it is laid out like
  // one.
  EXPECT_EQ(run.report.read.cycleSlipEpochs, 1);
}

TEST(ObservationConverter, CodeChoiceDecidesTheThirdType) {
  const std::string input = prep_test::readFile(prep_test::fixturePath("good_v3.o"));
  struct Case {
    const char* code;
    const char* source;
    std::vector<std::string> types;
    double firstPseudorange;  // G05 of the first epoch, from the fixture's columns
  };
  // The requested code always lands in the third column, and the other types fill in around it. A
  // two-character request follows the RINEX 2 names: P2 finds C2W, while C2 finds C2L because C2W
  // already stands for P2. A three-character request names the source type directly.
  const Case kCases[] = {
      {"C1", "C1C", {"L1", "P2", "C1", "L2"}, 23448820.111},
      {"C1C", "C1C", {"L1", "P2", "C1", "L2"}, 23448820.111},
      {"P2", "C2W", {"C1", "L1", "P2", "L2"}, 23448822.222},
      {"C2W", "C2W", {"C1", "L1", "P2", "L2"}, 23448822.222},
      {"C2", "C2L", {"C1", "L1", "C2", "P2"}, 23448823.333},
      {"C5", "C5Q", {"C1", "L1", "C5", "P2"}, 23448824.444},
  };
  for (const Case& row : kCases) {
    SCOPED_TRACE(row.code);
    ObservationOptions options;
    options.code = row.code;
    const auto run = convertObservationText(input, options);
    ASSERT_TRUE(run.converted) << run.error.message;
    EXPECT_EQ(run.report.sourceCode, row.source);
    EXPECT_EQ(run.report.outputTypes, row.types);
    const auto file = tokenView(run.output);
    ASSERT_FALSE(file.epochs.empty());
    EXPECT_EQ(file.epochs[0].prns[0], 5);
    // Exact comparison works because both numbers come from the same short decimal text. The rows
    // differ in the last digits of the value, so reading a neighbouring column would show.
    EXPECT_EQ(file.epochs[0].pseudoranges[0], row.firstPseudorange);
  }
  ObservationOptions absent;
  absent.code = "P1";
  const auto run = convertObservationText(input, absent);
  EXPECT_FALSE(run.converted);
  EXPECT_NE(run.error.message.find("nao tem o codigo P1"), std::string::npos);
  // The refusal lists the types the file does have, so the user can choose another code.
  EXPECT_NE(run.error.message.find("C1C L1C C2W"), std::string::npos);
  // The missing code is found before anything is written, so not even a header is left behind.
  EXPECT_TRUE(run.output.empty());
}

TEST(ObservationConverter, ObservationValuesFollowTheF14Point3Grammar) {
  struct Case {
    const char* code;
    bool converted;
    bool written;
    double value;
  };
  // There are three outcomes. A plain decimal is read and written; a zero of either sign means no
  // observation, so the satellite is left out without an error; anything else is unreadable. The
  // refused forms are a point or sign without digits, a second point, a blank inside the number,
  // an exponent and a double sign.
  constexpr Case kCases[] = {
      {"20000000.125", true, true, 20000000.125},
      {"-1234.5", true, true, -1234.5},
      {"+123.000", true, true, 123.0},
      {"5.", true, true, 5.0},
      {".5", true, true, 0.5},
      {"0.000", true, false, 0.0},
      {"-0.000", true, false, 0.0},
      {".", false, false, 0.0},
      {"-", false, false, 0.0},
      {"1.2.3", false, false, 0.0},
      {"12 34.5", false, false, 0.0},
      {"1.0E+03", false, false, 0.0},
      {"--5.0", false, false, 0.0},
  };
  for (const Case& row : kCases) {
    SCOPED_TRACE(row.code);
    // G01 always has a good value, so the epoch survives when G02 is left out for its zero.
    SourceEpoch epoch{epochStart(0, 0, 0.0), {{1, "20000001.000"}, {2, row.code}}, ""};
    const auto run = convertObservationText(prep_test::rinex2File({epoch}));
    ASSERT_EQ(run.converted, row.converted) << run.error.message;
    // The only epoch is the faulty one, so nothing is left to convert and its fault becomes the
    // error of the run. With good epochs around it the same fault is just a warning, as
    // AMalformedEpochIsLeftOutAndTheRestConverted shows.
    if (!row.converted) {
      EXPECT_EQ(run.error.line, 7);
      EXPECT_NE(run.error.message.find("valor ilegivel do tipo C1 do satelite G02"),
                std::string::npos);
      continue;
    }
    const auto file = tokenView(run.output);
    ASSERT_EQ(file.epochs.size(), 1u);
    ASSERT_EQ(file.epochs[0].prns.size(), row.written ? 2u : 1u);
    if (row.written) {
      EXPECT_EQ(file.epochs[0].pseudoranges[1], row.value);
    }
  }
}

TEST(ObservationConverter, TimeWindowIsInclusiveAndStopsReadingPastItsEnd) {
  std::vector<SourceEpoch> epochs;
  // Eleven epochs, 30 seconds apart, from 00:00:00 to 00:05:00; k = 7 gives minute 3 and second
  // 30.
  for (int k = 0; k <= 10; ++k)
    epochs.push_back(epochWith(epochStart(0, k / 2, 30.0 * (k % 2)), {3}));
  ObservationOptions options;
  // Zero lifts the epoch limit, so only the time window decides what is kept.
  options.maxEpochs = 0;
  options.hasStart = parseTimeOption("2021-01-01T00:01:00", options.start);
  options.hasEnd = parseTimeOption("2021-01-01T00:03:00", options.end);
  const auto run = convertObservationText(prep_test::rinex2File(epochs), options);
  ASSERT_TRUE(run.converted) << run.error.message;
  const auto file = tokenView(run.output);
  // Epochs k = 2 to 6 lie between 00:01:00 and 00:03:00 with both ends included.
  ASSERT_EQ(file.epochs.size(), 5u);
  EXPECT_EQ(file.epochs.front().minute, 1);
  EXPECT_EQ(file.epochs.front().second, 0.0);
  EXPECT_EQ(file.epochs.back().minute, 3);
  EXPECT_EQ(file.epochs.back().second, 0.0);
  EXPECT_EQ(run.report.read.epochsBeforeStart, 2);
  // The epoch at 00:03:30 is the first past the end, and reading stops there since epochs come in
  // time order.
  EXPECT_TRUE(run.report.read.stoppedAfterWindow);
  // The header must give the first epoch written, 00:01, and not the first one of the input.
  EXPECT_NE(run.output.find(
                "  2021     1     1     0     1    0.0000000     GPS         TIME OF FIRST OBS"),
            std::string::npos);
}

TEST(ObservationConverter, DecimationKeepsEpochsWithMillisecondJitter) {
  // Receivers that steer their clock tag epochs a few milliseconds late (30.004 s).
  const double seconds[] = {0.0, 30.004, 0.0, 30.004, 0.003, 30.0, 0.0};
  // Together with the seconds above, the epochs fall at 0, 30.004, 60, 90.004, 120.003, 150 and
  // 180 seconds.
  const int minutes[] = {0, 0, 1, 1, 2, 2, 3};
  std::vector<SourceEpoch> epochs;
  for (int k = 0; k < 7; ++k)
    epochs.push_back(epochWith(epochStart(0, minutes[k], seconds[k]), {7}));
  ObservationOptions options;
  options.interval = 60.0;
  const auto run = convertObservationText(prep_test::rinex2File(epochs), options);
  ASSERT_TRUE(run.converted) << run.error.message;
  const auto file = tokenView(run.output);
  // At a 60-second interval the epochs at 0, 60, 120.003 and 180 stay and the other three go. A
  // test for exact multiples of 60 would lose the one at 120.003.
  ASSERT_EQ(file.epochs.size(), 4u);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(file.epochs[k].minute, k);
  // The jitter is tolerated when choosing epochs but kept in the output: the time is not rounded
  // to the full minute.
  EXPECT_EQ(file.epochs[2].second, 0.003);
  EXPECT_EQ(run.report.read.epochsDecimated, 3);
  EXPECT_NE(run.output.find("    60.000                                                  INTERVAL"),
            std::string::npos);
}

TEST(ObservationConverter, EpochLimitStopsReadingAfterTheLastEpochWritten) {
  std::vector<SourceEpoch> epochs;
  for (int k = 0; k < 5; ++k) epochs.push_back(epochWith(epochStart(1, k, 0.0), {1, 2}));
  ObservationOptions options;
  options.maxEpochs = 2;
  const std::string input = prep_test::rinex2File(epochs);
  const auto run = convertObservationText(input, options);
  ASSERT_TRUE(run.converted) << run.error.message;
  EXPECT_EQ(tokenView(run.output).epochs.size(), 2u);
  EXPECT_TRUE(run.report.read.stoppedAtLimit);
  // Four header lines, then two epochs of three lines each.
  EXPECT_EQ(run.report.read.lastLineRead, 4 + 2 * 3);
}

TEST(ObservationConverter, SatelliteLimitKeepsTheFileOrder) {
  const auto run = convertObservationText(
      prep_test::rinex2File({epochWith(epochStart(0, 0, 0.0), {17, 3, 25, 9, 1})}), [] {
        ObservationOptions options;
        options.maxSatellites = 3;
        return options;
      }());
  ASSERT_TRUE(run.converted) << run.error.message;
  const auto file = tokenView(run.output);
  ASSERT_EQ(file.epochs.size(), 1u);
  // The first three satellites of the list are kept as they stand, with no sorting by PRN.
  EXPECT_EQ(file.epochs[0].prns, (std::vector<int>{17, 3, 25}));
  // epochWith gives each satellite 20000000 + PRN / 8, so G03 has .375. A value that ended up with
  // the wrong satellite would show.
  EXPECT_EQ(file.epochs[0].pseudoranges[1], 20000000.375);
  EXPECT_EQ(run.report.read.satellitesOverLimit, 2);
}

TEST(ObservationConverter, TwentySatellitesTakeAContinuationLine) {
  std::vector<int> prns;
  // The PRNs run from 32 down to 11, so order and cut are both visible: twenty are kept, down to
  // G13, and G12 and G11 go over the limit.
  for (int prn = 32; prn > 10; --prn) prns.push_back(prn);  // 22 satellites
  const auto run = convertObservationText(
      prep_test::rinex2File({epochWith(epochStart(0, 0, 0.0), prns, " 0.123456789")}));
  ASSERT_TRUE(run.converted) << run.error.message;
  // An epoch line holds twelve satellites, G32 to G21, in columns 33-68, with the clock offset
  // after them in columns 69-80. The other eight follow on a line with 32 blanks in front, and the
  // clock is not repeated there.
  EXPECT_NE(run.output.find(" 21  1  1  0  0  0.0000000  0 20G32G31G30G29G28G27G26G25G24G23G22"
                            "G21 0.123456789\n"
                            "                                G20G19G18G17G16G15G14G13\n"),
            std::string::npos);
  const auto file = tokenView(run.output);
  ASSERT_EQ(file.epochs.size(), 1u);
  EXPECT_EQ(file.epochs[0].prns.size(), 20u);
  EXPECT_EQ(file.epochs[0].prns.back(), 13);
  EXPECT_EQ(file.epochs[0].clock, 0.123456789);
  EXPECT_EQ(file.epochs[0].pseudoranges.back(), 20000000.0 + 13 / 8.0);
  EXPECT_EQ(run.report.read.satellitesOverLimit, 2);
}

TEST(ObservationConverter, NegativeClockNeverTouchesAFullSatelliteList) {
  struct Case {
    const char* label;
    int satellites;
    const char* clock;
    const char* written;
    double value;
  };
  // Written in full, -0.000954017 takes all twelve clock columns, so its minus would touch the
  // twelfth satellite, as in G12-0.000954017. When the twelve places are full the leading zero is
  // dropped, which leaves a blank in front. With eleven satellites, columns 66-68 are blank and
  // the zero stays. A missing offset is written as zero.
  constexpr Case kCases[] = {
      {"full line", 12, "-0.000954017", " -.000954017", -0.000954017},
      {"continued list", 13, "-0.000954017", " -.000954017", -0.000954017},
      {"room to spare", 11, "-0.000954017", "-0.000954017", -0.000954017},
      {"positive", 12, "  .000954017", " 0.000954017", 0.000954017},
      {"none", 12, "", " 0.000000000", 0.0},
  };
  for (const Case& row : kCases) {
    SCOPED_TRACE(row.label);
    std::vector<int> prns;
    for (int prn = 1; prn <= row.satellites; ++prn) prns.push_back(prn);
    const auto run = convertObservationText(
        prep_test::rinex2File({epochWith(epochStart(0, 0, 0.0), prns, row.clock)}));
    ASSERT_TRUE(run.converted) << run.error.message;
    // The match begins at the line feed, so one is added to reach the first column of the epoch
    // line; offset 68 is then column 69.
    const std::size_t epochLine = run.output.find("\n 21  1  1") + 1;
    EXPECT_EQ(run.output.substr(epochLine + 68, 12), row.written);
    const auto file = tokenView(run.output);
    ASSERT_EQ(file.epochs.size(), 1u);
    // Dropping the zero must change only the look of the number, not its value.
    EXPECT_EQ(file.epochs[0].clock, row.value);
    EXPECT_EQ(static_cast<int>(file.epochs[0].prns.size()), row.satellites);
  }
}

// The input fits its twelve columns with eight decimals, but with nine it would be -12.000000000,
// which is 13 characters. There is no leading zero to drop here, so the epoch cannot be written
// without losing digits.
TEST(ObservationConverter, ClockOffsetOutsideF12Point9IsRefused) {
  const auto run = convertObservationText(
      prep_test::rinex2File({epochWith(epochStart(0, 0, 0.0), {1}, "-12.00000000")}));
  EXPECT_FALSE(run.converted);
  EXPECT_EQ(run.error.line, 5);
  EXPECT_NE(run.error.message.find("F12.9"), std::string::npos);
}

TEST(ObservationConverter, EpochsWithoutAnySatelliteWithTheCodeAreDropped) {
  // One satellite has a blank C1 and the other a zero; both count as having no code.
  SourceEpoch empty{epochStart(0, 0, 30.0), {{4, ""}, {5, "0.000"}}, ""};
  const auto run = convertObservationText(prep_test::rinex2File(
      {epochWith(epochStart(0, 0, 0.0), {2}), empty, epochWith(epochStart(0, 1, 0.0), {6})}));
  ASSERT_TRUE(run.converted) << run.error.message;
  const auto file = tokenView(run.output);
  ASSERT_EQ(file.epochs.size(), 2u);
  // The second epoch of the output is the one at 00:01:00: the epoch in between is left out whole
  // and not written with an empty satellite list.
  EXPECT_EQ(file.epochs[1].prns, std::vector<int>{6});
  EXPECT_EQ(run.report.read.epochsWithoutCode, 1);
  EXPECT_EQ(run.report.read.satellitesWithoutCode, 2);
}

TEST(ObservationConverter, ElevenTypesTakeAContinuationLineAndThreeLinesPerSatellite) {
  // A types record names nine types to a line, so the last two need a second record. C1 is the
  // eleventh and last of them.
  std::string input =
      headerLine("     2.11           OBSERVATION DATA    G (GPS)", "RINEX VERSION / TYPE") +
      headerLine("  4000000.0000  3000000.0000  4000000.0000", "APPROX POSITION XYZ") +
      headerLine("    11    L1    L2    P1    P2    D1    D2    S1    S2    L5",
                 "# / TYPES OF OBSERV") +
      headerLine("          C5    C1", "# / TYPES OF OBSERV") + headerLine("", "END OF HEADER");
  input += " 21  1  1  0  0  0.0000000  0  2G 4G30\n";
  // Five values fit on a line, so eleven take three lines and C1 stands alone on the third. A
  // reader that took two lines per satellite would lose its place at the second satellite.
  for (const char* code : {"21000004.250", "21000030.750"}) {
    input += dataLine({"1.000", "2.000", "3.000", "4.000", "5.000"});
    input += dataLine({"6.000", "7.000", "8.000", "9.000", "10.000"});
    input += dataLine({code});
  }
  const auto run = convertObservationText(input);
  ASSERT_TRUE(run.converted) << run.error.message;
  EXPECT_EQ(run.report.outputTypes, (std::vector<std::string>{"L1", "L2", "C1", "P1"}));
  const auto file = tokenView(run.output);
  ASSERT_EQ(file.epochs.size(), 1u);
  EXPECT_EQ(file.epochs[0].prns, (std::vector<int>{4, 30}));
  EXPECT_EQ(file.epochs[0].pseudoranges, (std::vector<double>{21000004.25, 21000030.75}));
  // The numbers 1 to 10 follow the order of the types, so each output column can be traced: 1.000
  // is L1, 2.000 is L2 and 3.000 is P1, around the code in third place.
  EXPECT_NE(run.output.find("\n         1.000           2.000    21000004.250           3.000\n"),
            std::string::npos);
}

TEST(ObservationConverter, EventWithNewTypesMovesTheCodeColumn) {
  const std::string types = headerLine("     4    C1    L1    L2    P2", "# / TYPES OF OBSERV");
  std::string input = prep_test::rinex2File({epochWith(epochStart(0, 0, 0.0), {8})});
  // Flag 4 stands in column 29, and the count after it says that one header record follows. That
  // record moves C1 from the second column to the first.
  input += "                            4  1\n" + types;
  input += " 21  1  1  0  0 30.0000000  0  1G 8\n";
  input += dataLine({"21111111.125", "1234567.250", "2345678.375", "21111112.500"});
  const auto run = convertObservationText(input);
  ASSERT_TRUE(run.converted) << run.error.message;
  const auto file = tokenView(run.output);
  ASSERT_EQ(file.epochs.size(), 2u);
  EXPECT_EQ(file.epochs[0].pseudoranges[0], 20000001.0);
  // Read with the old order, this epoch would give 1234567.250, which is now L1.
  EXPECT_EQ(file.epochs[1].pseudoranges[0], 21111111.125);
  // The output keeps the order L1 L2 C1 P2, because its header is already written when the types
  // change.
  EXPECT_NE(run.output.find("\n   1234567.250     2345678.375    21111111.125    21111112.500\n"),
            std::string::npos);
}

TEST(ObservationConverter, NewSiteStopsTheConversionOnceEpochsAreWritten) {
  const std::string moved =
      headerLine("  4100000.0000  3000000.0000  4000000.0000", "APPROX POSITION XYZ");
  std::string input = prep_test::rinex2File({epochWith(epochStart(0, 0, 0.0), {8})});
  // Flag 3 announces a new site, with its position in the one record that follows.
  input += "                            3  1\n" + moved;
  input += " 21  1  1  0  0 30.0000000  0  1G 8\n";
  input += dataLine({"1234567.125", "21111111.125", "2345678.375", "21111112.500"});
  const auto run = convertObservationText(input);
  ASSERT_TRUE(run.converted) << run.error.message;
  EXPECT_EQ(tokenView(run.output).epochs.size(), 1u);
  EXPECT_TRUE(run.report.read.stoppedAtNewSite);
  EXPECT_EQ(run.report.read.lastLineRead, 7);
}

TEST(ObservationConverter, NewSiteBeforeTheFirstEpochWrittenMovesTheHeader) {
  const std::string moved =
      headerLine("  4100000.0000  3000000.0000  4000000.0000", "APPROX POSITION XYZ");
  const std::string header = prep_test::rinex2File({});
  // The built file without its header leaves just the epoch, which can then go after the event.
  const std::string epochs =
      prep_test::rinex2File({epochWith(epochStart(0, 0, 0.0), {8})}).substr(header.size());
  const auto run =
      convertObservationText(header + "                            3  1\n" + moved + epochs);
  ASSERT_TRUE(run.converted) << run.error.message;
  const auto file = tokenView(run.output);
  // No epoch has been written yet, so the new position can still replace the first one in the
  // header, and the conversion goes on.
  EXPECT_EQ(file.approx[0], 4100000.0);
  EXPECT_EQ(file.epochs.size(), 1u);
  EXPECT_FALSE(run.report.read.stoppedAtNewSite);
}

TEST(ObservationConverter, CarriageReturnsChangeNothing) {
  const std::string input = prep_test::readFile(prep_test::fixturePath("good_v2.o"));
  std::string withCr;
  for (const char c : input) {
    if (c == '\n') withCr.push_back('\r');
    withCr.push_back(c);
  }
  // The fixture with plain line feeds is checked against its expected file in an earlier test, so
  // its output can serve as the reference here.
  const auto lf = convertObservationText(input);
  const auto crlf = convertObservationText(withCr);
  ASSERT_TRUE(crlf.converted) << crlf.error.message;
  EXPECT_EQ(prep_test::withoutSecondLine(crlf.output), prep_test::withoutSecondLine(lf.output));
}

TEST(ObservationConverter, HeaderTextIsClearedOfWordsTheReaderTakesForLabels) {
  std::string input = prep_test::readFile(prep_test::fixturePath("good_v2.o"));
  const std::string marker =
      "STATION-1                                                   MARKER NAME";
  // Both the marker name and the source name below contain words that also occur in header labels.
  // A reader that looks for such words anywhere in a line would take these lines for other
  // records.
  input.replace(input.find(marker), marker.size(),
                "APPROXIMATELY HERE                                          MARKER NAME");
  ObservationOptions options;
  options.sourceName = "dir/HEADER.obs";
  const auto run = convertObservationText(input, options);
  ASSERT_TRUE(run.converted) << run.error.message;
  const auto file = tokenView(run.output);
  // The position comes back unchanged, so the marker line was not mistaken for APPROX POSITION
  // XYZ.
  EXPECT_EQ(file.approx[0], 4000000.1234);
  EXPECT_EQ(file.approx[2], -4000000.9012);
  EXPECT_EQ(run.output.find("ORIGEM"), std::string::npos);
  // The marker record stays, but its 60 columns of text are blank.
  EXPECT_NE(run.output.find("\n" + std::string(60, ' ') + "MARKER NAME\n"), std::string::npos);
}

// Each malformed input stops the conversion with the line at fault.
TEST(ObservationConverter, AMalformedEpochIsLeftOutAndTheRestConverted) {
  // Two good epochs around one whose C1 cannot be read, then an event cut by the file's end:
  // both left out with a warning naming their line, the good ones converted.
  std::vector<SourceEpoch> epochs = {
      {epochStart(0, 0, 0.0), {{1, "20000001.000"}, {2, "21000002.000"}}, ""},
      {epochStart(0, 0, 30.0), {{1, "20000011.000"}, {2, "1.2.3"}}, ""},
      {epochStart(0, 1, 0.0), {{1, "20000021.000"}, {2, "21000022.000"}}, ""}};
  const std::string text = prep_test::rinex2File(epochs) +
                           "                            4  3\nONE RECORD ONLY" +
                           std::string(45, ' ') + "COMMENT\n";
  const auto run = convertObservationText(text);
  ASSERT_TRUE(run.converted) << run.error.message;
  const auto file = tokenView(run.output);
  ASSERT_EQ(file.epochs.size(), 2u);
  // This is the third epoch of the input: after the unreadable one the reader has to find the next
  // epoch line again.
  EXPECT_EQ(file.epochs[1].pseudoranges[1], 21000022.0);
  // The epoch with the unreadable value and the event cut short both count as malformed.
  EXPECT_EQ(run.report.read.malformedEpochs, 2);
  ASSERT_GE(run.report.warnings.size(), 2u);
  EXPECT_EQ(run.report.warnings[0].line, 10);  // 4 header lines, 3 per epoch, G02 of the second
  EXPECT_NE(run.report.warnings[0].message.find("valor ilegivel do tipo C1 do satelite G02"),
            std::string::npos);
  EXPECT_NE(run.report.warnings[1].message.find("dentro de registros especiais"),
            std::string::npos);
}

TEST(ObservationConverter, MalformedInputsNameTheirLine) {
  struct Case {
    const char* file;
    long line;
    const char* message;
  };
  constexpr Case kCases[] = {
      {"obs_empty.o", 0, "arquivo vazio"},
      {"obs_not_rinex.o", 1, "nao e RINEX VERSION / TYPE"},
      {"obs_version5.o", 1, "versao RINEX 5.00 nao suportada"},
      {"obs_is_nav.o", 1, "nao e um arquivo de observacao"},
      {"obs_no_end_of_header.o", 3, "antes de END OF HEADER"},
      {"obs_types_short.o", 4, "faltam tipos de observacao"},
      {"obs_types_orphan.o", 3, "sem registro inicial"},
      {"obs_no_types.o", 3, "sem # / TYPES OF OBSERV"},
      {"obs_no_approx.o", 3, "sem APPROX POSITION XYZ"},
      {"obs_bad_approx.o", 2, "valor ilegivel em APPROX POSITION XYZ"},
      {"obs_bad_interval.o", 4, "INTERVAL ilegivel"},
      {"obs_glo_time.o", 4, "escala de tempo GLO"},
      {"obs_no_code.o", 4, "nao tem o codigo C1"},
      {"obs_misaligned_epoch.o", 5, "linha de epoca esperada"},
      {"obs_bad_flag.o", 5, "flag de epoca '7' invalido"},
      {"obs_bad_count.o", 5, "numero de satelites ilegivel"},
      {"obs_bad_date.o", 5, "data ou hora impossivel"},
      {"obs_bad_seconds.o", 5, "segundos ilegiveis"},
      {"obs_bad_satellite.o", 5, "satelite ilegivel na lista: 'X05'"},
      {"obs_missing_continuation.o", 6, "continuacao da lista de satelites esperada"},
      {"obs_bad_value.o", 6, "valor ilegivel do tipo C1 do satelite G07 (colunas 33-46)"},
      {"obs_bad_lli.o", 6, "indicador LLI/SSI invalido do tipo L1 do satelite G07"},
      {"obs_truncated_data.o", 0, "o arquivo termina dentro da epoca da linha 5"},
      {"obs_bad_clock.o", 5, "relogio do receptor ilegivel"},
      {"obs_no_epochs.o", 0, "nenhuma epoca convertida"},
      {"obs_v3_epoch_marker.o", 5, "registro de epoca esperado ('>'"},
      {"obs_v3_blank_type.o", 3, "tipo de observacao 3 em branco"},
  };
  for (const Case& row : kCases) {
    SCOPED_TRACE(row.file);
    const std::string path = prep_test::fixturePath(std::string("bad/") + row.file);
    ASSERT_TRUE(prep_test::fileExists(path));
    const auto run = convertObservationText(prep_test::readFile(path));
    EXPECT_FALSE(run.converted);
    EXPECT_EQ(run.error.line, row.line);
    // Only a part of the message is compared, and the whole text is printed when it does not
    // match.
    EXPECT_NE(run.error.message.find(row.message), std::string::npos) << run.error.message;
  }
}

}  // namespace
