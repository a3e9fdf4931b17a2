/*
 * Checks how text fields are cut out of a file: real and whole numbers, words, navigation values
 * and text that was put back. A typical test writes a short text to a file, builds a FieldScanner
 * on it, runs one scan and then reads the next token, which shows the character where the scan
 * stopped. Order matters, since a scanner moves forward through its file and a later read depends
 * on what the earlier one left. The last tests push the same scans past the field limit and over
 * block edges, and compare the one-pass read of a value with the general one.
 */
#include "rinex/field_scanner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tests/rinex/rinex_test_support.h"
#include "tests/support/bits.h"

namespace {

using rinex_test::fileWithText;
using support::bitsOf;

// scanValueText with its text copied, as the tests keep it past the next read.
bool scanValue(FieldScanner& in, std::string& text) {
  // The view starts empty, so when a scan fails without setting it, text is cleared rather than
  // keeping the value of the read before.
  std::string_view view;
  const bool read = scanValueText(in, view);
  text.assign(view.data(), view.size());
  return read;
}

// One row of the real-number table. The value counts only when read is true; rest is what scanWord
// finds next, so it runs to the following white space and holds whatever the number left behind.
struct NumberCase {
  const char* label;
  const char* text;
  bool read;
  double value;
  const char* rest;  // the next token after the field
};

// The number is the longest prefix that forms a real, and the remainder must still be there for
// the next read. In "7.5e+z" the "e+" looks like an exponent until the "z" comes, so the value is
// 7.5 and "e+z" is read next. In "0.0-3.9D-04" the second sign ends the first number without any
// blank between them.
TEST(FieldScanner, RealStopsWhereItsNumberStops) {
  const NumberCase cases[] = {
      {"plain", " 24767686.375 x", true, 24767686.375, "x"},
      {"glued to a negative neighbour", "0.0-3.9D-04", true, 0.0, "-3.9D-04"},
      {"exponent", "1.5e3y", true, 1500.0, "y"},
      {"signed exponent", "-2.5E-2 z", true, -0.025, "z"},
      {"exponent letter without digits", "7.5e z", true, 7.5, "e"},
      {"exponent sign without digits", "7.5e+z", true, 7.5, "e+z"},
      {"D is not an exponent", "1.5D+02", true, 1.5, "D+02"},
      {"leading point", "\n\t-.5 w", true, -0.5, "w"},
      {"trailing point", "3. v", true, 3.0, "v"},
      {"line ends skipped", "\n\n  42\n u", true, 42.0, "u"},
      {"lone point", ". t", false, 0.0, "."},
      {"lone sign", "-s", false, 0.0, "-s"},
      {"text", "abc", false, 0.0, "abc"},
  };
  for (const NumberCase& row : cases) {
    SCOPED_TRACE(row.label);
    auto file = fileWithText(row.text);
    FieldScanner in = makeFieldScanner(file.get());
    double value = -1.0;
    EXPECT_EQ(scanDouble(in, value), row.read);
    // After a failed scan the value is not compared, so callers can't rely on what it then holds.
    // The next token is checked in both cases: a refused "abc" or "-s" must come back whole.
    if (row.read) {
      EXPECT_EQ(value, row.value);
    }
    std::string rest;
    ASSERT_TRUE(scanWord(in, rest));
    EXPECT_EQ(rest, row.rest);
  }
}

TEST(FieldScanner, FloatIsConvertedInSinglePrecision) {
  auto file = fileWithText("30.0040000");
  FieldScanner in = makeFieldScanner(file.get());
  float value = 0.0f;
  ASSERT_TRUE(scanFloat(in, value));
  EXPECT_EQ(value, 30.004f);
}

// Covers where a whole number ends and what happens at the limits of int. A number out of range is
// refused rather than clamped or wrapped, and its digits stay in the scanner: after the failure on
// "2147483648" the next word is that same text.
TEST(FieldScanner, IntegerTakesSignAndDigitsOnly) {
  struct Case {
    const char* label;
    const char* text;
    bool read;
    int value;
    const char* rest;
  };
  // The smallest int is written as -2147483647 - 1 because 2147483648 does not fit an int, so the
  // literal with a minus in front would have a wider type.
  const Case cases[] = {
      {"digits", " 05  4", true, 5, "4"},
      {"glued text", "3abc", true, 3, "abc"},
      {"negative", "-12 x", true, -12, "x"},
      {"plus", "+7 x", true, 7, "x"},
      {"point ends it", "2.5", true, 2, ".5"},
      {"largest", "2147483647 x", true, 2147483647, "x"},
      {"smallest", "-2147483648 x", true, -2147483647 - 1, "x"},
      {"too large", "2147483648 x", false, 0, "2147483648"},
      {"far too large", "99999999999999999999999 x", false, 0, "99999999999999999999999"},
      {"letter", "G01", false, 0, "G01"},
      {"sign alone", "- 1", false, 0, "-"},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.label);
    auto file = fileWithText(row.text);
    FieldScanner in = makeFieldScanner(file.get());
    // No row expects -99, so a scan that reports success without storing a number is caught.
    int value = -99;
    EXPECT_EQ(scanInt(in, value), row.read);
    if (row.read) {
      EXPECT_EQ(value, row.value);
    }
    std::string rest;
    ASSERT_TRUE(scanWord(in, rest));
    EXPECT_EQ(rest, row.rest);
  }
}

