// The lock-free pointer list against the obvious alternative, a std::vector behind a mutex,
// with 1 and 4 threads pushing and popping on one shared list.
#include "HAL/LockFreeList.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using FClock = std::chrono::steady_clock;
// Push/pop pairs each thread performs per timed pass; the per-pair counters divide by this number.
constexpr int GOpsPerThread = 20000;

// Starts NumThreads threads, each running its own copy of Work, and joins them all. Both lambdas
// passed in capture by reference, so every copy works on the same shared container. The returned
// time includes creating and joining the threads.
template <class Body>
double TimeThreads(int NumThreads, Body&& Work) {
    const FClock::time_point Start = FClock::now();
    std::vector<std::thread> Threads;
    for (int t = 0; t < NumThreads; ++t) Threads.emplace_back(Work);
    for (auto& Thread : Threads) Thread.join();
    return std::chrono::duration<double, std::nano>(FClock::now() - Start).count();
}

void BM_PushPopSharedList(benchmark::State& State) {
    const int NumThreads = int(State.range(0));
    TLockFreePointerList<void> LockFree;
    std::mutex Mutex;
    std::vector<void*> Guarded;
    double LockFreeNs = 0.0;
    double MutexNs = 0.0;
    for (auto _ : State) {
        LockFreeNs += TimeThreads(NumThreads, [&] {
            for (int i = 0; i < GOpsPerThread; ++i) {
                // The i + 1 keeps every pushed pointer non-null; the value is only a tag and is
                // never dereferenced.
                LockFree.Push(reinterpret_cast<void*>(std::uintptr_t(i + 1)));
                benchmark::DoNotOptimize(LockFree.Pop());
            }
        });
        MutexNs += TimeThreads(NumThreads, [&] {
            for (int i = 0; i < GOpsPerThread; ++i) {
                void* Item = nullptr;
                {
                    // Push and pop each take the lock separately, matching the two separate calls
                    // on the lock-free side, so other threads can run between them.
                    std::lock_guard<std::mutex> Lock(Mutex);
                    Guarded.push_back(reinterpret_cast<void*>(std::uintptr_t(i + 1)));
                }
                {
                    std::lock_guard<std::mutex> Lock(Mutex);
                    if (!Guarded.empty()) {
                        Item = Guarded.back();
                        Guarded.pop_back();
                    }
                }
                benchmark::DoNotOptimize(Item);
            }
        });
    }
    // With 4 threads and 10 iterations this is 20000 * 4 * 10 = 800000 pairs.
    const double Pairs = double(GOpsPerThread) * NumThreads * double(State.iterations());
    State.counters["lockfree_ns_per_pair"] = LockFreeNs / Pairs;
    State.counters["mutex_ns_per_pair"] = MutexNs / Pairs;
    State.counters["mutex_over_lockfree"] = MutexNs / LockFreeNs;
}
// Real time is reported because the work runs on spawned threads, not on the benchmark's own
// thread.
BENCHMARK(BM_PushPopSharedList)->Arg(1)->Arg(4)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
