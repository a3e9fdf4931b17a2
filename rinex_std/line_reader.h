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

// The unread input already in memory, without reading more: it may stop inside a line, and
// is empty before the first read and at the end. Lets a caller that knows how long the next
// line should be check it in place (inline: it is called for every line).
inline std::string_view bufferedInput(const LineReader& reader) {
  if (reader.file == nullptr) return reader.text.substr(reader.begin);
  return std::string_view(reader.buffer.data() + reader.begin, reader.end - reader.begin);
}

// Takes the first size bytes of bufferedInput as the next line: the caller found them to be
// one whole line and its line end (LF, or CR LF).
inline void skipBufferedLine(LineReader& reader, std::size_t size) {
  reader.begin += size;
  ++reader.lineNumber;
}
