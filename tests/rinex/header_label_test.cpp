/*
 * Compares a token with a label over the label's length and expects 0 for a match, or else the
 * difference of the first unequal characters.
 */
#include "rinex/header_label.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A short token differs at its closing zero, so "APPRO" gives 'X' - 0. Bytes count as signed: 0xC3
// is 195 - 256 = -61.
TEST(MatchesLabel, ComparesOnlyTheLabelsCharacters) {
  const struct {
    const char* label;
    const char* token;
    int result;
  } cases[] = {
      {"APPROX", "APPROX", 0},           {"APPROX", "APPROXIMATE", 0},
      {"HEADER", "HEADERS", 0},          {"", "anything", 0},
      {"APPROX", "APPRO", 'X'},          {"APPROX", "", 'A'},
      {"HEADER", "HEADEr", 'R' - 'r'},   {"HEADER", "XEADER", 'H' - 'X'},
      {"A", "\xC3", 'A' - (0xC3 - 256)}, {"\xC3", "A", (0xC3 - 256) - 'A'},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(std::string(row.label) + " / " + row.token);
    EXPECT_EQ(matchesLabel(row.label, row.token), row.result);
  }
}

}  // namespace
