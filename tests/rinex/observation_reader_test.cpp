/*
 * Checks what the observation reader stores, prints and reports on input it can read, and how the
 * interactive readObservationFile behaves. Most tests make a store, feed it a fixture or a text
 * built from helpers, and compare the store and the returned progress and problem texts, where
 * empty problems mean that no warning was given. The texts follow the order of reading: position,
 * end of header, then for each epoch its line and four fields per satellite. The dialogue tests
 * take their answers from console input and compare captured standard output.
 */
#include "rinex/observation_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "console/console.h"
#include "tests/rinex/observation_text.h"
#include "tests/rinex/rinex_test_support.h"

namespace {

using rinex_test::fixturePath;
using rinex_test::kHeader;
using rinex_test::occurrences;
using rinex_test::prnList;
using rinex_test::pseudorangeFor;
using rinex_test::readFixture;
using rinex_test::ReadResult;
using rinex_test::readText;
using rinex_test::satellite;
using rinex_test::satellitesFor;

TEST(ObservationReader, ReadsTheAcceptedFixture) {
  auto store = rinex_test::makeStore();
  const ReadResult result = readFixture("accepted.05o", 3, *store);
  EXPECT_EQ(result.problems, "");
  EXPECT_EQ(result.progress,
            "\nProcesando epoca : 1 \nProcesando epoca : 2 \nProcesando epoca : 3 ");
  EXPECT_EQ(store->approx.x, -3976219.5082);
  EXPECT_EQ(store->approx.y, 3382372.5671);
  EXPECT_EQ(store->approx.z, 3652512.9849);
  ASSERT_EQ(store->epochCount, 3);

  const ObservationEpoch& first = store->epochs[0];
  EXPECT_EQ(first.year, 5);
  EXPECT_EQ(first.month, 4);
  EXPECT_EQ(first.day, 2);
  EXPECT_EQ(first.hour, 0);
  EXPECT_EQ(first.minute, 0);
  EXPECT_EQ(first.second, 0.0f);
  ASSERT_EQ(first.satelliteCount, 3);
  EXPECT_EQ(first.prn[0], 3);
  EXPECT_EQ(first.prn[1], 7);
  EXPECT_EQ(first.prn[2], 8);
  // Exact comparison is meant: the reader has to keep double precision. A float steps by 2 at this
  // size, so a detour through float would turn 24767686.375 into 24767686.
  EXPECT_EQ(first.pseudorange[0], 24767686.375);
  EXPECT_EQ(first.pseudorange[1], 24361933.475);
  EXPECT_EQ(first.pseudorange[2], 23407378.219);

  EXPECT_EQ(store->epochs[1].second, 30.004f);
  EXPECT_EQ(store->epochs[1].satelliteCount, 0);

  const ObservationEpoch& third = store->epochs[2];
  EXPECT_EQ(third.minute, 1);
  EXPECT_EQ(third.second, 0.5f);
  ASSERT_EQ(third.satelliteCount, 9);
  const int prns[9] = {3, 7, 8, 11, 19, 20, 24, 28, 31};
  const double pseudoranges[9] = {21565852.190, 22276378.821, 20311445.258,
                                  22613015.950, 23000000.125, 24000000.250,
                                  25000000.375, 20500000.500, 21500000.625};
  for (int k = 0; k < 9; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(third.prn[k], prns[k]);
    EXPECT_EQ(third.pseudorange[k], pseudoranges[k]);
  }
}

TEST(ObservationReader, ReadsOnlyTheEpochsAsked) {
  auto store = rinex_test::makeStore();
  const ReadResult result = readFixture("accepted.05o", 1, *store);
  EXPECT_EQ(result.progress, "\nProcesando epoca : 1 ");
  EXPECT_EQ(store->epochCount, 1);
  EXPECT_EQ(store->epochs[1].second, 0.0f);  // never read
}

TEST(ObservationReader, ZeroEpochsReadsOnlyThePosition) {
  auto store = rinex_test::makeStore();
  // A count left by an earlier load; the 0 expected below must therefore come from the reader.
  store->epochCount = 3;
  const ReadResult result = readFixture("accepted.05o", 0, *store);
  EXPECT_EQ(result.progress, "");
  EXPECT_EQ(result.problems, "");
  EXPECT_EQ(store->epochCount, 0);
  EXPECT_EQ(store->approx.x, -3976219.5082);
  EXPECT_EQ(store->epochs[0].satelliteCount, 0);
}

// The label needs its six letters APPROX, and the coordinates are the three tokens just before it,
// filled from the right. With "1.5 2.5 APPROX" it is x that is missing, giving 0, 1.5, 2.5 and a
// warning that counts 2 fields. A token that does not start with a number gives 0 on its own axis
// and a warning, while the other two are kept; "1.5x" is taken whole and reads as 1.5.
TEST(ObservationReader, PositionIsTheThreeTokensBeforeApprox) {
  const struct {
    const char* label;
    const char* header;
    double x, y, z;
    const char* warning;  // part of the message, or "" for none
  } cases[] = {
      {"three numbers", "1.5 2.5 3.5 APPROX POSITION XYZ", 1.5, 2.5, 3.5, ""},
      {"more tokens before", "a b c 1.5 2.5 3.5 APPROX", 1.5, 2.5, 3.5, ""},
      {"label prefix", "1.5 2.5 3.5 APPROXIMATE", 1.5, 2.5, 3.5, ""},
      {"two tokens", "1.5 2.5 APPROX", 0.0, 1.5, 2.5, "so 2 campo(s)"},
      {"one token", "7.25 APPROX", 0.0, 0.0, 7.25, "so 1 campo(s)"},
      {"label first", "APPROX POSITION XYZ", 0.0, 0.0, 0.0, "so 0 campo(s)"},
      {"text among them", "1.5 POSITION 3.5 APPROX", 1.5, 0.0, 3.5,
       "coordenada aproximada y (\"POSITION\")"},
      {"number prefix of a token", "1.5x 2.5 3.5 APPROX", 1.5, 2.5, 3.5, ""},
      {"APPRO is not the label", "1.5 2.5 3.5 APPRO 4.5 APPROX", 3.5, 0.0, 4.5,
       "coordenada aproximada y (\"APPRO\")"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.label);
    auto store = rinex_test::makeStore();
    const ReadResult result = readText(std::string(row.header) + "\n END OF HEADER\n", 0, *store);
    EXPECT_EQ(store->approx.x, row.x);
    EXPECT_EQ(store->approx.y, row.y);
    EXPECT_EQ(store->approx.z, row.z);
    // An empty string is found in any text, so the rows without a warning need this exact check.
    if (row.warning[0] == '\0') {
      EXPECT_EQ(result.problems, "");
    } else {
      EXPECT_NE(result.problems.find(row.warning), std::string::npos) << result.problems;
    }
  }
}

TEST(ObservationReader, HeaderEndsAtTheFirstTokenStartingWithHeader) {
  auto store = rinex_test::makeStore();
  // HEADE is one letter short and is passed over together with the 9. HEADERS ends the header, so
  // the next token, 05, is already the year of the first epoch.
  const std::string text =
      "1 2 3 APPROX HEADE 9 HEADERS\n 05  4  2  0  0  0.0  0 1G05 0.0\n" + satellite("20000005.5");
  const ReadResult result = readText(text, 1, *store);
  EXPECT_EQ(result.problems, "");
  ASSERT_EQ(store->epochCount, 1);
  EXPECT_EQ(store->epochs[0].prn[0], 5);
  EXPECT_EQ(store->epochs[0].pseudorange[0], 20000005.5);
}

// The pseudorange is the third of the four fields. A number ends where its text can no longer
// continue, and the rest is the next field: "20000000.5c" gives 20000000.5 and then "c". Line
// breaks count as blanks.
TEST(ObservationReader, FieldsFollowFormattedReadRules) {
  const struct {
    const char* label;
    const char* satelliteData;
    double pseudorange;
  } cases[] = {
      {"whitespace-separated", "a b 20000000.5 d\n", 20000000.5},
      {"number stops before glued text, which is the fourth token", "a b 20000000.5c\n",
       20000000.5},
      {"exponent without digits is the fourth token", "a b 7.5e\n", 7.5},
      {"exponent", "a b 2.5E7 d\n", 25000000.0},
      {"values spread over lines", "a\nb\n\n 20000000.5\n d\n", 20000000.5},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.label);
    auto store = rinex_test::makeStore();
    // The second epoch shows where reading of the first one stopped: one field too many or too few
    // there would shift its PRN and pseudorange.
    const std::string text = std::string(kHeader) + " 05  4  2  0  0  0.0  0  1G05 0.0\n" +
                             row.satelliteData + " 05  4  2  0  0 30.0  0  1G06 0.0\n" +
                             satellite("21000000.5");
    const ReadResult result = readText(text, 2, *store);
    EXPECT_EQ(result.problems, "");
    ASSERT_EQ(store->epochCount, 2);
    EXPECT_EQ(store->epochs[0].pseudorange[0], row.pseudorange);
    EXPECT_EQ(store->epochs[1].prn[0], 6);
    EXPECT_EQ(store->epochs[1].pseudorange[0], 21000000.5);
  }
}

