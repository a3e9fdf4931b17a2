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
  EXPECT_EQ(prep_test::withoutSecondLine(run.output), prep_test::withoutSecondLine(expected));
  EXPECT_EQ(run.report.recordsWritten, 3);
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
    const bool epochField = values % 38 < 7;
    if (!epochField) {
      SCOPED_TRACE(token);
      EXPECT_LE(token.size(), 19u);
      EXPECT_NE(token.find('D'), std::string::npos);
      EXPECT_EQ(token.find('-', 1) == std::string::npos || token[token.find('-', 1) - 1] == 'D',
                true);
    }
    ++values;
  }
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
      {"nav_version.n", 1, "versao RINEX 4.00 nao suportada"},
      {"nav_v3_galileo_only.n", 1, "sem registros GPS"},
      {"nav_no_end_of_header.n", 2, "antes de END OF HEADER"},
      {"nav_bad_ion.n", 2, "coeficientes da ionosfera"},
      {"nav_bad_prn.n", 3, "colunas 1-2"},
      {"nav_bad_date.n", 3, "colunas 7-8"},
      {"nav_bad_seconds.n", 3, "segundos ilegiveis"},
      {"nav_bad_value.n", 4, "colunas 42-60: '4.026596389650D-0X'"},
      {"nav_missing_orbit_line.n", 10, "linha de orbita 7 do PRN 1 esperada"},
      {"nav_truncated.n", 6, "falta a linha de orbita 4"},
      {"nav_value_out_of_range.n", 3, "fora do intervalo"},
      {"nav_no_gps.n", 0, "nenhum registro GPS"},
      {"nav_v3_orphan_line.n", 3, "primeira linha de um registro esperada"},
  };
  for (const Case& row : kCases) {
    SCOPED_TRACE(row.file);
    const std::string path = prep_test::fixturePath(std::string("bad/") + row.file);
    ASSERT_TRUE(prep_test::fileExists(path));
    const auto run = convertNavigationText(prep_test::readFile(path));
    EXPECT_FALSE(run.converted);
    EXPECT_EQ(run.error.line, row.line);
    EXPECT_NE(run.error.message.find(row.message), std::string::npos) << run.error.message;
  }
}

}  // namespace
