#include "rinex_std/line_reader.h"

#include <zlib.h>

#include <cstring>

struct GzipInput {
  z_stream stream{};
  std::vector<unsigned char> compressed;
  bool inputDone = false;   // the file's last byte was read
  bool memberDone = false;  // the last inflate ended a member
};

void GzipInputDeleter::operator()(GzipInput* input) const {
  inflateEnd(&input->stream);
  delete input;
}

namespace {

constexpr std::size_t kBlockSize = std::size_t{1} << 17;
constexpr std::size_t kCompressedBlock = std::size_t{1} << 18;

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

bool refuseGzip(LineReader& reader, ConversionError& error, const char* what) {
  error.line = reader.lineNumber + 1;
  error.message = std::string("arquivo gzip ") + what;
  return false;
}

// Switches to decompression, the bytes already read being the compressed stream's first.
bool startGzip(LineReader& reader, ConversionError& error) {
  std::unique_ptr<GzipInput, GzipInputDeleter> gzip(new GzipInput);
  // 16 + 15: a gzip wrapper around a window of up to 32 KiB.
  if (inflateInit2(&gzip->stream, 16 + MAX_WBITS) != Z_OK) {
    delete gzip.release();
    return refuseGzip(reader, error, "que o zlib nao consegue abrir");
  }
  gzip->compressed.assign(reader.buffer.begin() + static_cast<std::ptrdiff_t>(reader.begin),
                          reader.buffer.begin() + static_cast<std::ptrdiff_t>(reader.end));
  gzip->compressed.reserve(kCompressedBlock);
  gzip->inputDone = reader.streamDone;
  gzip->stream.next_in = gzip->compressed.data();
  gzip->stream.avail_in = static_cast<uInt>(gzip->compressed.size());
  reader.gzip = std::move(gzip);
  reader.begin = reader.end = 0;
  reader.streamDone = false;
  return true;
}

// Appends decompressed bytes after the kept ones until the buffer is full or the input ends.
bool inflateMore(LineReader& reader, ConversionError& error) {
  GzipInput& gzip = *reader.gzip;
  z_stream& z = gzip.stream;
  z.next_out = reinterpret_cast<unsigned char*>(reader.buffer.data() + reader.end);
  z.avail_out = static_cast<uInt>(reader.buffer.size() - reader.end);
  while (z.avail_out > 0) {
    if (z.avail_in == 0) {
      if (gzip.inputDone) break;
      gzip.compressed.resize(kCompressedBlock);
      const std::size_t got = std::fread(gzip.compressed.data(), 1, kCompressedBlock, reader.file);
      if (got == 0) {
        if (std::ferror(reader.file)) {
          error.line = reader.lineNumber + 1;
          error.message = "erro de leitura do arquivo de entrada";
          return false;
        }
        gzip.inputDone = true;
        break;
      }
      z.next_in = gzip.compressed.data();
      z.avail_in = static_cast<uInt>(got);
    }
    if (gzip.memberDone) {
      // Another member follows (gzip files may be concatenated).
      if (inflateReset(&z) != Z_OK) return refuseGzip(reader, error, "corrompido");
      gzip.memberDone = false;
    }
    const int status = inflate(&z, Z_NO_FLUSH);
    if (status == Z_STREAM_END) {
      gzip.memberDone = true;
    } else if (status != Z_OK && status != Z_BUF_ERROR) {
      return refuseGzip(reader, error, "corrompido");
    }
  }
  const std::size_t produced = static_cast<std::size_t>(reinterpret_cast<char*>(z.next_out) -
                                                        (reader.buffer.data() + reader.end));
  reader.end += produced;
  if (produced == 0 && z.avail_out > 0) {
    if (!gzip.memberDone) return refuseGzip(reader, error, "truncado (termina no meio dos dados)");
    reader.streamDone = true;
  }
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
  if (reader.gzip) return inflateMore(reader, error);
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
    // Told by the magic bytes, not the name.
    if (reader.end >= 2 && static_cast<unsigned char>(reader.buffer[0]) == 0x1f &&
        static_cast<unsigned char>(reader.buffer[1]) == 0x8b) {
      return startGzip(reader, error) && inflateMore(reader, error);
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
