/*
 * Checks what is gathered from a RINEX header when it is read word by word. A helper feeds the
 * words, with the mark for the first word of a line, into a HeaderFacts, closes it with
 * finishHeader and returns it; the tests then look at the version, the observation types and the
 * two questions answered from them. Since a label stands at the end of its line, the words before
 * it get their meaning only once it arrives.
 */
#include "rinex/header_facts.h"

#include <gtest/gtest.h>

#include "rinex/field_scanner.h"
#include "tests/rinex/rinex_test_support.h"

namespace {

// Splitting at white space drops the column positions, so line starts are the sole trace of the
// layout that reaches the facts. finishHeader must come after the last word and before the facts
// are read, as no further line start follows to mark the end of the last line. The facts are
// returned by value and outlive the file.
HeaderFacts factsOf(const std::string& header) {
  auto file = rinex_test::fileWithText(header);
  FieldScanner in = makeFieldScanner(file.get());
  HeaderFacts facts;
  std::string token;
  bool startsLine = false;
  while (scanWord(in, token, startsLine)) noteHeaderToken(facts, token, startsLine);
  finishHeader(facts);
  return facts;
}

// The version is kept as written, "2" or "2.10", and taken only from a line that carries the
// version label. A number on a comment line, or on the line above the label, leaves it empty, and
// an empty version does not count as a later one.
TEST(HeaderFacts, VersionComesFromTheVersionLine) {
  const struct {
    const char* label;
    const char* header;
    const char* version;
    bool later;
  } cases[] = {
      {"RINEX 2.10",
       "     2.10           OBSERVATION DATA    G (GPS)             RINEX VERSION / TYPE\n", "2.10",
       false},
      {"RINEX 2 without decimals",
       "     2              NAVIGATION DATA                         RINEX VERSION / TYPE\n", "2",
       false},
      {"RINEX 3.02",
       "     3.02           N: GNSS NAV DATA    G: GPS              RINEX VERSION / TYPE\n", "3.02",
       true},
      {"RINEX 4",
       "     4.00           N: GNSS NAV DATA    M                   RINEX VERSION / TYPE\n", "4.00",
       true},
      {"no version line", "     3.02           some comment                            COMMENT\n",
       "", false},
      {"label on another line than the number", "3.02\nRINEX VERSION / TYPE\n", "", false},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.label);
    const HeaderFacts facts = factsOf(row.header);
    EXPECT_EQ(facts.version, row.version);
    EXPECT_EQ(isLaterRinexVersion(facts), row.later);
  }
}

// The pseudorange is in place only with exactly four types and C1 or P1 as the third. Four types
// with L2 third misplace it, and so do 3, 7, 9 or 12 types even though C1 is third. Without a
// types line the count stays -1 and nothing is reported as misplaced.
TEST(HeaderFacts, ObservationTypesTellWhetherTheThirdIsACode) {
  const struct {
    const char* label;
    const char* header;
    int count;
    bool misplaces;
  } cases[] = {
      {"four, code third",
       "     4    L1    L2    C1    P2                              # / TYPES OF OBSERV\n", 4,
       false},
      {"four, P code third",
       "     4    L1    L2    P1    P2                              # / TYPES OF OBSERV\n", 4,
       false},
      {"four, phase third",
       "     4    L1    C1    L2    P2                              # / TYPES OF OBSERV\n", 4,
       true},
      {"seven", "     7    L1    L2    C1    P2    P1    S1    S2            # / TYPES OF OBSERV\n",
       7, true},
      {"nine, last glued to the label",
       "     9    L1    L2    C1    P1    P2    D1    D2    S1    S2# / TYPES OF OBSERV\n", 9,
       true},
      {"twelve over two lines",
       "    12    L1    L2    C1    P1    P2    D1    D2    S1    S2# / TYPES OF OBSERV\n"
       "          L5    C5    S5                                    # / TYPES OF OBSERV\n",
       12, true},
      {"three", "     3    L1    L2    C1                                    # / TYPES OF OBSERV\n",
       3, true},
      {"no types line",
       "  -3976219.5082  3382372.5671  3652512.9849                  APPROX POSITION XYZ\n", -1,
       false},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.label);
    const HeaderFacts facts = factsOf(row.header);
    EXPECT_EQ(facts.observationTypeCount, row.count);
    EXPECT_EQ(misplacesPseudorange(facts), row.misplaces);
  }
}

// The continuation line has no count, so its first word "L5" is already a type and is appended
// after those of the first line. The "#" of the label touches the ninth type, and "S2#" must be
// stored as "S2".
TEST(HeaderFacts, TypesOverTwoLinesKeepTheirOrder) {
  const HeaderFacts facts = factsOf(
      "    11    L1    L2    C1    P1    P2    D1    D2    S1    S2# / TYPES OF OBSERV\n"
      "          L5    C5                                          # / TYPES OF OBSERV\n");
  const std::vector<std::string> expected = {"L1", "L2", "C1", "P1", "P2", "D1",
                                             "D2", "S1", "S2", "L5", "C5"};
  EXPECT_EQ(facts.observationTypes, expected);
}

// The line has 105 words, the label's four included. Its version is dropped as a whole, rather
// than 3.02 being taken from a line that was followed in part.
TEST(HeaderFacts, OverlongLineIsIgnored) {
  std::string header = "     3.02";
  for (int i = 0; i < 100; ++i) header += " x";
  header += " RINEX VERSION / TYPE\n";
  EXPECT_EQ(factsOf(header).version, "");
}

}  // namespace
