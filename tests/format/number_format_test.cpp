// Every conversion is checked against the C library's own printf on the same value.
#include "format/number_format.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "tests/support/files.h"

namespace {

enum class Kind { kFixed, kExponent };

// The format string and the numbers beside it state the same conversion twice, once for printf and
// once for the formatter, so a change to one needs the other: "%15.3lf" goes with precision 3 and
// width 15.
struct Conversion {
  const char* format;  // what printf is given
  Kind kind;
  int precision;
  int width;
};

// Every double conversion the program's console and files use.
const Conversion kConversions[] = {
    {"%lf", Kind::kFixed, 6, 0},      {"%f", Kind::kFixed, 6, 0},
    {"%15.3lf", Kind::kFixed, 3, 15}, {"%6.3lf", Kind::kFixed, 3, 6},
    {"%2.3lf", Kind::kFixed, 3, 2},   {"%1.11E", Kind::kExponent, 11, 1},
    {"%1.5E", Kind::kExponent, 5, 1}, {"%1.2E", Kind::kExponent, 2, 1},
};

// Copying the bytes keeps the exact pattern, which gives NaN payloads and subnormals that are
// awkward to write as literals.
double fromBits(std::uint64_t bits) {
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

std::string viaPrintf(const Conversion& c, double value) {
  // The extra character is for the null that snprintf appends. Its result is the untruncated
  // length, so kMaxConversion has to cover the longest text: -DBL_MAX in "%lf" takes a sign, 309
  // digits, a point and 6 decimals, 317 characters.
  char text[number_format::kMaxConversion + 1];
  const int length = std::snprintf(text, sizeof text, c.format, value);
  return std::string(text, static_cast<std::size_t>(length));
}

std::string viaFormatter(const Conversion& c, double value) {
  char text[number_format::kMaxConversion];
  // The formatter returns the end of what it wrote, and the string is built from that range, so no
  // terminating null is needed.
  char* end = c.kind == Kind::kFixed ? number_format::fixed(text, value, c.precision, c.width)
                                     : number_format::exponent(text, value, c.precision, c.width);
  return std::string(text, end);
}

// Counts disagreements and shows the first few, so one run reports a whole pattern.
void expectSameAsPrintf(const std::vector<double>& values) {
  for (const Conversion& c : kConversions) {
    int mismatches = 0;
    for (const double value : values) {
      const std::string expected = viaPrintf(c, value);
      const std::string actual = viaFormatter(c, value);
      // Comparing text rather than numbers makes the sign of zero, the padding and the spelling of
      // NaN count.
      if (expected == actual) continue;
      if (++mismatches <= 5) {
        std::uint64_t bits;
        // The bits identify the value where its printed form cannot, as with two NaNs or two
        // neighbouring doubles.
        std::memcpy(&bits, &value, sizeof bits);
        ADD_FAILURE() << c.format << " of bits 0x" << std::hex << bits << ": printf \"" << expected
                      << "\", formatter \"" << actual << "\"";
      }
    }
    EXPECT_EQ(mismatches, 0) << c.format;
  }
}

TEST(NumberFormat, EdgeValuesMatchPrintf) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<double> values = {
      0.0, -0.0, inf, -inf, nan, -nan, std::numeric_limits<double>::signaling_NaN(),
      fromBits(0x7ff0000000000001), fromBits(0xfff8000000000123),  // NaNs with payloads
      DBL_MIN, -DBL_MIN, DBL_MAX, -DBL_MAX, DBL_TRUE_MIN, -DBL_TRUE_MIN,
      fromBits(0x000fffffffffffff),  // largest subnormal
      DBL_EPSILON, 1.0, -1.0, 0.5, -0.5, 1e-7, -1e-7, 4e-7, -4e-7, 5e-7, -5e-7,
      // Rounding that carries into a new leading digit or exponent.
      9.9999995, 99.9995, 999999.9999995, 9.9995, 9.99995, 9.999999999995, 9.9999999999949, 0.0005,
      -0.0005, 0.0015, 0.0025, 2.5e-4, 1.5e-6, 2.5e-6,
      // Values of the kind the program prints.
      3967138.562, -4390470.327, -2374740.406, -1.67373e-4, 26560000.123456789, 299792458.0,
      1.23456789012e-9, -7.45058059692e-9, 0.0, 1e21, 1e22, 1e23, 123456789012345678901234.0,
      std::pow(2.0, 53), std::pow(2.0, 64), std::pow(2.0, 1023), std::pow(2.0, -1074)};
  // Powers of ten and their neighbours, where the exponent changes.
  for (int k = -323; k <= 308; ++k) {
    // The powers span the range of a double: 1e-323 is subnormal but still above zero, and the
    // upward neighbour of 1e308 is still finite.
    const double p = std::pow(10.0, k);
    for (const double v : {p, std::nextafter(p, 0.0), std::nextafter(p, inf)}) {
      values.push_back(v);
      values.push_back(-v);
    }
  }
  expectSameAsPrintf(values);
}

// Exact binary fractions put many values exactly half-way between two printed results,
// where printf rounds to even on the exact value; their neighbours lie just either side.
TEST(NumberFormat, HalfWayValuesMatchPrintf) {
  std::vector<double> values;
  for (int shift = 1; shift <= 24; ++shift) {
    const double scale = std::ldexp(1.0, -shift);
    for (int i = 0; i < 400; ++i) {
      // Every v is exact, since the sum needs far fewer than 53 bits. With shift 4 and i = 1 it is
      // 0.0625 + 1000 = 1000.0625, half-way between 1000.062 and 1000.063 at three decimals, and
      // the even 1000.062 is expected.
      const double v = i * scale + (shift % 3) * 1000.0;
      values.push_back(v);
      values.push_back(-v);
      values.push_back(std::nextafter(v, 0.0));
      // The second argument only sets the direction; 1e300 lies above every v, so this is the next
      // double up.
      values.push_back(std::nextafter(v, 1e300));
    }
  }
  // Decimal halves at the printed precisions, as near as a double gets.
  for (int i = 0; i < 20000; ++i) {
    values.push_back((i + 0.5) / 1000.0);
    values.push_back((i + 0.5) / 1e6);
    values.push_back(-(i + 0.5) * 1e-3 - 12345.0);
    // These are whole millionths, so they come near a half only at three decimals: i = 785 gives
    // 5500e-6 = 0.0055.
    values.push_back((i * 7 + 5) * 1e-6);
  }
  expectSameAsPrintf(values);
}

TEST(NumberFormat, RandomBitPatternsMatchPrintf) {
  std::mt19937_64 bits(20230517);
  std::vector<double> values(100000);
  // Uniform bits spread the values evenly over the exponents instead of the number line. About one
  // pattern in 2048 has the top exponent and is an infinity or a NaN, some 49 of these.
  for (double& value : values) value = fromBits(bits());
  expectSameAsPrintf(values);
}

// Random values over the magnitudes of coordinates, clocks and orbit parameters.
TEST(NumberFormat, RandomValuesOfEveryMagnitudeMatchPrintf) {
  // The fixed seed repeats the engine's sequence on each run, but the standard leaves the
  // distributions' algorithms open, so another standard library may test other values.
  std::mt19937_64 random(8859);
  std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
  std::uniform_int_distribution<int> power(-20, 12);
  std::vector<double> values(300000);
  for (double& value : values) value = mantissa(random) * std::pow(10.0, power(random));
  expectSameAsPrintf(values);
}

TEST(NumberFormat, IntegersMatchPrintf) {
  // LLONG_MIN has no positive counterpart in a long long, so a conversion that simply negates its
  // argument would overflow here.
  std::vector<long long> values = {0,   1,   -1,    9,       10,      -9,        -10,      99,
                                   100, -99, 12345, INT_MAX, INT_MIN, LLONG_MAX, LLONG_MIN};
  std::mt19937_64 random(7);
  // The shift runs from 0 to 62 and so varies the number of digits: 0 keeps the full 64 bits, 62
  // leaves only -2 to 1.
  for (int i = 0; i < 2000; ++i) values.push_back(static_cast<long long>(random()) >> (i % 63));
  for (const int width : {0, 1, 2, 5}) {
    for (const long long value : values) {
      char expected[64];
      // The asterisk takes the minimum width from the argument before the value; longer numbers
      // are not cut.
      const int length = std::snprintf(expected, sizeof expected, "%*lld", width, value);
      char actual[number_format::kMaxConversion];
      char* end = number_format::integer(actual, value, width);
      ASSERT_EQ(std::string(expected, static_cast<std::size_t>(length)), std::string(actual, end))
          << "width " << width << " value " << value;
    }
  }
}

TEST(TextWriter, WritesTheSameLineAsOnePrintf) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  {
    // The inner block ends the writer's life before the file is read back. Nothing calls flush
    // here, so the destructor has to deliver whatever is still buffered.
    TextWriter line(file);
    line.text("\n\t  X \t\t[").integer(7).text("] = ").fixed(-15316734.123456789, 6);
    // Precision comes before width in these calls, the reverse of their order in a printf format.
    // The -0.0 becomes "-0.000" behind nine spaces, 15 characters in all.
    line.text(" [").fixed(-0.0, 3, 15).text("] ").exponent(-1.67373e-4, 5, 1).character('|');
    line.integer(-3, 2).exponent(std::numeric_limits<double>::infinity(), 2);
  }
  char expected[256];
  std::snprintf(expected, sizeof expected, "\n\t  X \t\t[%d] = %lf [%15.3lf] %1.5E|%2d%1.2E", 7,
                -15316734.123456789, -0.0, -1.67373e-4, -3,
                std::numeric_limits<double>::infinity());
  EXPECT_EQ(support::contentsOf(file), expected);
  std::fclose(file);
}

