#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

// Longest line taken. RINEX 2 lines are 80 columns; RINEX 3 observation lines grow with the
// number of types (3 + 16 per type), a few hundred columns at most.
constexpr std::size_t kMaxLineLength = 4096;

// Why and where the input was refused. line is 1-based; 0 when no line is at fault.
struct ConversionError {
  long line = 0;
  std::string message;  // Portuguese, ASCII
};

// Buffered source of lines over an open stream or over a text in memory, numbering lines
// from 1. Reads the stream in large blocks, so the cost per line stays a memchr and a copy.
struct LineReader {
  std::FILE* file = nullptr;  // null: lines come from text
  std::string_view text;
  std::vector<char> buffer;
  std::size_t begin = 0;  // unread part of buffer (or of text)
  std::size_t end = 0;
  bool streamDone = false;
  long lineNumber = 0;  // number of the line last returned
};

// A reader over an open stream; the stream stays the caller's.
LineReader makeLineReader(std::FILE* file);

// A reader over a text that must outlive it.
LineReader makeLineReader(std::string_view text);

// The next line without its line end (LF, or CR LF), valid until the next call. False at
// the end of the input; false with error filled when the line is longer than
// kMaxLineLength or the stream fails.
bool readNextLine(LineReader& reader, std::string_view& line, ConversionError& error);
