// Cost of the Hatanaka decoder on the ESBC day (CRINEX 3 inside gzip, 2880 epochs of six
// systems), beside the cost of `gzip -dc` unpacking the same file: the decoding of the text
// should cost no more than its unpacking. Skipped when the peer corpus is absent.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "rinex_std/hatanaka.h"

namespace {

const std::string kEsbc =
    std::string(TAVORIN_PEER_DATA_DIR) + "/ESBC00DNK_R_20201770000_01D_30S_MO.crx.gz";

bool esbcPresent() {
  std::FILE* file = std::fopen(kEsbc.c_str(), "rb");
  if (file == nullptr) return false;
  std::fclose(file);
  return true;
}

// The compressed text of the day, unpacked once through a temporary file by gzip itself.
const std::string& esbcText() {
  static const std::string text = [] {
    std::string result;
    std::FILE* temporary = std::tmpfile();
    if (temporary == nullptr) return result;
    const std::string command = "gzip -dc '" + kEsbc + "'";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return result;
    char block[1 << 16];
    for (std::size_t n; (n = std::fread(block, 1, sizeof block, pipe)) > 0;) {
      std::fwrite(block, 1, n, temporary);
    }
    pclose(pipe);
    std::rewind(temporary);
    for (std::size_t n; (n = std::fread(block, 1, sizeof block, temporary)) > 0;) {
      result.append(block, n);
    }
    std::fclose(temporary);
    return result;
  }();
  return text;
}

// The whole day, line by line, the output handed on (here: dropped) after every line as a
// reader above the decoder takes it.
void BM_DecodeEsbcDay(benchmark::State& state) {
  if (!esbcPresent()) {
    state.SkipWithError("ESBC00DNK_R_20201770000_01D_30S_MO.crx.gz absent (../shared/data/peer)");
    return;
  }
  const std::string& text = esbcText();
  std::string out;
  std::string message;
  std::size_t produced = 0;
  for (auto _ : state) {
    HatanakaDecoder decoder = makeHatanakaDecoder();
    std::string_view rest = text;
    produced = 0;
    while (!rest.empty()) {
      const char* end = static_cast<const char*>(std::memchr(rest.data(), '\n', rest.size()));
      const std::size_t length = end == nullptr ? rest.size() : end - rest.data();
      if (!decodeHatanakaLine(decoder, rest.substr(0, length), out, message)) {
        state.SkipWithError(message.c_str());
        return;
      }
      produced += out.size();
      out.clear();
      rest.remove_prefix(end == nullptr ? rest.size() : length + 1);
    }
    if (!finishHatanaka(decoder, message)) state.SkipWithError(message.c_str());
    benchmark::DoNotOptimize(produced);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["rinex_MB"] = static_cast<double>(produced) / 1e6;
}
BENCHMARK(BM_DecodeEsbcDay)->Unit(benchmark::kMillisecond)->UseRealTime();

// `gzip -dc` of the same file to /dev/null: process start included, as a user runs it.
void BM_GzipDcEsbcDay(benchmark::State& state) {
  if (!esbcPresent()) {
    state.SkipWithError("ESBC00DNK_R_20201770000_01D_30S_MO.crx.gz absent (../shared/data/peer)");
    return;
  }
  const std::string command = "gzip -dc '" + kEsbc + "' > /dev/null";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("gzip -dc failed");
      return;
    }
  }
}
BENCHMARK(BM_GzipDcEsbcDay)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
