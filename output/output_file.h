#pragma once

#include <cstdio>
#include <string>

// An output that appears under its name only when the run succeeds, for both companion
// programs. A regular file (or a new name) is written to a temporary file of its own beside
// the target, created exclusively (an unnamed O_TMPFILE where the file system has it, else
// a fresh NAME.XXXXXX.parcial), renamed over the target at the end and removed on any
// failure or signal. A link is never renamed over: a link to a user's regular file has
// that file replaced the same way (in place when its folder takes no temporary); a link
// through /dev or /proc, a device, a pipe, a socket or anything under /dev or /proc is
// written through in place, since renaming over it would replace the device or the file
// behind a descriptor, and no file is ever created there.
struct OutputFile {
  std::string target;
  std::string written;  // the name open: the target in place or on failure, else the
                        // temporary's ("" for an unnamed one)
  bool inPlace = false;
  std::FILE* file = nullptr;
  std::string refusal;  // why the output was not opened, when it was refused on purpose

  // Kept for the end: the target's folder, an unnamed temporary and its signal-table slot.
  std::string base;
  int folder = -1;
  int anonymous = -1;
  int slot = -1;
  unsigned mode = 0;  // the replaced file's permissions, 0 when it is new
};

// True when the two names are the same, reach one existing file, or spell one path (the
// folder resolved, "." and ".." taken out), so that an output would overwrite an input.
bool sameFile(const std::string& a, const std::string& b);

// True when two outputs would be written over each other: they are one file by sameFile,
// unless both reach one device, pipe or socket, which may well take both.
bool outputsCollide(const std::string& a, const std::string& b);

// True for a name under /dev or /proc (after its folder is resolved), where no file is
// ever created and nothing is renamed.
bool isSystemPath(const std::string& target);

// Opens the output. False when it cannot be created (output.refusal says why when the
// refusal is this module's own); the target is then left as it was.
bool openOutputFile(const std::string& target, OutputFile& output);

// "nao foi possivel criar NAME", with the reason when there is one of ours.
std::string openFailureText(const OutputFile& output);

// Closes it. False when a write or the close failed; the partial file is then still there,
// for discardOutputFile.
bool closeOutputFile(OutputFile& output);

// Renames the closed output into place. False, with the partial file removed, when the
// rename failed.
bool placeOutputFile(OutputFile& output);

// Closes (when still open) and removes what was written; the target is left as it was.
void discardOutputFile(OutputFile& output);

// SIGINT, SIGTERM and SIGHUP remove every temporary still open and end the program with
// 128 + the signal (130, 143, 129); SIGPIPE does the same with status 1, a write that
// failed. Each says so on standard error, prefixed with program (kept, not copied).
void installOutputSignalHandlers(const char* program);

// Opens /dev/null over any of descriptors 0, 1 and 2 that is closed, so that no file the
// program opens takes their place; 1 and 2 are opened read-only, so that writes to a closed
// standard output still fail.
void reserveStandardStreams();

// True when standard output took every byte written to it (flushed here).
bool standardOutputWritten();

// Test hook: false makes openOutputFile name its temporaries even where O_TMPFILE serves.
void allowUnnamedTemporaries(bool allowed);