TEST(ObservationReader, EpochLineWithSingleBlanksIsRead) {
  auto store = rinex_test::makeStore();
  const std::string text =
      std::string(kHeader) + "05 4 2 0 0 59.9999999 0 1G05 -0.5\n" + satellite("20000005.5");
  const ReadResult result = readText(text, 1, *store);
  EXPECT_EQ(result.problems, "");
  ASSERT_EQ(store->epochCount, 1);
  // Near 60 a float steps by about 0.000004, so the literal and the stored seconds both round to
  // 60.0. A stored value of 60 is therefore possible for text below 60.
  EXPECT_EQ(store->epochs[0].second, 59.9999999f);
  EXPECT_EQ(store->epochs[0].pseudorange[0], 20000005.5);
}

TEST(ObservationReader, TwoDigitCountTakesEntriesFromContinuationLines) {
  auto store = rinex_test::makeStore();
  // The count is glued to the list, and the line holds twelve entries followed by the clock
  // offset. With 14 declared, the reader has to take the offset first and then fetch G13 and G14
  // from the next token.
  const std::string text = std::string(kHeader) + " 05  4  2  0  0  0.0  0 14" + prnList(1, 12) +
                           "  0.000123456\n" + "                                " +
                           prnList(13, 14) + "\n" + satellitesFor(1, 14);
  const ReadResult result = readText(text, 1, *store);
  EXPECT_EQ(result.problems, "");
  ASSERT_EQ(store->epochCount, 1);
  ASSERT_EQ(store->epochs[0].satelliteCount, 14);
  for (int k = 0; k < 14; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(store->epochs[0].prn[k], k + 1);
    EXPECT_EQ(store->epochs[0].pseudorange[k], pseudorangeFor(k + 1));
  }
}

