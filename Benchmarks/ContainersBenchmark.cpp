// TArray against std::vector, FString against std::u16string and TMap against
// std::unordered_map, in the same run. Each pair is registered as "<Case>/Engine" and
// "<Case>/Std"; the summary at the end prints Engine/Std time ratios (below 1 means the engine
// container is faster). Run with --benchmark_repetitions=N for steadier ratios.
#include "Containers/Array.h"
#include "Containers/Map.h"
#include "Containers/String.h"

#include "BenchmarkRatios.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <malloc.h>
#include <cstdio>
#include <cwctype>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr int32 IterateCount = 1 << 20;
constexpr int32 AppendCount = 10000000;

void IterateEngine(benchmark::State& State) {
    TArray<int32> Array;
    for (int32 Index = 0; Index < IterateCount; ++Index) Array.Add(Index);
    for (auto _ : State) {
        int32 Sum = 0;
        for (int32 Value : Array) Sum += Value;
        benchmark::DoNotOptimize(Sum);
    }
}

void IterateStd(benchmark::State& State) {
    std::vector<int32> Array;
    for (int32 Index = 0; Index < IterateCount; ++Index) Array.push_back(Index);
    for (auto _ : State) {
        int32 Sum = 0;
        for (int32 Value : Array) Sum += Value;
        benchmark::DoNotOptimize(Sum);
    }
}

void AppendEngine(benchmark::State& State) {
    for (auto _ : State) {
        TArray<int32> Array;
        for (int32 Index = 0; Index < AppendCount; ++Index) Array.Add(Index);
        benchmark::DoNotOptimize(Array.GetData());
    }
}

void AppendStd(benchmark::State& State) {
    for (auto _ : State) {
        std::vector<int32> Array;
        for (int32 Index = 0; Index < AppendCount; ++Index) Array.push_back(Index);
        benchmark::DoNotOptimize(Array.data());
    }
}

// A 1024-character text of mixed-case words; the "needle" sits near its end.
std::u16string MakeText() {
    std::u16string Text;
    const char16_t* Words[] = {u"Engine ", u"config ", u"Section ", u"value ", u"PATH ", u"render "};
    for (int32 Index = 0; Text.size() < 1000; ++Index) Text += Words[Index % 6];
    Text.resize(1000, u' ');
    Text += u"NeedleInText";
    Text.resize(1024, u'.');
    return Text;
}

constexpr const char16_t* Chunk = u"0123456789abcdef"; // appended 64 times: 1 KB

void StringAppendEngine(benchmark::State& State) {
    for (auto _ : State) {
        FString Text;
        for (int32 Index = 0; Index < 64; ++Index) Text += Chunk;
        benchmark::DoNotOptimize(*Text);
    }
}

void StringAppendStd(benchmark::State& State) {
    for (auto _ : State) {
        std::u16string Text;
        for (int32 Index = 0; Index < 64; ++Index) Text += Chunk;
        benchmark::DoNotOptimize(Text.data());
    }
}

void StringFindEngine(benchmark::State& State) {
    const FString Text(MakeText().c_str());
    for (auto _ : State) benchmark::DoNotOptimize(Text.Find(u"NeedleIn", ESearchCase::CaseSensitive));
}

void StringFindStd(benchmark::State& State) {
    const std::u16string Text = MakeText();
    for (auto _ : State) benchmark::DoNotOptimize(Text.find(u"NeedleIn"));
}

// Case-insensitive equality of two 1 KB texts that differ only in case; the alternative folds
// each character with towlower, as the C library offers.
void CompareNoCaseEngine(benchmark::State& State) {
    const FString A(MakeText().c_str());
    const FString B = A.ToUpper();
    for (auto _ : State) benchmark::DoNotOptimize(A == B);
}

void CompareNoCaseStd(benchmark::State& State) {
    const std::u16string A = MakeText();
    std::u16string B = A;
    for (char16_t& Char : B) Char = char16_t(std::towupper(wint_t(Char)));
    for (auto _ : State) {
        const bool bEqual = A.size() == B.size() &&
                            std::equal(A.begin(), A.end(), B.begin(), [](char16_t X, char16_t Y) {
                                return std::towlower(wint_t(X)) == std::towlower(wint_t(Y));
                            });
        benchmark::DoNotOptimize(bEqual);
    }
}

// Case-insensitive search: FString::Find against a search over a folded copy.
void FindNoCaseEngine(benchmark::State& State) {
    const FString Text(MakeText().c_str());
    for (auto _ : State) benchmark::DoNotOptimize(Text.Find(u"needlein", ESearchCase::IgnoreCase));
}

