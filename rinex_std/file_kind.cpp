/*
 * Maps single RINEX letters to display text, with one table for satellite systems and a separate
 * one for the file type on a version line.
 */
#include "rinex_std/file_kind.h"

#include "rinex_std/rinex_fields.h"

std::string systemName(char letter) {
  switch (letter) {
    case 'G':
      return "GPS";
    case 'R':
      return "GLONASS";
    case 'E':
      return "Galileo";
    case 'S':
      return "SBAS";
    case 'C':
      return "BeiDou";
    case 'J':
      return "QZSS";
    case 'I':
      return "IRNSS";
    case 'M':
      return "misto";
    default:
      return std::string(1, letter);
  }
}

std::string describeOtherFile(std::string_view line) {
  // Compressed, archived and Hatanaka-compressed files are read through the line reader's
  // layers; their first bytes reach here only from a text in memory.
  if (!hasLabel(line, "RINEX VERSION / TYPE")) return std::string();
  const std::string_view type = column(line, 21, 1);
  // An empty column becomes a blank, which matches no case and so gives the empty result.
  const char letter = type.empty() ? ' ' : type[0];
  switch (letter) {
    case 'M':
      return "arquivo meteorologico (tipo M na coluna 21)";
    case 'C':
      return "arquivo de relogios (tipo C na coluna 21)";
    // As a file type G is GLONASS navigation, while systemName takes G as GPS, so the tables
    // cannot be merged.
    case 'G':
      return "arquivo de navegacao GLONASS (tipo G na coluna 21)";
    case 'H':
      return "arquivo de navegacao SBAS (tipo H na coluna 21)";
    case 'E':
    case 'L':
      // Starting from std::string makes + append the letter; on a bare literal it would offset the
      // pointer.
      return std::string("arquivo de navegacao Galileo (tipo ") + letter + " na coluna 21)";
    case 'J':
    case 'Q':
      return std::string("arquivo de navegacao QZSS (tipo ") + letter + " na coluna 21)";
    default:
      return std::string();
  }
}
