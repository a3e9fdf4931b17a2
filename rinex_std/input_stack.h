#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "rinex_std/line_reader.h"

// The layers between a file and the line reader, told by content: gzip (zlib), bzip2 and
// compress's .Z (libarchive), one member of a zip (libarchive), and Hatanaka's CRINEX
// above any of them. Internal to the line reader.

// ConversionError.line of a fault whose message names its line itself (Hatanaka's, which
// names the compressed line); other faults are placed at the text's line by the reader.
constexpr long kNoTextLine = -1;

// A stream of bytes that a layer reads from the one below it.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Up to capacity bytes; got is 0 at the end. False with error on a fault.
  bool read(char* data, std::size_t capacity, std::size_t& got, ConversionError& error);
  // Reads ahead until size bytes are held (fewer at the end), without taking them.
  bool peek(std::size_t size, std::string_view& held, ConversionError& error);
  // Bytes handed back, to be read again before the rest (the first block read before the
  // layers were known).
  void pushBack(std::string_view bytes);

 protected:
  virtual bool fill(char* data, std::size_t capacity, std::size_t& got, ConversionError& error) = 0;

 private:
  std::string pending_;
  std::size_t pendingBegin_ = 0;
};

// The layers of one input and the source of its text.
struct InputStack {
  std::unique_ptr<ByteSource> top;
  std::string description;  // e.g. "zip (membro ssss0010.18d) > Hatanaka (CRINEX)"
  bool hatanaka = false;
};

// Builds the layers over an open stream whose first bytes (already read) are given. False
// with error when a layer refuses at once (a zip with no member for the choice, say).
bool openInputStack(std::FILE* file, long long startOffset, std::string_view firstBytes,
                    const InputChoice& choice, InputStack& stack, ConversionError& error);

// True when the first bytes show a layer (compression, zip, or a CRINEX first line).
bool hasInputLayer(std::string_view firstBytes);

// Decompressed text beyond this is refused: no RINEX day comes near it.
constexpr unsigned long long kMaxDecodedBytes = 4ULL << 30;
// Past kBombCheckFrom bytes of output, a layer giving more than kMaxRatio bytes for each
// byte it reads is a bomb: RINEX compresses about ten to one.
constexpr unsigned long long kBombCheckFrom = 64ULL << 20;
constexpr unsigned long long kMaxRatio = 200;
