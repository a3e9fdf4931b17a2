// The Hatanaka decoder on any bytes, split into lines at LF. Every refusal comes with its
// message and is final; what the decoder gives is bounded by what it was given and ends at a
// line end; the end of the input is accepted or refused with a message; decoding the same
// bytes again gives the same text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "rinex_std/hatanaka.h"

namespace {

// Most one line can yield: a RINEX 2 epoch line of 999 satellites wrapped at 12 (84 lines),
// or a satellite's 99 values at their widest.
constexpr std::size_t kMostPerLine = 8192;

struct Run {
  std::string text;
  std::string message;
  bool accepted = false;
};

Run decode(std::string_view input) {
  Run run;
  HatanakaDecoder decoder = makeHatanakaDecoder();
  std::size_t given = 0;
  while (!input.empty()) {
    const std::size_t end = input.find('\n');
    const std::string_view line = input.substr(0, end);
    input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
    given += line.size() + kMostPerLine;
    const std::size_t before = run.text.size();
    const bool ok = decodeHatanakaLine(decoder, line, run.text, run.message);
    fuzzing::require(run.text.size() <= given, "more text than the lines can yield");
    fuzzing::require(run.text.size() == before || run.text.back() == '\n',
                     "text given out without its line end");
    if (!ok) {
      fuzzing::require(!run.message.empty(), "refusal without a message");
      std::string again;
      fuzzing::require(!decodeHatanakaLine(decoder, line, run.text, again) && again == run.message,
                       "a refused decoder took another line");
      fuzzing::require(!finishHatanaka(decoder, again) && again == run.message,
                       "a refused decoder accepted the end");
      fuzzing::require(run.text.size() == before, "a refused decoder gave text");
      return run;
    }
  }
  run.accepted = finishHatanaka(decoder, run.message);
  fuzzing::require(run.accepted || !run.message.empty(), "end refused without a message");
  return run;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const Run first = decode(input);
  const Run second = decode(input);
  fuzzing::require(first.text == second.text && first.message == second.message &&
                       first.accepted == second.accepted,
                   "the same bytes decoded otherwise");
  return 0;
}
