#pragma once

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string_view>

// The console's numbers as printf writes them, without printf's general path: each
// conversion gives exactly the bytes of the printf format named beside it, for every
// value (NaN, infinities, negative zero and subnormals included), in the default
// rounding mode. Widths pad with blanks on the left, as printf does without flags.
namespace number_format {

// Room one conversion may need: "%.Nf" of the largest double has 309 integer digits.
constexpr int kMaxPrecision = 17;
constexpr int kMaxWidth = 32;
constexpr std::size_t kMaxConversion = 1 + 309 + 1 + kMaxPrecision + kMaxWidth;

// "%<width>.<precision>f" ("%lf" is precision 6). Writes at most kMaxConversion
// characters at out and returns the end of what it wrote; nothing is terminated.
char* fixed(char* out, double value, int precision, int width = 0);

// "%<width>.<precision>E": one digit, the point, precision digits, E, the exponent's sign
// and at least two digits; "INF" and "NAN" as printf writes them for E.
char* exponent(char* out, double value, int precision, int width = 0);

// "%<width>d" (and "%<width>ld").
char* integer(char* out, long long value, int width = 0);

}  // namespace number_format

// A line of text and numbers gathered in a fixed buffer and handed to the stream in one
// write, so a line costs one call into the C library. What does not fit is written as the
// buffer fills; the destructor writes the rest.
class TextWriter {
 public:
  explicit TextWriter(std::FILE* out) : out_(out) {}
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;
  ~TextWriter() { flush(); }

  // Inline, so that a literal's length is known when the program is compiled.
  TextWriter& text(std::string_view text) { return this->text(text.data(), text.size()); }
  TextWriter& text(const char* text, std::size_t length) {
    if (length > kCapacity - size_) return textSlowly(text, length);
    std::memcpy(data_ + size_, text, length);
    size_ += length;
    return *this;
  }
  TextWriter& character(char c);
  TextWriter& fixed(double value, int precision, int width = 0);
  TextWriter& exponent(double value, int precision, int width = 0);
  TextWriter& integer(long long value, int width = 0);

  // Writes what is gathered; false when any write so far fell short.
  bool flush();

 private:
  static constexpr std::size_t kCapacity = 1024;
  void makeRoom(std::size_t length);
  TextWriter& textSlowly(const char* text, std::size_t length);

  std::FILE* out_;
  std::size_t size_ = 0;
  bool failed_ = false;
  char data_[kCapacity];
};
