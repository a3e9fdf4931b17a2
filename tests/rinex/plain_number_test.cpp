/*
 * Holds the reader's number conversion to the C library's. Hand-picked edge cases, random strings
 * of number characters and printed doubles are gathered in one list, then each text goes through
 * both strtod and convertReal, which must agree on the value and on the place where they stop. A
 * second, shorter table checks which texts isWholeNumber accepts.
 */
#include "rinex/plain_number.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tests/support/bits.h"

namespace {

using support::bitsOf;

// The conversion must be strtod's to the bit, and end where strtod ends.
TEST(PlainNumber, RealConversionIsStrtodsExactly) {
  // The hand-picked texts sit on borders where a fast path can go wrong. 2.4703282292062327e-324
  // rounds to zero while the same digits ending in 8 round up to the smallest subnormal, and
  // 1.7976931348623158e308 still rounds to the largest double while ...159e308 overflows.
  // 9007199254740993 is 2^53 + 1, a tie that goes to the even neighbour.
  std::vector<std::string> texts = {"0",
                                    "-0",
                                    "-0.0E+00",
                                    ".5",
                                    "-.5",
                                    "5.",
                                    "-5.e",
                                    "1e",
                                    "1e+",
                                    "1E-x",
                                    "1.5E+05x",
                                    "4.9e-324",
                                    "2.4703282292062327e-324",
                                    "2.4703282292062328e-324",
                                    "1e-330",
                                    "-1e-400",
                                    "2.2250738585072011e-308",
                                    "2.2250738585072014e-308",
                                    "1.7976931348623157e308",
                                    "1.7976931348623158e308",
                                    "1.7976931348623159e308",
                                    "1e400",
                                    "-1e400",
                                    "9007199254740993",
                                    "0.1",
                                    "0.30000000000000004",
                                    "123456789012345678901234567890",
                                    "0x1p3",
                                    "-0X1.8p1",
                                    "00x1",
                                    "inf",
                                    "-INF",
                                    "infinity",
                                    "nan",
                                    "-nan(1)",
                                    "+5",
                                    "+-5",
                                    "++1",
                                    " 5",
                                    "\t-2.5",
                                    "-",
                                    ".",
                                    "-.",
                                    ".e5",
                                    "e5",
                                    "D5",
                                    "",
                                    "5d-02",
                                    "7.0E+00.5",
                                    "-3.9D-04",
                                    "0.000000000000E+00",
                                    std::string(800, '9') + "e-700",
                                    "1" + std::string(400, '0')};
  // The fixed seed gives the same texts on every run, so a reported mismatch can be reproduced.
  std::mt19937_64 random(19);
  const char alphabet[] = "0123456789.+-eEx ";
  for (int i = 0; i < 20000; ++i) {
    std::string text;
    const int length = 1 + static_cast<int>(random() % 19);
    // sizeof counts the terminating zero of the alphabet; without the - 1 a NUL could land inside
    // a text and cut it short for strtod.
    for (int k = 0; k < length; ++k) text += alphabet[random() % (sizeof alphabet - 1)];
    texts.push_back(text);
  }
  for (int i = 0; i < 20000; ++i) {
    // Broadcast-value shapes: 12 or 13 significant digits, exponents of every size.
    double bits_value;
    // Random bits taken as a double reach subnormals, infinities and NaN as well as ordinary
    // values.
    const std::uint64_t bits = random();
    std::memcpy(&bits_value, &bits, sizeof bits_value);
    char text[64];
    std::snprintf(text, sizeof text, i % 2 ? "%.12E" : "%.16e", bits_value);
    texts.push_back(text);
    // These values run from -1.0 to 0.999999 in steps of a millionth, printed with 12 significant
    // digits.
    std::snprintf(text, sizeof text, "%.11E", static_cast<double>(random() % 2000000) / 1e6 - 1.0);
    texts.push_back(text);
  }
  int mismatches = 0;
  for (const std::string& text : texts) {
    char* expectedEnd = nullptr;
    const double expected = std::strtod(text.c_str(), &expectedEnd);
    // The start value is one that strtod does not give for a text without a number. For "-" strtod
    // returns 0.0 and stops at the start, so convertReal must store a zero too and not leave the
    // variable alone.
    double value = -7.0;
    const char* end = convertReal(text.c_str(), value);
    // Comparing bits tells -0.0 from 0.0, which == would not. NaN is matched by being unequal to
    // itself, so its sign and payload may differ.
    const bool same = end == expectedEnd && (bitsOf(value) == bitsOf(expected) ||
                                             (value != value && expected != expected));
    // Mismatches are all counted, but the first five alone are printed, to keep a broken
    // conversion from flooding the log.
    if (!same && ++mismatches <= 5) {
      ADD_FAILURE() << "\"" << text << "\": strtod " << expected << " ending at "
                    << expectedEnd - text.c_str() << ", convertReal " << value << " ending at "
                    << end - text.c_str();
    }
  }
  EXPECT_EQ(mismatches, 0);
}

// A text counts as whole when the conversion uses up all of it. "-0.123D-04" fails because the D
// exponent is not part of a C number, and "12 " because a trailing blank is left over.
TEST(PlainNumber, WholeNumberTakesTheTextToItsEnd) {
  const struct {
    const char* text;
    bool whole;
  } cases[] = {
      {"2.10", true}, {"-.5", true}, {"1e3", true}, {"-0.123D-04", false}, {"2.10a", false},
      {"", false},    {"e3", false}, {"+", false},  {"12 ", false},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(isWholeNumber(row.text), row.whole);
  }
}

}  // namespace
