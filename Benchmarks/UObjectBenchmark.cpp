// Object creation and lookup against std::unordered_map<std::u16string, void*> keyed by the
// object's path text, in the same run: 1M objects in 1000 packages of 1000 objects each.
// "Create" builds the objects (slot in the object array plus every hash table) against inserting
// the path texts; "NewObject" builds them through the whole creation path against the same
// inserts; "FindByOuter" is StaticFindObjectFast with outer and name against a find of the
// path text; "FindByPath" is FindObjectByNameAndPath (name bucket, then a path-text comparison)
// against the same find. Each pair is "<Case>/Engine" and "<Case>/Std"; items are objects, so the
// per-object cost is the time per item, and the summary prints Engine/Std time ratios (below 1
// means the object system is faster).
#include "HAL/PlatformTLS.h"
#include "HAL/ThreadingBase.h"
#include "UObject/Class.h"
#include "UObject/Package.h"
#include "UObject/DeferredRegistration.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/UObjectArray.h"
#include "UObject/UObjectGlobals.h"
#include "UObject/UObjectHash.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr int32 PackageCount = 1000;
constexpr int32 ObjectsPerPackage = 1000;
constexpr int32 ObjectCount = PackageCount * ObjectsPerPackage;

std::u16string ToU16(const std::string& Text) { return std::u16string(Text.begin(), Text.end()); }

struct FWorld {
    UClass* ClassClass = nullptr;
    UClass* ThingClass = nullptr;
    UClass* PackageClass = nullptr;
    std::vector<UObject*> Packages;
    std::vector<FName> Names;            // object i's name
    std::vector<std::u16string> Paths;   // object i's path text
    std::vector<int32> Order;            // look-up order, shuffled
    std::vector<UObject*> Objects;       // the live objects of the find cases
};

UClass* MakeClass(const TCHAR* Name, UClass* Super) {
    UClass* New = new UClass(EC_StaticConstructor, RF_Public);
    New->SetSuperStruct(Super);
    New->ClassConstructorFn = Super->ClassConstructorFn;
    New->StructSize = Super->StructSize;
    New->CompleteRegistration(UClass::StaticClass(), u"/Script/Benchmark", Name);
    UClass::AddClassToTree(New);
    return New;
}

FWorld& World() {
    static FWorld W = [] {
        FWorld R;
        GGameThreadIdentifier = FPlatformTLS::GetCurrentThreadId();
        GGameThreadKnown = true;
        InitObjectSystemBase();
        InitObjectSystem();
        ProcessNewlyLoadedObjects();
        R.ClassClass = UClass::StaticClass();
        R.ThingClass = MakeClass(u"Thing", UObject::StaticClass());
        R.PackageClass = UPackage::StaticClass();
        for (int32 p = 0; p < PackageCount; ++p) {
            const std::u16string Name = ToU16("/Game/Pack" + std::to_string(p));
            R.Packages.push_back(new UObject(EC_InternalConstructor, R.PackageClass, RF_NoFlags, nullptr, FName(Name.c_str())));
        }
        for (int32 i = 0; i < ObjectCount; ++i) {
            const std::string Short = "Prop_" + std::to_string(i);
            R.Names.push_back(FName(ToU16(Short).c_str()));
            R.Paths.push_back(ToU16("/Game/Pack" + std::to_string(i / ObjectsPerPackage) + "." + Short));
            R.Order.push_back(i);
        }
        std::mt19937 Random(777);
        std::shuffle(R.Order.begin(), R.Order.end(), Random);
        return R;
    }();
    return W;
}

void CreateObjects(FWorld& W, std::vector<UObject*>& Out) {
    Out.reserve(ObjectCount);
    for (int32 i = 0; i < ObjectCount; ++i) {
        Out.push_back(new UObject(EC_InternalConstructor, W.ThingClass, RF_NoFlags, W.Packages[i / ObjectsPerPackage], W.Names[i]));
    }
}

void CreateEngine(benchmark::State& State) {
    FWorld& W = World();
    for (auto _ : State) {
        std::vector<UObject*> Made;
        CreateObjects(W, Made);
        State.PauseTiming();
        for (UObject* Object : Made) delete Object;
        State.ResumeTiming();
    }
    State.SetItemsProcessed(State.iterations() * ObjectCount);
}

