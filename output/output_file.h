#pragma once

#include <cstdio>
#include <string>

// An output that appears under its name only when the run succeeds, for both companion
// programs: a regular file is written beside the target (NAME.parcial) and renamed at the
// end; a device or a pipe (/dev/stdout) is written in place, since renaming over it would
// replace the device itself.
struct OutputFile {
  std::string target;
  std::string written;  // the name actually open
  bool inPlace = false;
  std::FILE* file = nullptr;
};

// True when the two names are the same or reach one existing file, so that an output would
// overwrite an input.
bool sameFile(const std::string& a, const std::string& b);

// Opens the output. False when output.written cannot be created.
bool openOutputFile(const std::string& target, OutputFile& output);

// Closes it. False when a write or the close failed; the partial file is then still there,
// for discardOutputFile.
bool closeOutputFile(OutputFile& output);

// Renames the closed output into place. False, with the partial file removed, when the
// rename failed.
bool placeOutputFile(OutputFile& output);

// Closes (when still open) and removes what was written; the target is left as it was.
void discardOutputFile(OutputFile& output);
