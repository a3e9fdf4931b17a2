/*
 * Checks the arguments, opens the file and lets writeSyntheticDay fill it, returning 2 for wrong
 * usage and 1 when opening, writing or closing fails.
 */
#include <cstdio>
#include <cstdlib>

#include "prep/bench/synthetic_day.h"

// Writes the benchmark's input: make_synthetic_day FILE [EPOCHS [SATELLITES]].
int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "uso: make_synthetic_day ARQUIVO [EPOCAS [SATELITES]]\n");
    return 2;
  }
  const int epochs = argc > 2 ? std::atoi(argv[2]) : 86400;
  const int satellites = argc > 3 ? std::atoi(argv[3]) : 10;
  // atoi gives 0 for text that does not start with a number, so such arguments are refused here
  // too.
  if (epochs < 1 || satellites < 1 || satellites > 12) {
    std::fprintf(stderr, "make_synthetic_day: EPOCAS >= 1 e SATELITES de 1 a 12\n");
    return 2;
  }
  std::FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr || !writeSyntheticDay(out, epochs, satellites)) {
    std::fprintf(stderr, "make_synthetic_day: nao foi possivel gravar %s\n", argv[1]);
    if (out != nullptr) std::fclose(out);
    return 1;
  }
  return std::fclose(out) == 0 ? 0 : 1;
}