TEST(ObservationReader, ClockOffsetGluedAfterTheTwelfthEntry) {
  const struct {
    const char* label;
    int count;
  } cases[] = {{"twelve", 12}, {"sixteen", 16}};
  for (const auto& row : cases) {
    SCOPED_TRACE(row.label);
    auto store = rinex_test::makeStore();
    // Twelve entries of three characters end at G12, so what is left of the token, "-0.000954017",
    // is the clock offset. With 12 declared the satellite data follows at once; with 16 the four
    // remaining entries come first.
    std::string text = std::string(kHeader) + " 05  4  2  0  0  0.0  0 " +
                       std::to_string(row.count) + prnList(1, 12) + "-0.000954017\n";
    if (row.count > 12) text += "    " + prnList(13, row.count) + "\n";
    text += satellitesFor(1, row.count);
    const ReadResult result = readText(text, 1, *store);
    EXPECT_EQ(result.problems, "");
    ASSERT_EQ(store->epochCount, 1);
    ASSERT_EQ(store->epochs[0].satelliteCount, row.count);
    for (int k = 0; k < row.count; ++k) {
      SCOPED_TRACE(k);
      EXPECT_EQ(store->epochs[0].prn[k], k + 1);
      EXPECT_EQ(store->epochs[0].pseudorange[k], pseudorangeFor(k + 1));
    }
  }
}

