/*
 * Checks that text comes apart into the same lines whether it is read from memory or from a
 * stream. readBothWays puts the text in a temporary file, builds one reader on each source and has
 * allLines drain both, so a test can compare the two results with each other and with the lines it
 * expects. Each source reports into its own ConversionError, which the tests inspect after
 * reading.
 */
#include "rinex_std/line_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// The loop ends on a false from readNextLine both at the end of the input and on an error, so a
// caller tells them apart by looking at error. Each view is copied into a string before the next
// call reuses it.
std::vector<std::string> allLines(LineReader& reader, ConversionError& error) {
  std::vector<std::string> lines;
  std::string_view line;
  while (readNextLine(reader, line, error)) lines.emplace_back(line);
  return lines;
}

// The same text read from memory and from a stream.
std::vector<std::vector<std::string>> readBothWays(const std::string& text,
                                                   ConversionError& memoryError,
                                                   ConversionError& streamError) {
  LineReader memory = makeLineReader(text);
  // Declared before the stream reader, so the file is closed only after that reader is gone.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::tmpfile(), &std::fclose);
  std::fwrite(text.data(), 1, text.size(), file.get());
  std::rewind(file.get());
  LineReader stream = makeLineReader(file.get());
  return {allLines(memory, memoryError), allLines(stream, streamError)};
}

TEST(LineReader, SplitsOnLineFeedAndDropsCarriageReturns) {
  struct Case {
    const char* label;
    std::string text;
    std::vector<std::string> lines;
  };
  const Case kCases[] = {
      {"empty", "", {}},
      {"one line", "abc\n", {"abc"}},
      {"no final line end", "abc\ndef", {"abc", "def"}},
      {"CR LF", "abc\r\ndef\r\n", {"abc", "def"}},
      {"empty lines kept", "\n\nx\n", {"", "", "x"}},
      {"lone CR stays inside", "a\rb\n", {"a\rb"}},
  };
  for (const Case& row : kCases) {
    SCOPED_TRACE(row.label);
    ConversionError memoryError, streamError;
    const auto both = readBothWays(row.text, memoryError, streamError);
    EXPECT_EQ(both[0], row.lines);
    EXPECT_EQ(both[1], row.lines);
    EXPECT_TRUE(memoryError.message.empty());
    EXPECT_TRUE(streamError.message.empty());
  }
}

TEST(LineReader, LinesAcrossStreamBlocksComeWholeAndNumbered) {
  // Over 2 MiB of 81-byte lines, so lines straddle the reader's 1 MiB blocks.
  std::string text;
  const int count = 30000;
  for (int k = 0; k < count; ++k) {
    char line[96];
    // Each line is 79 padded columns, a bar and a line feed, 81 bytes. 1048576 is 12945 * 81 + 31,
    // so the first block ends 31 bytes into a line.
    std::snprintf(line, sizeof line, "%-79d|\n", k);
    text += line;
  }
  ConversionError memoryError, streamError;
  const auto both = readBothWays(text, memoryError, streamError);
  ASSERT_EQ(both[1].size(), static_cast<std::size_t>(count));
  EXPECT_EQ(both[0], both[1]);
  // Each line holds its own index, so a lost, doubled or joined line shifts the later ones and
  // shows in this sample of 31.
  for (int k = 0; k < count; k += 997) {
    char line[96];
    std::snprintf(line, sizeof line, "%-79d|", k);
    EXPECT_EQ(both[1][k], line);
  }
}

TEST(LineReader, RefusesAnOverlongLineNamingIt) {
  const std::string text = "first\nsecond\n" + std::string(kMaxLineLength + 1, 'x') + "\nlast\n";
  ConversionError memoryError, streamError;
  const auto both = readBothWays(text, memoryError, streamError);
  for (const ConversionError* error : {&memoryError, &streamError}) {
    EXPECT_EQ(error->line, 3);
    EXPECT_NE(error->message.find("mais de 4096"), std::string::npos);
  }
  // The two lines before the refused one are still delivered, and "last" is not reached.
  EXPECT_EQ(both[0].size(), 2u);
  EXPECT_EQ(both[1].size(), 2u);
}

TEST(LineReader, TakesALineOfTheLongestLength) {
  const std::string longest(kMaxLineLength, 'y');
  ConversionError memoryError, streamError;
  // The first copy ends in CR LF, which must not count towards the limit; the second ends with the
  // text.
  const auto both = readBothWays(longest + "\r\n" + longest, memoryError, streamError);
  EXPECT_EQ(both[0], (std::vector<std::string>{longest, longest}));
  EXPECT_EQ(both[1], (std::vector<std::string>{longest, longest}));
  EXPECT_TRUE(streamError.message.empty());
}

}  // namespace
