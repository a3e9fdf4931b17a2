#include "rinex/field_scanner.h"

#include <sys/stat.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "console/console.h"
#include "rinex/plain_number.h"

namespace {

using plain_number::eightDigits;
using plain_number::exactValue;
using plain_number::fourDigits;
using plain_number::isDigitChar;
using plain_number::kMaxPlainLength;
using plain_number::parsePlainNumber;
using plain_number::PlainNumber;

// Read-ahead block of a regular file.
constexpr std::size_t kBlockSize = std::size_t{1} << 16;

// White space as isspace sees it in the "C" locale (digits: isDigitChar).
constexpr bool isSpaceChar(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
// The same as bits, for the scan of a value: white space, a sign, a digit or the point.
enum : unsigned char { kSpace = 1, kSign = 2, kDigitOrPoint = 4 };
struct KindTable {
  unsigned char kind[256];
};
constexpr KindTable makeKindTable() {
  KindTable table{};
  for (int c = 0; c < 256; ++c) {
    const auto u = static_cast<unsigned char>(c);
    table.kind[c] = isSpaceChar(u)                 ? kSpace
                    : (u == '+' || u == '-')       ? kSign
                    : (isDigitChar(u) || u == '.') ? kDigitOrPoint
                                                   : 0;
  }
  return table;
}
constexpr KindTable kKinds = makeKindTable();
unsigned char kindOf(char c) { return kKinds.kind[static_cast<unsigned char>(c)]; }
// The end of a value that starts at start: the first character after it that is white space
// or a sign glued to a digit or point. Returns end when the value reaches it.
const char* valueEnd(const char* start, const char* end) {
  const char* p = start + 1;
#if defined(__SSE2__)
  // Sixteen characters at a time, each judged with the one before it.
  const __m128i blank = _mm_set1_epi8(' ');
  const __m128i tab = _mm_set1_epi8('\t');
  const __m128i four = _mm_set1_epi8(4);
  const __m128i nine = _mm_set1_epi8(9);
  const __m128i zero = _mm_set1_epi8('0');
  const __m128i point = _mm_set1_epi8('.');
  const __m128i plus = _mm_set1_epi8('+');
  const __m128i minus = _mm_set1_epi8('-');
  for (; end - p >= 16; p += 16) {
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p - 1));
    const __m128i control = _mm_sub_epi8(c, tab);  // \t to \r become 0 to 4
    const __m128i space = _mm_or_si128(_mm_cmpeq_epi8(c, blank),
                                       _mm_cmpeq_epi8(_mm_min_epu8(control, four), control));
    const __m128i sign = _mm_or_si128(_mm_cmpeq_epi8(c, plus), _mm_cmpeq_epi8(c, minus));
    const __m128i digit = _mm_sub_epi8(before, zero);
    const __m128i digitOrPoint = _mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(digit, nine), digit),
                                              _mm_cmpeq_epi8(before, point));
    const int stops = _mm_movemask_epi8(_mm_or_si128(space, _mm_and_si128(sign, digitOrPoint)));
    if (stops != 0) return p + __builtin_ctz(static_cast<unsigned>(stops));
  }
#endif
  unsigned char kind = kindOf(p[-1]);
  for (; p != end; ++p) {
    const unsigned char next = kindOf(*p);
    if ((next & kSpace) || ((next & kSign) && (kind & kDigitOrPoint))) break;
    kind = next;
  }
  return p;
}

