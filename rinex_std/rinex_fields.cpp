/*
 * Parses and writes fixed-column text. The numeric parsers trim the field and accept it only when
 * the whole of it fits the grammar, so a partly readable number is refused rather than cut short.
 * The append functions add to the end of the caller's string, and appendHeaderLine puts a label at
 * the column where hasLabel looks for it.
 */
#include "rinex_std/rinex_fields.h"

#include <charconv>
#include <cstddef>
#include <system_error>

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// White space as the C library's isspace sees it in the "C" locale.
bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Length of the F-field number at the start of text (sign, digits, one point), 0 when
// none; at least one digit is required.
std::size_t fixedNumberLength(std::string_view text) {
  // Stops at the first character that does not fit: 1.2.3 gives 3, and a lone sign or point gives
  // 0.
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t digits = 0;
  bool point = false;
  for (; i < text.size(); ++i) {
    if (isDigit(text[i])) {
      ++digits;
    } else if (text[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  return digits > 0 ? i : 0;
}

// Converts a number already checked by the grammar; from_chars takes no leading '+'.
bool convertNumber(std::string_view text, double& value) {
  // The grammar check has to come first, since from_chars alone would also take inf or nan. A
  // value too large for a double sets ec and returns false.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

}  // namespace

std::string_view trimBlanks(std::string_view field) {
  const std::size_t first = field.find_first_not_of(' ');
  if (first == std::string_view::npos) return std::string_view();
  const std::size_t last = field.find_last_not_of(' ');
  return field.substr(first, last - first + 1);
}

bool hasLabel(std::string_view line, std::string_view label) {
  // Column 61 is index 60. This check also keeps both substr calls within the line; a start past
  // the end would throw.
  if (line.size() < 60 + label.size()) return false;
  const std::string_view rest = line.substr(60);
  return rest.substr(0, label.size()) == label && isBlank(rest.substr(label.size()));
}

bool parseIntField(std::string_view field, int& value) {
  const std::string_view text = trimBlanks(field);
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // Nine digits at most keep result within an int: 999999999 fits, while ten digits might not.
  if (i == text.size() || text.size() - i > 9) return false;
  int result = 0;
  for (; i < text.size(); ++i) {
    if (!isDigit(text[i])) return false;
    result = result * 10 + (text[i] - '0');
  }
  value = negative ? -result : result;
  return true;
}

bool isFixedDecimal(std::string_view field) {
  const std::string_view text = trimBlanks(field);
  return !text.empty() && fixedNumberLength(text) == text.size();
}

bool parseFixedField(std::string_view field, double& value) {
  const std::string_view text = trimBlanks(field);
  // The empty test is needed because a blank field has size 0, which would equal the 0 that means
  // no number.
  if (text.empty() || fixedNumberLength(text) != text.size()) return false;
  return convertNumber(text, value);
}

bool parseExponentField(std::string_view field, double& value) {
  const std::string_view text = trimBlanks(field);
  const std::size_t mantissa = fixedNumberLength(text);
  // At most 40 characters plus one inserted E make 41, which fits in copy.
  if (mantissa == 0 || text.size() > 40) return false;
  char copy[48];
  text.copy(copy, mantissa);
  std::size_t length = mantissa;
  std::size_t i = mantissa;
  if (i < text.size()) {
    const char letter = text[i];
    // Fortran drops the letter when the exponent needs three digits: 0.499063314480-269.
    const bool bare = letter == '+' || letter == '-';
    if (!bare && letter != 'D' && letter != 'd' && letter != 'E' && letter != 'e') return false;
    // A bare sign is not skipped, so the sign step below copies it: 0.499063314480-269 becomes
    // 0.499063314480E-269, and 1.5D+02 becomes 1.5E+02.
    if (!bare) ++i;
    copy[length++] = 'E';
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) copy[length++] = text[i++];
    const std::size_t digitsStart = i;
    while (i < text.size() && isDigit(text[i])) copy[length++] = text[i++];
    const std::size_t digits = i - digitsStart;
    // A bare exponent needs exactly three digits, so 1.5-26 is refused.
    if (i != text.size() || digits == 0 || digits > 3 || (bare && digits != 3)) return false;
  }
  return convertNumber(std::string_view(copy, length), value);
}

bool hasNonZeroDigit(std::string_view text) {
  for (const char c : text) {
    if (c >= '1' && c <= '9') return true;
  }
  return false;
}

void appendRight(std::string& out, std::string_view text, int width) {
  const auto size = static_cast<int>(text.size());
  if (size < width) out.append(static_cast<std::size_t>(width - size), ' ');
  out.append(text);
}

void appendLeft(std::string& out, std::string_view text, int width) {
  const std::string_view cut = text.substr(0, static_cast<std::size_t>(width));
  out.append(cut);
  // cut is never longer than width, so the unsigned subtraction cannot wrap; width must not be
  // negative.
  out.append(static_cast<std::size_t>(width) - cut.size(), ' ');
}

void appendUnsigned(std::string& out, unsigned value, int width, bool zeroPad) {
  char digits[12];
  int count = 0;
  // Digits come out lowest first and are written back in reverse. The do loop gives 0 its one
  // digit.
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  for (int i = count; i < width; ++i) out.push_back(zeroPad ? '0' : ' ');
  while (count > 0) out.push_back(digits[--count]);
}

void appendHeaderLine(std::string& out, std::string_view data, std::string_view label) {
  appendLeft(out, data, 60);
  out.append(label);
  out.push_back('\n');
}

bool hasReservedWord(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && isSpace(text[i])) ++i;
    const std::string_view rest = text.substr(i);
    // Only the start of a word counts: APPROXIMATE matches, MYHEADER does not.
    if (rest.substr(0, 6) == "APPROX" || rest.substr(0, 6) == "HEADER") return true;
    while (i < text.size() && !isSpace(text[i])) ++i;
  }
  return false;
}
