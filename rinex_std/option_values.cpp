/*
 * Checks a command-line count by requiring std::from_chars to consume the whole text, so 12x
 * fails.
 */
#include "rinex_std/option_values.h"

#include <charconv>
#include <system_error>

bool readCount(const std::string& text, int low, int high, int& value) {
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, value);
  return result.ec == std::errc() && result.ptr == end && value >= low && value <= high;
}
