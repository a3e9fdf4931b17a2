/*
 * Holds the quick check for a plainly laid out 16-column observation field to hand-written rows,
 * to runs of several fields, and to scanField, the full scan, on random fields. isPlainField looks
 * at a field and the byte after it; plainFieldIsNonZero is asked only once a field is known to be
 * plain. A field that is not plain may still be valid, so a false from the quick check does not by
 * itself mean a bad field.
 */
#include "rinex_std/observation_field.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

// The 16 columns and the byte after them, which the plain check also reads.
std::string fieldAndNext(const std::string& field) { return field + "\n"; }

TEST(ObservationField, PlainFieldsHaveThePointInColumn11AndBlanksThenASignFirst) {
  struct Case {
    const char* label;
    const char* field;  // 16 columns
    bool plain;
    bool nonZero;  // when plain
  };
  // Ten columns stand before the point, three decimals after it and two flags last: "
  // 20000000.125  " has its point at index 10. The flags are no part of the value, so
  // 0000000000.00099 counts as zero.
  const Case kCases[] = {
      {"pseudorange", "  20000000.125  ", true, true},
      {"phase with flags", " 105100710.91714", true, true},
      {"LLI only", " 105100710.9171 ", true, true},
      {"every column a digit", "0000000000.00099", true, false},
      {"zero", "         0.000  ", true, false},
      // Without a digit before the point: read by scanField, which puts the zero back.
      {"no whole digits", "          .250  ", false, false},
      {"negative", "   -691177.898  ", true, true},
      {"negative zero", "        -0.000  ", true, false},
      {"minus right before the point", "         -.250 1", false, false},
      {"minus in column 1", "-123456789.123  ", true, true},
      {"minus after a digit", "  2000-000.125  ", false, false},
      {"two minus signs", "   --91177.898  ", false, false},
      {"minus then a blank", "   - 91177.898  ", false, false},
      {"minus alone before the point", "         -.     ", false, false},
      {"minus in the decimals", "  20000000.-25  ", false, false},
      {"plus sign", "   +691177.898  ", false, false},
      {"blank", "                ", false, false},
      {"two decimals", "   20000000.12  ", false, false},
      {"point last", "     20000000.  ", false, false},
      {"no point", "      20000000  ", false, false},
      {"blank inside", "  2000 000.125  ", false, false},
      {"blank in the decimals", "  20000000.1 5  ", false, false},
      {"two points", "  2000.000.125  ", false, false},
      {"letter", "  2000x000.125  ", false, false},
      {"letter flag", "  20000000.125X ", false, false},
      {"line end inside", "  2000\n000.125  ", false, false},
      {"line end in the flags", "  20000000.125\n ", false, false},
      {"exponent", "    1.2500E+03  ", false, false},
  };
  for (const Case& row : kCases) {
    SCOPED_TRACE(row.label);
    ASSERT_EQ(std::string(row.field).size(), kFieldWidth);
    const std::string bytes = fieldAndNext(row.field);
    EXPECT_EQ(isPlainField(bytes.data()), row.plain);
    if (row.plain) {
      EXPECT_EQ(plainFieldIsNonZero(bytes.data()), row.nonZero);
    }
  }
}

TEST(ObservationField, ARunIsPlainOnlyWhenEveryFieldIs) {
  const std::string good = "  20000000.125  ";
  // Not plain because of its plus sign; with a minus in that column it would be.
  const std::string negative = "     +1234.500  ";
  EXPECT_TRUE(arePlainFields((good + good + good + good + good + "\n").data(), 5));
  EXPECT_FALSE(arePlainFields((good + good + good + negative + good + "\n").data(), 5));
  EXPECT_FALSE(arePlainFields((good + good + good + good + negative + "\n").data(), 5));
  // With a count of 1 the second field is not judged.
  EXPECT_TRUE(arePlainFields((good + negative + "\n").data(), 1));
}

// Random fields, most of them plain values with a few columns changed, against the full
// scan: a field is plain exactly when the scan takes it without problem, its value ends in
// column 14, has its point in column 11 and no plus sign; nonZero then agrees.
TEST(ObservationField, PlainCheckAgreesWithTheFullScan) {
  std::mt19937 random(20240611);
  const std::string alphabet = "     0123456789..--+x\n\r";
  std::uniform_int_distribution<int> wholeDigits(0, 10);
  std::uniform_int_distribution<int> digit(0, 9);
  std::uniform_int_distribution<int> changes(0, 2);
  std::uniform_int_distribution<std::size_t> column(0, kFieldWidth - 1);
  std::uniform_int_distribution<std::size_t> letter(0, alphabet.size() - 1);
  int plainSeen = 0;
  for (int trial = 0; trial < 200000; ++trial) {
    const int whole = wholeDigits(random);
    // For whole = 8 this gives 2 blanks, 8 digits, the point at index 10, 3 decimals and 2 flags,
    // 16 columns in all.
    std::string field(static_cast<std::size_t>(10 - whole), ' ');
    for (int k = 0; k < whole; ++k) field += static_cast<char>('0' + digit(random));
    field += '.';
    for (int k = 0; k < 3; ++k) field += static_cast<char>('0' + digit(random));
    for (int k = 0; k < 2; ++k)
      field += random() % 2 ? ' ' : static_cast<char>('0' + digit(random));
    // A change may write the same character again or hit a column twice, so a changed field can
    // still be plain; what is expected therefore comes from the scan.
    for (int k = changes(random); k > 0; --k) field[column(random)] = alphabet[letter(random)];
    SCOPED_TRACE("'" + field + "'");
    const char* text = nullptr;
    std::size_t length = 0;
    bool nonZero = false;
    const FieldProblem problem = scanField(field, 0, text, length, nonZero);
    // The scan also takes .250 without a whole digit, hence the test of field[9]. The check of
    // length comes before text[0] is read, as text starts out null.
    const bool expected = problem == FieldProblem::kNone && length > 0 &&
                          text + length == field.data() + kValueWidth && field[10] == '.' &&
                          field[9] >= '0' && field[9] <= '9' && text[0] != '+';
    const std::string bytes = fieldAndNext(field);
    ASSERT_EQ(isPlainField(bytes.data()), expected);
    if (expected) {
      ++plainSeen;
      ASSERT_EQ(plainFieldIsNonZero(bytes.data()), nonZero);
    }
  }
  // Guards against agreement on refusals alone. About a third of the fields stay unchanged and 10
  // in 11 of those have a whole digit, so some 60000 plain ones are expected.
  EXPECT_GT(plainSeen, 50000);
}

}  // namespace
