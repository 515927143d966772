// Reading a console variable through the kept value-pair address against the virtual getter
// and against looking the name up on every read.
#include "HAL/ConsoleManager.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using FClock = std::chrono::steady_clock;

// Registers an integer variable named bench.Value with value 3 and keeps both its interface and
// its value-pair pointer, so every timed read works on the same variable. Each iteration times 256
// reads in each of the three ways, one after another.
void BM_ConsoleVariableRead(benchmark::State& State) {
    IConsoleVariable* Variable = FConsoleManager::Get().RegisterIntVariable(TEXT("bench.Value"), 3, TEXT(""), 0);
    const TConsoleVariableData<int32>* Values = Variable->AsIntValues();
    constexpr int32 ReadsPerSample = 256;
    double PairNs = 0.0;
    double VirtualNs = 0.0;
    double LookupNs = 0.0;
    for (auto _ : State) {
        FClock::time_point Start = FClock::now();
        // Reads through the pointer taken once before the loop, with no name lookup and no virtual
        // call per read.
        for (int32 Index = 0; Index < ReadsPerSample; ++Index) benchmark::DoNotOptimize(Values->GetValueOnAnyThread());
        PairNs += std::chrono::duration<double, std::nano>(FClock::now() - Start).count();
        Start = FClock::now();
        for (int32 Index = 0; Index < ReadsPerSample; ++Index) benchmark::DoNotOptimize(Variable->GetInt());
        VirtualNs += std::chrono::duration<double, std::nano>(FClock::now() - Start).count();
        Start = FClock::now();
        for (int32 Index = 0; Index < ReadsPerSample; ++Index) {
            // Looks up the name on every read and relies on the registration at the start for the
            // lookup to succeed.
            benchmark::DoNotOptimize(FConsoleManager::Get().FindConsoleVariable(TEXT("bench.Value"))->GetInt());
        }
        LookupNs += std::chrono::duration<double, std::nano>(FClock::now() - Start).count();
    }
    // The totals are divided by the read count: for example, 1000 iterations give 256000 reads.
    const double Reads = double(State.iterations()) * ReadsPerSample;
    State.counters["pair_ns"] = PairNs / Reads;
    State.counters["virtual_ns"] = VirtualNs / Reads;
    State.counters["lookup_ns"] = LookupNs / Reads;
    // A ratio above 1 means that way is slower than the pair read.
    State.counters["virtual_over_pair"] = VirtualNs / PairNs;
    State.counters["lookup_over_pair"] = LookupNs / PairNs;
}
BENCHMARK(BM_ConsoleVariableRead);

} // namespace

BENCHMARK_MAIN();
