// The name table against std::unordered_map<std::u16string, int32>, in the same run: looking
// up names that already exist, both through find-or-add (FName's default mode) and find-only.
// Each pair is "<Case>/Engine" and "<Case>/Std"; the summary prints Engine/Std time ratios
// (below 1 means the name table is faster). The table has a fixed 4096 buckets, so the 1M cases
// (50K look-ups into a table of a million names) show its chains growing long; the 50K cases are
// the sizes a game runs at. The plain cases look names up in the order they were added, so on
// both sides the entries (or map nodes) and the texts are met in the order they were allocated
// and memory is read nearly sequentially; the "Shuffled" cases look the same names up in an
// order of their own, as a running game does, so every look-up lands somewhere new.
#include "UObject/NameTypes.h"

#include "BenchmarkRatios.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Identifier-like texts: a camel-case stem and a letter tail that makes each one distinct. None
// ends in a digit, so none is split into a base and a number.
std::vector<std::u16string> MakeNames(int32 Count, char16_t Tag) {
    static const char16_t* Stems[] = {u"StaticMeshComponent", u"PointLight", u"Material", u"SkeletalMesh",
                                      u"SoundCue", u"Texture2D", u"BehaviorTree", u"PlayerStart",
                                      u"Door", u"Flashlight"};
    std::vector<std::u16string> Names;
    Names.reserve(size_t(Count));
    for (int32 Index = 0; Index < Count; ++Index) {
        std::u16string Name = Stems[Index % 10];
        Name += u'_';
        Name += Tag;
        for (int32 Value = Index; Value; Value /= 26) Name += char16_t(u'a' + Value % 26);
        Names.push_back(std::move(Name));
    }
    // Look-ups come in a random order, as they do in a running game.
    std::mt19937 Random(12345);
    std::shuffle(Names.begin(), Names.end(), Random);
    return Names;
}

// The whole set is added to the name table (and to each map) once; every timed pass looks up
// the first LookupCount names of the shuffled set, so a pass over the 1M set takes a
// sample of it rather than all of it.
constexpr int32 LookupCount = 50000;

struct FNameSet {
    std::vector<std::u16string> All;
    std::vector<std::u16string> Lookups;  // in the order they were added
    std::vector<std::u16string> Shuffled; // the same names in another order
};

const FNameSet& NamesOfSize(int32 Count) {
    static std::map<int32, FNameSet> Cache;
    auto Found = Cache.find(Count);
    if (Found == Cache.end()) {
        FNameSet Set;
        Set.All = MakeNames(Count, Count == 50000 ? u'K' : u'M');
        for (const std::u16string& Name : Set.All) benchmark::DoNotOptimize(FName(Name.c_str()));
        Set.Lookups.assign(Set.All.begin(), Set.All.begin() + std::min<size_t>(LookupCount, Set.All.size()));
        Set.Shuffled = Set.Lookups;
        std::mt19937 Random(777);
        std::shuffle(Set.Shuffled.begin(), Set.Shuffled.end(), Random);
        Found = Cache.emplace(Count, std::move(Set)).first;
    }
    return Found->second;
}

std::unordered_map<std::u16string, int32> MakeMap(const std::vector<std::u16string>& Names) {
    std::unordered_map<std::u16string, int32> Map;
    int32 Next = 0;
    for (const std::u16string& Name : Names) Map.try_emplace(Name, Next++);
    return Map;
}

template <int32 Count, bool bShuffled = false>
void FindOrAddEngine(benchmark::State& State) {
    const std::vector<std::u16string>& Names = bShuffled ? NamesOfSize(Count).Shuffled : NamesOfSize(Count).Lookups;
    for (auto _ : State) {
        int64 Sum = 0;
        for (const std::u16string& Name : Names) Sum += FName(Name.c_str()).GetIndex();
        benchmark::DoNotOptimize(Sum);
    }
    State.SetItemsProcessed(State.iterations() * int64(Names.size()));
}