// The shape nearly every writer gives a navigation value, "-0.123456789012D-04": a minus
// or nothing, a digit, the point, twelve digits, D or E, the exponent's sign and two
// digits, then white space or the sign of the next value. Returns the value's end, or
// nullptr for any other shape (or an inexact conversion), which the general parse takes.
TAVORIN_INLINE const char* canonicalValue(const char* p, const char* end, double& value) {
  const bool negative = *p == '-';
  const char* const q = negative ? p + 1 : p;
  if (end - q < 19 || !isDigitChar(static_cast<unsigned char>(q[0])) || q[1] != '.') {
    return nullptr;
  }
  std::uint64_t high = 0;
  std::uint64_t low = 0;
  if (!eightDigits(q + 2, high) || !fourDigits(q + 10, low)) return nullptr;
  if ((q[14] != 'D' && q[14] != 'E' && q[14] != 'e') || (q[15] != '+' && q[15] != '-') ||
      !isDigitChar(static_cast<unsigned char>(q[16])) ||
      !isDigitChar(static_cast<unsigned char>(q[17])) || (kindOf(q[18]) & (kSpace | kSign)) == 0) {
    return nullptr;
  }
  const std::uint64_t mantissa =
      static_cast<std::uint64_t>(q[0] - '0') * 1000000000000u + high * 10000u + low;
  const int exponent = (q[16] - '0') * 10 + (q[17] - '0');
  const int power = (q[15] == '-' ? -exponent : exponent) - 12;
  if (!exactValue(mantissa, power, negative, value)) return nullptr;
  return q + 18;
}

bool isSpace(int c) { return c != EOF && isSpaceChar(static_cast<unsigned char>(c)); }
bool isDigit(int c) { return c != EOF && isDigitChar(static_cast<unsigned char>(c)); }

bool isRegularFile(std::FILE* file) {
  struct stat status;
  const int descriptor = fileno(file);
  return descriptor >= 0 && fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
}

// Reads the next block; false when the file gives nothing more.
bool refill(FieldScanner& in) {
  if (in.fileEnded) return false;
  std::size_t got = 0;
  if (in.wholeBlocks) {
    got = std::fread(in.block.data(), 1, in.block.size(), in.file);
  } else {
    for (int c = getc_unlocked(in.file); c != EOF; c = getc_unlocked(in.file)) {
      in.block[got++] = static_cast<char>(c);
      if (c == '\n' || got == in.block.size()) break;
    }
  }
  in.position = 0;
  in.length = got;
  if (got == 0) in.fileEnded = true;
  return got > 0;
}

int nextChar(FieldScanner& in) {
  if (in.exhausted) return EOF;
  if (!in.pushedBack.empty()) {
    const int c = static_cast<unsigned char>(in.pushedBack.back());
    in.pushedBack.pop_back();
    return c;
  }
  if (in.position == in.length && !refill(in)) return EOF;
  return static_cast<unsigned char>(in.block[in.position++]);
}

// A character just read goes back by stepping back over it when it is still in the block.
void putBack(FieldScanner& in, int c) {
  if (c == EOF) return;
  if (in.pushedBack.empty() && in.position > 0 &&
      in.block[in.position - 1] == static_cast<char>(c)) {
    --in.position;
    return;
  }
  in.pushedBack.push_back(static_cast<char>(c));
}

// True, once with a message, when a field (or a run of white space) has grown too long;
// from then on the file reads as ended.
bool tooLong(FieldScanner& in, std::size_t length) {
  if (length <= kMaxFieldLength) return false;
  if (!in.exhausted) {
    console::reportProblem("\nCampo com mais de %zu caracteres: o resto do arquivo nao foi lido.\n",
                           kMaxFieldLength);
  }
  in.exhausted = true;
  in.pushedBack.clear();
  return true;
}

// Returns the first character that is not white space, or EOF.
int skipWhiteSpace(FieldScanner& in) {
  bool lineBreak = in.atFileStart;
  in.atFileStart = false;
  std::size_t run = 0;
  int c = EOF;
  for (;;) {
    // Straight through the block while nothing is pushed back.
    if (!in.exhausted && in.pushedBack.empty() && in.position < in.length) {
      const char* const start = in.block.data() + in.position;
      const char* const end = in.block.data() + in.length;
      const char* p = start;
      while (p != end && isSpaceChar(static_cast<unsigned char>(*p))) {
        if (*p == '\n') lineBreak = true;
        ++p;
      }
      run += static_cast<std::size_t>(p - start);
      in.position += static_cast<std::size_t>(p - start);
      if (tooLong(in, run)) break;
      if (p != end) {
        c = static_cast<unsigned char>(in.block[in.position++]);
        break;
      }
      continue;
    }
    c = nextChar(in);
    if (!isSpace(c)) break;
    ++run;
    if (c == '\n') lineBreak = true;
    if (tooLong(in, run)) {
      c = EOF;
      break;
    }
  }
  in.lineBreakSkipped = lineBreak;
  return in.exhausted ? EOF : c;
}

