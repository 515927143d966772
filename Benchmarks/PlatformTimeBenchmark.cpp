// The engine clock (FPlatformTime::Seconds and Cycles, read on every timing in the engine)
// against the standard library's steady clock, both over the same system clock.
#include "HAL/PlatformTime.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using FClock = std::chrono::steady_clock;
constexpr int32 BatchSize = 1000;

// Nanoseconds per call of Read, timed over a batch so the timer's own cost drops out.
template <typename ReadType>
double TimeBatch(ReadType&& Read) {
    const FClock::time_point Start = FClock::now();
    for (int32 Index = 0; Index < BatchSize; ++Index) benchmark::DoNotOptimize(Read());
    return std::chrono::duration<double, std::nano>(FClock::now() - Start).count() / BatchSize;
}

void BM_PlatformTimeReadings(benchmark::State& State) {
    double SecondsNs = 0.0, CyclesNs = 0.0, StandardNs = 0.0;
    for (auto _ : State) {
        SecondsNs += TimeBatch([] { return FPlatformTime::Seconds(); });
        CyclesNs += TimeBatch([] { return FPlatformTime::Cycles(); });
        StandardNs += TimeBatch([] { return FClock::now().time_since_epoch().count(); });
    }
    const double Iterations = double(State.iterations());
    State.counters["seconds_ns"] = SecondsNs / Iterations;
    State.counters["cycles_ns"] = CyclesNs / Iterations;
    State.counters["steady_clock_ns"] = StandardNs / Iterations;
    State.counters["seconds_vs_steady_clock"] = SecondsNs / StandardNs;
}
BENCHMARK(BM_PlatformTimeReadings);

} // namespace

BENCHMARK_MAIN();
