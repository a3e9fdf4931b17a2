/*
 * Checks the console's word and number reading and its problem output without a terminal. The
 * input tests feed a text through a memory stream bound as the console's input, and TearDown
 * unbinds it afterwards. The number tests expect refused tokens to be skipped until one fits, and
 * the exit tests expect the process to end when the text runs out.
 */
#include "console/console.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Binds the token stream to a copy of the text for one test.
class ConsoleInput : public ::testing::Test {
 protected:
  void feed(const std::string& text) {
    buffer_ = text;
    // fmemopen reads straight from buffer_, which is therefore a member and not a local of feed.
    stream_ = fmemopen(buffer_.data(), buffer_.size(), "r");
    ASSERT_NE(stream_, nullptr);
    console::bindInput(stream_);
  }
  void TearDown() override {
    // Unbound before closing, so that the console is not left holding a closed stream.
    console::bindInput(nullptr);
    if (stream_ != nullptr) std::fclose(stream_);
  }

 private:
  std::string buffer_;
  std::FILE* stream_ = nullptr;
};

TEST_F(ConsoleInput, IntegerLeavesTheRestOfTheTokenForTheNextRead) {
  feed("3abc next");
  EXPECT_EQ(console::readIntInRange(0, 5), 3);
  EXPECT_EQ(console::readWord(), "abc");
  EXPECT_EQ(console::readWord(), "next");
}

TEST_F(ConsoleInput, DropsTextAndOutOfRangeNumbersInSilence) {
  struct Case {
    const char* label;
    const char* text;
    int expected;
  };
  // In the overflow row, 99999999999999999999 is beyond 64 bits and 2147483648 is one above the
  // largest int; both must be dropped, leaving 0.
  const Case cases[] = {
      {"out of range both sides", "7 -1 2", 2},
      {"not a number", "x abc 4", 4},
      {"lone signs", "- + -x 1", 1},
      {"explicit plus", "+3", 3},
      {"line breaks skipped", "\n\n  \t5\n", 5},
      {"too large for an int", "99999999999999999999 2147483648 0", 0},
      {"negative zero", "-0", 0},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.label);
    feed(row.text);
    EXPECT_EQ(console::readIntInRange(0, 5), row.expected);
  }
}

TEST_F(ConsoleInput, AcceptsTheWholeIntRange) {
  feed("-2147483648 2147483647");
  // The lowest int is written as a difference because 2147483648 alone does not fit an int.
  EXPECT_EQ(console::readIntInRange(-2147483647 - 1, 2147483647), -2147483647 - 1);
  EXPECT_EQ(console::readIntInRange(-2147483647 - 1, 2147483647), 2147483647);
}

TEST_F(ConsoleInput, WordKeepsLongTokensWhole) {
  const std::string longName(5000, 'n');
  feed("  " + longName + " rest");
  EXPECT_EQ(console::readWord(), longName);
  EXPECT_EQ(console::readWord(), "rest");
}

TEST_F(ConsoleInput, EndlessWordKeepsOnlyItsFirstSixteenMebibytes) {
  const std::size_t limit = std::size_t{1} << 24;
  // The 4096 characters past the limit must be consumed too, or the second read would return them.
  feed(std::string(limit + 4096, 'w') + " next");
  const std::string word = console::readWord();
  EXPECT_EQ(word.size(), limit);
  EXPECT_EQ(word.find_first_not_of('w'), std::string::npos);
  EXPECT_EQ(console::readWord(), "next");
}

using ConsoleInputDeathTest = ConsoleInput;

TEST_F(ConsoleInputDeathTest, EndOfInputEndsTheProcessWithStatusZero) {
  // The threadsafe style runs the child as a fresh process that repeats the test up to the exit.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  feed("   \n");
  EXPECT_EXIT(console::readIntInRange(0, 5), ::testing::ExitedWithCode(0), "");
  feed("x y");
  EXPECT_EXIT(console::readIntInRange(0, 5), ::testing::ExitedWithCode(0), "");
  feed("");
  EXPECT_EXIT(console::readWord(), ::testing::ExitedWithCode(0), "");
}

TEST(ConsoleProblems, GoToTheBoundStreamAndBackToStandardError) {
  std::FILE* problems = std::tmpfile();
  ASSERT_NE(problems, nullptr);
  console::bindProblems(problems);
  console::reportProblem("Epoca %d: %s\n", 3, "campo ilegivel");
  console::bindProblems(nullptr);
  testing::internal::CaptureStderr();
  console::reportProblem("depois\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "depois\n");
  // A stream must be repositioned between writing and reading.
  std::rewind(problems);
  char text[64] = {};
  const std::size_t size = std::fread(text, 1, sizeof text - 1, problems);
  std::fclose(problems);
  EXPECT_EQ(std::string(text, size), "Epoca 3: campo ilegivel\n");
}

}  // namespace
