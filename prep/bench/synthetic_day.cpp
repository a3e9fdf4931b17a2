/*
 * Builds a RINEX observation file in memory and writes it out in large pieces. The header comes
 * first, then for each epoch one line with the time and satellite list and one line per satellite,
 * all computed from the epoch and satellite numbers, so equal arguments give equal files.
 */
#include "prep/bench/synthetic_day.h"

#include <string>

namespace {

std::string headerLine(std::string data, const char* label) {
  // A RINEX header label starts in column 61, so the data part is padded or cut to exactly 60
  // characters.
  data.resize(60, ' ');
  return data + label + "\n";
}

}  // namespace

bool writeSyntheticDay(std::FILE* out, int epochs, int satellites) {
  std::string text =
      headerLine("     2.11           OBSERVATION DATA    G (GPS)", "RINEX VERSION / TYPE") +
      headerLine("synthetic day", "MARKER NAME") +
      headerLine("  4000000.0000  3000000.0000  4000000.0000", "APPROX POSITION XYZ") +
      headerLine("     4    L1    C1    L2    P2", "# / TYPES OF OBSERV") +
      headerLine("     1.000", "INTERVAL") + headerLine("", "END OF HEADER");
  for (int e = 0; e < epochs; ++e) {
    // Epochs past midnight move to the next day: e = 90061 gives day 1 and second 3661, written as
    // day 3, 1:01:01.
    const int day = e / 86400;
    const int second = e % 86400;
    char line[128];
    int used = std::snprintf(line, sizeof line, " 05  4 %2d %2d %2d%11.7f  0%3d", 2 + day,
                             second / 3600, second / 60 % 60, second % 60 + 0.0, satellites);
    for (int s = 0; s < satellites; ++s) {
      used += std::snprintf(line + used, sizeof line - used, "G%2d", 2 * s + 3);
    }
    text.append(line, static_cast<std::size_t>(used));
    text.push_back('\n');
    for (int s = 0; s < satellites; ++s) {
      const double range = 20000000.0 + 100000.0 * s + 0.8 * e;  // m
      std::snprintf(line, sizeof line, "%14.3f%d %14.3f  %14.3f%d4%14.3f  ", range / 0.19029367,
                    e % 3 == 0 ? 1 : 0, range, range / 0.24421021, 0, range + 3.25);
      text.append(line);
      text.push_back('\n');
    }
    // Keeps memory bounded on long files; the last, partial piece is written after the loop.
    if (text.size() > (1u << 20)) {
      if (std::fwrite(text.data(), 1, text.size(), out) != text.size()) return false;
      text.clear();
    }
  }
  // The flush brings out errors on buffered data while the result can still be returned; closing
  // is left to the caller.
  return std::fwrite(text.data(), 1, text.size(), out) == text.size() && std::fflush(out) == 0;
}
