// Reads a file's lines through the line reader's layers and prints the best of a few runs'
// wall time: with --compacto a CRINEX text is read as it is, so the difference between the
// two is the Hatanaka layer's cost. Usage: read_layers [--compacto] FILE [RUNS]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "rinex_std/line_reader.h"

int main(int argc, char** argv) {
  int argument = 1;
  InputChoice choice;
  if (argument < argc && std::strcmp(argv[argument], "--compacto") == 0) {
    choice.decodeHatanaka = false;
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