// A line longer than the buffer is written in pieces, in order.
TEST(TextWriter, LinesLongerThanItsBufferKeepTheirOrder) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  std::string expected;
  const std::string longText(3000, 'x');
  {
    TextWriter line(file);
    for (int i = 0; i < 12; ++i) {
      // Each piece is 318 or 319 characters long, so the twelve come to 3817 before the 3000 of
      // longText arrive in a single call.
      const double value = DBL_MAX / (i + 1);
      line.text("v=").fixed(value, 6).character(';');
      char text[400];
      std::snprintf(text, sizeof text, "v=%lf;", value);
      expected += text;
    }
    line.text(longText.c_str());
    expected += longText;
    // A short number after the long text would show up out of place if the large piece were
    // written later than what follows it.
    line.integer(42);
    expected += "42";
  }
  EXPECT_EQ(support::contentsOf(file), expected);
  std::fclose(file);
}

TEST(TextWriter, FlushReportsAFailedWrite) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  // A stream opened for reading refuses output, which gives a write failure without needing a full
  // disk. The path exists on Unix-like systems.
  std::FILE* readOnly = std::fopen("/dev/null", "r");
  ASSERT_NE(readOnly, nullptr);
  TextWriter good(file);
  good.text("abc");
  EXPECT_TRUE(good.flush());
  TextWriter bad(readOnly);
  bad.text("abc");
  EXPECT_FALSE(bad.flush());
  std::fclose(readOnly);
  std::fclose(file);
}

}  // namespace
