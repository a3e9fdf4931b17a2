/*
 * Gives tests temporary streams, whole-file reads and paths under two directories set at build
 * time. FilePointer owns and closes its stream, while contentsOf borrows one and leaves it open at
 * its end.
 */
#include "tests/support/files.h"

namespace support {

FilePointer fileWithText(const std::string& text) {
  FilePointer file(std::tmpfile(), &std::fclose);
  // When no temporary file can be made the null pointer is returned, so callers must check it.
  if (file) {
    std::fwrite(text.data(), 1, text.size(), file.get());
    std::rewind(file.get());
  }
  return file;
}

FilePointer emptyFile() { return FilePointer(std::tmpfile(), &std::fclose); }

std::string contentsOf(std::FILE* stream) {
  std::fflush(stream);
  // Reading starts from the beginning, wherever the last write ended.
  std::rewind(stream);
  std::string text;
  char block[4096];
  for (std::size_t got; (got = std::fread(block, 1, sizeof block, stream)) > 0;) {
    text.append(block, got);
  }
  return text;
}

std::string readFile(const std::string& path) {
  FilePointer file(std::fopen(path.c_str(), "rb"), &std::fclose);
  return file ? contentsOf(file.get()) : std::string();
}

bool fileExists(const std::string& path) {
  FilePointer file(std::fopen(path.c_str(), "rb"), &std::fclose);
  return file != nullptr;
}

std::string fixturePath(const std::string& relative) {
  return std::string(TAVORIN_FIXTURES_DIR) + "/" + relative;
}

std::string realDataPath(const std::string& name) {
  return std::string(TAVORIN_REAL_DATA_DIR) + "/" + name;
}

}  // namespace support
