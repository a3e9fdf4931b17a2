#include "rinex/plain_number.h"

#include <charconv>
#include <cstdlib>

namespace plain_number {

namespace {

// Takes the digits at p into the mantissa, eight or four at a time where they are there.
const char* takeDigits(const char* p, const char* limit, std::uint64_t& mantissa) {
  std::uint64_t group = 0;
  if (limit - p >= 8 && eightDigits(p, group)) {
    mantissa = mantissa * 100000000u + group;
    p += 8;
  }
  if (limit - p >= 4 && fourDigits(p, group)) {
    mantissa = mantissa * 10000u + group;
    p += 4;
  }
  for (; p != limit && isDigitChar(static_cast<unsigned char>(*p)); ++p) {
    mantissa = mantissa * 10 + static_cast<std::uint64_t>(*p - '0');
  }
  return p;
}

}  // namespace

// Reads the number at p, before limit, as strtod does when that is exact: at most 19
// digits, a mantissa of at most 2^53 and a power of ten of at most 22, so that both are
// doubles and one multiplication or division rounds the true value correctly. False when
// the number is anything else (no digits, hexadecimal, inf, nan, too long, inexact).
bool parsePlainNumber(const char* p, const char* limit, bool dExponent, PlainNumber& number) {
  const char* const start = p;
  bool negative = false;
  if (p != limit && (*p == '-' || *p == '+')) negative = *p++ == '-';
  std::uint64_t mantissa = 0;
  const char* const digits = p;
  for (; p != limit && isDigitChar(static_cast<unsigned char>(*p)); ++p) {
    mantissa = mantissa * 10 + static_cast<std::uint64_t>(*p - '0');
  }
  int count = static_cast<int>(p - digits);
  int scale = 0;
  if (p != limit && *p == '.') {
    const char* const fraction = ++p;
    p = takeDigits(p, limit, mantissa);
    scale = static_cast<int>(p - fraction);
    count += scale;
  }
  // "0x" is hexadecimal for strtod; more than 19 digits may not fit the mantissa.
  if (count == 0 || count > kMaxPlainLength) return false;
  if (p != limit && (*p == 'x' || *p == 'X')) return false;
  int exponent = 0;
  if (p != limit && (*p == 'E' || *p == 'e' || (dExponent && *p == 'D'))) {
    const char* q = p + 1;
    bool negativeExponent = false;
    if (q != limit && (*q == '-' || *q == '+')) negativeExponent = *q++ == '-';
    if (q != limit && isDigitChar(static_cast<unsigned char>(*q))) {
      for (; q != limit && isDigitChar(static_cast<unsigned char>(*q)); ++q) {
        if (exponent > 1000) return false;
        exponent = exponent * 10 + (*q - '0');
      }
      if (negativeExponent) exponent = -exponent;
      p = q;
    }
  }
  if (!exactValue(mantissa, exponent - scale, negative, number.value)) return false;
  number.end = p;
  number.digitsOnly = start == digits && scale == 0 && p == digits + count;
  return true;
}

}  // namespace plain_number

using plain_number::isDigitChar;
using plain_number::PlainNumber;

bool convertPlainNumber(std::string_view text, bool dExponent, double& value) {
  PlainNumber number;
  if (!parsePlainNumber(text.data(), text.data() + text.size(), dExponent, number)) return false;
  value = number.value;
  return true;
}

const char* convertReal(const char* text, double& value) {
  const char* digits = text[0] == '-' ? text + 1 : text;
  const bool plain = (isDigitChar(static_cast<unsigned char>(digits[0])) &&
                      !(digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))) ||
                     (digits[0] == '.' && isDigitChar(static_cast<unsigned char>(digits[1])));
  if (plain) {
    // from_chars takes no leading '+' and no white space, and reads no hexadecimal here.
    const auto result =
        std::from_chars(text, text + std::strlen(text), value, std::chars_format::general);
    if (result.ec == std::errc()) return result.ptr;
  }
  char* end = nullptr;
  value = std::strtod(text, &end);
  return end;
}

bool isWholeNumber(const std::string& text) {
  char* end = nullptr;
  std::strtod(text.c_str(), &end);
  return !text.empty() && end == text.c_str() + text.size();
}
