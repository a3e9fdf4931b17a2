#include "rinex_std/line_reader.h"

#include <cstring>

namespace {

constexpr std::size_t kBlockSize = std::size_t{1} << 20;

std::string_view withoutCarriageReturn(const char* start, std::size_t length) {
  if (length > 0 && start[length - 1] == '\r') --length;
  return std::string_view(start, length);
}

bool refuseLongLine(LineReader& reader, ConversionError& error) {
  error.line = reader.lineNumber + 1;
  error.message =
      "linha com mais de " + std::to_string(kMaxLineLength) + " caracteres: nao e um arquivo RINEX";
  return false;
}

bool nextLineFromText(LineReader& reader, std::string_view& line, ConversionError& error) {
  if (reader.begin >= reader.text.size()) return false;
  const char* start = reader.text.data() + reader.begin;
  const std::size_t rest = reader.text.size() - reader.begin;
  const void* newline = std::memchr(start, '\n', rest);
  const std::size_t length =
      newline ? static_cast<std::size_t>(static_cast<const char*>(newline) - start) : rest;
  if (length > kMaxLineLength + 1) return refuseLongLine(reader, error);
  line = withoutCarriageReturn(start, length);
  if (line.size() > kMaxLineLength) return refuseLongLine(reader, error);
  reader.begin += newline ? length + 1 : length;
  ++reader.lineNumber;
  return true;
}

// Moves the unread bytes to the front and appends one block from the stream.
bool refill(LineReader& reader, ConversionError& error) {
  const std::size_t kept = reader.end - reader.begin;
  if (reader.begin > 0 && kept > 0) {
    std::memmove(reader.buffer.data(), reader.buffer.data() + reader.begin, kept);
  }
  reader.begin = 0;
  reader.end = kept;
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
  return true;
}

}  // namespace

LineReader makeLineReader(std::FILE* file) {
  LineReader reader;
  reader.file = file;
  reader.buffer.resize(kBlockSize + kMaxLineLength + 2);
  return reader;
}

LineReader makeLineReader(std::string_view text) {
  LineReader reader;
  reader.text = text;
  return reader;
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
