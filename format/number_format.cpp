#include "format/number_format.h"

#include <charconv>
#include <cstdint>
#include <cstring>

namespace number_format {
namespace {

// Moves [out, end) right so that it ends at out + width, blanks before it.
char* padLeft(char* out, char* end, int width) {
  const std::ptrdiff_t length = end - out;
  if (length >= width) return end;
  const std::ptrdiff_t blanks = width - length;
  std::memmove(out + blanks, out, static_cast<std::size_t>(length));
  std::memset(out, ' ', static_cast<std::size_t>(blanks));
  return out + width;
}

#if defined(__SIZEOF_INT128__)
__extension__ typedef unsigned __int128 Wide;

constexpr std::uint64_t kPowersOfTen[] = {1,      10,      100,      1000,      10000,
                                          100000, 1000000, 10000000, 100000000, 1000000000};
constexpr int kMaxExactPrecision = 9;

// "%.Nf" worked out exactly in integers for the values the console shows: value is
// m 2^e with m below 2^53, so value 10^N is m 10^N 2^e, an integer shifted, and its
// rounding (half to even, as printf does on the exact value) needs only the bits shifted
// out. False for values whose rounded digits would not fit 64 bits: to_chars takes those.
bool exactFixed(char*& out, double value, int precision) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  if (biased == 0x7FF || precision < 0 || precision > kMaxExactPrecision) return false;
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  const std::uint64_t mantissa = biased == 0 ? fraction : fraction | (std::uint64_t{1} << 52);
  const int shift = (biased == 0 ? 1 : biased) - 1075;  // value = mantissa 2^shift
  std::uint64_t scaled = 0;                             // value 10^N, rounded
  if (mantissa == 0 || shift <= -127) {
    // Zero, or below 2^-74 even times 10^9: far under half a unit of the last digit.
    scaled = 0;
  } else if (shift >= 0) {
    if (shift > 10) return false;
    const Wide product = (static_cast<Wide>(mantissa) << shift) * kPowersOfTen[precision];
    if (product >> 63 != 0) return false;
    scaled = static_cast<std::uint64_t>(product);
  } else {
    const int drop = -shift;
    const Wide product = static_cast<Wide>(mantissa) * kPowersOfTen[precision];
    const Wide kept = product >> drop;
    const Wide rest = product - (kept << drop);
    const Wide half = static_cast<Wide>(1) << (drop - 1);
    if (kept >> 62 != 0) return false;
    scaled = static_cast<std::uint64_t>(kept);
    if (rest > half || (rest == half && (scaled & 1) != 0)) ++scaled;
  }
  if (bits >> 63 != 0) *out++ = '-';
  const std::uint64_t unit = kPowersOfTen[precision];
  out = std::to_chars(out, out + 24, scaled / unit).ptr;
  if (precision == 0) return true;
  *out++ = '.';
  std::uint64_t digits = scaled % unit;
  for (int k = precision - 1; k >= 0; --k) {
    out[k] = static_cast<char>('0' + digits % 10);
    digits /= 10;
  }
  out += precision;
  return true;
}
#else
bool exactFixed(char*&, double, int) { return false; }
#endif

}  // namespace

char* fixed(char* out, double value, int precision, int width) {
  char* end = out;
  if (!exactFixed(end, value, precision)) {
    end = std::to_chars(out, out + kMaxConversion, value, std::chars_format::fixed, precision).ptr;
  }
  return padLeft(out, end, width);
}

char* exponent(char* out, double value, int precision, int width) {
  char* end =
      std::to_chars(out, out + kMaxConversion, value, std::chars_format::scientific, precision).ptr;
  // Digits, point, signs and the letters of e, inf and nan: only the letters change case.
  for (char* p = out; p != end; ++p) {
    if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
  }
  return padLeft(out, end, width);
}

char* integer(char* out, long long value, int width) {
  char* end = std::to_chars(out, out + kMaxConversion, value).ptr;
  return padLeft(out, end, width);
}

}  // namespace number_format

void TextWriter::makeRoom(std::size_t length) {
  if (kCapacity - size_ < length) flush();
}

TextWriter& TextWriter::textSlowly(const char* text, std::size_t length) {
  makeRoom(length);
  if (length > kCapacity) {
    if (std::fwrite(text, 1, length, out_) != length) failed_ = true;
    return *this;
  }
  std::memcpy(data_ + size_, text, length);
  size_ += length;
  return *this;
}

TextWriter& TextWriter::character(char c) {
  makeRoom(1);
  data_[size_++] = c;
  return *this;
}

TextWriter& TextWriter::fixed(double value, int precision, int width) {
  makeRoom(number_format::kMaxConversion);
  size_ = static_cast<std::size_t>(number_format::fixed(data_ + size_, value, precision, width) -
                                   data_);
  return *this;
}

TextWriter& TextWriter::exponent(double value, int precision, int width) {
  makeRoom(number_format::kMaxConversion);
  size_ = static_cast<std::size_t>(number_format::exponent(data_ + size_, value, precision, width) -
                                   data_);
  return *this;
}

TextWriter& TextWriter::integer(long long value, int width) {
  makeRoom(number_format::kMaxConversion);
  size_ = static_cast<std::size_t>(number_format::integer(data_ + size_, value, width) - data_);
  return *this;
}

bool TextWriter::flush() {
  if (size_ > 0 && std::fwrite(data_, 1, size_, out_) != size_) failed_ = true;
  size_ = 0;
  return !failed_;
}
