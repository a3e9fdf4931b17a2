#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Columns first to first + width - 1 of a line, counted from 1 as the RINEX format tables
// count them. Columns past the end of the line are blank, so the view may be shorter than
// width (or empty). Inline, with isBlank: both run for every column of every epoch line.
inline std::string_view column(std::string_view line, int first, int width) {
  const auto start = static_cast<std::size_t>(first - 1);
  if (start >= line.size()) return std::string_view();
  return line.substr(start, static_cast<std::size_t>(width));
}

// True when the field holds only blanks (an empty field is blank).
inline bool isBlank(std::string_view field) {
  for (const char c : field) {
    if (c != ' ') return false;
  }
  return true;
}

// The field without leading and trailing blanks.
std::string_view trimBlanks(std::string_view field);

// True when columns 61 onwards hold the label, followed by blanks only.
bool hasLabel(std::string_view line, std::string_view label);

// A Fortran I field: blanks, an optional sign, 1 to 9 digits, blanks. False for anything
// else, a blank field included.
bool parseIntField(std::string_view field, int& value);

// True for a Fortran F field without exponent: blanks, an optional sign, digits with at
// most one decimal point (at least one digit), blanks. A blank field is not one.
bool isFixedDecimal(std::string_view field);

// An F field (see isFixedDecimal) converted to double. False when it is not one.
bool parseFixedField(std::string_view field, double& value);

// A Fortran D or E field as navigation files write it: an F field followed by an exponent
// letter (D, d, E or e), an optional sign and 1 to 3 digits; an F field followed by a sign
// and three digits, the form Fortran writes when the exponent needs three
// (0.499063314480-269); or an F field alone. False for anything else, a blank field included.
bool parseExponentField(std::string_view field, double& value);

// True when the decimal text holds a digit other than 0 (RINEX writes missing values as
// blanks or as zero).
bool hasNonZeroDigit(std::string_view text);

// Appends text right-justified in width columns (text longer than width is appended whole).
void appendRight(std::string& out, std::string_view text, int width);

// Appends text left-justified in width columns, cut to width.
void appendLeft(std::string& out, std::string_view text, int width);

// Appends a non-negative integer right-justified in width columns, with zeros instead of
// blanks when zeroPad is set (RINEX I2.2).
void appendUnsigned(std::string& out, unsigned value, int width, bool zeroPad);

// Appends a header record: data cut or blank-padded to 60 columns, then the label.
void appendHeaderLine(std::string& out, std::string_view data, std::string_view label);

// True when a whitespace-separated word of the text begins with APPROX or HEADER: the
// program's token reader would take it for a header label.
bool hasReservedWord(std::string_view text);
