#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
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

// A warning: the input is used, but something in it was taken as something else.
struct ReaderWarning {
  long line = 0;        // 0 when no line is at fault
  std::string message;  // Portuguese, ASCII
};

// Readers keep the first warnings and only count the others, so memory stays flat.
constexpr std::size_t kMaxWarnings = 20;

// Decompression state of a gzip stream (zlib), defined where it is used.
struct GzipInput;
struct GzipInputDeleter {
  void operator()(GzipInput* input) const;
};

// Buffered source of lines over an open stream or over a text in memory, numbering lines
// from 1. Reads the stream in large blocks, so the cost per line stays a memchr and a copy.
// A stream that begins with gzip's magic bytes (1f 8b) is decompressed as it is read, one
// member after another, whatever the file's name.
struct LineReader {
  std::FILE* file = nullptr;  // null: lines come from text
  std::string_view text;
  std::vector<char> buffer;
  std::size_t begin = 0;  // unread part of buffer (or of text)
  std::size_t end = 0;
  bool streamDone = false;
  bool started = false;  // the first block was read and its first bytes looked at
  std::unique_ptr<GzipInput, GzipInputDeleter> gzip;  // null for a plain stream
  long lineNumber = 0;                                // number of the line last returned
};

// A reader over an open stream, plain or gzip-compressed; the stream stays the caller's.
LineReader makeLineReader(std::FILE* file);

// True when the reader decompresses its stream (known once the first line was asked for).
inline bool readsGzip(const LineReader& reader) { return reader.gzip != nullptr; }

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
