// Reads a file's lines through the line reader's layers and prints the best of a few runs'
// wall time: with --compacto a CRINEX text is read as it is, so the difference between the
// two is the Hatanaka layer's cost. With --gzip-zlib or --gzip-libarchive a gzip file is only
// decompressed, by zlib's inflate (the reader's path) or by libarchive's gzip filter, to
// tell which is faster. Usage: read_layers [--compacto|--gzip-zlib|--gzip-libarchive] FILE [RUNS]
#include <archive.h>
#include <archive_entry.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "rinex_std/line_reader.h"

namespace {

// Bytes of a gzip file decompressed by zlib; -1 on a fault.
long long inflateWithZlib(const char* path) {
  gzFile file = gzopen(path, "rb");
  if (file == nullptr) return -1;
  gzbuffer(file, 1 << 18);
  static char block[1 << 17];
  long long total = 0;
  for (int got; (got = gzread(file, block, sizeof block)) > 0;) total += got;
  gzclose(file);
  return total;
}

// Bytes of a gzip file decompressed by libarchive's gzip filter; -1 on a fault.
long long inflateWithLibarchive(const char* path) {
  archive* a = archive_read_new();
  archive_read_support_filter_gzip(a);
  archive_read_support_format_raw(a);
  archive_entry* entry = nullptr;
  long long total = -1;
  if (archive_read_open_filename(a, path, 1 << 18) == ARCHIVE_OK &&
      archive_read_next_header(a, &entry) == ARCHIVE_OK) {
    const void* block = nullptr;
    std::size_t size = 0;
    la_int64_t offset = 0;
    total = 0;
    while (archive_read_data_block(a, &block, &size, &offset) == ARCHIVE_OK) {
      total += static_cast<long long>(size);
    }
  }
  archive_read_free(a);
  return total;
}

}  // namespace

int main(int argc, char** argv) {
  int argument = 1;
  InputChoice choice;
  long long (*inflateOnly)(const char*) = nullptr;
  if (argument < argc && std::strcmp(argv[argument], "--compacto") == 0) {
    choice.decodeHatanaka = false;
    ++argument;
  } else if (argument < argc && std::strcmp(argv[argument], "--gzip-zlib") == 0) {
    inflateOnly = &inflateWithZlib;
    ++argument;
  } else if (argument < argc && std::strcmp(argv[argument], "--gzip-libarchive") == 0) {
    inflateOnly = &inflateWithLibarchive;
    ++argument;
  }
  if (argument >= argc) {
    std::fprintf(stderr, "uso: read_layers [--compacto] ARQUIVO [VEZES]\n");
    return 2;
  }
  const char* path = argv[argument];
  const int runs = argument + 1 < argc ? std::atoi(argv[argument + 1]) : 5;
  double best = 1e30;
  long lines = 0;
  unsigned long long bytes = 0;
  for (int run = 0; inflateOnly != nullptr && run < runs; ++run) {
    const auto start = std::chrono::steady_clock::now();
    const long long total = inflateOnly(path);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (total < 0) {
      std::fprintf(stderr, "read_layers: %s nao se descomprime\n", path);
      return 1;
    }
    bytes = static_cast<unsigned long long>(total);
    if (seconds < best) best = seconds;
  }
  if (inflateOnly != nullptr) {
    std::printf("%.4f s %llu bytes\n", best, bytes);
    return 0;
  }
  for (int run = 0; run < runs; ++run) {
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
      std::fprintf(stderr, "read_layers: nao foi possivel abrir %s\n", path);
      return 1;
    }
    const auto start = std::chrono::steady_clock::now();
    LineReader reader = makeLineReader(file, choice);
    ConversionError error;
    std::string_view line;
    lines = 0;
    bytes = 0;
    while (readNextLine(reader, line, error)) {
      ++lines;
      bytes += line.size() + 1;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fclose(file);
    if (!error.message.empty()) {
      std::fprintf(stderr, "read_layers: %s\n", error.message.c_str());
      return 1;
    }
    if (seconds < best) best = seconds;
  }
  std::printf("%.4f s %ld linhas %llu bytes\n", best, lines, bytes);
  return 0;
}
