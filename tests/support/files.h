#pragma once

#include <cstdio>
#include <memory>
#include <string>

// Files for tests: temporary streams holding a text, whole files read back, and the paths of
// the fixtures and of the real data kept beside the project.
namespace support {

using FilePointer = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// An unnamed temporary file holding text, positioned at its start.
FilePointer fileWithText(const std::string& text);

// An empty unnamed temporary file.
FilePointer emptyFile();

// Everything written to the stream so far, read from its start.
std::string contentsOf(std::FILE* stream);

// The whole file as text; empty when it cannot be read.
std::string readFile(const std::string& path);

bool fileExists(const std::string& path);

// A file of tests/fixtures, e.g. fixturePath("rinex/short.o").
std::string fixturePath(const std::string& relative);

// A file of the real public data beside the project (it may be absent: tests skip then).
std::string realDataPath(const std::string& name);

}  // namespace support
