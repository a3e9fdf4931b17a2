#pragma once

#include <string>

namespace support {

// How many times piece occurs in text, overlapping occurrences included.
inline int occurrences(const std::string& text, const std::string& piece) {
  int count = 0;
  for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++count;
  return count;
}

}  // namespace support
