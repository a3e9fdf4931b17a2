/*
 * Hands out the lines, or raw pieces, of a text that is either in memory or read from a stream
 * through one buffer. The unread bytes lie between begin and end; readNextLine and readNextText
 * consume them and call refill when they need more. The first refill looks at the opening bytes
 * and, if they show a layer, puts an InputStack between the stream and the buffer, so inputLayers
 * and decodesHatanaka tell nothing before that first read. Returned views point into the buffer,
 * which the next refill overwrites.
 */
#include "rinex_std/line_reader.h"

#include <cstring>

#include "rinex_std/input_stack.h"

void InputStackDeleter::operator()(InputStack* stack) const { delete stack; }

namespace {

constexpr std::size_t kBlockSize = std::size_t{1} << 17;

std::string_view withoutCarriageReturn(const char* start, std::size_t length) {
  if (length > 0 && start[length - 1] == '\r') --length;
  return std::string_view(start, length);
}

// Uses lineNumber + 1 because the refused line was never counted. begin is not moved, so a
// repeated call meets the same line and refuses it again.
bool refuseLongLine(LineReader& reader, ConversionError& error) {
  error.line = reader.lineNumber + 1;
  error.message =
      "linha com mais de " + std::to_string(kMaxLineLength) + " caracteres: nao e um arquivo RINEX";
  return false;
}

// A layer's fault ends the input: nothing after it is read.
// A codec's fault names the line of the text where it stops; Hatanaka's decoder names the
// compressed line in its message instead (kNoTextLine).
bool failed(LineReader& reader, ConversionError& error) {
  // Ending the stream and emptying the window make a later readNextLine return false at once
  // instead of calling the failed layer again.
  reader.streamDone = true;
  reader.begin = reader.end = 0;
  if (error.message.empty()) error.message = "erro de leitura do arquivo de entrada";
  error.line = error.line == kNoTextLine ? 0 : reader.lineNumber + 1;
  return false;
}

// In this mode begin indexes text and end is unused. A last line without LF is still returned,
// while a text that ends in LF gives no extra empty line: "a\nb" and "a\nb\n" both give two lines.
bool nextLineFromText(LineReader& reader, std::string_view& line, ConversionError& error) {
  if (reader.begin >= reader.text.size()) return false;
  const char* start = reader.text.data() + reader.begin;
  const std::size_t rest = reader.text.size() - reader.begin;
  const void* newline = std::memchr(start, '\n', rest);
  const std::size_t length =
      newline ? static_cast<std::size_t>(static_cast<const char*>(newline) - start) : rest;
  // One byte more than the limit is let through here because it may be the CR: 4097 bytes ending
  // in CR make a legal line of 4096, and without the CR the second test refuses them.
  if (length > kMaxLineLength + 1) return refuseLongLine(reader, error);
  line = withoutCarriageReturn(start, length);
  if (line.size() > kMaxLineLength) return refuseLongLine(reader, error);
  reader.begin += newline ? length + 1 : length;
  ++reader.lineNumber;
  return true;
}

// Moves the unread bytes to the front and appends one block from the stream.
bool refill(LineReader& reader, ConversionError& error) {
  // readNextLine refuses more than kMaxLineLength + 1 unterminated bytes before it calls this, and
  // readNextText calls it with none, so the buffer has room for at least a whole block after the
  // kept bytes.
  const std::size_t kept = reader.end - reader.begin;
  if (reader.begin > 0 && kept > 0) {
    std::memmove(reader.buffer.data(), reader.buffer.data() + reader.begin, kept);
  }
  reader.begin = 0;
  reader.end = kept;
  if (reader.layers) {
    std::size_t got = 0;
    if (!reader.layers->top->read(reader.buffer.data() + kept, reader.buffer.size() - kept, got,
                                  error)) {
      return failed(reader, error);
    }
    reader.end += got;
    if (got == 0) reader.streamDone = true;
    return true;
  }
  long long startOffset = -1;
  // The position has to be taken before the first fread moves it.
  if (!reader.started) startOffset = static_cast<long long>(ftello(reader.file));
  const std::size_t got =
      std::fread(reader.buffer.data() + kept, 1, reader.buffer.size() - kept, reader.file);
  reader.end += got;
  if (got == 0) {
    reader.streamDone = true;
    if (std::ferror(reader.file)) {
      error.line = reader.lineNumber + 1;
      error.message = "erro de leitura do arquivo de entrada";
      return false;
    }
  }
  if (!reader.started) {
    reader.started = true;
    // Told by the first bytes, not the name.
    const std::string_view first(reader.buffer.data(), reader.end);
    if (hasInputLayer(first)) {
      reader.layers.reset(new InputStack);
      if (!openInputStack(reader.file, startOffset, first, reader.choice, *reader.layers, error)) {
        return failed(reader, error);
      }
      // These bytes are still encoded and were handed to the layers, so they must not be served as
      // text. The recursive call finds layers set and takes the branch above, so it goes one level
      // deep.
      reader.begin = reader.end = 0;
      reader.streamDone = false;
      return refill(reader, error);
    }
  }
  return true;
}

}  // namespace

LineReader makeLineReader(std::FILE* file, InputChoice choice) {
  LineReader reader;
  reader.file = file;
  reader.choice = std::move(choice);
  reader.buffer.resize(kBlockSize + kMaxLineLength + 2);
  return reader;
}

LineReader makeLineReader(std::string_view text) {
  LineReader reader;
  reader.text = text;
  return reader;
}

std::string inputLayers(const LineReader& reader) {
  return reader.layers ? reader.layers->description : std::string();
}

bool decodesHatanaka(const LineReader& reader) {
  return reader.layers != nullptr && reader.layers->hatanaka;
}

bool readNextLine(LineReader& reader, std::string_view& line, ConversionError& error) {
  if (reader.file == nullptr) return nextLineFromText(reader, line, error);
  for (;;) {
    const char* start = reader.buffer.data() + reader.begin;
    const std::size_t pending = reader.end - reader.begin;
    const void* newline = std::memchr(start, '\n', pending);
    if (newline != nullptr) {
      const auto length = static_cast<std::size_t>(static_cast<const char*>(newline) - start);
      line = withoutCarriageReturn(start, length);
      if (line.size() > kMaxLineLength) return refuseLongLine(reader, error);
      reader.begin += length + 1;
      ++reader.lineNumber;
      return true;
    }
    // 4097 bytes without LF may still be a full line and its CR; one byte more cannot be legal,
    // whatever follows.
    if (pending > kMaxLineLength + 1) return refuseLongLine(reader, error);
    if (reader.streamDone) {
      if (pending == 0) return false;
      line = withoutCarriageReturn(start, pending);
      if (line.size() > kMaxLineLength) return refuseLongLine(reader, error);
      reader.begin = reader.end;
      ++reader.lineNumber;
      return true;
    }
    if (!refill(reader, error)) return false;
  }
}

bool readNextText(LineReader& reader, std::string_view& text, ConversionError& error) {
  if (reader.file == nullptr) {
    if (reader.begin >= reader.text.size()) return false;
    text = reader.text.substr(reader.begin);
    reader.begin = reader.text.size();
    return true;
  }
  while (reader.begin == reader.end) {
    if (reader.streamDone) return false;
    if (!refill(reader, error)) return false;
  }
  text = std::string_view(reader.buffer.data() + reader.begin, reader.end - reader.begin);
  reader.begin = reader.end;
  return true;
}
