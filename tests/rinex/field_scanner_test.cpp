#include "rinex/field_scanner.h"

#include <gtest/gtest.h>

#include "tests/rinex/rinex_test_support.h"

namespace {

using rinex_test::fileWithText;

struct NumberCase {
  const char* label;
  const char* text;
  bool read;
  double value;
  const char* rest;  // the next token after the field
};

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

TEST(FieldScanner, IntegerTakesSignAndDigitsOnly) {
  struct Case {
    const char* label;
    const char* text;
    bool read;
    int value;
    const char* rest;
  };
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
    bool startsLine = !row.startsLine;
    ASSERT_TRUE(scanWord(in, word, startsLine));
    EXPECT_EQ(word, row.word);
    EXPECT_EQ(startsLine, row.startsLine);
  }
  EXPECT_FALSE(scanWord(in, word));
  EXPECT_TRUE(atEndOfText(in));
}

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
  struct Case {
    const char* label;
    char fill;
    bool (*scan)(FieldScanner&);
  };
  const Case cases[] = {
      {"word", '\0', [](FieldScanner& in) { std::string w; return scanWord(in, w); }},
      {"white space", ' ', [](FieldScanner& in) { std::string w; return scanWord(in, w); }},
      {"digits as a real", '7', [](FieldScanner& in) { double v; return scanDouble(in, v); }},
      {"digits as an integer", '7', [](FieldScanner& in) { int v; return scanInt(in, v); }},
      {"navigation value", 'x', [](FieldScanner& in) { std::string t; return scanValue(in, t); }},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.label);
    auto file = rinex_test::FilePointer(std::tmpfile(), &std::fclose);
    ASSERT_NE(file, nullptr);
    const std::string block(1 << 16, row.fill);
    for (std::size_t written = 0; written <= kMaxFieldLength; written += block.size()) {
      std::fwrite(block.data(), 1, block.size(), file.get());
    }
    std::fputs(" 1 2 3", file.get());
    std::rewind(file.get());
    FieldScanner in = makeFieldScanner(file.get());
    testing::internal::CaptureStderr();
    EXPECT_FALSE(row.scan(in));
    EXPECT_TRUE(atEndOfText(in));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "\nCampo com mais de 16777216 caracteres: o resto do arquivo nao foi lido.\n");
  }
}

}  // namespace
