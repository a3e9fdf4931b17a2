/*
 * Matches code names given in two-letter or three-character form against a file's list of
 * observation types, and answers with a position in that list or -1. One path serves GPS, using
 * its own candidate table. The other serves the remaining systems from one row of lists per
 * system, and also settles a second code and its fallback. The functions keep no state, so they
 * can be called in any order, but the answers hold only for the list passed in.
 */
#include "rinex_std/observation_types.h"

#include <algorithm>
#include <array>

namespace {

// Attributes of the encrypted or semi-codeless P(Y) tracking, named P1 or P2 in 2.11.
bool isPrecisionAttribute(char attribute) {
  return attribute == 'P' || attribute == 'W' || attribute == 'Y' || attribute == 'M' ||
         attribute == 'N' || attribute == 'D';
}

// An entry with fewer than five types is filled with nullptr, which ends the search; a full entry
// ends with the array.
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

// The first match wins when a type is listed twice.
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
    // Band 5 has no P name, so C5P becomes C5 while C2P becomes P2.
    if (band != '5' && isPrecisionAttribute(rinex3Type[2])) return std::string{'P', band};
    return std::string{'C', band};
  }
  // The attribute is dropped here, so L1C and L1W both become L1.
  if (kind == 'L' || kind == 'D' || kind == 'S') return std::string{kind, band};
  return std::string();
}

bool isCodeName(std::string_view code) {
  if (code.size() == 2) {
    return code == "C1" || code == "P1" || code == "C2" || code == "P2" || code == "C5";
  }
  // The size test comes first because it guards the three index reads. Lower-case attributes are
  // refused.
  return code.size() == 3 && code[0] == 'C' &&
         (code[1] == '1' || code[1] == '2' || code[1] == '5') && code[2] >= 'A' && code[2] <= 'Z';
}

