/*
 * Words the failures of a token reader and walks its header. Messages take their wording from the
 * reading's unit and count the units before the current one as read; header words are noted in
 * HeaderFacts as they go by.
 */
#include "rinex/token_reading.h"

#include "console/console.h"
#include "rinex/header_label.h"

void reportUnitProblem(const TokenReading& r, const std::string& what, bool fileEnded) {
  console::reportProblem("\n%s %d %s: %s. %s: %d.\n", r.unit->name, r.number, r.unit->notRead,
                         what.c_str(), r.unit->countRead, r.number - 1);
  if (!fileEnded && r.unit->layoutHint != nullptr) {
    console::reportProblem("%s", r.unit->layoutHint);
  }
}

void reportMissingField(TokenReading& r, const std::string& field) {
  // Asked first, since describing the field takes its token and may itself reach the end.
  const bool fileEnded = atEndOfText(r.in);
  reportUnitProblem(r, describeMissingField(r.in, field), fileEnded);
}

bool skipHeader(TokenReading& r, HeaderFacts& facts, std::string& token) {
  bool startsLine = false;
  do {
    if (!scanWord(r.in, token, startsLine)) {
      console::reportProblem("\nArquivo sem o rotulo END OF HEADER: %s.\n", r.unit->nothingRead);
      return false;
    }
    noteHeaderToken(facts, token, startsLine);
  } while (matchesLabel("HEADER", token.c_str()) != 0);
  finishHeader(facts);
  return true;
}
