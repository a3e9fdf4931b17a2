/*
 * Checks the helpers that read and write fixed-column RINEX text, the calendar and time-option
 * functions, and the translation between RINEX 3 and RINEX 2 observation names. The parser tests
 * are tables whose rows give an input, whether it must be accepted and the expected value, with
 * SCOPED_TRACE naming the input when a row fails. The value is compared only in accepted rows, so
 * what a refused parse leaves in its output is not fixed here. The tests share no state and can
 * run in any order.
 */
#include "rinex_std/rinex_fields.h"

#include <gtest/gtest.h>

#include <string>

#include "rinex_std/civil_time.h"
#include "rinex_std/observation_types.h"

namespace {

TEST(RinexFields, ColumnsCountFromOneAndPastTheEndAreBlank) {
  const std::string line = " 05  4  2";
  EXPECT_EQ(column(line, 2, 2), "05");
  // The line has 9 characters, so a 5-wide field from column 8 is cut to the two that exist.
  // Column 10 begins exactly at the end and must give an empty field, not an out-of-range error.
  EXPECT_EQ(column(line, 8, 5), " 2");
  EXPECT_EQ(column(line, 10, 3), "");
  EXPECT_EQ(column(line, 200, 3), "");
  EXPECT_TRUE(isBlank(column(line, 60, 20)));
}

TEST(RinexFields, LabelSitsInColumn61AndMayBeFollowedByBlanksOnly) {
  const std::string data(60, ' ');
  EXPECT_TRUE(hasLabel(data + "END OF HEADER", "END OF HEADER"));
  EXPECT_TRUE(hasLabel(data + "END OF HEADER       ", "END OF HEADER"));
  EXPECT_FALSE(hasLabel(data + "END OF HEADERS", "END OF HEADER"));
  // Dropping one blank moves the label to column 60, so finding its text somewhere in the line is
  // not enough.
  EXPECT_FALSE(hasLabel(data.substr(1) + "END OF HEADER", "END OF HEADER"));
  EXPECT_FALSE(hasLabel("END OF HEADER", "END OF HEADER"));
}

TEST(RinexFields, IntegerFieldsAsFortranIEditing) {
  struct Case {
    const char* field;
    bool ok;
    int value;
  };
  // Blanks may surround the number but not split it. Ten digits are refused although 1234567890
  // fits a 32-bit int, so callers cannot count on the full int range.
  constexpr Case kCases[] = {
      {" 5", true, 5},   {"05", true, 5},          {"  -12", true, -12}, {"+7 ", true, 7},
      {"   ", false, 0}, {"", false, 0},           {"1 2", false, 0},    {"G5", false, 0},
      {"-", false, 0},   {"1234567890", false, 0},
  };
  for (const Case& row : kCases) {
    SCOPED_TRACE(std::string("'") + row.field + "'");
    // No accepted row expects -999, so a parser that returns true without storing a value fails.
    int value = -999;
    EXPECT_EQ(parseIntField(row.field, value), row.ok);
    if (row.ok) {
      EXPECT_EQ(value, row.value);
    }
  }
}

TEST(RinexFields, FixedFieldsTakeSignDigitsAndOnePointOnly) {
  struct Case {
    const char* field;
    bool ok;
    double value;
  };
  // Digits may be missing on one side of the point but not on both, and an exponent is refused.
  constexpr Case kCases[] = {
      {"  24767686.375", true, 24767686.375},
      {"   -691177.898", true, -691177.898},
      {"   .000000000", true, 0.0},
      {"-.000954017", true, -0.000954017},
      {" 30.0040000", true, 30.004},
      {"30.", true, 30.0},
      {"+1.5", true, 1.5},
      {"43647388.2424", true, 43647388.2424},
      {"1.0E+03", false, 0.0},
      {"1.2.3", false, 0.0},
      {"12 34.5", false, 0.0},
      {"   ", false, 0.0},
      {".", false, 0.0},
      {"-", false, 0.0},
      {"nan", false, 0.0},
  };
  for (const Case& row : kCases) {
    SCOPED_TRACE(std::string("'") + row.field + "'");
    double value = -1.0;
    // The check and the parser must agree on every row, or text that passes one would fail in the
    // other.
    EXPECT_EQ(isFixedDecimal(row.field), row.ok);
    EXPECT_EQ(parseFixedField(row.field, value), row.ok);
    if (row.ok) {
      EXPECT_EQ(value, row.value);
    }
  }
}

TEST(RinexFields, ExponentFieldsTakeDAndEOfEitherCaseAndFortransThreeDigitForm) {
  struct Case {
    const char* field;
    bool ok;
    double value;
  };
  // With a letter the exponent has one to three digits, as in E2 and D+101. Without one it needs a
  // sign and exactly three, so -99 and -1000 are refused. The value near 1e-315 is subnormal and
  // must not be turned away as a range error.
  constexpr Case kCases[] = {
      {" 3.966595977540D-04", true, 3.966595977540e-04},
      {"-5.218750000000D+01", true, -52.1875},
      {"  .341222621500D-04", true, 0.341222621500e-04},
      {" -.181898940355d-11", true, -0.181898940355e-11},
      {"1.5E2", true, 150.0},
      {"1.5e-2", true, 0.015},
      {"0.1D+101", true, 0.1e101},
      {"  12.5", true, 12.5},
      // Fortran's D19.12 when the exponent needs three digits: no letter.
      {" 0.499063314480-269", true, 0.499063314480e-269},
      {" 0.664593648549-315", true, 0.664593648549e-315},
      {"-0.25+100", true, -0.25e100},
      {"0.25-99", false, 0.0},
      {"0.25-1000", false, 0.0},
      {"0.25--100", false, 0.0},
      {"1.0D", false, 0.0},
      {"1.0D+", false, 0.0},
      {"1.0D+1234", false, 0.0},
      {"1.0X+01", false, 0.0},
      {"4.8816D-09-2.5531D+00", false, 0.0},
      {"D+01", false, 0.0},
      {"inf", false, 0.0},
      {"                   ", false, 0.0},
  };
  for (const Case& row : kCases) {
    SCOPED_TRACE(std::string("'") + row.field + "'");
    double value = -1.0;
    EXPECT_EQ(parseExponentField(row.field, value), row.ok);
    if (row.ok) {
      // The comparison is exact: the parser must produce the same double as the compiler does from
      // the literal.
      EXPECT_EQ(value, row.value);
    }
  }
}

TEST(RinexFields, MissingValuesAreBlankOrAllZero) {
  EXPECT_FALSE(hasNonZeroDigit("0.000"));
  EXPECT_FALSE(hasNonZeroDigit("-0.000"));
  EXPECT_TRUE(hasNonZeroDigit("0.001"));
  EXPECT_TRUE(hasNonZeroDigit("20000000.000"));
}

TEST(RinexFields, ReservedWordsAreTheLabelsOfTheTokenReader) {
  EXPECT_TRUE(hasReservedWord("APPROX"));
  EXPECT_TRUE(hasReservedWord("THE APPROXIMATE SPOT"));
  EXPECT_TRUE(hasReservedWord("NO\tHEADERS"));
  // A reserved word counts only at the start of a word: APPROXIMATE is caught above, but here the
  // word starts with NOT, and HEAD alone is too short.
  EXPECT_FALSE(hasReservedWord("NOT-APPROX HEAD"));
  EXPECT_FALSE(hasReservedWord("approx header"));
}

TEST(RinexFields, AppendedFieldsHaveTheirWidth) {
  std::string out;
  appendUnsigned(out, 5, 2, true);
  appendUnsigned(out, 7, 3, false);
  appendRight(out, "1.5", 6);
  // Text longer than the field is cut, ABCDEFG to ABCD, so the fields after it keep their columns.
  appendLeft(out, "ABCDEFG", 4);
  appendLeft(out, "AB", 4);
  EXPECT_EQ(out, "05  7   1.5ABCDAB  ");
}

TEST(CivilTime, DayNumbersFromTheCalendar) {
  // Counted by hand from 1970-01-01: 35 years with 9 leap days, then 31 + 28 + 31 + 1.
  EXPECT_EQ(daysFromCivil(1970, 1, 1), 0);
  EXPECT_EQ(daysFromCivil(2005, 4, 2), 35 * 365 + 9 + 31 + 28 + 31 + 1);
  // 2000 is divisible by 400 and has a 29 February, so the step is two days; 1900 is not, so it is
  // one.
  EXPECT_EQ(daysFromCivil(2000, 3, 1) - daysFromCivil(2000, 2, 28), 2);
  EXPECT_EQ(daysFromCivil(1900, 3, 1) - daysFromCivil(1900, 2, 28), 1);
  EXPECT_EQ(daysFromCivil(1969, 12, 31), -1);
  EXPECT_TRUE(isValidDate(2004, 2, 29));
  EXPECT_FALSE(isValidDate(2005, 2, 29));
  EXPECT_FALSE(isValidDate(2005, 13, 1));
  EXPECT_FALSE(isValidDate(2005, 4, 31));
}

TEST(CivilTime, TwoDigitYearsAsRinexDefinesThem) {
  // The century turns between 79 and 80: 80 to 99 belong to the 1900s, 0 to 79 to the 2000s.
  EXPECT_EQ(fullYear(79), 2079);
  EXPECT_EQ(fullYear(80), 1980);
  EXPECT_EQ(fullYear(99), 1999);
  EXPECT_EQ(fullYear(0), 2000);
  EXPECT_EQ(fullYear(5), 2005);
}

TEST(CivilTime, TimeOptions) {
  struct Case {
    const char* text;
    bool ok;
    long day;
    double second;
  };
  const long april2 = daysFromCivil(2005, 4, 2);
  // Fields have fixed widths, so 2005-4-2 is refused. The second is counted from midnight:
  // 23:59:30.5 gives 82800 + 3540 + 30.5 = 86370.5. Second 60 is refused, so a leap second cannot
  // be entered.
  const Case kCases[] = {
      {"2005-04-02T00:10:00", true, april2, 600.0},
      {"2005-04-02 23:59:30.5", true, april2, 86370.5},
      {"2005-04-02T00:00:00.004", true, april2, 0.004},
      {"2005-4-2T00:10:00", false, 0, 0.0},
      {"2005-02-30T00:00:00", false, 0, 0.0},
      {"2005-04-02T24:00:00", false, 0, 0.0},
      {"2005-04-02T00:60:00", false, 0, 0.0},
      {"2005-04-02T00:00:60", false, 0, 0.0},
      {"2005-04-02T00:00:-1", false, 0, 0.0},
      {"2005-04-02T00:00:1 ", false, 0, 0.0},
      {"2005-04-02", false, 0, 0.0},
  };
  for (const Case& row : kCases) {
    SCOPED_TRACE(row.text);
    EpochTime time;
    EXPECT_EQ(parseTimeOption(row.text, time), row.ok);
    if (row.ok) {
      EXPECT_EQ(time.day, row.day);
      EXPECT_EQ(time.second, row.second);
    }
  }
}

TEST(CivilTime, SecondsBetweenCrossMidnight) {
  const EpochTime before{daysFromCivil(2020, 12, 31), 86399.5};
  const EpochTime after{daysFromCivil(2021, 1, 1), 0.5};
  // The result is first minus second: one day of 86400 s, plus 0.5, minus 86399.5, gives 1.
  EXPECT_EQ(secondsBetween(after, before), 1.0);
  EXPECT_EQ(secondsBetween(before, after), -1.0);
}

TEST(ObservationTypes, Rinex3TypesByTheirRinex2Names) {
  struct Case {
    const char* rinex3;
    const char* rinex2;
  };
  // The tracking letter decides between P and C: W and P on band 1, and W and D on band 2, give P
  // names. An empty result means no RINEX 2 name; the two-character C1 gets it too, because the
  // input must be a RINEX 3 name.
  constexpr Case kCases[] = {
      {"C1C", "C1"}, {"C1W", "P1"}, {"C1P", "P1"}, {"C2W", "P2"}, {"C2D", "P2"}, {"C2L", "C2"},
      {"C2X", "C2"}, {"C5Q", "C5"}, {"C5X", "C5"}, {"L1C", "L1"}, {"L2W", "L2"}, {"L5X", "L5"},
      {"D1C", "D1"}, {"S2W", "S2"}, {"C7Q", ""},   {"L6X", ""},   {"X1C", ""},   {"C1", ""},
  };
  for (const Case& row : kCases) {
    SCOPED_TRACE(row.rinex3);
    EXPECT_EQ(rinex2Name(row.rinex3), row.rinex2);
  }
}

TEST(ObservationTypes, CodeNamesArePseudoranges) {
  for (const char* code : {"C1", "P1", "C2", "P2", "C5", "C1C", "C2W", "C5X"}) {
    SCOPED_TRACE(code);
    EXPECT_TRUE(isCodeName(code));
  }
  for (const char* code : {"L1", "D1", "S1", "C3", "L1C", "C7Q", "c1c", "C1C1", ""}) {
    SCOPED_TRACE(code);
    EXPECT_FALSE(isCodeName(code));
  }
}

TEST(ObservationTypes, CodeColumnInRinex2AndRinex3Files) {
  const std::vector<std::string> rinex2 = {"L1", "C1", "L2", "P2"};
  EXPECT_EQ(findCodeColumn("C1", rinex2, false), 1);
  EXPECT_EQ(findCodeColumn("P2", rinex2, false), 3);
  // In a RINEX 2 file a three-character request is translated first: C2W becomes P2, found at
  // index 3.
  EXPECT_EQ(findCodeColumn("C2W", rinex2, false), 3);
  EXPECT_EQ(findCodeColumn("P1", rinex2, false), -1);
  const std::vector<std::string> rinex3 = {"C1C", "C2W", "C2X", "C5X", "L1C", "C1W"};
  EXPECT_EQ(findCodeColumn("C1", rinex3, true), 0);
  EXPECT_EQ(findCodeColumn("P1", rinex3, true), 5);
  EXPECT_EQ(findCodeColumn("P2", rinex3, true), 1);
  // C2W at index 1 is passed over because it translates to P2, so C2 lands on C2X. A
  // three-character request must match exactly: C2L is not found below, although C2X shares its
  // short name.
  EXPECT_EQ(findCodeColumn("C2", rinex3, true), 2);
  EXPECT_EQ(findCodeColumn("C5", rinex3, true), 3);
  EXPECT_EQ(findCodeColumn("C2X", rinex3, true), 2);
  EXPECT_EQ(findCodeColumn("C2L", rinex3, true), -1);
}

}  // namespace