template <int32 Count, bool bShuffled = false>
void FindOrAddStd(benchmark::State& State) {
    const std::vector<std::u16string>& Names = bShuffled ? NamesOfSize(Count).Shuffled : NamesOfSize(Count).Lookups;
    std::unordered_map<std::u16string, int32> Map = MakeMap(NamesOfSize(Count).All);
    int32 Next = int32(Map.size());
    for (auto _ : State) {
        int64 Sum = 0;
        for (const std::u16string& Name : Names) Sum += Map.try_emplace(Name, Next).first->second;
        benchmark::DoNotOptimize(Sum);
    }
    State.SetItemsProcessed(State.iterations() * int64(Names.size()));
}

template <int32 Count, bool bShuffled = false>
void FindEngine(benchmark::State& State) {
    const std::vector<std::u16string>& Names = bShuffled ? NamesOfSize(Count).Shuffled : NamesOfSize(Count).Lookups;
    for (auto _ : State) {
        int64 Sum = 0;
        for (const std::u16string& Name : Names) Sum += FName(Name.c_str(), ENameFindMode::Find).GetIndex();
        benchmark::DoNotOptimize(Sum);
    }
    State.SetItemsProcessed(State.iterations() * int64(Names.size()));
}

template <int32 Count, bool bShuffled = false>
void FindStd(benchmark::State& State) {
    const std::vector<std::u16string>& Names = bShuffled ? NamesOfSize(Count).Shuffled : NamesOfSize(Count).Lookups;
    const std::unordered_map<std::u16string, int32> Map = MakeMap(NamesOfSize(Count).All);
    for (auto _ : State) {
        int64 Sum = 0;
        for (const std::u16string& Name : Names) {
            const auto Found = Map.find(Name);
            Sum += Found == Map.end() ? 0 : Found->second;
        }
        benchmark::DoNotOptimize(Sum);
    }
    State.SetItemsProcessed(State.iterations() * int64(Names.size()));
}

} // namespace

BENCHMARK(FindOrAddEngine<50000>)->Name("FindOrAddExisting50K/Engine")->Unit(benchmark::kMicrosecond);
BENCHMARK(FindOrAddStd<50000>)->Name("FindOrAddExisting50K/Std")->Unit(benchmark::kMicrosecond);
BENCHMARK(FindEngine<50000>)->Name("FindExisting50K/Engine")->Unit(benchmark::kMicrosecond);
BENCHMARK(FindStd<50000>)->Name("FindExisting50K/Std")->Unit(benchmark::kMicrosecond);
BENCHMARK(FindOrAddEngine<50000, true>)->Name("FindOrAddExisting50KShuffled/Engine")->Unit(benchmark::kMicrosecond);
BENCHMARK(FindOrAddStd<50000, true>)->Name("FindOrAddExisting50KShuffled/Std")->Unit(benchmark::kMicrosecond);
BENCHMARK(FindEngine<50000, true>)->Name("FindExisting50KShuffled/Engine")->Unit(benchmark::kMicrosecond);
BENCHMARK(FindStd<50000, true>)->Name("FindExisting50KShuffled/Std")->Unit(benchmark::kMicrosecond);
BENCHMARK(FindOrAddEngine<1000000>)->Name("FindOrAddExisting1M/Engine")->Unit(benchmark::kMicrosecond);
BENCHMARK(FindOrAddStd<1000000>)->Name("FindOrAddExisting1M/Std")->Unit(benchmark::kMicrosecond);
BENCHMARK(FindEngine<1000000>)->Name("FindExisting1M/Engine")->Unit(benchmark::kMicrosecond);
BENCHMARK(FindStd<1000000>)->Name("FindExisting1M/Std")->Unit(benchmark::kMicrosecond);

// With --benchmark_repetitions the median of the repetitions is used. The name table is one
// global table that only grows, so the 50K cases must run before the 1M ones add a million names:
// on a shared machine, --benchmark_enable_random_interleaving=true (which lets both sides of a
// pair see the same load) is only meaningful with a filter that keeps one size, e.g. "50K".
int main(int argc, char** argv) {
    return RunBenchmarksWithRatios(argc, argv, "Engine", "Std", ERatioTime::Median);
}
