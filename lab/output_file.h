#pragma once

#include <cstdio>
#include <string>

// An output that appears under its name only when the run succeeds: a regular file is
// written beside the target and renamed at the end; a device or a pipe (/dev/stdout) is
// written in place, since renaming over it would replace the device itself.
struct OutputFile {
  std::string target;
  std::string written;  // the name actually open
  bool inPlace = false;
  std::FILE* file = nullptr;
};

// Opens the output. False with a Portuguese message when it cannot be created.
bool openOutputFile(const std::string& target, OutputFile& output, std::string& message);

// Closes and renames it into place. False with a message (and nothing left behind) when a
// write, the close or the rename failed.
bool commitOutputFile(OutputFile& output, std::string& message);

// Closes and removes what was written; the target is left as it was.
void discardOutputFile(OutputFile& output);
