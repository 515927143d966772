// Logging costs: a shown line through the redirector to a device against formatting the same
// text with snprintf, and a suppressed line against a plain flag test.
#include "Logging/LogMacros.h"
#include "Misc/LogRedirector.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

// Warning is this category's default verbosity. The Warning line in the first benchmark is the
// shown one, and the Display line in the second is the suppressed one.
DEFINE_LOG_CATEGORY_STATIC(LogBench, Warning, All);

namespace {

using FClock = std::chrono::steady_clock;

// Only counts the characters it receives, so a shown line costs formatting and dispatch but no
// I/O.
class FCountingDevice : public FOutputDevice {
public:
    void Serialize(const TCHAR* Text, EVerbosityLevel::Type, const FName&) override {
        Characters += FCString::Strlen(Text);
    }
    int64 Characters = 0;
};

void BM_LogLineThroughRedirector(benchmark::State& State) {
    FLogRedirector& Redirector = FLogRedirector::Get();
    Redirector.MakeCurrentThreadOwner();
    FCountingDevice Device;
    // The redirector is given the device's address, so the device is removed again before Device
    // goes out of scope.
    Redirector.AddDevice(&Device);
    char Buffer[512];
    double LogNs = 0.0;
    double SnprintfNs = 0.0;
    int32 Item = 0;
    for (auto _ : State) {
        // Item changes on every iteration, so neither side can format a constant string just once.
        ++Item;
        FClock::time_point Start = FClock::now();
        FW_LOG(LogBench, Warning, u"Loaded %d objects from %s in %.2f ms", Item, u"/Game/Maps/House", 1.5);
        LogNs += std::chrono::duration<double, std::nano>(FClock::now() - Start).count();
        Start = FClock::now();
        benchmark::DoNotOptimize(
            std::snprintf(Buffer, sizeof(Buffer), "Loaded %d objects from %s in %.2f ms", Item, "/Game/Maps/House", 1.5));
        SnprintfNs += std::chrono::duration<double, std::nano>(FClock::now() - Start).count();
    }
    Redirector.RemoveDevice(&Device);
    benchmark::DoNotOptimize(Device.Characters);
    State.counters["log_ns"] = LogNs / double(State.iterations());
    State.counters["snprintf_ns"] = SnprintfNs / double(State.iterations());
    // Above 1: a shown log line costs more than formatting the same text with snprintf.
    State.counters["log_over_snprintf"] = LogNs / SnprintfNs;
}
BENCHMARK(BM_LogLineThroughRedirector);

void BM_SuppressedLine(benchmark::State& State) {
    // volatile forces a real read and branch on every iteration; the flag stays false, so only the
    // test itself is timed.
    volatile bool bShow = false;
    double LogNs = 0.0;
    double FlagNs = 0.0;
    int32 Item = 0;
    for (auto _ : State) {
        ++Item;
        FClock::time_point Start = FClock::now();
        FW_LOG(LogBench, Display, u"hidden %d", Item);
        LogNs += std::chrono::duration<double, std::nano>(FClock::now() - Start).count();
        Start = FClock::now();
        if (bShow) benchmark::DoNotOptimize(Item);
        FlagNs += std::chrono::duration<double, std::nano>(FClock::now() - Start).count();
    }
    // Above 1: the suppressed line costs more than the flag test.
    State.counters["suppressed_over_flag"] = LogNs / FlagNs;
}
BENCHMARK(BM_SuppressedLine);

} // namespace

BENCHMARK_MAIN();
