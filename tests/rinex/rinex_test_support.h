#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "console/console.h"
#include "store/data_store.h"

namespace rinex_test {

using FilePointer = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// An unnamed temporary file holding text, positioned at its start.
inline FilePointer fileWithText(const std::string& text) {
  FilePointer file(std::tmpfile(), &std::fclose);
  if (file) {
    std::fwrite(text.data(), 1, text.size(), file.get());
    std::rewind(file.get());
  }
  return file;
}

inline FilePointer emptyFile() { return FilePointer(std::tmpfile(), &std::fclose); }

// Everything written to the file so far.
inline std::string contentsOf(std::FILE* file) {
  std::fflush(file);
  std::rewind(file);
  std::string text;
  for (int c = std::getc(file); c != EOF; c = std::getc(file)) text.push_back(static_cast<char>(c));
  return text;
}

// A zero-filled store, as at program start; too large for the stack.
inline std::unique_ptr<DataStore> makeStore() { return std::make_unique<DataStore>(); }

inline std::string fixturePath(const std::string& name) {
  return std::string(TAVORIN_FIXTURES_DIR) + "/rinex/" + name;
}

inline std::string realDataPath(const std::string& name) {
  return std::string(TAVORIN_REAL_DATA_DIR) + "/" + name;
}

inline bool fileExists(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "r");
  if (file == nullptr) return false;
  std::fclose(file);
  return true;
}

inline int occurrences(const std::string& text, const std::string& piece) {
  int count = 0;
  for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++count;
  return count;
}

// A reader's dialogue half takes its answers from the console's token stream.
class DialogueTest : public testing::Test {
 protected:
  void answer(const std::string& keys) {
    input_ = fileWithText(keys);
    console::bindInput(input_.get());
  }
  void TearDown() override { console::bindInput(nullptr); }

  FilePointer input_{nullptr, &std::fclose};
};

}  // namespace rinex_test
