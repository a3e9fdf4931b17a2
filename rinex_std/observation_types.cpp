#include "rinex_std/observation_types.h"

#include <algorithm>
#include <array>

namespace {

// Attributes of the encrypted or semi-codeless P(Y) tracking, named P1 or P2 in 2.11.
bool isPrecisionAttribute(char attribute) {
  return attribute == 'P' || attribute == 'W' || attribute == 'Y' || attribute == 'M' ||
         attribute == 'N' || attribute == 'D';
}

struct CodeCandidates {
  const char* name;
  std::array<const char*, 5> types;
};

// The RINEX 3 types a 2.11 code name stands for, most usual first.
constexpr CodeCandidates kCandidates[] = {
    {"C1", {"C1C", "C1S", "C1L", "C1X", nullptr}},   {"P1", {"C1W", "C1P", "C1Y", "C1M", nullptr}},
    {"C2", {"C2C", "C2L", "C2S", "C2X", nullptr}},   {"P2", {"C2W", "C2P", "C2Y", "C2D", "C2M"}},
    {"C5", {"C5Q", "C5X", "C5I", nullptr, nullptr}},
};

int indexOf(const std::vector<std::string>& types, std::string_view name) {
  const auto found = std::find(types.begin(), types.end(), name);
  return found == types.end() ? -1 : static_cast<int>(found - types.begin());
}

}  // namespace

std::string rinex2Name(std::string_view rinex3Type) {
  if (rinex3Type.size() != 3) return std::string();
  const char kind = rinex3Type[0];
  const char band = rinex3Type[1];
  if (band != '1' && band != '2' && band != '5') return std::string();
  if (kind == 'C') {
    if (band != '5' && isPrecisionAttribute(rinex3Type[2])) return std::string{'P', band};
    return std::string{'C', band};
  }
  if (kind == 'L' || kind == 'D' || kind == 'S') return std::string{kind, band};
  return std::string();
}

bool isCodeName(std::string_view code) {
  if (code.size() == 2) {
    return code == "C1" || code == "P1" || code == "C2" || code == "P2" || code == "C5";
  }
  return code.size() == 3 && code[0] == 'C' &&
         (code[1] == '1' || code[1] == '2' || code[1] == '5') && code[2] >= 'A' && code[2] <= 'Z';
}

int findCodeColumn(std::string_view code, const std::vector<std::string>& types, bool rinex3) {
  if (!rinex3) return indexOf(types, code.size() == 3 ? rinex2Name(code) : std::string(code));
  if (code.size() == 3) return indexOf(types, code);
  for (const CodeCandidates& candidates : kCandidates) {
    if (code != candidates.name) continue;
    for (const char* type : candidates.types) {
      if (type == nullptr) break;
      const int column = indexOf(types, type);
      if (column >= 0) return column;
    }
  }
  return -1;
}
