#include "rinex_std/observation_field.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

bool isDigit(char c) { return static_cast<unsigned char>(c - '0') <= 9; }

constexpr unsigned char kYes = 0xFF;

// What each column of a plain field may hold: a character from low to low + span (digits,
// or the point in column 11), and in columns 1-10 and 15-16 a blank (kYes for yes); in
// columns 1-9 a digit may not be followed by a blank (the blanks come first).
struct PlainColumns {
  unsigned char low[kFieldWidth];
  unsigned char span[kFieldWidth];
  unsigned char blank[kFieldWidth];
  unsigned char blanksFirst[kFieldWidth];
};
constexpr PlainColumns kPlain = {
    {'0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '.', '0', '0', '0', '0', '0'},
    {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 0, 9, 9, 9, 9, 9},
    {kYes, kYes, kYes, kYes, kYes, kYes, kYes, kYes, kYes, kYes, 0, 0, 0, 0, kYes, kYes},
    {kYes, kYes, kYes, kYes, kYes, kYes, kYes, kYes, kYes, 0, 0, 0, 0, 0, 0, 0},
};

// The value columns 1-14.
constexpr unsigned char kValueColumns[kFieldWidth] = {
    kYes, kYes, kYes, kYes, kYes, kYes, kYes, kYes, kYes, kYes, kYes, kYes, kYes, kYes, 0, 0};

// kYes when the condition holds, 0 otherwise: the form vector comparisons give.
unsigned char all(bool condition) {
  return static_cast<unsigned char>(-static_cast<int>(condition));
}

// True when all 16 bytes are 0.
bool allZero(const unsigned char bytes[kFieldWidth]) {
  std::uint64_t low = 0;
  std::uint64_t high = 0;
  std::memcpy(&low, bytes, sizeof low);
  std::memcpy(&high, bytes + sizeof low, sizeof high);
  return (low | high) == 0;
}

}  // namespace

FieldProblem scanField(std::string_view line, std::size_t start, const char*& text,
                       std::size_t& length, bool& nonZero) {
  length = 0;
  nonZero = false;
  if (start >= line.size()) return FieldProblem::kNone;
  const char* p = line.data() + start;
  const std::size_t width = std::min(kFieldWidth, line.size() - start);
  const std::size_t valueEnd = std::min(kValueWidth, width);
  std::size_t i = 0;
  while (i < valueEnd && p[i] == ' ') ++i;
  if (i < valueEnd) {
    const std::size_t begin = i;
    if (p[i] == '-' || p[i] == '+') ++i;
    unsigned char orOfDigits = 0;  // a non-zero digit leaves one of the low four bits set
    const std::size_t wholeStart = i;
    while (i < valueEnd && isDigit(p[i])) orOfDigits |= p[i++];
    std::size_t digits = i - wholeStart;
    if (i < valueEnd && p[i] == '.') {
      const std::size_t fractionStart = ++i;
      while (i < valueEnd && isDigit(p[i])) orOfDigits |= p[i++];
      digits += i - fractionStart;
    }
    const std::size_t end = i;
    while (i < valueEnd && p[i] == ' ') ++i;
    if (digits == 0 || i != valueEnd) return FieldProblem::kValue;
    nonZero = (orOfDigits & 0x0F) != 0;
    text = p + begin;
    length = end - begin;
  }
  for (std::size_t k = kValueWidth; k < width; ++k) {
    if (p[k] != ' ' && !isDigit(p[k])) return FieldProblem::kFlag;
  }
  return FieldProblem::kNone;
}

// The checks run column by column over whole fields, without branches, which compilers
// turn into a few vector instructions per field.
bool arePlainFields(const char* fields, std::size_t count) {
  unsigned char refused[kFieldWidth] = {};
  const auto* bytes = reinterpret_cast<const unsigned char*>(fields);
  for (std::size_t k = 0; k < count; ++k, bytes += kFieldWidth) {
    for (std::size_t i = 0; i < kFieldWidth; ++i) {
      const unsigned char inRange =
          all(static_cast<unsigned char>(bytes[i] - kPlain.low[i]) <= kPlain.span[i]);
      const unsigned char blank = all(bytes[i] == ' ');
      const unsigned char blankNext = all(bytes[i + 1] == ' ');
      const unsigned char allowed = inRange | (blank & kPlain.blank[i]);
      refused[i] |=
          static_cast<unsigned char>(~allowed) | (inRange & blankNext & kPlain.blanksFirst[i]);
    }
  }
  return allZero(refused);
}

bool isPlainField(const char* field) { return arePlainFields(field, 1); }

bool plainFieldIsNonZero(const char* field) {
  unsigned char nonZero[kFieldWidth] = {};
  const auto* bytes = reinterpret_cast<const unsigned char*>(field);
  for (std::size_t i = 0; i < kFieldWidth; ++i) {
    nonZero[i] = all(static_cast<unsigned char>(bytes[i] - '1') <= 8) & kValueColumns[i];
  }
  return !allZero(nonZero);
}