void FindNoCaseStd(benchmark::State& State) {
    const std::u16string Text = MakeText();
    const std::u16string Needle = u"needlein";
    for (auto _ : State) {
        auto Match = std::search(Text.begin(), Text.end(), Needle.begin(), Needle.end(), [](char16_t X, char16_t Y) {
            return std::towlower(wint_t(X)) == std::towlower(wint_t(Y));
        });
        benchmark::DoNotOptimize(Match);
    }
}

// Maps: 10 000 integer keys added, then every key looked up.
constexpr int32 MapCount = 10000;

void MapIntEngine(benchmark::State& State) {
    for (auto _ : State) {
        TMap<int32, int32> Map;
        for (int32 Key = 0; Key < MapCount; ++Key) Map.Add(Key * 7, Key);
        int64 Sum = 0;
        for (int32 Key = 0; Key < MapCount; ++Key) Sum += *Map.Find(Key * 7);
        benchmark::DoNotOptimize(Sum);
    }
}

void MapIntStd(benchmark::State& State) {
    for (auto _ : State) {
        std::unordered_map<int32, int32> Map;
        for (int32 Key = 0; Key < MapCount; ++Key) Map.emplace(Key * 7, Key);
        int64 Sum = 0;
        for (int32 Key = 0; Key < MapCount; ++Key) Sum += Map.find(Key * 7)->second;
        benchmark::DoNotOptimize(Sum);
    }
}

// String keys: lookups of 1000 keys (the engine's ignore case, the alternative is exact).
void MapStringFindEngine(benchmark::State& State) {
    TMap<FString, int32> Map;
    TArray<FString> Keys;
    for (int32 Index = 0; Index < 1000; ++Index) Keys.Add(FString::Printf(u"Section.Key%d", Index));
    for (int32 Index = 0; Index < 1000; ++Index) Map.Add(Keys[Index], Index);
    for (auto _ : State) {
        int64 Sum = 0;
        for (const FString& Key : Keys) Sum += *Map.Find(Key);
        benchmark::DoNotOptimize(Sum);
    }
}

void MapStringFindStd(benchmark::State& State) {
    std::unordered_map<std::u16string, int32> Map;
    std::vector<std::u16string> Keys;
    for (int32 Index = 0; Index < 1000; ++Index) {
        const FString Key = FString::Printf(u"Section.Key%d", Index);
        Keys.emplace_back(*Key);
    }
    for (int32 Index = 0; Index < 1000; ++Index) Map.emplace(Keys[Index], Index);
    for (auto _ : State) {
        int64 Sum = 0;
        for (const std::u16string& Key : Keys) Sum += Map.find(Key)->second;
        benchmark::DoNotOptimize(Sum);
    }
}

} // namespace

BENCHMARK(IterateEngine)->Name("Iterate1M/Engine");
BENCHMARK(IterateStd)->Name("Iterate1M/Std");
BENCHMARK(AppendEngine)->Name("Append10M/Engine")->Unit(benchmark::kMillisecond);
BENCHMARK(AppendStd)->Name("Append10M/Std")->Unit(benchmark::kMillisecond);
BENCHMARK(StringAppendEngine)->Name("StringAppend1K/Engine");
BENCHMARK(StringAppendStd)->Name("StringAppend1K/Std");
BENCHMARK(StringFindEngine)->Name("StringFind1K/Engine");
BENCHMARK(StringFindStd)->Name("StringFind1K/Std");
BENCHMARK(CompareNoCaseEngine)->Name("CompareNoCase1K/Engine");
BENCHMARK(CompareNoCaseStd)->Name("CompareNoCase1K/Std");
BENCHMARK(FindNoCaseEngine)->Name("FindNoCase1K/Engine");
BENCHMARK(FindNoCaseStd)->Name("FindNoCase1K/Std");
BENCHMARK(MapIntEngine)->Name("MapInt10K/Engine")->Unit(benchmark::kMicrosecond);
BENCHMARK(MapIntStd)->Name("MapInt10K/Std")->Unit(benchmark::kMicrosecond);
BENCHMARK(MapStringFindEngine)->Name("MapStringFind1K/Engine")->Unit(benchmark::kMicrosecond);
BENCHMARK(MapStringFindStd)->Name("MapStringFind1K/Std")->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    // Until the engine's own allocator replaces the C heap, blocks of 128 KiB or more freed at
    // the end of each iteration would go back to the kernel and be faulted in again on the
    // next, which measures page faults rather than containers (node-based std containers never
    // free such blocks). Fixed thresholds keep them in the heap for both sides.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
    // The machine is shared: each side's fastest run is the steadiest figure.
    return RunBenchmarksWithRatios(argc, argv, "Engine", "Std", ERatioTime::Fastest);
}