TEST(ObservationReader, OtherSystemsAreReadAndLeftOut) {
  auto store = rinex_test::makeStore();
  // The data of each listed satellite has to be consumed, even when it is not kept. In
  // 4G01R05E11G07 the first and fourth go to slots 0 and 1; skipping R05 without reading its
  // fields would give G07 the wrong pseudorange.
  const std::string text =
      std::string(kHeader) + " 05  4  2  0  0  0.0  0  4G01R05E11G07 0.0\n" +
      satellite("20000001.5") + satellite("19000005.5") + satellite("19000011.5") +
      satellite("20000007.5") + " 05  4  2  0  0 30.0  0  3S20C02J03 0.0\n" + satellite("1.5") +
      satellite("2.5") + satellite("3.5") + " 05  4  2  0  1  0.0  0  2I01X02 0.0\n" +
      satellite("4.5") + satellite("20000002.5");
  const ReadResult result = readText(text, 3, *store);
  ASSERT_EQ(store->epochCount, 3);
  ASSERT_EQ(store->epochs[0].satelliteCount, 2);
  EXPECT_EQ(store->epochs[0].prn[0], 1);
  EXPECT_EQ(store->epochs[0].prn[1], 7);
  EXPECT_EQ(store->epochs[0].pseudorange[0], 20000001.5);
  EXPECT_EQ(store->epochs[0].pseudorange[1], 20000007.5);
  EXPECT_EQ(store->epochs[1].satelliteCount, 0);
  ASSERT_EQ(store->epochs[2].satelliteCount, 1);  // X is no other system: GPS
  EXPECT_EQ(store->epochs[2].prn[0], 2);
  EXPECT_EQ(store->epochs[2].pseudorange[0], 20000002.5);
  // All three epochs contain other systems, but the warning is given once and names the first.
  EXPECT_EQ(occurrences(result.problems, "Aviso"), 1) << result.problems;
  EXPECT_NE(result.problems.find("epoca 1"), std::string::npos) << result.problems;
}

TEST(ObservationReader, KeepsTheFirstTwentyGpsSatellites) {
  auto store = rinex_test::makeStore();
  // The 23 entries are G01 to G12, R01 and G13 to G22, so 22 are GPS. R01 takes no slot, which
  // leaves PRN 1 to 20 in the twenty slots; G21 and G22 are dropped, and the warning gives the
  // full 22.
  const std::string text = std::string(kHeader) + " 05  4  2  0  0  0.0  0 23" + prnList(1, 12) +
                           "  0.000123456\n    " + "R01" + prnList(13, 22) + "\n" +
                           satellitesFor(1, 12) + satellite("1.5") + satellitesFor(13, 22);
  const ReadResult result = readText(text, 1, *store);
  ASSERT_EQ(store->epochCount, 1);
  ASSERT_EQ(store->epochs[0].satelliteCount, 20);
  for (int k = 0; k < 20; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(store->epochs[0].prn[k], k + 1);
    EXPECT_EQ(store->epochs[0].pseudorange[k], pseudorangeFor(k + 1));
  }
  EXPECT_NE(result.problems.find("22 satelites GPS"), std::string::npos) << result.problems;
}

TEST(ObservationReader, LongTokensAreReadWhole) {
  auto store = rinex_test::makeStore();
  // Tokens of 300, 200 and 500 characters: one that was split or cut would move every field after
  // it.
  const std::string text = std::string(300, 'h') + " " + kHeader +
                           " 05  4  2  0  0  0.0  0  1G05 0.0\n" + std::string(200, 'a') +
                           " b 20000005.5 " + std::string(500, 'd') + "\n";
  const ReadResult result = readText(text, 1, *store);
  EXPECT_EQ(result.problems, "");
  ASSERT_EQ(store->epochCount, 1);
  EXPECT_EQ(store->epochs[0].pseudorange[0], 20000005.5);
}

