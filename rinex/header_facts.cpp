#include "rinex/header_facts.h"

#include <cctype>
#include <cstdlib>
#include <iterator>
#include <string_view>

#include "rinex/plain_number.h"

namespace {

// Header lines hold at most about twenty tokens; longer runs are not header lines.
constexpr std::size_t kMaxLineTokens = 64;

// Labels as token lists, kept as constants so that no header line allocates.
constexpr std::string_view kVersionLabel[] = {"RINEX", "VERSION", "/", "TYPE"};
constexpr std::string_view kTypesLabel[] = {"#", "/", "TYPES", "OF", "OBSERV"};

bool isUnsignedInteger(std::string_view text) {
  if (text.empty() || text.size() > 4) return false;
  for (const char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

bool endsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// True when the line's last tokens are the label, the first of them possibly glued to the
// field before it (a full field touches the label column).
template <std::size_t kLength>
bool endsWithLabel(const std::vector<std::string>& line, const std::string_view (&label)[kLength]) {
  if (line.size() < kLength) return false;
  const std::size_t first = line.size() - kLength;
  if (!endsWith(line[first], label[0])) return false;
  for (std::size_t i = 1; i < kLength; ++i) {
    if (line[first + i] != label[i]) return false;
  }
  return true;
}

void noteVersionLine(HeaderFacts& facts) {
  if (!facts.version.empty()) return;
  if (endsWithLabel(facts.line, kVersionLabel) && isWholeNumber(facts.line[0])) {
    facts.version = facts.line[0];
    // The type field starts the token after the version unless the label follows at once.
    if (facts.line.size() > std::size(kVersionLabel) + 1) facts.fileType = facts.line[1][0];
  }
}

void noteTypesLine(HeaderFacts& facts) {
  if (!endsWithLabel(facts.line, kTypesLabel)) return;
  // The fields are the tokens before the label's '#', and the text glued before it.
  const std::size_t hash = facts.line.size() - std::size(kTypesLabel);
  std::string_view glued = facts.line[hash];
  glued.remove_suffix(1);
  const std::size_t count = hash + (glued.empty() ? 0 : 1);
  const auto field = [&facts, hash, glued](std::size_t k) {
    return k < hash ? std::string_view(facts.line[k]) : glued;
  };
  std::size_t first = 0;
  if (count > 0 && isUnsignedInteger(field(0))) {
    if (facts.observationTypeCount >= 0) return;  // a second count line: keep the first
    facts.observationTypeCount = std::atoi(std::string(field(0)).c_str());
    first = 1;
  } else if (facts.observationTypeCount < 0) {
    return;  // continuation without a count line before it
  }
  if (facts.observationTypes.capacity() == 0) facts.observationTypes.reserve(kMaxLineTokens);
  for (std::size_t k = first; k < count; ++k) facts.observationTypes.emplace_back(field(k));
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
    if (facts.line.capacity() == 0) facts.line.reserve(kMaxLineTokens);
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