// A word starts a line when nothing but white space stands between it and the line end before it,
// or the start of the file. So "first" counts despite its two leading blanks, and "fourth" despite
// the empty line above it. The carriage return after "third" is white space and must not become
// part of the word.
TEST(FieldScanner, WordsRunToWhiteSpaceAndReportLineStarts) {
  auto file = fileWithText("  first second\n third\r\n\n fourth");
  FieldScanner in = makeFieldScanner(file.get());
  const struct {
    const char* word;
    bool startsLine;
  } expected[] = {{"first", true}, {"second", false}, {"third", true}, {"fourth", true}};
  std::string word;
  for (const auto& row : expected) {
    SCOPED_TRACE(row.word);
    // The flag starts as the opposite of what is expected, so a scan that leaves it unset fails
    // the row.
    bool startsLine = !row.startsLine;
    ASSERT_TRUE(scanWord(in, word, startsLine));
    EXPECT_EQ(word, row.word);
    EXPECT_EQ(startsLine, row.startsLine);
  }
  // Running out of words is a plain false, and the scanner then reports the end of the text.
  EXPECT_FALSE(scanWord(in, word));
  EXPECT_TRUE(atEndOfText(in));
}

// A word of 5000 characters must come whole, not cut or split, and the short word after it must
// still be found in its place.
TEST(FieldScanner, LongWordIsReadWhole) {
  const std::string longWord(5000, 'x');
  auto file = fileWithText("a " + longWord + " b");
  FieldScanner in = makeFieldScanner(file.get());
  std::string word;
  ASSERT_TRUE(scanWord(in, word));
  ASSERT_TRUE(scanWord(in, word));
  EXPECT_EQ(word, longWord);
  ASSERT_TRUE(scanWord(in, word));
  EXPECT_EQ(word, "b");
}

// A sign begins a new value only after a digit or a point; after an exponent letter it belongs to
// the exponent. So "7.0d-02-1.0E+00" keeps the first minus, which follows "d", and splits at the
// second, which follows "2". "5.-1" splits after the point. Text that is no number, such as "abc",
// is still handed over as a value, and judging it is left to the caller.
TEST(FieldScanner, ValueEndsAtSignGluedAfterDigitOrPoint) {
  const char* text =
      "1.400000000000D+02-5.218750000000D+01 -.386250000000D+02\n"
      "5.-1 7.0d-02-1.0E+00 1.0E-05+2.0D+00 abc";
  const char* expected[] = {"1.400000000000D+02",
                            "-5.218750000000D+01",
                            "-.386250000000D+02",
                            "5.",
                            "-1",
                            "7.0d-02",
                            "-1.0E+00",
                            "1.0E-05",
                            "+2.0D+00",
                            "abc"};
  auto file = fileWithText(text);
  FieldScanner in = makeFieldScanner(file.get());
  std::string value;
  for (const char* want : expected) {
    SCOPED_TRACE(want);
    ASSERT_TRUE(scanValue(in, value));
    EXPECT_EQ(value, want);
  }
  EXPECT_FALSE(scanValue(in, value));
}

