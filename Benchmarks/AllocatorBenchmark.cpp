// The global allocation entry points against the C heap called directly: the entry points add
// one pointer test and one virtual call on top of whatever the base allocator costs (the binned
// allocator, except in address-sanitizer builds). The mixed workload replaces random blocks of a
// live set with blocks of random small sizes, on one thread and on four threads at once, each
// thread with its own live set.
#include "HAL/MemoryOps.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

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

// ---- Mixed small allocations ----------------------------------------------------------------

constexpr int32 MixedLiveBlocks = 4096;
constexpr int32 MixedOpsPerThread = 1 << 18;

struct FMixedOp {
    uint32 Slot;
    uint32 Size;
};

// Sizes as a game's heap sees them: mostly small (16..128 bytes), some medium (to 1 KiB), a few
// up to 8 KiB. The same sequence serves both allocators.
std::vector<FMixedOp> MakeMixedOps(uint32 Seed) {
    std::mt19937 Random(Seed);
    std::vector<FMixedOp> Ops(MixedOpsPerThread);
    for (FMixedOp& Op : Ops) {
        const uint32 Kind = Random() % 100;
        const uint32 Size = Kind < 70 ? 8 + Random() % 121 : Kind < 95 ? 129 + Random() % 896 : 1025 + Random() % 7168;
        Op = FMixedOp{uint32(Random() % MixedLiveBlocks), Size};
    }
    return Ops;
}

// Runs the ops over an empty live set, then releases what is left; every block is written to so
// that both allocators pay for touching their memory.
template <typename AllocFn, typename FreeFn>
void RunMixed(const std::vector<FMixedOp>& Ops, AllocFn Alloc, FreeFn Free) {
    std::vector<void*> Live(MixedLiveBlocks, nullptr);
    for (const FMixedOp& Op : Ops) {
        void*& Slot = Live[Op.Slot];
        if (Slot) Free(Slot);
        Slot = Alloc(Op.Size);
        *static_cast<volatile uint8*>(Slot) = uint8(Op.Size);
    }
    for (void* Block : Live) {
        if (Block) Free(Block);
    }
}

template <typename AllocFn, typename FreeFn>
double TimeMixed(const std::vector<std::vector<FMixedOp>>& OpsPerThread, AllocFn Alloc, FreeFn Free) {
    const FClock::time_point Start = FClock::now();
    if (OpsPerThread.size() == 1) {
        RunMixed(OpsPerThread[0], Alloc, Free);
    } else {
        std::vector<std::thread> Threads;
        for (const std::vector<FMixedOp>& Ops : OpsPerThread) Threads.emplace_back([&Ops, Alloc, Free] { RunMixed(Ops, Alloc, Free); });
        for (std::thread& Thread : Threads) Thread.join();
    }
    return std::chrono::duration<double, std::nano>(FClock::now() - Start).count();
}

// Wall time of the whole run per operation (a free and an allocation count as one replacement);
// with several threads the work of all of them is counted, so perfect scaling divides the
// single-threaded figure by the thread count.
void BM_MixedSmall(benchmark::State& State) {
    const int32 NumThreads = int32(State.range(0));
    std::vector<std::vector<FMixedOp>> OpsPerThread;
    for (int32 Thread = 0; Thread < NumThreads; ++Thread) OpsPerThread.push_back(MakeMixedOps(uint32(1234 + Thread)));

    double EngineNs = 0.0;
    double HeapNs = 0.0;
    for (auto _ : State) {
        EngineNs += TimeMixed(OpsPerThread, [](SIZE_T N) { return FMemoryOps::Malloc(N); }, [](void* P) { FMemoryOps::Free(P); });
        HeapNs += TimeMixed(OpsPerThread, [](SIZE_T N) { return std::malloc(N); }, [](void* P) { std::free(P); });
    }
    const double Operations = double(State.iterations()) * MixedOpsPerThread * NumThreads;
    State.counters["engine_ns_per_op"] = EngineNs / Operations;
    State.counters["cheap_ns_per_op"] = HeapNs / Operations;
    State.counters["engine_vs_cheap"] = EngineNs / HeapNs;
    std::string Name;
    for (const TCHAR* Char = GAllocator->GetDescriptiveName(); *Char; ++Char) Name += char(*Char);
    State.SetLabel(Name);
}
// The single-threaded case runs first: the C library takes lock-free paths until the process has
// started a second thread.
BENCHMARK(BM_MixedSmall)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

// The single-threaded case again, now that the process has had other threads, as every engine
// process has: the C library then takes its locking paths.
void BM_MixedSmallInThreadedProcess(benchmark::State& State) {
    std::thread([] {}).join();
    BM_MixedSmall(State);
}
BENCHMARK(BM_MixedSmallInThreadedProcess)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
