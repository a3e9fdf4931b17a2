/*
 * Checks one observation field and finds its value text without copying or converting it.
 * scanField walks the value columns, then the flag columns, and points text into the caller's
 * line, so text lives no longer than that line. isPlainField hands a single field to the batch
 * check.
 */
#include "rinex_std/observation_field.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// Below '0' the difference wraps to a large unsigned value, so one comparison tests both ends: ' '
// gives 240.
bool isDigit(char c) { return static_cast<unsigned char>(c - '0') <= 9; }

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
    // Refuses a lone sign or point, and leftovers after the blanks, as in 12 3.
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

bool isPlainField(const char* field) { return arePlainFields(field, 1); }
