// The global allocation entry points against the C heap called directly: the entry points add
// one pointer test and one virtual call on top of whatever the base allocator costs.
#include "HAL/MemoryOps.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

namespace {

using FClock = std::chrono::steady_clock;

constexpr int32 BlocksPerRound = 256;

template <typename AllocFn, typename ReallocFn, typename FreeFn>
double TimeRound(SIZE_T Size, AllocFn Alloc, ReallocFn Realloc, FreeFn Free) {
    void* Blocks[BlocksPerRound];
    const FClock::time_point Start = FClock::now();
    for (int32 Index = 0; Index < BlocksPerRound; ++Index) {
        Blocks[Index] = Alloc(Size);
        benchmark::DoNotOptimize(Blocks[Index]);
    }
    for (int32 Index = 0; Index < BlocksPerRound; ++Index) Blocks[Index] = Realloc(Blocks[Index], Size * 2);
    for (int32 Index = 0; Index < BlocksPerRound; ++Index) Free(Blocks[Index]);
    return std::chrono::duration<double, std::nano>(FClock::now() - Start).count();
}

void BM_AllocReallocFree(benchmark::State& State) {
    const SIZE_T Size = SIZE_T(State.range(0));
    double EngineNs = 0.0;
    double HeapNs = 0.0;
    for (auto _ : State) {
        EngineNs += TimeRound(
            Size, [](SIZE_T N) { return FMemoryOps::Malloc(N); },
            [](void* P, SIZE_T N) { return FMemoryOps::Realloc(P, N); }, [](void* P) { FMemoryOps::Free(P); });
        HeapNs += TimeRound(
            Size, [](SIZE_T N) { return std::malloc(N); }, [](void* P, SIZE_T N) { return std::realloc(P, N); },
            [](void* P) { std::free(P); });
    }
    const double Operations = double(State.iterations()) * BlocksPerRound * 3;
    State.counters["engine_ns_per_op"] = EngineNs / Operations;
    State.counters["cheap_ns_per_op"] = HeapNs / Operations;
    State.counters["engine_vs_cheap"] = EngineNs / HeapNs;
}
BENCHMARK(BM_AllocReallocFree)->Arg(16)->Arg(256)->Arg(4096)->Arg(65536);

} // namespace

BENCHMARK_MAIN();
