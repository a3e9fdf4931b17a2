#include "format/number_format.h"

#include <charconv>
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

}  // namespace

char* fixed(char* out, double value, int precision, int width) {
  char* end =
      std::to_chars(out, out + kMaxConversion, value, std::chars_format::fixed, precision).ptr;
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

TextWriter& TextWriter::text(const char* text) { return this->text(text, std::strlen(text)); }

TextWriter& TextWriter::text(const char* text, std::size_t length) {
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
