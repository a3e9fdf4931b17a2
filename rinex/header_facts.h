#pragma once

#include <string>
#include <vector>

// What the labelled lines of a RINEX header say about the file, gathered token by token
// while the readers skip the header. The readers never depend on it to read; they only
// refuse or warn from it.
struct HeaderFacts {
  std::string version;                        // first field of RINEX VERSION / TYPE; empty if none
  char fileType = '\0';                       // first letter of its type field; '\0' if none
  int observationTypeCount = -1;              // from # / TYPES OF OBSERV; -1 when there is none
  std::vector<std::string> observationTypes;  // the types in header order
  std::vector<std::string> line;              // tokens of the line being gathered
  bool lineTooLong = false;                   // more tokens than any header line holds
};

// Adds one header token; startsLine ends the line gathered so far.
void noteHeaderToken(HeaderFacts& facts, const std::string& token, bool startsLine);

// Ends the last line; call once the token that ends the header has been noted.
void finishHeader(HeaderFacts& facts);

// What the type letter of RINEX VERSION / TYPE names ("observacao", "navegacao GLONASS",
// ...); nullptr for a letter no RINEX version defines.
const char* describeFileType(char type);

// True when the version line names RINEX 3 or later, whose records the readers cannot take.
bool isLaterRinexVersion(const HeaderFacts& facts);

// True when # / TYPES OF OBSERV gives other than four types or a third type that is not a
// code pseudorange (C1, P1, C2, P2, C5, ...); false when the header has no such line.
bool misplacesPseudorange(const HeaderFacts& facts);