// Appends to text the characters up to the first that isStop(previous, c) takes, while the
// whole field lies in the block; false (nothing taken) when it does not, so that the caller
// goes on character by character.
template <typename Stop>
bool takeFromBlock(FieldScanner& in, std::string& text, int& previous, Stop isStop) {
  if (in.exhausted || !in.pushedBack.empty()) return false;
  const char* const start = in.block.data() + in.position;
  const char* const end = in.block.data() + in.length;
  const char* p = start;
  int last = previous;
  while (p != end && !isStop(last, *p)) {
    last = static_cast<unsigned char>(*p);
    ++p;
  }
  if (p == end || text.size() + static_cast<std::size_t>(p - start) > kMaxFieldLength + 1) {
    return false;
  }
  text.append(start, p);
  in.position += static_cast<std::size_t>(p - start);
  previous = last;
  return true;
}

// The one-pass reads of numbers: white space skipped where it lies in the block and the
// field read there. blockField gives the first character after the white space, or nullptr
// when text is pushed back, the file is taken as ended or the block ends first;
// takeBlockField then moves past the field. (Only words need to know whether a line end
// came before them, and their own skip tells it.)
TAVORIN_INLINE const char* blockField(FieldScanner& in) {
  if (in.exhausted || !in.pushedBack.empty()) return nullptr;
  if (in.position == in.length && !refill(in)) return nullptr;
  const char* p = in.block.data() + in.position;
  const char* const end = in.block.data() + in.length;
  while (p != end && (kindOf(*p) & kSpace)) ++p;
  return p == end ? nullptr : p;
}

TAVORIN_INLINE void takeBlockField(FieldScanner& in, const char* fieldEnd) {
  in.atFileStart = false;
  in.position = static_cast<std::size_t>(fieldEnd - in.block.data());
}

// Collects the text of a decimal real into in.scratch; false (all put back) without digits.
bool scanRealText(FieldScanner& in) {
  std::string& text = in.scratch;
  text.clear();
  int c = skipWhiteSpace(in);
  if (c == '+' || c == '-') {
    text.push_back(static_cast<char>(c));
    c = nextChar(in);
  }
  int digits = 0;
  for (; isDigit(c) && !tooLong(in, text.size()); c = nextChar(in), ++digits) {
    text.push_back(static_cast<char>(c));
  }
  if (c == '.') {
    text.push_back('.');
    c = nextChar(in);
    for (; isDigit(c) && !tooLong(in, text.size()); c = nextChar(in), ++digits) {
      text.push_back(static_cast<char>(c));
    }
  }
  if (in.exhausted) return false;
  if (digits == 0) {
    putBack(in, c);
    putBackText(in, text);
    return false;
  }
  if (c == 'e' || c == 'E') {
    const char letter = static_cast<char>(c);
    char sign = '\0';
    c = nextChar(in);
    if (c == '+' || c == '-') {
      sign = static_cast<char>(c);
      c = nextChar(in);
    }
    if (isDigit(c)) {
      text.push_back(letter);
      if (sign != '\0') text.push_back(sign);
      for (; isDigit(c) && !tooLong(in, text.size()); c = nextChar(in)) {
        text.push_back(static_cast<char>(c));
      }
    } else {
      putBack(in, c);
      if (sign != '\0') putBack(in, sign);
      putBack(in, letter);
      return true;
    }
  }
  putBack(in, c);
  return !in.exhausted;
}

}  // namespace

void putBackText(FieldScanner& in, std::string_view text) {
  const std::size_t n = text.size();
  if (in.pushedBack.empty() && in.position >= n &&
      std::memcmp(in.block.data() + in.position - n, text.data(), n) == 0) {
    in.position -= n;
    return;
  }
  for (auto it = text.rbegin(); it != text.rend(); ++it) putBack(in, *it);
}

