// FText::Format with three named arguments (two texts and a number) against replacing the same
// placeholders in an FString, timed in the same loop. The format also builds the result's
// history (a copy of the pattern and the arguments), which the string replacement does not.
#include "Containers/String.h"
#include "Internationalization/Text.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using FClock = std::chrono::steady_clock;

void BM_FormatThreeNamedArguments(benchmark::State& State) {
    const FText Pattern = FText::FromString(FString(u"{Player} picked up {Item} in room {Room}."));
    FTextNamedArgs Args;
    Args.Add(FString(u"Player"), FTextArgValue(FText::FromString(FString(u"Warden"))));
    Args.Add(FString(u"Item"), FTextArgValue(FText::FromString(FString(u"the rusty key"))));
    Args.Add(FString(u"Room"), FTextArgValue(int32(12)));

    const FString PatternString(u"{Player} picked up {Item} in room {Room}.");
    const FString Player(u"Warden");
    const FString Item(u"the rusty key");

    double FormatNs = 0.0;
    double ReplaceNs = 0.0;
    for (auto _ : State) {
        FClock::time_point Start = FClock::now();
        {
            const FText Result = FText::Format(Pattern, Args);
            benchmark::DoNotOptimize(Result.ToString().Len());
        }
        FormatNs += std::chrono::duration<double, std::nano>(FClock::now() - Start).count();

        Start = FClock::now();
        {
            FString Result = PatternString.Replace(u"{Player}", *Player, ESearchCase::CaseSensitive);
            Result = Result.Replace(u"{Item}", *Item, ESearchCase::CaseSensitive);
            Result = Result.Replace(u"{Room}", *FString::FromInt(12), ESearchCase::CaseSensitive);
            benchmark::DoNotOptimize(Result.Len());
        }
        ReplaceNs += std::chrono::duration<double, std::nano>(FClock::now() - Start).count();
    }
    const double Iterations = double(State.iterations());
    State.counters["format_ns"] = FormatNs / Iterations;
    State.counters["replace_ns"] = ReplaceNs / Iterations;
    State.counters["format_over_replace"] = FormatNs / ReplaceNs;
}
BENCHMARK(BM_FormatThreeNamedArguments);

} // namespace

BENCHMARK_MAIN();
