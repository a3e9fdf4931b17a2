// A whole day of 1 s epochs converted, against counting its lines the way wc -l does
// (block reads and a search for line ends); prep/bench/run.sh gives the goals beside it.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "prep/bench/synthetic_day.h"
#include "prep/obs_converter.h"
#include "rinex_std/line_reader.h"

namespace {

constexpr int kDayEpochs = 86400;
constexpr int kSatellites = 10;

const std::string& dayFile() {
  static const std::string path = [] {
    const std::string name =
        (std::filesystem::temp_directory_path() / "tavorin-prep-bench-day.11o").string();
    std::FILE* out = std::fopen(name.c_str(), "wb");
    if (out == nullptr || !writeSyntheticDay(out, kDayEpochs, kSatellites)) std::abort();
    std::fclose(out);
    return name;
  }();
  return path;
}

void countLines(benchmark::State& state) {
  std::vector<char> block(std::size_t{1} << 17);
  const std::string& path = dayFile();
  long lines = 0;
  for (auto _ : state) {
    std::FILE* in = std::fopen(path.c_str(), "rb");
    lines = 0;
    for (std::size_t got; (got = std::fread(block.data(), 1, block.size(), in)) > 0;) {
      for (const char* at = block.data();
           (at = static_cast<const char*>(std::memchr(at, '\n', block.data() + got - at))) !=
           nullptr;
           ++at) {
        ++lines;
      }
    }
    std::fclose(in);
    benchmark::DoNotOptimize(lines);
  }
  state.counters["lines"] = static_cast<double>(lines);
  state.SetBytesProcessed(static_cast<long>(state.iterations()) *
                          static_cast<long>(std::filesystem::file_size(dayFile())));
}

void convertDay(benchmark::State& state) {
  ObservationOptions options;
  options.maxEpochs = 0;
  const std::string& path = dayFile();
  const std::string output = path + ".out";
  long epochs = 0;
  for (auto _ : state) {
    // Each run writes a new file, as run.sh does: rewriting the last run's file makes some
    // file systems (ext4) write it to disk at close, a cost a new file does not pay.
    state.PauseTiming();
    std::remove(output.c_str());
    state.ResumeTiming();
    std::FILE* in = std::fopen(path.c_str(), "rb");
    std::FILE* out = std::fopen(output.c_str(), "wb");
    LineReader reader = makeLineReader(in);
    ObservationReport report;
    ConversionError error;
    if (!convertObservations(reader, out, options, report, error)) {
      state.SkipWithError(error.message.c_str());
    }
    std::fclose(out);
    std::fclose(in);
    epochs = report.epochsWritten;
  }
  std::remove(output.c_str());
  state.counters["epochs"] = static_cast<double>(epochs);
  state.SetBytesProcessed(static_cast<long>(state.iterations()) *
                          static_cast<long>(std::filesystem::file_size(dayFile())));
}

BENCHMARK(countLines)->Unit(benchmark::kMillisecond);
BENCHMARK(convertDay)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::remove(dayFile().c_str());  // 59 MB in the temporary folder
  return 0;
}