FieldScanner makeFieldScanner(std::FILE* file) {
  const bool wholeBlocks = isRegularFile(file);
  // A line longer than the block is read in pieces; lines are short, so a small one does.
  std::vector<char> block(wholeBlocks ? kBlockSize : 4096);
  return FieldScanner{file, std::move(block), 0, 0, wholeBlocks, false, {}, false, true, {}, {},
                      false};
}

bool atEndOfText(FieldScanner& in) {
  const int c = skipWhiteSpace(in);
  putBack(in, c);
  return c == EOF;
}

int peekChar(FieldScanner& in) {
  const int c = nextChar(in);
  putBack(in, c);
  return c;
}

bool scanWord(FieldScanner& in, std::string& word, bool& startsLine) {
  word.clear();
  int c = skipWhiteSpace(in);
  startsLine = in.lineBreakSkipped;
  if (c == EOF) return false;
  word.push_back(static_cast<char>(c));
  int previous = c;
  if (takeFromBlock(in, word, previous,
                    [](int, char next) { return (kindOf(next) & kSpace) != 0; })) {
    return true;
  }
  for (c = nextChar(in); c != EOF && !isSpace(c); c = nextChar(in)) {
    if (tooLong(in, word.size())) return false;
    word.push_back(static_cast<char>(c));
  }
  putBack(in, c);
  return true;
}

bool scanWord(FieldScanner& in, std::string& word) {
  bool startsLine = false;
  return scanWord(in, word, startsLine);
}

bool scanInt(FieldScanner& in, int& value) {
  // A short integer that ends inside the block is taken where it lies.
  if (const char* p = blockField(in)) {
    const char* const end = in.block.data() + in.length;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    const char* const digits = p;
    int magnitude = 0;
    for (; p != end && isDigitChar(static_cast<unsigned char>(*p)) && p - digits < 9; ++p) {
      magnitude = magnitude * 10 + (*p - '0');
    }
    if (p != digits && p != end && !isDigitChar(static_cast<unsigned char>(*p))) {
      takeBlockField(in, p);
      value = negative ? -magnitude : magnitude;
      return true;
    }
  }
  std::string& text = in.scratch;
  text.clear();
  int c = skipWhiteSpace(in);
  const bool negative = (c == '-');
  if (c == '+' || c == '-') {
    text.push_back(static_cast<char>(c));
    c = nextChar(in);
  }
  long long magnitude = 0;
  bool tooLarge = false;
  const bool anyDigit = isDigit(c);
  for (; isDigit(c) && !tooLong(in, text.size()); c = nextChar(in)) {
    text.push_back(static_cast<char>(c));
    if (!tooLarge) magnitude = magnitude * 10 + (c - '0');
    if (magnitude > static_cast<long long>(INT_MAX) + 1) tooLarge = true;
  }
  const long long signedValue = negative ? -magnitude : magnitude;
  if (in.exhausted) return false;
  if (!anyDigit || tooLarge || signedValue > INT_MAX || signedValue < INT_MIN) {
    putBack(in, c);
    putBackText(in, text);
    return false;
  }
  putBack(in, c);
  value = static_cast<int>(signedValue);
  return true;
}

bool scanFloat(FieldScanner& in, float& value) {
  if (!scanRealText(in)) return false;
  value = std::strtof(in.scratch.c_str(), nullptr);
  return true;
}

bool scanDouble(FieldScanner& in, double& value) {
  // A plain real that ends inside the block, converted exactly, is taken where it lies.
  if (const char* p = blockField(in)) {
    PlainNumber number;
    const char* const end = in.block.data() + in.length;
    // Three characters seen after it: an exponent letter, its sign and a digit would show.
    if (parsePlainNumber(p, end, false, number) && end - number.end >= 3) {
      takeBlockField(in, number.end);
      value = number.value;
      return true;
    }
  }
  if (!scanRealText(in)) return false;
  convertReal(in.scratch.c_str(), value);
  return true;
}

