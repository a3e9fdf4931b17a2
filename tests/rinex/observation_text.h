#pragma once

#include <cstdio>
#include <string>

#include "rinex/observation_reader.h"
#include "tests/rinex/rinex_test_support.h"

// Observation files written for the reader's tests, and one read of them with its progress
// lines and its problems.
namespace rinex_test {

constexpr char kHeader[] =
    "     2.10           OBSERVATION DATA    G (GPS)             RINEX VERSION / TYPE\n"
    "     1000.5000    -2000.2500     3000.1250                  APPROX POSITION XYZ\n"
    "     4    L1    L2    C1    P2                              # / TYPES OF OBSERV\n"
    "                                                            END OF HEADER\n";

// Four values of one satellite, the pseudorange third.
inline std::string satellite(const std::string& pseudorange) {
  return "  111.250    222.500 " + pseudorange + "    444.750\n";
}

// The PRN list "G01G02..." from first to last.
inline std::string prnList(int first, int last) {
  std::string list;
  char entry[16];
  for (int prn = first; prn <= last; ++prn) {
    std::snprintf(entry, sizeof entry, "G%02d", prn);
    list += entry;
  }
  return list;
}

// Satellites first..last with pseudorange 20000000 + PRN + 0.5.
inline std::string satellitesFor(int first, int last) {
  std::string text;
  for (int prn = first; prn <= last; ++prn) {
    text += satellite(std::to_string(20000000 + prn) + ".5");
  }
  return text;
}

inline double pseudorangeFor(int prn) { return 20000000.0 + prn + 0.5; }

// The way out that ends a refusal of a file laid out as RINEX is written.
constexpr char kConvertFirst[] =
    "Para ler um arquivo RINEX 2 ou 3 como o receptor o grava, converta-o antes: "
    "tavorin-prep obs ARQUIVO SAIDA\n";

struct ReadResult {
  std::string progress;
  std::string problems;
};

inline ReadResult readText(const std::string& text, int epochs, DataStore& store) {
  auto file = fileWithText(text);
  auto progress = emptyFile();
  support::CapturedProblems problems;
  readObservations(file.get(), epochs, store, progress.get());
  ReadResult result;
  result.problems = problems.text();
  result.progress = contentsOf(progress.get());
  return result;
}

inline ReadResult readFixture(const std::string& name, int epochs, DataStore& store) {
  std::FILE* file = std::fopen(fixturePath(name).c_str(), "r");
  EXPECT_NE(file, nullptr) << name;
  if (file == nullptr) return {};
  auto progress = emptyFile();
  support::CapturedProblems problems;
  readObservations(file, epochs, store, progress.get());
  ReadResult result;
  result.problems = problems.text();
  result.progress = contentsOf(progress.get());
  std::fclose(file);
  return result;
}

}  // namespace rinex_test
