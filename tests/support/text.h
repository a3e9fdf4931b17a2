#pragma once

#include <string>

namespace support {

// How many times piece occurs in text, overlapping occurrences included.
inline int occurrences(const std::string& text, const std::string& piece) {
  int count = 0;
  for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++count;
  return count;
}

// A RINEX header line: data in columns 1-60, then the label.
inline std::string headerLine(std::string data, const std::string& label) {
  data.resize(60, ' ');
  return data + label + "\n";
}

// An observation field: the value right-justified in 14 columns, then its two flags.
inline std::string field(const std::string& value, const char* flags = "  ") {
  return std::string(14 - value.size(), ' ') + value + flags;
}

}  // namespace support