bool scanValueText(FieldScanner& in, std::string_view& text) {
  text = {};
  // The usual case in one pass over the block: a few blanks, then the value, both ending
  // before the block does. Anything else is left untouched for the general path below.
  if (!in.exhausted && in.pushedBack.empty()) {
    const char* p = in.block.data() + in.position;
    const char* const end = in.block.data() + in.length;
    bool lineBreak = in.atFileStart;
    for (; p != end && (kindOf(*p) & kSpace); ++p) lineBreak |= *p == '\n';
    const char* const start = p;
    if (p != end &&
        static_cast<std::size_t>(p - (in.block.data() + in.position)) <= kMaxFieldLength) {
      p = valueEnd(p, end);
      const std::size_t length = static_cast<std::size_t>(p - start);
      if (p != end && length <= kMaxFieldLength + 1) {
        in.atFileStart = false;
        in.lineBreakSkipped = lineBreak;
        in.position = static_cast<std::size_t>(p - in.block.data());
        text = std::string_view(start, length);
        return true;
      }
    }
  }
  int c = skipWhiteSpace(in);
  if (c == EOF) return false;
  // The value from its first character on, straight from the block while its end is there.
  if (!in.exhausted && in.pushedBack.empty() && in.position > 0 &&
      in.block[in.position - 1] == static_cast<char>(c)) {
    const char* const start = in.block.data() + in.position - 1;
    const char* const end = in.block.data() + in.length;
    const char* p = start + 1;
    unsigned char kind = kindOf(*start);
    while (p != end) {
      const unsigned char next = kindOf(*p);
      if ((next & kSpace) || ((next & kSign) && (kind & kDigitOrPoint))) break;
      kind = next;
      ++p;
    }
    const std::size_t length = static_cast<std::size_t>(p - start);
    if (p != end && length <= kMaxFieldLength + 1) {
      in.position += length - 1;
      text = std::string_view(start, length);
      return true;
    }
  }
  std::string& copy = in.valueText;
  copy.clear();
  int previous = c;
  copy.push_back(static_cast<char>(c));
  for (c = nextChar(in); c != EOF && !isSpace(c); c = nextChar(in)) {
    if (tooLong(in, copy.size())) return false;
    // A sign glued to a digit or point begins the next value.
    const bool gluedSign = (c == '+' || c == '-') && (isDigit(previous) || previous == '.');
    if (gluedSign) break;
    copy.push_back(static_cast<char>(c));
    previous = c;
  }
  putBack(in, c);
  text = copy;
  return true;
}

bool scanPlainValue(FieldScanner& in, double& value) {
  const char* const p = blockField(in);
  if (p == nullptr) return false;
  const char* const end = in.block.data() + in.length;
  if (const char* const canonicalEnd = canonicalValue(p, end, value)) {
    takeBlockField(in, canonicalEnd);
    return true;
  }
  // The value and the character that ends it must both lie in the block.
  const char* const limit = end - p > kMaxPlainLength ? p + kMaxPlainLength + 1 : end;
  PlainNumber number;
  if (!parsePlainNumber(p, limit, true, number) || number.end == limit) return false;
  // The text goes on past the number (it is no plain value), or is digits alone (the PRN
  // that starts the next record).
  const unsigned char after = kindOf(*number.end);
  const bool ends =
      (after & kSpace) || ((after & kSign) && (kindOf(number.end[-1]) & kDigitOrPoint));
  if (!ends || number.digitsOnly) return false;
  takeBlockField(in, number.end);
  value = number.value;
  return true;
}

std::string quoteText(std::string_view text) {
  std::string shown(text.substr(0, 60));
  if (text.size() > 60) shown += "...";
  for (char& c : shown) {
    if (c < 0x20 || c > 0x7e) c = '?';
  }
  return "\"" + shown + "\"";
}

std::string describeMissingField(FieldScanner& in, const std::string& field) {
  if (atEndOfText(in)) return "falta o campo " + field + " (fim do arquivo)";
  std::string text;
  scanWord(in, text);
  return "o campo " + field + " nao e um numero (" + quoteText(text) + ")";
}
