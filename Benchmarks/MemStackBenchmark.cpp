// The memory stack's scratch allocations against the obvious alternative, one engine heap
// allocation per block: 64 blocks of mixed sizes under a mark, then everything given back.
// The counter "HeapOverStack" is how many times longer the heap takes.
#include "HAL/MemoryOps.h"
#include "Misc/MemStack.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using FClock = std::chrono::steady_clock;
constexpr int GBlocks = 64;

int32 BlockSize(int Index) { return 16 + (Index * 37) % 480; }

void BM_ScratchBlocks(benchmark::State& State) {
    FMemoryStack& Stack = FMemoryStack::Get();
    void* Heap[GBlocks];
    double StackNs = 0.0;
    double HeapNs = 0.0;
    for (auto _ : State) {
        FClock::time_point Start = FClock::now();
        {
            FMemMark Mark(Stack);
            for (int Index = 0; Index < GBlocks; ++Index) benchmark::DoNotOptimize(Stack.Alloc(BlockSize(Index), 16));
        }
        StackNs += std::chrono::duration<double, std::nano>(FClock::now() - Start).count();

        Start = FClock::now();
        for (int Index = 0; Index < GBlocks; ++Index) benchmark::DoNotOptimize(Heap[Index] = FMemoryOps::Malloc(BlockSize(Index), 16));
        for (int Index = 0; Index < GBlocks; ++Index) FMemoryOps::Free(Heap[Index]);
        HeapNs += std::chrono::duration<double, std::nano>(FClock::now() - Start).count();
    }
    State.counters["StackNsPerBlock"] = StackNs / double(State.iterations() * GBlocks);
    State.counters["HeapNsPerBlock"] = HeapNs / double(State.iterations() * GBlocks);
    State.counters["HeapOverStack"] = StackNs > 0.0 ? HeapNs / StackNs : 0.0;
}
BENCHMARK(BM_ScratchBlocks);

} // namespace

BENCHMARK_MAIN();
