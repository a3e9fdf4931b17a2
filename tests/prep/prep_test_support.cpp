/*
 * Lets a test build a small RINEX 2.11 observation text, run either converter on text in memory
 * and take the result apart. epochStart and epochWith make the pieces that rinex2File joins into a
 * source; convertObservationText turns it into output, and readTokenLayout or tokenView splits
 * that output into epochs. Conversions go through a temporary file because the converters write to
 * a C stream. The functions share no state, and failures come back as return values or problem
 * texts, except in tokenView, which fails the test itself.
 */
#include "prep_test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>

#include "tests/support/files.h"

namespace prep_test {
namespace {

using support::contentsOf;
using support::FilePointer;

// strtod stops at the first character it cannot use, so the end must be the token's own end:
// "12.5x" is refused instead of passing as 12.5.
bool wholeNumber(const std::string& token, double& value) {
  if (token.empty()) return false;
  char* end = nullptr;
  value = std::strtod(token.c_str(), &end);
  return end == token.c_str() + token.size();
}

bool wholeInteger(const std::string& token, int& value) {
  // Nine digits stay below 2^31, so the cast from long loses nothing. A sign counts among the nine
  // characters.
  if (token.empty() || token.size() > 9) return false;
  char* end = nullptr;
  value = static_cast<int>(std::strtol(token.c_str(), &end, 10));
  return end == token.c_str() + token.size();
}

// Each label starts at column 60 because resize both pads and cuts the data. The extra text is
// inserted as it stands, so it must be whole lines with their newlines.
std::string header(const std::string& extra) {
  auto line = [](std::string data, const std::string& label) {
    data.resize(60, ' ');
    return data + label + "\n";
  };
  return line("     2.11           OBSERVATION DATA    G (GPS)", "RINEX VERSION / TYPE") +
         line("  4000000.0000  3000000.0000  4000000.0000", "APPROX POSITION XYZ") +
         line("     4    L1    C1    L2    P2", "# / TYPES OF OBSERV") + extra +
         line("", "END OF HEADER");
}

std::string field(const std::string& text) {
  // The comparison comes first because 14 - text.size() is unsigned and would wrap for a longer
  // text. An 11-character value gets 3 blanks in front, and the 2 after it complete a 16-column
  // observation.
  std::string padded(14 > text.size() ? 14 - text.size() : 0, ' ');
  return padded + text + "  ";
}

}  // namespace

ObservationRun convertObservationText(const std::string& input, const ObservationOptions& options) {
  ObservationRun run;
  FilePointer out(std::tmpfile(), &std::fclose);
  if (!out) return run;
  LineReader reader = makeLineReader(input);
  run.converted = convertObservations(reader, out.get(), options, run.report, run.error);
  // Read even when the conversion failed, so a test can see what was written before the error, and
  // before the stream closes on return.
  run.output = contentsOf(out.get());
  return run;
}

NavigationRun convertNavigationText(const std::string& input, const std::string& sourceName) {
  NavigationRun run;
  FilePointer out(std::tmpfile(), &std::fclose);
  if (!out) return run;
  LineReader reader = makeLineReader(input);
  run.converted = convertNavigation(reader, out.get(), sourceName, run.report, run.error);
  run.output = contentsOf(out.get());
  return run;
}

std::string readFile(const std::string& path) { return support::readFile(path); }

bool fileExists(const std::string& path) { return support::fileExists(path); }

std::string fixturePath(const std::string& name) { return support::fixturePath("prep/" + name); }

std::string realDataPath(const std::string& name) { return support::realDataPath(name); }

std::string withoutSecondLine(const std::string& text) {
  const std::size_t first = text.find('\n');
  if (first == std::string::npos) return text;
  const std::size_t second = text.find('\n', first + 1);
  if (second == std::string::npos) return text.substr(0, first + 1);
  return text.substr(0, first + 1) + text.substr(second + 1);
}

bool readTokenLayout(const std::string& text, TokenFile& file, std::string& problem) {
  std::istringstream in(text);
  // Keeps the last three tokens, which are the coordinates once APPROX is reached. The starting
  // words are not numbers, so with fewer than three tokens before the label one of them remains
  // and the check below fails.
  std::string window[3] = {"nadax", "naday", "nadaz"};
  std::string token;
  while (in >> token && token.compare(0, 6, "APPROX") != 0) {
    window[0] = window[1];
    window[1] = window[2];
    window[2] = token;
  }
  for (int k = 0; k < 3; ++k) {
    if (!wholeNumber(window[k], file.approx[k])) {
      problem = "coordenada aproximada '" + window[k] + "' nao e um numero";
      return false;
    }
  }
  while (in >> token && token.compare(0, 6, "HEADER") != 0) {
  }
  if (!in) {
    problem = "sem HEADER";
    return false;
  }
  for (;;) {
    TokenEpoch epoch;
    std::string fields[9];
    // Input that ends between two epochs is the one way to succeed; an end anywhere inside an
    // epoch is an error.
    if (!(in >> fields[0])) return true;
    for (int k = 1; k < 9; ++k) {
      if (!(in >> fields[k])) {
        problem = "epoca " + std::to_string(file.epochs.size() + 1) + " incompleta";
        return false;
      }
    }
    int* integers[] = {&epoch.year, &epoch.month, &epoch.day, &epoch.hour, &epoch.minute};
    for (int k = 0; k < 5; ++k) {
      if (!wholeInteger(fields[k], *integers[k])) {
        problem = "campo de data '" + fields[k] + "' nao e um inteiro";
        return false;
      }
    }
    if (!wholeNumber(fields[5], epoch.second) || !wholeInteger(fields[6], epoch.flag)) {
      problem = "segundos ou flag ilegiveis: " + fields[5] + " " + fields[6];
      return false;
    }
    const std::string& list = fields[7];
    // The count is joined to the first entry: "8G01..." has a one-digit count, "12G01..." a
    // two-digit one.
    const std::size_t digits = list.size() > 1 && list[1] >= '0' && list[1] <= '9' ? 2 : 1;
    int count = 0;
    if (!wholeInteger(list.substr(0, digits), count) || count < 0) {
      problem = "contagem ilegivel em '" + list + "'";
      return false;
    }
    std::string entries = list.substr(digits);
    if (!wholeNumber(fields[8], epoch.clock)) {
      problem = "relogio '" + fields[8] + "' nao e um numero";
      return false;
    }
    // The first list token brings up to 12 entries and the clock follows it, so the rest come
    // later. For 14 satellites it brings 36 characters and the loop reads on until there are 42.
    while (count > 12 && static_cast<int>(entries.size()) < 3 * count) {
      if (!(in >> token)) {
        problem = "lista de satelites incompleta";
        return false;
      }
      entries += token;
    }
    if (static_cast<int>(entries.size()) != 3 * count) {
      problem = "lista '" + entries + "' nao tem " + std::to_string(count) + " entradas";
      return false;
    }
    for (int k = 0; k < count; ++k) {
      int prn = 0;
      // wholeInteger alone would accept a sign, as in "G-5", so the first character after the G is
      // checked to be a digit.
      if (entries[3 * k] != 'G' || !wholeInteger(entries.substr(3 * k + 1, 2), prn) ||
          entries[3 * k + 1] < '0' || entries[3 * k + 1] > '9') {
        problem = "entrada '" + entries.substr(3 * k, 3) + "' nao e G e dois digitos";
        return false;
      }
      epoch.prns.push_back(prn);
    }
    for (int k = 0; k < count; ++k) {
      double values[4];
      for (double& value : values) {
        if (!(in >> token) || !wholeNumber(token, value)) {
          problem =
              "valor '" + token + "' do satelite " + std::to_string(k + 1) + " nao e um numero";
          return false;
        }
      }
      epoch.pseudoranges.push_back(values[2]);
    }
    file.epochs.push_back(epoch);
  }
}

std::string rinex2File(const std::vector<SourceEpoch>& epochs, const std::string& extraHeader) {
  std::string text = header(extraHeader);
  for (const SourceEpoch& epoch : epochs) {
    std::string line = epoch.line;
    char count[8];
    std::snprintf(count, sizeof count, "%3d", static_cast<int>(epoch.satellites.size()));
    line += count;
    for (std::size_t k = 0; k < epoch.satellites.size(); ++k) {
      if (k > 0 && k % 12 == 0) {
        // The clock belongs after the 12th entry, so a longer list must take it before its first
        // line break and not at its end.
        if (k == 12 && !epoch.clock.empty()) line += epoch.clock;
        line += "\n" + std::string(32, ' ');
      }
      char entry[8];
      std::snprintf(entry, sizeof entry, "G%2d", epoch.satellites[k].prn);
      line += entry;
    }
    if (epoch.satellites.size() <= 12 && !epoch.clock.empty()) {
      // Blanks stand in for the unused entries: 5 satellites need 21 of them to bring the clock to
      // column 68.
      line += std::string(3 * (12 - epoch.satellites.size()), ' ') + epoch.clock;
    }
    text += line + "\n";
    for (const SourceSatellite& satellite : epoch.satellites) {
      text += field("1234567.125") + field(satellite.code) + field("2345678.250") +
              field("20000000.500") + "\n";
    }
  }
  return text;
}

std::string epochStart(int hour, int minute, double second, int flag) {
  char line[40];
  std::snprintf(line, sizeof line, " 21  1  1 %2d %2d%11.7f  %d", hour, minute, second, flag);
  return line;
}

SourceEpoch epochWith(const std::string& start, const std::vector<int>& prns,
                      const std::string& clock) {
  SourceEpoch epoch{start, {}, clock};
  for (const int prn : prns) {
    char code[32];
    std::snprintf(code, sizeof code, "%.3f", 20000000.0 + prn / 8.0);
    epoch.satellites.push_back({prn, code});
  }
  return epoch;
}

TokenFile tokenView(const std::string& text) {
  TokenFile file;
  std::string problem;
  // A fatal assertion needs a void function, so this one lets the caller go on with the epochs
  // read before the failure.
  EXPECT_TRUE(readTokenLayout(text, file, problem)) << problem;
  return file;
}

}  // namespace prep_test
