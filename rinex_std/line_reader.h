#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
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

// Counts a warning and keeps it while fewer than kMaxWarnings are kept.
inline void addWarning(std::vector<ReaderWarning>& warnings, long& count, long line,
                       std::string message) {
  ++count;
  if (warnings.size() < kMaxWarnings) warnings.push_back({line, std::move(message)});
}

// Which file of a zip the reader takes: the observation file, the GPS (or mixed) navigation
// file, the one named, or (any) the only file it holds.
enum class InputRole { any, observation, navigation };
struct InputChoice {
  InputRole role = InputRole::any;
  std::string member;  // when not empty, the member of this name (or of this last part)
  // False serves a CRINEX text as it is, undecoded: for measuring the decoder's own cost.
  bool decodeHatanaka = true;
};

// The layers between the stream and the text (input_stack.h), defined where they are used.
struct InputStack;
struct InputStackDeleter {
  void operator()(InputStack* stack) const;
};

// Buffered source of lines over an open stream or over a text in memory, numbering lines
// from 1. Reads the stream in large blocks, so the cost per line stays a memchr and a copy.
// What the stream holds is told by its first bytes, whatever the file's name: gzip (every
// member), bzip2, compress (.Z) and zip are decompressed as they are read, and a text whose
// first line is CRINEX's is decoded from Hatanaka's compression, so the readers always see
// the RINEX text. Lines are numbered in that text. A text in memory is taken as it is.
struct LineReader {
  std::FILE* file = nullptr;  // null: lines come from text
  std::string_view text;
  std::vector<char> buffer;
  std::size_t begin = 0;  // unread part of buffer (or of text)
  std::size_t end = 0;
  bool streamDone = false;
  bool started = false;  // the first block was read and its first bytes looked at
  InputChoice choice;
  std::unique_ptr<InputStack, InputStackDeleter> layers;  // null for a plain stream
  long lineNumber = 0;                                    // number of the line last returned
};

// A reader over an open stream, plain, compressed or archived; the stream stays the
// caller's. A zip is read from a stream that can be read twice (a file, not a pipe).
LineReader makeLineReader(std::FILE* file, InputChoice choice = InputChoice());

// True when the reader decodes its stream (known once the first line was asked for).
inline bool decodesInput(const LineReader& reader) { return reader.layers != nullptr; }

// The layers read, outermost first ("gzip > Hatanaka (CRINEX)"); empty for plain text.
std::string inputLayers(const LineReader& reader);

// True when the text comes through Hatanaka's decoder.
bool decodesHatanaka(const LineReader& reader);

// A reader over a text that must outlive it.
LineReader makeLineReader(std::string_view text);

// The next line without its line end (LF, or CR LF), valid until the next call. False at
// the end of the input; false with error filled when the line is longer than
// kMaxLineLength or the stream fails.
bool readNextLine(LineReader& reader, std::string_view& line, ConversionError& error);

// The next piece of the text as it is, line ends included, for a caller that copies it
// (lines are not counted): false at the end, or with error when a layer fails.
bool readNextText(LineReader& reader, std::string_view& text, ConversionError& error);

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
