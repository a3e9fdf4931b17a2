#pragma once

#include <string>
#include <vector>

#include "prep/obs_converter.h"

// What the command line asks for.
struct CommandLine {
  bool help = false;
  bool navigation = false;  // nav subcommand
  bool rinex = false;       // rinex subcommand (the plain text of the input); obs otherwise
  std::string member;       // --membro: the file of a zip to read
  std::string input;
  std::string output;
  ObservationOptions observation;
};

// Parses the arguments after the program name: a subcommand (obs, nav or rinex), its options in
// any position, then the input and output files. False with a Portuguese message for
// anything it cannot take; --help (or -h) anywhere asks for the usage text.
bool parseCommandLine(const std::vector<std::string>& arguments, CommandLine& command,
                      std::string& message);

// The usage text shown by --help.
const char* usageText();