// Text put back is read before the rest of the file and may be read as another kind: "05" is taken
// as a word, put back, and then scanned as the number 5. The word after it must follow with
// nothing lost or repeated.
TEST(FieldScanner, PutBackTextIsReadAgainFirst) {
  auto file = fileWithText(" 05 rest");
  FieldScanner in = makeFieldScanner(file.get());
  std::string word;
  ASSERT_TRUE(scanWord(in, word));
  putBackText(in, word);
  int value = 0;
  ASSERT_TRUE(scanInt(in, value));
  EXPECT_EQ(value, 5);
  ASSERT_TRUE(scanWord(in, word));
  EXPECT_EQ(word, "rest");
}

// The tab, the control character and the byte above ASCII each turn into one question mark, so the
// quoted length still matches the input. Of 70 characters the first 60 are kept, followed by three
// dots inside the quotes.
TEST(FieldScanner, QuotedTextIsShortAndPrintable) {
  EXPECT_EQ(quoteText("8G"), "\"8G\"");
  EXPECT_EQ(quoteText(std::string("a\tb\x01\xc3", 5)), "\"a?b??\"");
  EXPECT_EQ(quoteText(std::string(70, 'y')), "\"" + std::string(60, 'y') + "...\"");
}

}  // namespace

namespace {

// An endless stream of one kind of character: past the field limit the file reads as ended,
// with one message, so neither memory nor time grows without bound.
TEST(FieldScanner, EndlessFieldEndsTheFileWithAMessage) {
  // Each row pairs a filling character with the scan that would consume it without end. The
  // lambdas capture nothing, so they convert to the plain function pointer. A zero byte is not
  // white space and so counts as part of a word; a run of blanks has to hit the limit too,
  // although it yields no field.
  struct Case {
    const char* label;
    char fill;
    bool (*scan)(FieldScanner&);
  };
  const Case cases[] = {
      {"word", '\0',
       [](FieldScanner& in) {
         std::string w;
         return scanWord(in, w);
       }},
      {"white space", ' ',
       [](FieldScanner& in) {
         std::string w;
         return scanWord(in, w);
       }},
      {"digits as a real", '7',
       [](FieldScanner& in) {
         double v;
         return scanDouble(in, v);
       }},
      {"digits as an integer", '7',
       [](FieldScanner& in) {
         int v;
         return scanInt(in, v);
       }},
      {"navigation value", 'x',
       [](FieldScanner& in) {
         std::string t;
         return scanValue(in, t);
       }},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.label);
    auto file = rinex_test::FilePointer(std::tmpfile(), &std::fclose);
    ASSERT_NE(file, nullptr);
    const std::string block(1 << 16, row.fill);
    // The condition lets one block more than the limit be written: with blocks of 65536 and the
    // limit of 16777216 named in the message, 257 blocks go out, so the field is certain to be too
    // long.
    for (std::size_t written = 0; written <= kMaxFieldLength; written += block.size()) {
      std::fwrite(block.data(), 1, block.size(), file.get());
    }
    // Readable numbers follow the filling. The scanner must report the end of the text although
    // they are still in the file.
    std::fputs(" 1 2 3", file.get());
    // Going from writing to reading on the same stream needs a repositioning between the two; it
    // also brings the scan to the first character.
    std::rewind(file.get());
    FieldScanner in = makeFieldScanner(file.get());
    // Capture begins before the scan, because the message is issued during it. The whole captured
    // text is compared, so a second message would fail the row.
    support::CapturedProblems problems;
    EXPECT_FALSE(row.scan(in));
    EXPECT_TRUE(atEndOfText(in));
    EXPECT_EQ(problems.text(),
              "\nCampo com mais de 16777216 caracteres: o resto do arquivo nao foi lido.\n");
  }
}

