#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

// Columns of one observation field: an F14.3 value, then the LLI and SSI digits.
constexpr std::size_t kFieldWidth = 16;
constexpr std::size_t kValueWidth = 14;

enum class FieldProblem { kNone, kValue, kFlag };

// The field at the given 0-based offset of the line (columns past its end are blank): an
// F14.3 value (blank, or blanks, a sign, digits with at most one point, blanks) and its LLI
// and SSI columns (blank or a digit). text and length give the value without blanks,
// length 0 when blank; nonZero says a digit other than 0 is in it.
FieldProblem scanField(std::string_view line, std::size_t start, const char*& text,
                       std::size_t& length, bool& nonZero);

// True when the 16 bytes at field are a value as RINEX writers print it, which scanField
// takes whole: blanks, a minus or none, digits, the point in column 11, three decimals, then
// LLI and SSI blank or digits. Its 14 value columns are then its text right-justified. False says
// nothing about the field: scanField decides. Reads one byte past the field.
bool isPlainField(const char* field);

// The plain checks, inline: every observation line of a satellite runs them.
namespace plain_field {

inline constexpr unsigned char kYes = 0xFF;

// What each column of a plain field may hold: a character from low to low + span (digits,
// or the point in column 11), in columns 1-9 and 15-16 a blank, and in columns 1-9 a minus
// (kYes for yes): column 10 holds a digit, so a value without the zero before its point
// (.000) is read by scanField and written with it; in columns 1-9 a digit or a minus may not be
// followed by a blank or a minus (the blanks come first, the sign right before the digits).
struct PlainColumns {
  unsigned char low[kFieldWidth];
  unsigned char span[kFieldWidth];
  unsigned char blank[kFieldWidth];
  unsigned char minus[kFieldWidth];
  unsigned char blanksFirst[kFieldWidth];
};
inline constexpr PlainColumns kPlain = {
    {'0', '0', '0', '0', '0', '0', '0', '0', '0', '0', '.', '0', '0', '0', '0', '0'},
    {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 0, 9, 9, 9, 9, 9},
    {kYes, kYes, kYes, kYes, kYes, kYes, kYes, kYes, kYes, 0, 0, 0, 0, 0, kYes, kYes},
    {kYes, kYes, kYes, kYes, kYes, kYes, kYes, kYes, kYes, 0, 0, 0, 0, 0, 0, 0},
    {kYes, kYes, kYes, kYes, kYes, kYes, kYes, kYes, kYes, 0, 0, 0, 0, 0, 0, 0},
};

// The value columns 1-14.
inline constexpr unsigned char kValueColumns[kFieldWidth] = {
    kYes, kYes, kYes, kYes, kYes, kYes, kYes, kYes, kYes, kYes, kYes, kYes, kYes, kYes, 0, 0};

// kYes when the condition holds, 0 otherwise: the form vector comparisons give.
inline unsigned char plainMask(bool condition) {
  return static_cast<unsigned char>(-static_cast<int>(condition));
}

// True when all 16 bytes are 0.
inline bool allZero16(const unsigned char bytes[kFieldWidth]) {
  std::uint64_t low = 0;
  std::uint64_t high = 0;
  std::memcpy(&low, bytes, sizeof low);
  std::memcpy(&high, bytes + sizeof low, sizeof high);
  return (low | high) == 0;
}

}  // namespace plain_field

// True when the count fields lying one after the other from fields are all plain. Reads
// one byte past the last.
// The checks run column by column over whole fields, without branches, which compilers
// turn into a few vector instructions per field.
inline bool arePlainFields(const char* fields, std::size_t count) {
  using namespace plain_field;
  unsigned char refused[kFieldWidth] = {};
  const auto* bytes = reinterpret_cast<const unsigned char*>(fields);
  for (std::size_t k = 0; k < count; ++k, bytes += kFieldWidth) {
    for (std::size_t i = 0; i < kFieldWidth; ++i) {
      const unsigned char inRange =
          plainMask(static_cast<unsigned char>(bytes[i] - kPlain.low[i]) <= kPlain.span[i]);
      const unsigned char blank = plainMask(bytes[i] == ' ');
      const unsigned char minus = plainMask(bytes[i] == '-') & kPlain.minus[i];
      const unsigned char blankOrMinusNext =
          plainMask(bytes[i + 1] == ' ') | plainMask(bytes[i + 1] == '-');
      const unsigned char allowed = inRange | minus | (blank & kPlain.blank[i]);
      refused[i] |= static_cast<unsigned char>(~allowed) |
                    ((inRange | minus) & blankOrMinusNext & kPlain.blanksFirst[i]);
    }
  }
  return allZero16(refused);
}

// True when the 16 bytes at field are blanks: no value, no flags.
inline bool isBlankField(const char* field) {
  std::uint64_t low = 0;
  std::uint64_t high = 0;
  std::memcpy(&low, field, sizeof low);
  std::memcpy(&high, field + sizeof low, sizeof high);
  return low == 0x2020202020202020u && high == 0x2020202020202020u;
}

// For a plain field: true when its value has a digit other than 0 (scanField's nonZero).
inline bool plainFieldIsNonZero(const char* field) {
  using namespace plain_field;
  unsigned char nonZero[kFieldWidth] = {};
  const auto* bytes = reinterpret_cast<const unsigned char*>(field);
  for (std::size_t i = 0; i < kFieldWidth; ++i) {
    nonZero[i] = plainMask(static_cast<unsigned char>(bytes[i] - '1') <= 8) & kValueColumns[i];
  }
  return !allZero16(nonZero);
}
