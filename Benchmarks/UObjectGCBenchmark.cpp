// Garbage collection of 1M objects of which 10% are unreachable, each case against its obvious
// alternative in the same run. Objects form a 4-ary tree of 900,000 reachable nodes from one
// rooted node (each also holding a random cross link); 100,000 garbage nodes point into the tree.
//   MarkSerial1M   Engine: MarkReachableObjects on the calling thread, along the token streams.
//                  Baseline: a breadth-first walk of the same graph kept as std::vector adjacency.
//   MarkParallel1M Engine: MarkReachableObjects on all task-graph workers.
//                  Baseline: the same marking forced onto one thread (the scaling ratio).
//   Purge100K      Engine: PurgeGarbageIncrementally of the 100,000 unreachable objects after a
//                  collection (finish-destroy, destructor, memory).
//                  Baseline: plain delete of 100,000 objects.
// Items are objects (1M for marking, 100K for purging), so the time per object is the reported
// time per item; the summary prints Engine/Baseline time ratios.
#include "Async/TaskGraphInterfaces.h"
#include "BenchmarkRatios.h"
#include "HAL/PlatformTLS.h"
#include "HAL/ThreadingBase.h"
#include "UObject/Class.h"
#include "UObject/GarbageCollection.h"
#include "UObject/UObjectArray.h"
#include "UObject/UObjectHash.h"

#include <random>
#include <vector>