// The file is read ahead in blocks (whole blocks from a regular file, lines from a memory
// stream or a pipe): every field must read the same wherever a block edge falls in it, and
// text put back across an edge must come again in order.
TEST(FieldScanner, FieldsAcrossBlockEdgesReadAsWritten) {
  // The tail has 47 characters and mixes what can be cut in two: an exponent, a glued sign, a line
  // end, a tab and short numbers.
  const std::string tail = " 1.234567890123D+05-2.5D-01\n  17 3.5e2\t 42 next";
  for (const bool regular : {true, false}) {
    // The leading word grows by one character per round, which slides the tail over offset 65536.
    // At 65476 the whole text ends at 65523, before that offset; at 65540 the offset lies inside
    // the leading word. In between it falls once on each position of the tail.
    for (std::size_t lead = 65536 - 60; lead <= 65536 + 4; ++lead) {
      SCOPED_TRACE(std::string(regular ? "regular file, " : "memory stream, ") +
                   std::to_string(lead));
      // The memory stream reads straight from this string's buffer, so the string is declared
      // before the file and outlives it, and must not change while the file is open.
      std::string text(lead, 'w');
      text += tail;
      auto file = regular
                      ? fileWithText(text)
                      : rinex_test::FilePointer(fmemopen(&text[0], text.size(), "r"), &std::fclose);
      ASSERT_NE(file, nullptr);
      FieldScanner in = makeFieldScanner(file.get());
      std::string word;
      ASSERT_TRUE(scanWord(in, word));
      EXPECT_EQ(word, std::string(lead, 'w'));
      ASSERT_TRUE(scanValue(in, word));
      EXPECT_EQ(word, "1.234567890123D+05");
      ASSERT_TRUE(scanValue(in, word));
      EXPECT_EQ(word, "-2.5D-01");
      // As a record's end is found: the PRN is read as a value, put back, then read again.
      ASSERT_TRUE(scanValue(in, word));
      EXPECT_EQ(word, "17");
      // Looking at the next character must not consume it. The number put back afterwards has to
      // come before this blank, or "17" would be lost or joined to "3.5e2".
      EXPECT_EQ(peekChar(in), ' ');
      putBackText(in, word);
      int prn = 0;
      ASSERT_TRUE(scanInt(in, prn));
      EXPECT_EQ(prn, 17);
      double value = 0.0;
      ASSERT_TRUE(scanDouble(in, value));
      EXPECT_EQ(value, 350.0);
      // Starts as true because the expected answer is false: "42" follows a tab on the same line
      // as "17".
      bool startsLine = true;
      ASSERT_TRUE(scanWord(in, word, startsLine));
      EXPECT_EQ(word, "42");
      EXPECT_FALSE(startsLine);
      putBackText(in, "4" + word);  // text that was never there comes first all the same
      ASSERT_TRUE(scanInt(in, prn));
      EXPECT_EQ(prn, 442);
      ASSERT_TRUE(scanWord(in, word));
      EXPECT_EQ(word, "next");
      EXPECT_TRUE(atEndOfText(in));
    }
  }
}

