#pragma once

#include <cstdio>
#include <string>

#include "rinex_std/line_reader.h"

// What the rinex subcommand wrote.
struct RinexTextReport {
  std::string layers;  // what the input was decoded from, outermost first; empty for plain
  long lines = 0;
  unsigned long long bytes = 0;
};

// Copies the RINEX text the input holds, as it is, once the line reader has decoded its
// layers. False with error when the text does not begin with a RINEX VERSION / TYPE line,
// when a layer fails, or when writing fails.
bool copyRinexText(LineReader& in, std::FILE* out, RinexTextReport& report, ConversionError& error);

void printRinexTextReport(std::FILE* out, const RinexTextReport& report);
