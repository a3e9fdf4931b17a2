#pragma once

#include <cstdint>
#include <cstring>

namespace support {

// The bits of a double, for comparisons that must be exact to the bit (signed zeros, NaNs).
inline std::uint64_t bitsOf(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

}  // namespace support