namespace {

constexpr int32 ReachableCount = 900000;
constexpr int32 GarbageCount = 100000;
constexpr int32 ObjectCount = ReachableCount + GarbageCount;

class UBenchNode : public UObject {
public:
    UBenchNode(UClass* InClass, EObjectFlags InFlags)
        : UObject(EC_InternalConstructor, InClass, InFlags, nullptr, FName()) {}
    UObject* CrossLink = nullptr;
    TArray<UObject*> Children;
};

struct FGraph {
    UClass* NodeClass = nullptr;
    std::vector<UBenchNode*> Reachable;
    std::vector<std::vector<int32>> Adjacency; // the same edges, by node index (garbage last)
};

UClass* MakeClass(UClass* ClassClass, const TCHAR* Name, UClass* Super, int32 TreeIndex, int32 NumChildren) {
    UClass* New = new UClass(EC_StaticConstructor, RF_Public);
    New->SetSuperStruct(Super);
    New->ClassTreeIndex = TreeIndex;
    New->ClassTreeChildCount = NumChildren;
    New->CompleteRegistration(ClassClass ? ClassClass : New, u"/Script/CoreUObject", Name);
    return New;
}

// Garbage nodes point into the tree; nothing points at them.
void MakeGarbage(FGraph& G, std::mt19937& Random, std::vector<UBenchNode*>* Out) {
    std::uniform_int_distribution<int32> Pick(0, ReachableCount - 1);
    for (int32 i = 0; i < GarbageCount; ++i) {
        UBenchNode* Node = new UBenchNode(G.NodeClass, RF_NoFlags);
        Node->CrossLink = G.Reachable[Pick(Random)];
        if (Out) Out->push_back(Node);
    }
}

FGraph& Graph() {
    static FGraph G = [] {
        FGraph R;
        GGameThreadIdentifier = FPlatformTLS::GetCurrentThreadId();
        GGameThreadKnown = true;
        InitObjectSystemBase();
        UClass* Root = new UClass(EC_StaticConstructor, RF_Public);
        Root->ClassTreeChildCount = 2;
        UClass* ClassClass = MakeClass(nullptr, u"Class", Root, 1, 0);
        ClassClass->CastFlags = CASTCLASS_Field | CASTCLASS_Struct | CASTCLASS_Class;
        Root->CompleteRegistration(ClassClass, u"/Script/CoreUObject", u"Object");
        R.NodeClass = MakeClass(ClassClass, u"BenchNode", Root, 2, 0);
        R.NodeClass->StructSize = int32(sizeof(UBenchNode));

        std::mt19937 Random(1234);
        R.Reachable.reserve(ReachableCount);
        R.Adjacency.resize(ObjectCount);
        for (int32 i = 0; i < ReachableCount; ++i) {
            UBenchNode* Node = new UBenchNode(R.NodeClass, i == 0 ? RF_RootSet : RF_NoFlags);
            R.Reachable.push_back(Node);
            if (i > 0) {
                R.Reachable[(i - 1) / 4]->Children.Add(Node);
                R.Adjacency[(i - 1) / 4].push_back(i);
            }
        }
        std::uniform_int_distribution<int32> Pick(0, ReachableCount - 1);
        for (int32 i = 0; i < ReachableCount; ++i) {
            const int32 Target = Pick(Random);
            R.Reachable[i]->CrossLink = R.Reachable[Target];
            R.Adjacency[i].push_back(Target);
        }
        for (int32 i = 0; i < GarbageCount; ++i) R.Adjacency[ReachableCount + i].push_back(Pick(Random));

        // The native members, as intrinsic registration describes them.
        const uint8* Base = reinterpret_cast<const uint8*>(R.Reachable[0]);
        R.NodeClass->EmitObjectToken(int32(reinterpret_cast<const uint8*>(&R.Reachable[0]->CrossLink) - Base), u"CrossLink");
        R.NodeClass->EmitObjectArrayToken(int32(reinterpret_cast<const uint8*>(&R.Reachable[0]->Children) - Base), u"Children");
        R.NodeClass->BuildReferenceTokens();
        MakeGarbage(R, Random, nullptr);
        return R;
    }();
    return G;
}

void StartWorkers() {
    if (GetTaskGraph() == nullptr) StartupTaskGraph(64);
}

void SetObjectCounter(benchmark::State& State, int32 Count) {
    State.SetItemsProcessed(State.iterations() * Count);
    // Seconds per object, printed with an SI prefix ("122n" is 122 ns).
    State.counters["per_object"] =
        benchmark::Counter(double(Count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void MarkSerialEngine(benchmark::State& State) {
    Graph();
    for (auto _ : State) MarkReachableObjects(RF_NoFlags, true);
    SetObjectCounter(State, ObjectCount);
}

void MarkSerialBaseline(benchmark::State& State) {
    FGraph& G = Graph();
    std::vector<uint8_t> Reached(ObjectCount);
    std::vector<int32> Queue;
    Queue.reserve(ObjectCount);
    for (auto _ : State) {
        std::fill(Reached.begin(), Reached.end(), 0);
        Queue.clear();
        Queue.push_back(0);
        Reached[0] = 1;
        for (size_t Head = 0; Head < Queue.size(); ++Head) {
            for (const int32 Next : G.Adjacency[Queue[Head]]) {
                if (!Reached[Next]) {
                    Reached[Next] = 1;
                    Queue.push_back(Next);
                }
            }
        }
        benchmark::DoNotOptimize(Queue.data());
    }
    SetObjectCounter(State, ObjectCount);
}

void MarkParallelEngine(benchmark::State& State) {
    Graph();
    StartWorkers();
    for (auto _ : State) MarkReachableObjects(RF_NoFlags, false);
    State.counters["workers"] = double(GetTaskGraph()->GetWorkerCount());
    SetObjectCounter(State, ObjectCount);
}

void MarkParallelBaseline(benchmark::State& State) { MarkSerialEngine(State); }

void PurgeEngine(benchmark::State& State) {
    FGraph& G = Graph();
    std::mt19937 Random(99);
    for (auto _ : State) {
        State.PauseTiming();
        // The previous collection took the standing garbage; each round makes its own.
        CollectGarbageBlocking(RF_NoFlags, true);
        MakeGarbage(G, Random, nullptr);
        CollectGarbageBlocking(RF_NoFlags, false);
        State.ResumeTiming();
        PurgeGarbageIncrementally(false);
    }
    SetObjectCounter(State, GarbageCount);
}

void PurgeBaseline(benchmark::State& State) {
    FGraph& G = Graph();
    std::mt19937 Random(99);
    std::vector<UBenchNode*> Made;
    for (auto _ : State) {
        State.PauseTiming();
        Made.clear();
        MakeGarbage(G, Random, &Made);
        State.ResumeTiming();
        for (UBenchNode* Node : Made) delete Node;
    }
    SetObjectCounter(State, GarbageCount);
}

} // namespace

BENCHMARK(MarkSerialEngine)->Name("MarkSerial1M/Engine")->Unit(benchmark::kMillisecond);
BENCHMARK(MarkSerialBaseline)->Name("MarkSerial1M/Baseline")->Unit(benchmark::kMillisecond);
BENCHMARK(MarkParallelEngine)->Name("MarkParallel1M/Engine")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(MarkParallelBaseline)->Name("MarkParallel1M/Baseline")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PurgeEngine)->Name("Purge100K/Engine")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(PurgeBaseline)->Name("Purge100K/Baseline")->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv) { return RunBenchmarksWithRatios(argc, argv, "Engine", "Baseline"); }
