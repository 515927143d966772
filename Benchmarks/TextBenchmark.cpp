// FText::Format with three named arguments (two texts and a number) against replacing the same
// placeholders in an FString, timed in the same loop. The format also builds the result's
// history (a copy of the pattern and the arguments) and formats the number through the current
// culture's ICU formatter, which the string replacement does not.
// FText::AsNumber of a double through the culture's decimal formatter against the C library's
// snprintf of the same value widened into an FString (no grouping, no culture), in the same loop.
// Both run in the culture "en".
#include "Containers/String.h"
#include "Internationalization/Internationalization.h"
#include "Internationalization/Text.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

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

void BM_AsNumber(benchmark::State& State) {
    const double Values[4] = {1234567.8916, 0.5, -42.0, 98765.4321};
    double AsNumberNs = 0.0;
    double PrintfNs = 0.0;
    int32 Index = 0;
    for (auto _ : State) {
        const double Value = Values[Index++ & 3];
        FClock::time_point Start = FClock::now();
        {
            const FText Result = FText::AsNumber(Value);
            benchmark::DoNotOptimize(Result.ToString().Len());
        }
        AsNumberNs += std::chrono::duration<double, std::nano>(FClock::now() - Start).count();

        Start = FClock::now();
        {
            char Buffer[64];
            const int Length = std::snprintf(Buffer, sizeof(Buffer), "%.3f", Value);
            FString Result;
            Result.Reserve(Length);
            for (int Char = 0; Char < Length; ++Char) Result.AppendChar(TCHAR(Buffer[Char]));
            benchmark::DoNotOptimize(Result.Len());
        }
        PrintfNs += std::chrono::duration<double, std::nano>(FClock::now() - Start).count();
    }
    const double Iterations = double(State.iterations());
    State.counters["asnumber_ns"] = AsNumberNs / Iterations;
    State.counters["snprintf_ns"] = PrintfNs / Iterations;
    State.counters["asnumber_over_snprintf"] = AsNumberNs / PrintfNs;
}
BENCHMARK(BM_AsNumber);

} // namespace

int main(int argc, char** argv) {
    FInternationalization::Get()->SetCurrentCulture(FString(u"en"));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    FInternationalization::TearDown();
    return 0;
}
