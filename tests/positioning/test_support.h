#pragma once

#include <cstdio>
#include <string>

#include "tests/support/console_binding.h"
#include "tests/support/files.h"
#include "tests/support/store_builder.h"
#include "tests/support/text.h"

// The shared test helpers under the names the engine's tests use.
namespace testing_support {

using support::addRecord;
using support::addSlot;
using support::CapturedProblems;
using support::CircularOrbit;
using support::EpochTime;
using support::makeRecord;
using support::makeStore;
using support::occurrences;
using support::ScriptedInput;
using support::setEpoch;

// The whole content of a stream, read from its start.
inline std::string readAll(std::FILE* stream) { return support::contentsOf(stream); }

}  // namespace testing_support
