#include "rinex/header_facts.h"

#include <cctype>
#include <cstdlib>

namespace {

// Header lines hold at most about twenty tokens; longer runs are not header lines.
constexpr std::size_t kMaxLineTokens = 64;

bool isNumber(const std::string& text) {
  if (text.empty()) return false;
  char* end = nullptr;
  std::strtod(text.c_str(), &end);
  return end == text.c_str() + text.size();
}

bool isUnsignedInteger(const std::string& text) {
  if (text.empty() || text.size() > 4) return false;
  for (const char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

bool endsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// True when the line's last tokens are the label, the first of them possibly glued to the
// field before it (a full field touches the label column).
bool endsWithLabel(const std::vector<std::string>& line, const std::vector<std::string>& label) {
  if (line.size() < label.size()) return false;
  const std::size_t first = line.size() - label.size();
  if (!endsWith(line[first], label[0])) return false;
  for (std::size_t i = 1; i < label.size(); ++i) {
    if (line[first + i] != label[i]) return false;
  }
  return true;
}

void noteVersionLine(HeaderFacts& facts) {
  if (!facts.version.empty()) return;
  const std::vector<std::string> label = {"RINEX", "VERSION", "/", "TYPE"};
  if (endsWithLabel(facts.line, label) && isNumber(facts.line[0])) {
    facts.version = facts.line[0];
    // The type field starts the token after the version unless the label follows at once.
    if (facts.line.size() > label.size() + 1) facts.fileType = facts.line[1][0];
  }
}

void noteTypesLine(HeaderFacts& facts) {
  const std::vector<std::string> label = {"#", "/", "TYPES", "OF", "OBSERV"};
  if (!endsWithLabel(facts.line, label)) return;
  std::vector<std::string> fields(facts.line.begin(), facts.line.end() - label.size() + 1);
  fields.back().pop_back();  // the '#' of the label
  if (fields.back().empty()) fields.pop_back();
  std::size_t first = 0;
  if (!fields.empty() && isUnsignedInteger(fields[0])) {
    if (facts.observationTypeCount >= 0) return;  // a second count line: keep the first
    facts.observationTypeCount = std::atoi(fields[0].c_str());
    first = 1;
  } else if (facts.observationTypeCount < 0) {
    return;  // continuation without a count line before it
  }
  facts.observationTypes.insert(facts.observationTypes.end(), fields.begin() + first, fields.end());
}

void finishLine(HeaderFacts& facts) {
  if (!facts.lineTooLong && !facts.line.empty()) {
    noteVersionLine(facts);
    noteTypesLine(facts);
  }
  facts.line.clear();
  facts.lineTooLong = false;
}

}  // namespace

void noteHeaderToken(HeaderFacts& facts, const std::string& token, bool startsLine) {
  if (startsLine) finishLine(facts);
  if (facts.line.size() < kMaxLineTokens) {
    facts.line.push_back(token);
  } else {
    facts.lineTooLong = true;
  }
}

void finishHeader(HeaderFacts& facts) { finishLine(facts); }

const char* describeFileType(char type) {
  switch (type) {
    case 'O':
      return "observacao";
    case 'N':
      return "navegacao";
    case 'G':
      return "navegacao GLONASS";
    case 'H':
      return "navegacao SBAS";
    case 'L':
      return "navegacao Galileo";
    case 'Q':
      return "navegacao QZSS";
    case 'M':
      return "dados meteorologicos";
    case 'C':
      return "relogios";
    default:
      return nullptr;
  }
}

bool isLaterRinexVersion(const HeaderFacts& facts) {
  return !facts.version.empty() && std::strtod(facts.version.c_str(), nullptr) >= 3.0;
}

bool misplacesPseudorange(const HeaderFacts& facts) {
  if (facts.observationTypeCount < 0) return false;
  if (facts.observationTypeCount != 4 || facts.observationTypes.size() < 3) return true;
  const char kind = facts.observationTypes[2].empty() ? ' ' : facts.observationTypes[2][0];
  return kind != 'C' && kind != 'P';
}
