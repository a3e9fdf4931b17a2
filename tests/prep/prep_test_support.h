#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "prep/nav_converter.h"
#include "prep/obs_converter.h"
#include "rinex_std/line_reader.h"

namespace prep_test {

// A conversion run on a text in memory, its output read back.
struct ObservationRun {
  bool converted = false;
  std::string output;
  ObservationReport report;
  ConversionError error;
};

struct NavigationRun {
  bool converted = false;
  std::string output;
  NavigationReport report;
  ConversionError error;
};

ObservationRun convertObservationText(const std::string& input,
                                      const ObservationOptions& options = {});
NavigationRun convertNavigationText(const std::string& input,
                                    const std::string& sourceName = "fonte.n");

// Whole file as text; empty when it cannot be read.
std::string readFile(const std::string& path);
bool fileExists(const std::string& path);
std::string fixturePath(const std::string& name);  // under the fixtures' prep folder
std::string realDataPath(const std::string& name);

// The text without its second line (the creation date changes with every run).
std::string withoutSecondLine(const std::string& text);

// One epoch as the program's token reader sees a converted file: whitespace-separated
// fields, the satellite list as one token (and continuation tokens after the clock
// offset), four values per satellite with the pseudorange third.
struct TokenEpoch {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  double second = 0.0;
  int flag = 0;
  double clock = 0.0;
  std::vector<int> prns;
  std::vector<double> pseudoranges;
};

struct TokenFile {
  double approx[3] = {0.0, 0.0, 0.0};
  std::vector<TokenEpoch> epochs;
};

// Reads a converted observation file strictly in the token layout: every numeric token
// must be a number as a whole, every list entry a G and two digits. False with a
// description of the first departure.
bool readTokenLayout(const std::string& text, TokenFile& file, std::string& problem);

// A RINEX 2.11 GPS observation file with types L1 C1 L2 P2 (C1 second in the file, third
// in the output), one line per satellite, from epoch lines and satellites given as
// (PRN, C1 text) pairs; the C1 text is written right-justified in its 14 columns.
struct SourceSatellite {
  int prn;
  std::string code;  // blank for a missing value
};
struct SourceEpoch {
  std::string line;  // epoch line up to the satellite count, 32 columns
  std::vector<SourceSatellite> satellites;
  std::string clock;  // F12.9 text or empty
};
std::string rinex2File(const std::vector<SourceEpoch>& epochs,
                       const std::string& extraHeader = std::string());

// An epoch of satellites G01.. with pseudoranges 20000000.000 + prn / 8 (exact in three
// decimals).
SourceEpoch epochWith(const std::string& start, const std::vector<int>& prns,
                      const std::string& clock = std::string());

// The token layout of a converted text, read with readTokenLayout; a failure fails the test.
TokenFile tokenView(const std::string& text);

// Epoch line start " yy mm dd hh mi ss.sssssss  f" for the given time, flag 0.
std::string epochStart(int hour, int minute, double second, int flag = 0);

}  // namespace prep_test
