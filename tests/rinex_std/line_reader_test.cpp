/*
 * Checks that a text gives the same lines from memory and from a stream, that refusals carry a
 * line number, and that gzip input reads as its text. readBothWays gives plain text to both kinds
 * of reader, while streamLines gives raw bytes, compressed or not, to the stream kind alone. Both
 * drain the reader through allLines, which stops at the first false from readNextLine, so only the
 * ConversionError tells a refusal from the end of input.
 */
#include "rinex_std/line_reader.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// Each view is copied into a string of its own, so the result does not depend on how long the
// reader keeps the bytes behind it.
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
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::tmpfile(), &std::fclose);
  std::fwrite(text.data(), 1, text.size(), file.get());
  // The write left the position at the end; C also asks for a repositioning between writing and
  // reading the same stream.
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
  // A line feed ends a line and does not open another: "abc\n" is one line and the empty text
  // none, yet "\n\nx\n" is three. A carriage return goes only when it stands right before the line
  // feed.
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
  // 30000 lines of 81 bytes are 2430000 bytes. The first block ends at byte 1048576, 31 bytes into
  // line k = 12945, and the second 62 bytes into line k = 25890.
  const int count = 30000;
  for (int k = 0; k < count; ++k) {
    char line[96];
    std::snprintf(line, sizeof line, "%-79d|\n", k);
    text += line;
  }
  ConversionError memoryError, streamError;
  const auto both = readBothWays(text, memoryError, streamError);
  ASSERT_EQ(both[1].size(), static_cast<std::size_t>(count));
  EXPECT_EQ(both[0], both[1]);
  for (int k = 0; k < count; k += 997) {
    char line[96];
    std::snprintf(line, sizeof line, "%-79d|", k);
    EXPECT_EQ(both[1][k], line);
  }
}

TEST(LineReader, RefusesAnOverlongLineNamingIt) {
  // The third line is one byte over the limit; "last" stands behind it to show that reading does
  // not resume.
  const std::string text = "first\nsecond\n" + std::string(kMaxLineLength + 1, 'x') + "\nlast\n";
  ConversionError memoryError, streamError;
  const auto both = readBothWays(text, memoryError, streamError);
  for (const ConversionError* error : {&memoryError, &streamError}) {
    EXPECT_EQ(error->line, 3);
    EXPECT_NE(error->message.find("mais de 4096"), std::string::npos);
  }
  EXPECT_EQ(both[0].size(), 2u);
  EXPECT_EQ(both[1].size(), 2u);
}

TEST(LineReader, TakesALineOfTheLongestLength) {
  const std::string longest(kMaxLineLength, 'y');
  ConversionError memoryError, streamError;
  // The carriage return does not count towards the limit: the first line is kMaxLineLength bytes
  // plus CR LF, the second ends with the input.
  const auto both = readBothWays(longest + "\r\n" + longest, memoryError, streamError);
  EXPECT_EQ(both[0], (std::vector<std::string>{longest, longest}));
  EXPECT_EQ(both[1], (std::vector<std::string>{longest, longest}));
  EXPECT_TRUE(streamError.message.empty());
}

}  // namespace

namespace {

// The text as one gzip member (zlib's deflate with the gzip wrapper).
std::string gzipped(const std::string& text) {
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
  // deflateBound needs the initialised stream; with that much room one Z_FINISH call can end the
  // member, and the resize below drops the unused tail.
  std::string out(deflateBound(&z, static_cast<uLong>(text.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

std::vector<std::string> streamLines(const std::string& bytes, ConversionError& error, bool& gzip) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::tmpfile(), &std::fclose);
  std::fwrite(bytes.data(), 1, bytes.size(), file.get());
  std::rewind(file.get());
  LineReader reader = makeLineReader(file.get());
  const auto lines = allLines(reader, error);
  gzip = decodesInput(reader);
  return lines;
}

// Gzip input is told by its first two bytes and read as the text it holds.
TEST(LineReader, GzipStreamsAreReadAsTheirText) {
  std::string big;
  for (int k = 0; k < 40000; ++k) big += "line " + std::to_string(k) + std::string(70, 'x') + "\n";
  ASSERT_GT(big.size(), std::size_t{3} << 20);  // decompressed blocks end inside lines
  struct Case {
    const char* label;
    std::string bytes;
    std::string text;  // what the lines must join to
    bool gzip;
  };
  // The word "two" is split between the members, so a line must carry on from one to the next. The
  // 1f row has the first gzip byte but not 8b after it, so it stays text; its literal is split
  // because \x would otherwise take abc as further hex digits.
  const Case kCases[] = {
      {"small member", gzipped("abc\r\ndef\n"), "abc\ndef\n", true},
      {"3 MiB member", gzipped(big), big, true},
      {"two members, one after the other", gzipped("one\ntw") + gzipped("o\nthree\n"),
       "one\ntwo\nthree\n", true},
      {"empty member", gzipped(""), "", true},
      {"plain text beginning with 1f",
       std::string("\x1f"
                   "abc\n"),
       "\x1f"
       "abc\n",
       false},
  };
  for (const Case& row : kCases) {
    SCOPED_TRACE(row.label);
    ConversionError error;
    bool gzip = false;
    const auto lines = streamLines(row.bytes, error, gzip);
    EXPECT_TRUE(error.message.empty()) << error.message;
    EXPECT_EQ(gzip, row.gzip);
    std::string joined;
    for (const std::string& line : lines) joined += line + "\n";
    EXPECT_TRUE(joined == row.text);
  }
}

TEST(LineReader, CutOrCorruptGzipIsRefusedNotTakenAsItsStart) {
  std::string text;
  for (int k = 0; k < 2000; ++k) text += "record " + std::to_string(k) + "\n";
  const std::string whole = gzipped(text);
  std::string corrupt = whole;
  corrupt[whole.size() / 2] = static_cast<char>(corrupt[whole.size() / 2] ^ 0x55);
  struct Case {
    const char* label;
    std::string bytes;
    const char* message;
  };
  // The gzip trailer is 8 bytes, a CRC and then the length. Without its last 4 the compressed data
  // is still complete, and the input is refused all the same.
  const Case kCases[] = {
      {"cut in the middle", whole.substr(0, whole.size() / 2), "arquivo gzip truncado"},
      {"cut before its trailer", whole.substr(0, whole.size() - 4), "arquivo gzip truncado"},
      {"a byte changed", corrupt, "arquivo gzip corrompido"},
  };
  for (const Case& row : kCases) {
    SCOPED_TRACE(row.label);
    ConversionError error;
    bool gzip = false;
    const auto lines = streamLines(row.bytes, error, gzip);
    EXPECT_TRUE(gzip);
    EXPECT_NE(error.message.find(row.message), std::string::npos) << error.message;
    EXPECT_GT(error.line, 0);
  }
}

}  // namespace
