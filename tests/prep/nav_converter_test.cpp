/*
 * Converts navigation text, from fixtures or assembled here, and checks the output, the report and
 * the error against values worked out beforehand. convertNavigationText returns all three in one
 * run, so a test first settles whether the conversion succeeded and then looks at the parts that
 * matter. The later tests build their input from pieces: recordWithLastLine swaps the end of a
 * fixture record, and versionLine makes a header line for a chosen kind of file.
 */
#include "prep/nav_converter.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "prep_test_support.h"

namespace {

using prep_test::convertNavigationText;

TEST(NavigationConverter, Rinex2RecordsAreNormalisedAsWorkedOutByHand) {
  // Glued negatives, a seconds field glued to a negative clock bias, .xxxD values, E and
  // lower-case d exponents, last orbit lines of one, two and four values, a blank line.
  const auto run = convertNavigationText(prep_test::readFile(prep_test::fixturePath("good_v2.n")),
                                         "fixtures/good_v2.n");
  ASSERT_TRUE(run.converted) << run.error.message;
  const std::string expected = prep_test::readFile(prep_test::fixturePath("good_v2.n.expected"));
  // The second line is taken out of both texts, so the comparison covers everything but that line.
  EXPECT_EQ(prep_test::withoutSecondLine(run.output), prep_test::withoutSecondLine(expected));
  EXPECT_EQ(run.report.recordsWritten, 3);
  // A last orbit line with one value leaves three of its four fields blank, one with two leaves
  // two, and the full one adds none.
  EXPECT_EQ(run.report.blankFields, 3 + 2);
}

TEST(NavigationConverter, Rinex3GpsRecordsAreKeptAndOtherSystemsDropped) {
  // GLONASS (three orbit lines) and Galileo (seven, short last) records between GPS ones,
  // a blank-padded PRN, D and E exponents, four-digit years, GPSA/GPSB ionosphere.
  const auto run =
      convertNavigationText(prep_test::readFile(prep_test::fixturePath("good_v3.n")), "good_v3.n");
  ASSERT_TRUE(run.converted) << run.error.message;
  const std::string expected = prep_test::readFile(prep_test::fixturePath("good_v3.n.expected"));
  EXPECT_EQ(prep_test::withoutSecondLine(run.output), prep_test::withoutSecondLine(expected));
  EXPECT_EQ(run.report.recordsWritten, 2);
  // The GLONASS and Galileo records count once each, however many orbit lines they have. They must
  // be skipped whole, or their remaining lines would be taken for the start of the next GPS
  // record.
  EXPECT_EQ(run.report.otherSystemRecords, 2);
}

TEST(NavigationConverter, EveryValueIsOneTokenOfAtMost19Characters) {
  const auto run = convertNavigationText(prep_test::readFile(prep_test::fixturePath("good_v2.n")));
  ASSERT_TRUE(run.converted);
  std::istringstream in(run.output.substr(run.output.find("END OF HEADER")));
  std::string token;
  in >> token >> token >> token;  // END OF HEADER
  int values = 0;
  while (in >> token) {
    // A record is 38 tokens: seven for the PRN and the epoch, three clock values and seven orbit
    // lines of four. Tokens 0 to 6 of each record are plain numbers without an exponent, so the D
    // checks skip them.
    const bool epochField = values % 38 < 7;
    if (!epochField) {
      SCOPED_TRACE(token);
      // A negative value takes exactly 19 characters, as in -1.735473051667D-05: the sign, 14 for
      // the digits and point, and four for the exponent.
      EXPECT_LE(token.size(), 19u);
      EXPECT_NE(token.find('D'), std::string::npos);
      // Past the first character a minus may stand only right after the D. In two glued values
      // such as 1.0D+00-2.0D+00 the first such minus follows a digit, which fails here.
      EXPECT_EQ(token.find('-', 1) == std::string::npos || token[token.find('-', 1) - 1] == 'D',
                true);
    }
    ++values;
  }
  // The total also guards the modulo above: one value lost or split would shift each later record.
  EXPECT_EQ(values, 3 * 38);
}

TEST(NavigationConverter, MalformedInputsNameTheirLine) {
  struct Case {
    const char* file;
    long line;
    const char* message;
  };
  constexpr Case kCases[] = {
      {"nav_empty.n", 0, "arquivo vazio"},
      {"nav_is_obs.n", 1, "nao e um arquivo de navegacao"},
      {"nav_glonass.n", 1, "GLONASS"},
      {"nav_version.n", 1, "versao RINEX 5.00 nao suportada"},
      {"nav_v3_galileo_only.n", 0, "nenhum registro GPS no arquivo (o cabecalho diz sistema 'E'"},
      {"nav_no_end_of_header.n", 2, "antes de END OF HEADER"},
      {"nav_bad_ion.n", 2, "coeficientes da ionosfera"},
      {"nav_bad_prn.n", 3, "colunas 1-2"},
      {"nav_bad_date.n", 3, "colunas 7-8"},
      {"nav_bad_seconds.n", 3, "segundos ilegiveis"},
      {"nav_bad_value.n", 4, "colunas 42-60: '4.026596389650D-0X'"},
      {"nav_missing_orbit_line.n", 10, "linha de orbita 7 do PRN 1 esperada"},
      {"nav_truncated.n", 6, "falta a linha de orbita 4"},
      {"nav_value_out_of_range.n", 5, "fora do intervalo do formato D19.12 na linha 5"},
      {"nav_no_gps.n", 0, "nenhum registro GPS"},
      {"nav_v3_orphan_line.n", 3, "primeira linha de um registro esperada"},
  };
  for (const Case& row : kCases) {
    SCOPED_TRACE(row.file);
    const std::string path = prep_test::fixturePath(std::string("bad/") + row.file);
    // Checked before reading, so that a missing fixture is reported as missing and not as a wrong
    // message. ASSERT leaves the test at once, so later rows are not tried.
    ASSERT_TRUE(prep_test::fileExists(path));
    const auto run = convertNavigationText(prep_test::readFile(path));
    EXPECT_FALSE(run.converted);
    EXPECT_EQ(run.error.line, row.line);
    EXPECT_NE(run.error.message.find(row.message), std::string::npos) << run.error.message;
  }
}

}  // namespace

