#include "tests/support/console_binding.h"

#include "console/console.h"
#include "tests/support/files.h"

namespace support {

ScriptedInput::ScriptedInput(const std::string& text) : text_(text) {
  // fmemopen refuses a zero size; a lone blank reads as end of input all the same.
  if (text_.empty()) text_ = " ";
  stream_ = fmemopen(text_.data(), text_.size(), "r");
  console::bindInput(stream_);
}

ScriptedInput::~ScriptedInput() {
  console::bindInput(nullptr);
  if (stream_ != nullptr) std::fclose(stream_);
}

CapturedProblems::CapturedProblems() : file_(std::tmpfile()) { console::bindProblems(file_); }

CapturedProblems::~CapturedProblems() {
  console::bindProblems(nullptr);
  if (file_ != nullptr) std::fclose(file_);
}

std::string CapturedProblems::text() {
  console::bindProblems(nullptr);
  return file_ != nullptr ? contentsOf(file_) : std::string();
}

}  // namespace support
