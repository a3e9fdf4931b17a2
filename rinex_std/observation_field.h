#pragma once

#include <cstddef>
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
// takes whole: blanks, digits, the point in column 11, three decimals, then LLI and SSI
// blank or digits. Its 14 value columns are then its text right-justified. False says
// nothing about the field: scanField decides. Reads one byte past the field.
bool isPlainField(const char* field);

// True when the count fields lying one after the other from fields are all plain. Reads
// one byte past the last.
bool arePlainFields(const char* fields, std::size_t count);

// For a plain field: true when its value has a digit other than 0 (scanField's nonZero).
bool plainFieldIsNonZero(const char* field);