// A second load does not clear what lies beyond its own counts. Only epochCount and satelliteCount
// tell which slots are valid, so code that walks the arrays has to stop at them.
TEST(ObservationReader, SecondSmallerFileLeavesOldSlotsBeyondTheCounts) {
  auto store = rinex_test::makeStore();
  readFixture("accepted.05o", 3, *store);
  const ReadResult result = readFixture("smaller.05o", 1, *store);
  EXPECT_EQ(result.problems, "");
  ASSERT_EQ(store->epochCount, 1);
  EXPECT_EQ(store->approx.x, 1112189.9031);
  const ObservationEpoch& epoch = store->epochs[0];
  EXPECT_EQ(epoch.year, 7);
  EXPECT_EQ(epoch.second, 59.0f);
  ASSERT_EQ(epoch.satelliteCount, 2);
  EXPECT_EQ(epoch.prn[0], 30);
  EXPECT_EQ(epoch.prn[1], 6);
  EXPECT_EQ(epoch.pseudorange[0], 25128562.137);
  EXPECT_EQ(epoch.pseudorange[1], 21453377.631);
  EXPECT_EQ(epoch.prn[2], 8);  // slot of the first file's first epoch, beyond the new count
  EXPECT_EQ(store->epochs[2].satelliteCount, 9);  // epoch beyond the new count
}

using ObservationDialogue = rinex_test::DialogueTest;

// All that is printed before the file is opened. Both questions come first, so a failed open is
// reported only after the number of epochs has been answered.
constexpr char kDialogue[] =
    "\n\n\n          Lendo arquivo RINEX OBSERVACAO... \n\n"
    "\n\n\tENTRADA - Nome do arquivo de observacao: "
    "\tENTRADA - Numero de Epocas ( Maximo = 30) : ";

TEST_F(ObservationDialogue, PromptsLoadsAndLeavesLaterAnswersInTheStream) {
  auto store = rinex_test::makeStore();
  const std::string path = fixturePath("accepted.05o");
  // The third word belongs to whatever asks next, so the load must take two answers and leave the
  // rest of the line unread.
  answer(path + " 2 next");
  testing::internal::CaptureStdout();
  readObservationFile(*store);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, kDialogue + ("\n\n\nLoading the file : " + path + " ") +
                     "\nProcesando epoca : 1 \nProcesando epoca : 2 ");
  EXPECT_EQ(store->epochCount, 2);
  EXPECT_EQ(console::readWord(), "next");
}

TEST_F(ObservationDialogue, EpochCountOutsideTheRangeIsReadAgainSilently) {
  auto store = rinex_test::makeStore();
  const std::string path = fixturePath("accepted.05o");
  // "many" is no number, 31 is above the maximum of 30 and -1 is below 0; the 1 is the first
  // answer accepted. The exact output shows that the prompt is not repeated.
  answer(path + " many 31 -1 1");
  testing::internal::CaptureStdout();
  readObservationFile(*store);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out,
            kDialogue + ("\n\n\nLoading the file : " + path + " ") + "\nProcesando epoca : 1 ");
  EXPECT_EQ(store->epochCount, 1);
}

TEST_F(ObservationDialogue, FailedOpenAfterAGoodLoadChangesNothing) {
  auto store = rinex_test::makeStore();
  readFixture("accepted.05o", 3, *store);
  auto before = rinex_test::makeStore();
  // Copied as bytes because memcmp compares bytes below: plain assignment need not copy padding.
  // This relies on DataStore being trivially copyable, and it also catches writes beyond the
  // counts.
  std::memcpy(before.get(), store.get(), sizeof(DataStore));
  // A directory opens for reading on some systems and fails only when read.
  const std::string names[] = {"no-such-folder/" + std::string(120, 'n') + ".05o", fixturePath("")};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    answer(name + " 1");
    testing::internal::CaptureStdout();
    support::CapturedProblems captured;
    readObservationFile(*store);
    const std::string problems = captured.text();
    const std::string out = testing::internal::GetCapturedStdout();
    // The "Loading the file" line must be absent, so the reader has to know that the file can be
    // read before it prints it, even for a directory that opens.
    EXPECT_EQ(out, kDialogue);
    EXPECT_EQ(problems, "******* FALHA AO ABRIR !! ********* " + name + "\n");
    EXPECT_EQ(store->epochCount, 3);
    EXPECT_EQ(std::memcmp(before.get(), store.get(), sizeof(DataStore)), 0);
  }
}

}  // namespace