// A plain value is read in one pass only when that gives what the general reads give: the
// text scanValue takes, converted by strtod after D becomes E.
TEST(FieldScanner, PlainValueIsWhatTheGeneralReadsGive) {
  // A fixed seed repeats the generator's sequence, so a value that fails can be met again in the
  // next run.
  std::mt19937_64 random(1017);
  // Hand-picked shapes at the borders of the fast path: missing digits, double signs, two points,
  // exponents cut short and more digits than a double holds. 9007199254740993 is 2 to the 53rd
  // plus 1, which no double represents, and 10 to the 22nd is the largest power of ten that a
  // double holds exactly, hence the neighbours 1.0D+22 and 1.0D+23.
  std::vector<std::string> values = {"0.630000000000D+02",
                                     "-0.897500000000D+02",
                                     "0.0",
                                     "-0.0",
                                     "0.000000000000D+00",
                                     "-.386250000000D+02",
                                     "5.",
                                     "-1",
                                     "17",
                                     "007",
                                     "1.5E",
                                     "1.5D+",
                                     "1.5d-02",
                                     "1.5D+0X",
                                     "1.2.3",
                                     "0x1p3",
                                     "1.0D+00-2.0D+00",
                                     "1.0E-05+2.0D+00",
                                     "-0.123456789012D-04",
                                     "0.1234567890123456789D+00",
                                     "0.123456789012345678D+00",
                                     "9007199254740993.0",
                                     "9007199254740992.0",
                                     "1.0D-22",
                                     "1.0D-23",
                                     "1.0D+22",
                                     "1.0D+23",
                                     "123.456e-20",
                                     "+0.5D+01",
                                     "+-5",
                                     "-",
                                     ".",
                                     ".5",
                                     "-.5",
                                     "1.",
                                     "0.3",
                                     "1e5",
                                     "5D2",
                                     "5D-2e"};
  for (int i = 0; i < 4000; ++i) {
    // Broadcast values as writers put them, with every exponent and digit count.
    std::uniform_real_distribution<double> unit(0.1, 1.0);
    const int digits = static_cast<int>(random() % 16);
    // Exponents run from -30 to 19, on both sides of the range where a power of ten is exact in a
    // double.
    const int power = static_cast<int>(random() % 50) - 30;
    char text[64];
    std::snprintf(text, sizeof text, "%s0.%0*lldD%+03d", random() % 2 ? "-" : "", digits,
                  static_cast<long long>(unit(random) * 1e15) % 1000000000000000LL, power);
    values.push_back(digits == 0 ? std::string(random() % 2 ? "-" : "") + "0.D+01" : text);
    // With at most 13 decimals this form has at most 1 + 1 + 13 + 4 = 19 characters, which is the
    // longest text a plain read may accept below.
    std::snprintf(text, sizeof text, "%.*E", static_cast<int>(random() % 14),
                  unit(random) * std::pow(10.0, power));
    values.push_back(text);
  }
  // Followers rotate with the index, so values are ended by a blank, a line end or a glued sign.
  // After a cut exponent the sign joins the value: "1.5E" is followed by "-1.0D+00" and is read as
  // "1.5E-1.0D+00". That is why the expected text comes from scanValue and not from the list.
  const char* followers[] = {" next", "\n next", "-1.0D+00", "+2.5E-01"};
  std::size_t plainReads = 0;
  for (std::size_t i = 0; i < values.size(); ++i) {
    const std::string& value = values[i];
    const std::string text = "  " + value + followers[i % 4] + " end";
    SCOPED_TRACE(text);
    auto general = fileWithText(text);
    FieldScanner slow = makeFieldScanner(general.get());
    std::string expectedText;
    ASSERT_TRUE(scanValue(slow, expectedText));
    // The navigation reader's conversion, done here with strtod itself.
    std::string converted = expectedText;
    // Nineteen characters are converted at most, as the navigation reader does. A D further on
    // stays and ends the number for strtod.
    for (std::size_t k = 0; k < converted.size() && k < 19; ++k) {
      if (converted[k] == 'D') converted[k] = 'E';
    }
    char* end = nullptr;
    const double expected = std::strtod(converted.c_str(), &end);
    const bool expectedNumber = end != converted.c_str();

    auto file = fileWithText(text);
    // The two scanners work on separate files with the same text, so reading ahead in one can't
    // disturb the other.
    FieldScanner fast = makeFieldScanner(file.get());
    double value_read = -99.0;
    // A refusal is allowed for any value, but it must leave the scanner where it was: the general
    // read that follows has to return the full text.
    if (!scanPlainValue(fast, value_read)) {
      // Left to the general reads, untouched.
      std::string again;
      ASSERT_TRUE(scanValue(fast, again));
      EXPECT_EQ(again, expectedText);
      continue;
    }
    ++plainReads;
    ASSERT_TRUE(expectedNumber);
    EXPECT_LE(expectedText.size(), 19u);
    // Bits are compared because == holds 0.0 and -0.0 equal, and the sign of "-0.0" must survive.
    EXPECT_EQ(bitsOf(value_read), bitsOf(expected)) << value_read << " against " << expected;
    std::string rest;
    std::string expectedRest;
    // The next field must agree as well, which shows that the fast read stopped at the same
    // character as the general one.
    ASSERT_TRUE(scanValue(fast, rest));
    ASSERT_TRUE(scanValue(slow, expectedRest));
    EXPECT_EQ(rest, expectedRest);
  }
  // Most values of the writers' shape take the one-pass read, or it proves nothing.
  EXPECT_GT(plainReads, values.size() / 3);
}

}  // namespace