int findCodeColumn(std::string_view code, const std::vector<std::string>& types, bool rinex3) {
  // There is no second try here: C1W looks for P1 alone and gives -1 even if C1 is present, unlike
  // namedColumn.
  if (!rinex3) return indexOf(types, code.size() == 3 ? rinex2Name(code) : std::string(code));
  if (code.size() == 3) return indexOf(types, code);
  // The table's order decides, not the file's: for C1 with types C1X, C1C the answer is column 1.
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

namespace {

// Rows are indexed by the numeric value of GnssSystem, so their order must follow that enum.
// Members ending in 3 are tried on RINEX 3 files, those ending in 2 on RINEX 2 files.
struct SystemLists {
  std::array<const char*, 4> codes3;
  std::array<const char*, 2> codes2;
  std::array<const char*, 3> second3;
  std::array<const char*, 3> fallback3;
  const char* second2;
  const char* fallback2;
};

// By GnssSystem; GPS's row is never used.
constexpr SystemLists kSystemLists[kSystemCount] = {
    {{nullptr}, {nullptr}, {nullptr}, {nullptr}, nullptr, nullptr},
    {{"C1C", "C1P", nullptr}, {"C1", "P1"}, {"C2P", nullptr}, {"C2C", nullptr}, "P2", "C2"},
    {{"C1C", "C1X", "C1B", nullptr},
     {"C1", nullptr},
     {"C5Q", "C5X", "C5I"},
     {nullptr},
     "C5",
     nullptr},
    {{"C2I", "C2X", nullptr}, {nullptr}, {"C6I", "C6X", nullptr}, {nullptr}, nullptr, nullptr},
    {{"C1C", "C1X", nullptr},
     {"C1", nullptr},
     {"C2L", "C2X", "C2S"},
     {"C5Q", "C5X", "C5I"},
     "C2",
     "C5"},
    {{"C5A", "C5X", nullptr}, {"C5", nullptr}, {nullptr}, {nullptr}, nullptr, nullptr},
    {{"C1C", nullptr}, {"C1", nullptr}, {"C5I", "C5Q", "C5X"}, {nullptr}, "C5", nullptr},
};

// Stops at a nullptr or at the array's end, so a list that fills its array needs no terminator.
template <std::size_t N>
int firstOf(const std::vector<std::string>& types, const std::array<const char*, N>& list) {
  for (const char* type : list) {
    if (type == nullptr) break;
    const int column = indexOf(types, type);
    if (column >= 0) return column;
  }
  return -1;
}

// Finds a code the caller named, without falling back on the system's usual list.
int namedColumn(std::string_view code, const std::vector<std::string>& types, bool rinex3) {
  if (!rinex3) {
    if (code.size() == 2) return indexOf(types, code);
    if (code.size() != 3) return -1;
    // A RINEX 3 name in a RINEX 2 file: its precision form first (C1P as P1), then C.
    if (isPrecisionAttribute(code[2])) {
      const int column = indexOf(types, std::string{'P', code[1]});
      if (column >= 0) return column;
    }
    return indexOf(types, std::string{'C', code[1]});
  }
  if (code.size() == 3) return indexOf(types, code);
  if (code.size() != 2) return -1;
  // Here the file's order decides: C1 with types C1X, C1C gives column 0. P1 accepts only C1P, not
  // C1W.
  for (std::size_t k = 0; k < types.size(); ++k) {
    const std::string& type = types[k];
    if (type.size() != 3 || type[0] != 'C' || type[1] != code[1]) continue;
    if (code[0] == 'C' || (code[0] == 'P' && type[2] == 'P')) return static_cast<int>(k);
  }
  return -1;
}

}  // namespace

SystemCodes findSystemCodes(GnssSystem system, std::string_view code,
                            const std::vector<std::string>& types, bool rinex3, bool beidouBand1) {
  const SystemLists& lists = kSystemLists[static_cast<int>(system)];
  SystemCodes found;
  if (!code.empty()) {
    found.code = namedColumn(code, types, rinex3);
    // B1I named as 3.03 writes it, in a file that writes it as 3.02 did.
    if (found.code < 0 && rinex3 && beidouBand1 && system == GnssSystem::beidou &&
        code.size() == 3 && code[1] == '2') {
      // For example, C2I is looked up again as C1I. A two-letter C2 gets no such second try.
      found.code = indexOf(types, std::string{code[0], '1', code[2]});
    }
  } else if (rinex3) {
    found.code = firstOf(types, lists.codes3);
    if (found.code < 0 && beidouBand1 && system == GnssSystem::beidou) {
      found.code = firstOf(types, std::array<const char*, 2>{"C1I", "C1X"});
    }
  } else {
    found.code = firstOf(types, lists.codes2);
  }
  // The second codes are looked up even when the main code was not found.
  if (rinex3) {
    found.second = firstOf(types, lists.second3);
    found.fallback = firstOf(types, lists.fallback3);
  } else {
    // The null tests are needed because indexOf takes a string_view, which cannot be built from a
    // null pointer.
    if (lists.second2 != nullptr) found.second = indexOf(types, lists.second2);
    if (lists.fallback2 != nullptr) found.fallback = indexOf(types, lists.fallback2);
  }
  // A second code that is the code itself gives nothing.
  if (found.fallback == found.code) found.fallback = -1;
  if (found.second == found.code) found.second = -1;
  // The fallback moves up only after both comparisons, so the main code cannot return as the
  // second. QZSS with code C2L and types C1C, C2L, C5Q starts with code 1, second 1, fallback 2,
  // and ends with second 2 and no fallback.
  if (found.second < 0) {
    found.second = found.fallback;
    found.fallback = -1;
  }
  return found;
}

// Works on two-letter names too, since only the second character counts. A name too short to have
// one is taken as band 1.
char bandOfType(GnssSystem system, std::string_view type, bool beidouBand1) {
  if (type.size() < 2) return '1';
  // RINEX 3.02 wrote BeiDou B1I in band 1; 3.03 and later in band 2, which the model takes.
  if (system == GnssSystem::beidou && beidouBand1 && type[1] == '1') return '2';
  return type[1];
}
