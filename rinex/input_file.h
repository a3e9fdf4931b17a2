#pragma once

#include <cstdio>
#include <string>

#include "store/data_store.h"

// Opens a file for reading as text, or writes the open-failure message with its name to
// standard error and returns nullptr. A name that opens but cannot be read (a directory)
// counts as not opened, so the caller's data stays as it was.
std::FILE* openInputFile(const std::string& name);

// The open file's identity, for LoadedFile.
LoadedFile identityOf(std::FILE* file);
