#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

// Decimal text converted to the double strtod gives, without strtod where that is exact: a
// mantissa of at most 2^53 and a power of ten of at most 22, both doubles, so that one
// multiplication or division rounds the true value correctly. Anything else goes to strtod.

// Converts the start of a NUL-terminated text exactly as strtod does (the same double and
// the same end) and returns where the conversion ended, at text itself when no number
// begins there. Plain decimal text takes std::from_chars; anything else goes to strtod.
const char* convertReal(const char* text, double& value);

// strtod's double for the decimal number at the start of text, when it is plain and its
// conversion exact as above (dExponent: a D is taken for E, as the navigation reader's
// conversion does); false when the general conversion must decide.
bool convertPlainNumber(std::string_view text, bool dExponent, double& value);

// True when the whole text, and nothing after it, is one number as strtod reads it; false
// for an empty text.
bool isWholeNumber(const std::string& text);

// The pieces the field scanner's one-pass reads share with the conversions above.
namespace plain_number {

// The few small steps of the one-pass value read are inlined into it: it runs once per
// value of a navigation file.
#if defined(__GNUC__)
#define TAVORIN_INLINE inline __attribute__((always_inline))
#else
#define TAVORIN_INLINE inline
#endif

constexpr bool isDigitChar(unsigned char c) { return c >= '0' && c <= '9'; }

// Powers of ten that a double holds exactly.
constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr std::uint64_t kExactIntegers = std::uint64_t{1} << 53;
constexpr int kMaxPlainLength = 19;

// A decimal number read where it lies.
struct PlainNumber {
  const char* end;  // where strtod would stop
  double value;
  bool digitsOnly;  // no sign, point or exponent
};

// Eight (four) characters at p as a decimal number, when they are all digits: read as one
// little-endian word, checked and combined in a few word-wide steps.
TAVORIN_INLINE bool eightDigits(const char* p, std::uint64_t& value) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  // Every byte a digit: its high nibble is 3, and still 3 after adding 6.
  constexpr std::uint64_t kHigh = 0xF0F0F0F0F0F0F0F0u;
  if (((word & kHigh) | (((word + 0x0606060606060606u) & kHigh) >> 4)) != 0x3333333333333333u) {
    return false;
  }
  word -= 0x3030303030303030u;
  word = word * 10 + (word >> 8);  // pairs of digits in the even bytes
  value = (((word & 0x000000FF000000FFu) * (100 + (1000000ULL << 32))) +
           (((word >> 16) & 0x000000FF000000FFu) * (1 + (10000ULL << 32)))) >>
          32;
  return true;
#else
  value = 0;
  for (int k = 0; k < 8; ++k) {
    if (!isDigitChar(static_cast<unsigned char>(p[k]))) return false;
    value = value * 10 + static_cast<std::uint64_t>(p[k] - '0');
  }
  return true;
#endif
}

TAVORIN_INLINE bool fourDigits(const char* p, std::uint64_t& value) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  std::uint32_t word;
  std::memcpy(&word, p, sizeof word);
  constexpr std::uint32_t kHigh = 0xF0F0F0F0u;
  if (((word & kHigh) | (((word + 0x06060606u) & kHigh) >> 4)) != 0x33333333u) return false;
  word -= 0x30303030u;
  word = word * 10 + (word >> 8);
  value = (word & 0xFFu) * 100 + ((word >> 16) & 0xFFu);
  return true;
#else
  value = 0;
  for (int k = 0; k < 4; ++k) {
    if (!isDigitChar(static_cast<unsigned char>(p[k]))) return false;
    value = value * 10 + static_cast<std::uint64_t>(p[k] - '0');
  }
  return true;
#endif
}

// The double of mantissa 10^power when that is exact (see parsePlainNumber).
TAVORIN_INLINE bool exactValue(std::uint64_t mantissa, int power, bool negative, double& value) {
  if (mantissa > kExactIntegers || (mantissa != 0 && (power < -22 || power > 22))) return false;
  const double whole = static_cast<double>(mantissa);
  const double magnitude = mantissa == 0 ? 0.0
                           : power < 0   ? whole / kExactPowersOfTen[-power]
                                         : whole * kExactPowersOfTen[power];
  value = negative ? -magnitude : magnitude;
  return true;
}

// Reads the number at p, before limit, as strtod does when that is exact; false when it is
// anything else (no digits, hexadecimal, inf, nan, more than 19 digits, inexact).
bool parsePlainNumber(const char* p, const char* limit, bool dExponent, PlainNumber& number);

}  // namespace plain_number
