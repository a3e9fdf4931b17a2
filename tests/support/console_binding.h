#pragma once

#include <cstdio>
#include <string>

// The console's two streams bound for a test: the keyboard read from a script, and the
// problems written to a file the test reads back.
namespace support {

// Binds the keyboard token stream to a copy of text for the lifetime of the object.
class ScriptedInput {
 public:
  explicit ScriptedInput(const std::string& text);
  ~ScriptedInput();
  ScriptedInput(const ScriptedInput&) = delete;
  ScriptedInput& operator=(const ScriptedInput&) = delete;

 private:
  std::string text_;
  std::FILE* stream_;
};

// Binds the problems stream to a temporary file until text() or the end of the object;
// text() unbinds it and returns what was reported.
class CapturedProblems {
 public:
  CapturedProblems();
  ~CapturedProblems();
  CapturedProblems(const CapturedProblems&) = delete;
  CapturedProblems& operator=(const CapturedProblems&) = delete;
  std::string text();

 private:
  std::FILE* file_;
};

}  // namespace support