namespace {

// One RINEX 2 record (lines 3 to 10) whose last orbit line is given.
std::string recordWithLastLine(const std::string& lastLine) {
  std::string text = prep_test::readFile(prep_test::fixturePath("bad/nav_value_out_of_range.n"));
  // Both strings are 22 characters long, so the fields after the replaced value keep their
  // columns. The new value is in range, which leaves the last line as the one thing under test.
  text.replace(text.find("    2.67662107944D+100"), 22, "   -2.676621079440D-06");
  // Searching from the end finds the start of the last orbit line, and everything from there gives
  // way to the caller's text.
  return text.substr(0, text.rfind("    5.195760000000D+05")) + lastLine + "\n";
}

// Line 10 holds the transmission time, the fit interval and the two spare fields.
TEST(NavigationConverter, ThreeDigitExponentsAreReadAndUnreadableSparesWarned) {
  // With three exponent digits the D is gone and the sign follows the mantissa directly. The value
  // ending in -315 is below the smallest normal double, about 2.2E-308, and must still be read and
  // not refused.
  const auto tiny = convertNavigationText(recordWithLastLine(
      "    5.195760000000D+05 4.000000000000D+00 0.499063314480-269 0.664593648549-315"));
  ASSERT_TRUE(tiny.converted) << tiny.error.message;
  EXPECT_TRUE(tiny.report.warnings.empty());
  // Below 1E-99, out of D19.12's reach and zero for every use: written as 0.0.
  EXPECT_EQ(tiny.report.tinyValues, 2);
  EXPECT_NE(tiny.output.find(" 5.195760000000D+05 4.000000000000D+00 0.000000000000D+00 "
                             "0.000000000000D+00\n"),
            std::string::npos);

  const auto spare = convertNavigationText(recordWithLastLine(
      "    5.195760000000D+05 4.000000000000D+00        XYZ        0.000000000000D+00"));
  ASSERT_TRUE(spare.converted) << spare.error.message;
  ASSERT_EQ(spare.report.warnings.size(), 1u);
  // The text stands in the third field, columns 42-60, which is a spare, so it costs a warning and
  // not the file.
  EXPECT_EQ(spare.report.warnings[0].line, 10);
  EXPECT_NE(spare.report.warnings[0].message.find("colunas 42-60: 'XYZ'"), std::string::npos);
  EXPECT_EQ(spare.report.unreadableSpares, 1);

  // The same text one field earlier, in columns 23-41, falls on the fit interval. That value is
  // used, so the conversion has to fail.
  const auto used = convertNavigationText(recordWithLastLine(
      "    5.195760000000D+05        XYZ        0.000000000000D+00 0.000000000000D+00"));
  EXPECT_FALSE(used.converted);
  EXPECT_EQ(used.error.line, 10);
  EXPECT_NE(used.error.message.find("na linha 10, colunas 23-41: 'XYZ'"), std::string::npos);
}

// Files that are no GPS observation or navigation file are named for what they are, by
// both subcommands.
TEST(Converters, OtherKindsOfFileAreNamedForWhatTheyAre) {
  const auto versionLine = [](const std::string& data) {
    std::string line = data;
    // Padding to 60 columns puts the label in column 61, where RINEX headers keep it.
    line.resize(60, ' ');
    return line + "RINEX VERSION / TYPE\n";
  };
  struct Case {
    std::string firstLine;
    const char* said;
  };
  const Case kCases[] = {
      {versionLine("     2.11           METEOROLOGICAL DATA"), "arquivo meteorologico"},
      {versionLine("     2.11           G: GLONASS NAV DATA"), "navegacao GLONASS"},
      {versionLine("     2              L GALILEO NAVIGATION"), "navegacao Galileo (tipo L"},
      {versionLine("     2.12           Q"), "navegacao QZSS (tipo Q"},
  };
  for (const Case& row : kCases) {
    SCOPED_TRACE(row.said);
    // The header is complete and has no records, so the refusal must come from the first line
    // alone.
    const std::string input = row.firstLine + std::string(60, ' ') + "END OF HEADER\n";
    const auto nav = convertNavigationText(input);
    const auto obs = prep_test::convertObservationText(input);
    for (const ConversionError& error : {nav.error, obs.error}) {
      EXPECT_EQ(error.line, 1);
      EXPECT_NE(error.message.find(row.said), std::string::npos) << error.message;
      EXPECT_NE(error.message.find("so arquivos RINEX de observacao ou de navegacao GPS"),
                std::string::npos);
    }
    EXPECT_FALSE(nav.converted);
    EXPECT_FALSE(obs.converted);
  }
  // QZSS records in a RINEX 2 file of type N are named at their first line.
  const auto qzss = convertNavigationText(
      versionLine("     2.12           N                   J") + std::string(60, ' ') +
      "END OF HEADER\nJ 1 12 10 31  0  0  0.0-1.735473051667D-05-6.707523425575D-12\n");
  EXPECT_FALSE(qzss.converted);
  EXPECT_EQ(qzss.error.line, 3);
  EXPECT_NE(qzss.error.message.find("registro de navegacao QZSS"), std::string::npos);
}

}  // namespace
