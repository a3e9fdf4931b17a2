// Costs of the positioning engine: one satellite, one epoch, a whole run at capacity.
// Printing goes to /dev/null, so the figures are the numerics plus the formatting of the
// printout, without any terminal.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "console/console.h"
#include "positioning/epoch_adjustment.h"
#include "positioning/satellite_orbit.h"
#include "store/data_store.h"

namespace {

// A store at capacity: kMaxEpochs epochs 30 s apart, `satellites` slots each, one record
// per satellite and epoch (the table then holds up to 600 records, about a day's file).
// The orbits share one fast eccentric motion seen from the Earth's centre, so that every
// epoch runs all kMaxIterations: the clock correction never repeats exactly.
std::unique_ptr<DataStore> makeCapacityStore(int satellites) {
  auto store = std::make_unique<DataStore>();
  store->approx = {1.0, -1.0, 1.0};
  store->epochCount = kMaxEpochs;
  for (int j = 0; j < kMaxEpochs; ++j) {
    ObservationEpoch& epoch = store->epochs[j];
    epoch = ObservationEpoch{7, 3, 15, 10, 15 + j / 2, (j % 2) * 30.0f, satellites, {}, {}};
    const double receiveTime = 382500.0 + 30.0 * j;
    for (int i = 0; i < satellites; ++i) {
      epoch.prn[i] = i + 1;
      epoch.pseudorange[i] = 22000000.0 + 1000.0 * i;
      EphemerisRecord& record = store->ephemerides[store->ephemerisCount++];
      record = EphemerisRecord{i + 1, 7, 3, 15, epoch.hour, epoch.minute, epoch.second, {}};
      double* v = record.values;
      v[kClockBias] = 1e-5 * (i - 10);
      v[kClockDrift] = 1e-12;
      v[kDeltaN] = 900.0;  // with e = 0.01 the radius changes at 0.8 c
      v[kM0] = 1.9;
      v[kEccentricity] = 0.01;
      v[kSqrtA] = 5153.6;
      v[kToe] = receiveTime;
      v[kOmega0] = 0.9 * i;
      v[kI0] = 0.3 + 0.37 * i;
      v[kOmega] = 0.45 * i;
      v[kCrs] = 40.0;  // and the other harmonic terms of a real record
      v[kCuc] = 2e-6;
      v[kCus] = 8e-6;
      v[kCic] = 1e-7;
      v[kCis] = -1e-7;
      v[kCrc] = 250.0;
      v[kOmegaDot] = -8e-9;
      v[kIdot] = 2e-10;
    }
  }
  return store;
}

struct NullSink {
  std::FILE* out = std::fopen("/dev/null", "w");
  ~NullSink() {
    if (out != nullptr) std::fclose(out);
  }
};

void BM_ComputeSatellite(benchmark::State& state) {
  auto store = makeCapacityStore(20);
  NullSink sink;
  for (auto _ : state) {
    benchmark::DoNotOptimize(computeSatellite(*store, 29, 19, 1e-3, sink.out));
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ComputeSatellite);

// The search alone, over a table of 600 records of which 30 are the satellite's.
void BM_SelectEphemeris(benchmark::State& state) {
  auto store = makeCapacityStore(20);
  for (auto _ : state) {
    int chosen = 0;
    benchmark::DoNotOptimize(selectEphemeris(*store, 20, store->epochs[29], chosen));
    benchmark::DoNotOptimize(chosen);
  }
}
BENCHMARK(BM_SelectEphemeris);

void BM_AdjustEpoch(benchmark::State& state) {
  auto store = makeCapacityStore(static_cast<int>(state.range(0)));
  NullSink sink;
  int iterations = 0;
  for (auto _ : state) {
    iterations = adjustEpoch(*store, 29, sink.out);
    benchmark::ClobberMemory();
  }
  state.counters["iterations"] = iterations;
}
BENCHMARK(BM_AdjustEpoch)->Arg(9)->Arg(20)->Unit(benchmark::kMicrosecond);

// The whole of option 5 after its heading, the save question answered 0.
void runAtCapacity(benchmark::State& state, std::FILE* out) {
  auto store = makeCapacityStore(static_cast<int>(state.range(0)));
  char answer[] = "0";
  std::FILE* input = fmemopen(answer, 1, "r");
  console::bindInput(input);
  for (auto _ : state) {
    std::rewind(input);
    std::rewind(out);
    processEpochs(*store, out);
    benchmark::ClobberMemory();
  }
  console::bindInput(nullptr);
  std::fclose(input);
  int iterations = 0;
  NullSink sink;
  for (int j = 0; j < kMaxEpochs; ++j) iterations += adjustEpoch(*store, j, sink.out);
  state.counters["iterations"] = iterations;
}

void BM_ProcessEpochs(benchmark::State& state) {
  NullSink sink;
  runAtCapacity(state, sink.out);
}
BENCHMARK(BM_ProcessEpochs)->Arg(9)->Arg(20)->Unit(benchmark::kMillisecond);

// The same run written to a real file, for the share of the output path itself.
void BM_ProcessEpochsToFile(benchmark::State& state) {
  std::FILE* file = std::tmpfile();
  runAtCapacity(state, file);
  std::fclose(file);
}
BENCHMARK(BM_ProcessEpochsToFile)->Arg(9)->Arg(20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
