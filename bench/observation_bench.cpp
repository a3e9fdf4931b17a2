// Cost of the observation reader alone on the ESBC day (2880 epochs of six systems): the
// day decoded once into memory, then read whole, GPS alone (the teaching model's road,
// through its in-place fast path) and every system. Skipped when the peer corpus is absent.
#include <benchmark/benchmark.h>

#include <climits>
#include <cstdio>
#include <string>
#include <string_view>

#include "gnss/satellite.h"
#include "rinex_std/line_reader.h"
#include "rinex_std/observation_reader.h"

namespace {

const std::string kEsbc =
    std::string(TAVORIN_PEER_DATA_DIR) + "/ESBC00DNK_R_20201770000_01D_30S_MO.crx.gz";

// The day's RINEX text, through the line reader's gzip and Hatanaka layers once.
const std::string& esbcText() {
  static const std::string text = [] {
    std::string result;
    std::FILE* file = std::fopen(kEsbc.c_str(), "rb");
    if (file == nullptr) return result;
    LineReader in = makeLineReader(file);
    std::string_view line;
    ConversionError error;
    while (readNextLine(in, line, error)) result.append(line).push_back('\n');
    std::fclose(file);
    return result;
  }();
  return text;
}

void readDay(benchmark::State& state, unsigned systems) {
  const std::string& text = esbcText();
  if (text.empty()) {
    state.SkipWithError("ESBC00DNK_R_20201770000_01D_30S_MO.crx.gz absent (../shared/data/peer)");
    return;
  }
  long satellites = 0;
  for (auto _ : state) {
    LineReader in = makeLineReader(std::string_view(text));
    ObservationOptions options;
    options.systems = systems;
    options.maxEpochs = 0;
    options.maxSatellites = INT_MAX;
    ObservationReader reader;
    ConversionError error;
    if (!openObservations(in, options, reader, error)) {
      state.SkipWithError(error.message.c_str());
      return;
    }
    while (nextObservationEpoch(reader, error)) {
    }
    satellites = reader.counts.satellitesTaken;
    benchmark::DoNotOptimize(satellites);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["satellites"] = static_cast<double>(satellites);
}

void BM_ReadEsbcDayGps(benchmark::State& state) { readDay(state, systemBit(GnssSystem::gps)); }
BENCHMARK(BM_ReadEsbcDayGps)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadEsbcDayEverySystem(benchmark::State& state) { readDay(state, kAllSystems); }
BENCHMARK(BM_ReadEsbcDayEverySystem)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
