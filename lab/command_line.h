#pragma once

#include <string>
#include <vector>

#include "lab/corrected_run.h"
#include "rinex_std/observation_reader.h"

struct LabOptions {
  bool help = false;
  std::string observationPath;
  std::vector<std::string> navigationPaths;  // read one after another
  ObservationOptions observation;            // code, window, interval and epoch limit (0: all)
  bool hasReference = false;
  double reference[3] = {0.0, 0.0, 0.0};  // m, ECEF
  std::string model = "didatico";
  bool summaryOnly = false;
  std::string csvPath;
  std::string svgPath;
  std::string kmlPath;
  std::string reportPath;             // --relatorio, the HTML page
  std::string tablePath;              // --tabela, the CSV a row per run is appended to
  bool commonScale = false;           // --escala-comum: E, N and U of the report on one scale
  CorrectedSettings corrected;        // the corrected model's choices
  bool correctedOptionGiven = false;  // one of them was given
  bool budget = false;                // --orcamento
  int detailEpoch = 0;                // --detalhe N, from 1; 0 for none
  unsigned systemsAsked = 0;          // --sistemas, systemBit of each; 0 when not given
};

// The systems the lab solves with, as --sistemas names them (G, R, E, C, J, I): every one
// but SBAS, whose ranging the corrected model leaves out.
constexpr unsigned kLabSystems = kAllSystems & ~systemBit(GnssSystem::sbas);

// Parses "G,E,C" into system bits; false with a message naming what it cannot take (a letter
// of no system the lab solves with, one given twice, an empty name).
bool parseSystemList(const std::string& text, unsigned& systems, std::string& message);

// "G,E,C": the letters of the systems, in GnssSystem order.
std::string systemListText(unsigned systems);

// True when the code type can be observed by the system: a RINEX 3 code type of one of its
// bands and tracking modes (E: C1C, C1X, C5Q, C7I, ...), or the RINEX 2 name of one (E: C1,
// C5, C7, C8, C6; R: C1, P1, C2, P2).
bool codeFitsSystem(GnssSystem system, const std::string& code);

// Parses the arguments after the program name: OBS NAV [NAV...] and the options in any order, each
// as "--opcao valor" or "--opcao=valor". False with a Portuguese message for anything it
// cannot take; --help (or -h, --ajuda) anywhere asks for the usage text.
bool parseLabCommandLine(const std::vector<std::string>& arguments, LabOptions& options,
                         std::string& message);

// The usage text shown by --help.
std::string labUsageText();