// The whole creation path: name check, allocation, constructor function with an initializer,
// default-object archetype and property initialisation.
void NewObjectEngine(benchmark::State& State) {
    FWorld& W = World();
    for (auto _ : State) {
        std::vector<UObject*> Made;
        Made.reserve(ObjectCount);
        for (int32 i = 0; i < ObjectCount; ++i) {
            Made.push_back(NewObject<UObject>(W.Packages[i / ObjectsPerPackage], W.ThingClass, W.Names[i]));
        }
        State.PauseTiming();
        for (UObject* Object : Made) delete Object;
        State.ResumeTiming();
    }
    State.SetItemsProcessed(State.iterations() * ObjectCount);
}

void CreateStd(benchmark::State& State) {
    FWorld& W = World();
    for (auto _ : State) {
        std::unordered_map<std::u16string, void*> Map;
        for (int32 i = 0; i < ObjectCount; ++i) Map.emplace(W.Paths[i], &W);
        State.PauseTiming();
        Map.clear();
        State.ResumeTiming();
    }
    State.SetItemsProcessed(State.iterations() * ObjectCount);
}

FWorld& WorldWithObjects() {
    FWorld& W = World();
    if (W.Objects.empty()) CreateObjects(W, W.Objects);
    return W;
}

const std::unordered_map<std::u16string, void*>& PathMap() {
    static std::unordered_map<std::u16string, void*> Map = [] {
        FWorld& W = WorldWithObjects();
        std::unordered_map<std::u16string, void*> M;
        for (int32 i = 0; i < ObjectCount; ++i) M.emplace(W.Paths[i], W.Objects[size_t(i)]);
        return M;
    }();
    return Map;
}

void FindByOuterEngine(benchmark::State& State) {
    FWorld& W = WorldWithObjects();
    for (auto _ : State) {
        for (int32 i : W.Order) {
            UObject* Found = StaticFindObjectFast(nullptr, W.Packages[i / ObjectsPerPackage], W.Names[i]);
            benchmark::DoNotOptimize(Found);
        }
    }
    State.SetItemsProcessed(State.iterations() * ObjectCount);
}

void FindByPathEngine(benchmark::State& State) {
    FWorld& W = WorldWithObjects();
    for (auto _ : State) {
        for (int32 i : W.Order) {
            UObject* Found = StaticFindObject(nullptr, nullptr, W.Paths[i].c_str());
            benchmark::DoNotOptimize(Found);
        }
    }
    State.SetItemsProcessed(State.iterations() * ObjectCount);
}

void FindStd(benchmark::State& State) {
    FWorld& W = WorldWithObjects();
    const auto& Map = PathMap();
    for (auto _ : State) {
        for (int32 i : W.Order) {
            auto Found = Map.find(W.Paths[i]);
            benchmark::DoNotOptimize(Found);
        }
    }
    State.SetItemsProcessed(State.iterations() * ObjectCount);
}

// Remembers each case's real time per item so that the pairs can be compared after the run
// (the median when repetitions are asked for).
class FRatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> Times;
    void ReportRuns(const std::vector<Run>& Runs) override {
        for (const Run& Item : Runs) {
            if (Item.run_type == Run::RT_Aggregate && Item.aggregate_name != "median") continue;
            Times[Item.run_name.str()] = Item.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(Runs);
    }
};

} // namespace

BENCHMARK(CreateEngine)->Name("Create1M/Engine")->Unit(benchmark::kMillisecond);
BENCHMARK(CreateStd)->Name("Create1M/Std")->Unit(benchmark::kMillisecond);
BENCHMARK(NewObjectEngine)->Name("NewObject1M/Engine")->Unit(benchmark::kMillisecond);
BENCHMARK(CreateStd)->Name("NewObject1M/Std")->Unit(benchmark::kMillisecond);
BENCHMARK(FindByOuterEngine)->Name("FindByOuter1M/Engine")->Unit(benchmark::kMillisecond);
BENCHMARK(FindStd)->Name("FindByOuter1M/Std")->Unit(benchmark::kMillisecond);
BENCHMARK(FindByPathEngine)->Name("FindByPath1M/Engine")->Unit(benchmark::kMillisecond);
BENCHMARK(FindStd)->Name("FindByPath1M/Std")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    FRatioReporter Reporter;
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    benchmark::Shutdown();

    std::printf("\nPer-object cost, Engine/Std time ratios:\n");
    for (const auto& [Name, Time] : Reporter.Times) {
        const std::string::size_type Slash = Name.rfind("/Engine");
        if (Slash == std::string::npos) continue;
        const auto Std = Reporter.Times.find(Name.substr(0, Slash) + "/Std");
        if (Std == Reporter.Times.end() || Std->second <= 0) continue;
        std::printf("  %-20s %8.1f ns/object  %.3f\n", Name.substr(0, Slash).c_str(), Time * 1e6 / ObjectCount,
                    Time / Std->second);
    }
    return 0;
}
