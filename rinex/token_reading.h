#pragma once

#include <string>

#include "rinex/field_scanner.h"
#include "rinex/header_facts.h"

// What the two token readers share: the place they stand in the file for their messages,
// the integer field, the problem report and the header skip. The standard column layout is
// read by rinex_std/, a different layout kept apart on purpose.

// How a reader names what it reads in its messages.
struct ReadingUnit {
  const char* name;         // "Epoca", "Registro"
  const char* notRead;      // "nao lida", in agreement with the name
  const char* countRead;    // "Epocas lidas"
  const char* nothingRead;  // the end of a refusal of the whole file: "nenhuma epoca lida"
  const char* layoutHint;   // after a field the reader cannot take; nullptr for none
};

// A file being read by a token reader, and the unit being read.
struct TokenReading {
  FieldScanner in;
  const ReadingUnit* unit;
  int number;  // 1-based number of the unit being read, for messages
};

// "\n<Unit> n <nao lida>: <what>. <Units lidas>: n-1.\n", then the layout hint unless the
// file ended where a field was due (the file was only shorter than asked).
void reportUnitProblem(const TokenReading& r, const std::string& what, bool fileEnded = false);

// Reports a field that could not be read (see describeMissingField); takes its token.
void reportMissingField(TokenReading& r, const std::string& field);

// Reads an integer field; false, with the problem reported, when there is none.
inline bool readIntField(TokenReading& r, const char* field, int& value) {
  if (scanInt(r.in, value)) return true;
  reportMissingField(r, field);
  return false;
}

// Reads words up to and with the one that begins with HEADER (END OF HEADER), noting each in
// facts, and finishes the facts. False, with the problem reported, at the end of the file.
bool skipHeader(TokenReading& r, HeaderFacts& facts, std::string& token);
