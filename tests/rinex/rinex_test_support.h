#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/support/console_binding.h"
#include "tests/support/files.h"
#include "tests/support/store_builder.h"
#include "tests/support/text.h"

// The shared test helpers under the names the readers' tests use.
namespace rinex_test {

using support::contentsOf;
using support::emptyFile;
using support::fileExists;
using support::FilePointer;
using support::fileWithText;
using support::makeStore;
using support::occurrences;
using support::realDataPath;

inline std::string fixturePath(const std::string& name) {
  return support::fixturePath("rinex/" + name);
}

// A reader's dialogue half takes its answers from the console's token stream.
class DialogueTest : public testing::Test {
 protected:
  void answer(const std::string& keys) {
    input_.reset();  // unbinds the previous answers before the new ones are bound
    input_ = std::make_unique<support::ScriptedInput>(keys);
  }
  void TearDown() override { input_.reset(); }

  std::unique_ptr<support::ScriptedInput> input_;
};

}  // namespace rinex_test
