#include "rinex/field_scanner.h"

#include <cctype>
#include <climits>
#include <cstdlib>

#include "console/console.h"

namespace {

bool isSpace(int c) { return c != EOF && std::isspace(static_cast<unsigned char>(c)); }
bool isDigit(int c) { return c != EOF && std::isdigit(static_cast<unsigned char>(c)); }

int nextChar(FieldScanner& in) {
  if (in.exhausted) return EOF;
  if (!in.pushedBack.empty()) {
    const int c = static_cast<unsigned char>(in.pushedBack.back());
    in.pushedBack.pop_back();
    return c;
  }
  return std::getc(in.file);
}

void putBack(FieldScanner& in, int c) {
  if (c != EOF) in.pushedBack.push_back(static_cast<char>(c));
}

// True, once with a message, when a field (or a run of white space) has grown too long;
// from then on the file reads as ended.
bool tooLong(FieldScanner& in, std::size_t length) {
  if (length <= kMaxFieldLength) return false;
  if (!in.exhausted) {
    console::reportProblem(
        "\nCampo com mais de %zu caracteres: o resto do arquivo nao foi lido.\n",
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
  int c = nextChar(in);
  for (std::size_t run = 1; isSpace(c); ++run) {
    if (c == '\n') lineBreak = true;
    c = tooLong(in, run) ? EOF : nextChar(in);
  }
  in.lineBreakSkipped = lineBreak;
  return c;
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
    std::string exponent(1, static_cast<char>(c));
    c = nextChar(in);
    if (c == '+' || c == '-') {
      exponent.push_back(static_cast<char>(c));
      c = nextChar(in);
    }
    if (isDigit(c)) {
      text += exponent;
      for (; isDigit(c) && !tooLong(in, text.size()); c = nextChar(in)) {
        text.push_back(static_cast<char>(c));
      }
    } else {
      putBack(in, c);
      putBackText(in, exponent);
      return true;
    }
  }
  putBack(in, c);
  return !in.exhausted;
}

}  // namespace

void putBackText(FieldScanner& in, const std::string& text) {
  for (auto it = text.rbegin(); it != text.rend(); ++it) putBack(in, *it);
}

FieldScanner makeFieldScanner(std::FILE* file) {
  return FieldScanner{file, {}, false, true, {}, false};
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
  for (; c != EOF && !isSpace(c); c = nextChar(in)) {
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
  if (!scanRealText(in)) return false;
  value = std::strtod(in.scratch.c_str(), nullptr);
  return true;
}

bool scanValue(FieldScanner& in, std::string& text) {
  text.clear();
  int c = skipWhiteSpace(in);
  if (c == EOF) return false;
  int previous = c;
  text.push_back(static_cast<char>(c));
  for (c = nextChar(in); c != EOF && !isSpace(c); c = nextChar(in)) {
    if (tooLong(in, text.size())) return false;
    const bool gluedSign = (c == '+' || c == '-') && (isDigit(previous) || previous == '.');
    if (gluedSign) break;
    text.push_back(static_cast<char>(c));
    previous = c;
  }
  putBack(in, c);
  return true;
}

std::string quoteText(const std::string& text) {
  std::string shown = text.size() > 60 ? text.substr(0, 60) + "..." : text;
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
