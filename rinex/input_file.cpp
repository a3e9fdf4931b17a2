/*
 * Opens input files after probing one character, and identifies an open file by its device and
 * inode numbers.
 */
#include "rinex/input_file.h"

#include <sys/stat.h>

#include "console/console.h"

std::FILE* openInputFile(const std::string& name) {
  std::FILE* file = std::fopen(name.c_str(), "r");
  if (file != nullptr) {
    // On some systems a directory opens for reading and fails only at the first read.
    const int first = std::getc(file);
    if (first == EOF && std::ferror(file)) {
      std::fclose(file);
      file = nullptr;
    } else if (first != EOF) {
      std::ungetc(first, file);
    } else {
      // An empty file counts as opened; rewind clears the end-of-file state left by the probe.
      std::rewind(file);
    }
  }
  if (file == nullptr) {
    console::reportProblem("******* FALHA AO ABRIR !! ********* %s\n", name.c_str());
  }
  return file;
}

LoadedFile identityOf(std::FILE* file) {
  struct stat found {};
  // The leading 0 marks an identity that could not be obtained.
  if (fstat(fileno(file), &found) != 0) return LoadedFile{0, 0, 0};
  return LoadedFile{1, static_cast<std::uint64_t>(found.st_dev),
                    static_cast<std::uint64_t>(found.st_ino)};
}
