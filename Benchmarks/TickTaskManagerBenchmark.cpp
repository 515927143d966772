// One frame of the tick task manager against the plain loop it replaces.
//
// Frame10k: 10,000 registered tick functions spread over four tick groups (PrePhysics,
// StartPhysics, PostPhysics, PostUpdateWork), every tenth with a prerequisite on an earlier
// function, all on the game thread. "Manager" runs BeginFrame, every group blocking, FinishFrame;
// "PlainLoop" makes the same virtual ExecuteTick calls in the order the manager ran them. Arg is
// the work inside each tick (iterations of a multiply-add): 0 measures the bookkeeping alone.
//
// WorkerFrame10k: the same functions allowed on worker threads ("tick.AllowAsyncComponentTicks"
// 1), run through the task graph's workers, against the same single-threaded plain loop: the
// ratio shows the scaling (below 1 means the workers win). Counter "workers": the task graph's
// worker count.
#include "Async/TaskGraphInterfaces.h"
#include "HAL/ConsoleManager.h"
#include "HAL/IConsoleManager.h"
#include "HAL/PlatformTLS.h"
#include "HAL/ThreadingBase.h"
#include "Misc/CoreGlobals.h"
#include "Tick/TickTaskManager.h"
#include "UObject/DeferredRegistration.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/Package.h"
#include "UObject/UObjectArray.h"

#include "BenchmarkRatios.h"

#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr int32 NumTicks = 10000;

struct FBenchTick : public FTickFunction {
    void ExecuteTick(float DeltaTime, ELevelTick, int32, const FTaskGraphEventRef&) override {
        float Value = State;
        for (int32 Step = 0; Step < Work; ++Step) Value = Value * 0.999f + DeltaTime;
        State = Value + 1.0f;
        if (Order) Order->push_back(this);
    }
    float State = 0.0f;
    int32 Work = 0;
    // Set only while the manager's order is recorded.
    std::vector<FTickFunction*>* Order = nullptr;
};

class FTickScene {
public:
    FTickScene(int32 Work, bool bOnWorkers) {
        static const ETickingGroup Groups[4] = {TG_PrePhysics, TG_StartPhysics, TG_PostPhysics, TG_PostUpdateWork};
        Owner = NewObject<UObject>(GetTransientPackageObject(), UObject::StaticClass(), FName(), RF_NoFlags);
        Owner->AddToRoot();
        List = FTickTaskManagerInterface::Get().AllocateTickList();
        Ticks = std::make_unique<FBenchTick[]>(NumTicks);
        for (int32 Index = 0; Index < NumTicks; ++Index) {
            FBenchTick& Tick = Ticks[Index];
            Tick.bCanEverTick = true;
            Tick.bMayRunOnWorker = bOnWorkers;
            Tick.Work = Work;
            Tick.TickGroup = Groups[Index % 4];
            // A spread of distances: same group, earlier groups, far back.
            if (Index % 10 == 9) Tick.AddPrerequisite(Owner, Ticks[(Index * 7919) % Index]);
            Tick.RegisterTickFunction(List);
        }
        // The order the manager runs them, for the plain loop (single-threaded runs only).
        std::vector<FTickFunction*> Recorded;
        for (int32 Index = 0; Index < NumTicks; ++Index) Ticks[Index].Order = &Recorded;
        if (!bOnWorkers) RunFrame();
        for (int32 Index = 0; Index < NumTicks; ++Index) Ticks[Index].Order = nullptr;
        if (bOnWorkers) {
            for (int32 Index = 0; Index < NumTicks; ++Index) Recorded.push_back(&Ticks[Index]);
        }
        Order = std::move(Recorded);
    }
    ~FTickScene() {
        FTickTaskManagerInterface::Get().FreeTickList(List);
        Owner->RemoveFromRoot();
    }

    void RunFrame() {
        ++GFrameCounter;
        FTickTaskManagerInterface& Manager = FTickTaskManagerInterface::Get();
        Manager.BeginFrame(reinterpret_cast<UWorld*>(this), List, NoLevels, 0.016f, LEVELTICK_All);
        for (int32 Group = TG_PrePhysics; Group < TG_NewlySpawned; ++Group) Manager.RunGroup(ETickingGroup(Group), true);
        Manager.FinishFrame();
    }

    void RunPlainLoop() {
        for (FTickFunction* Tick : Order) Tick->ExecuteTick(0.016f, LEVELTICK_All, ENamedThreads::GameThread, NoEvent);
    }

    int32 NumRecorded() const { return int32(Order.size()); }

private:
    UObject* Owner = nullptr;
    FTickTaskLevel* List = nullptr;
    std::unique_ptr<FBenchTick[]> Ticks;
    std::vector<FTickFunction*> Order;
    TArray<ULevel*> NoLevels;
    FTaskGraphEventRef NoEvent;
};

void SetAsyncTicks(int32 Value) {
    IConsoleVariable* Variable = FConsoleManager::Get().FindConsoleVariable(TEXT("tick.AllowAsyncComponentTicks"));
    if (!Variable) Variable = FConsoleManager::Get().RegisterIntVariable(TEXT("tick.AllowAsyncComponentTicks"), 0, TEXT(""), CF_Default);
    Variable->Set(Value, EConsoleSetBy::Console);
}

void BM_Manager(benchmark::State& State, bool bOnWorkers) {
    SetAsyncTicks(bOnWorkers ? 1 : 0);
    FTickScene Scene(int32(State.range(0)), bOnWorkers);
    if (!bOnWorkers && Scene.NumRecorded() != NumTicks) State.SkipWithError("not every tick function ran");
    for (auto _ : State) Scene.RunFrame();
    State.counters["workers"] = GetTaskGraph()->GetWorkerCount();
    SetAsyncTicks(0);
}

void BM_PlainLoop(benchmark::State& State) {
    FTickScene Scene(int32(State.range(0)), false);
    for (auto _ : State) Scene.RunPlainLoop();
}

void BM_GameThreadManager(benchmark::State& State) { BM_Manager(State, false); }
void BM_WorkerManager(benchmark::State& State) { BM_Manager(State, true); }

BENCHMARK(BM_GameThreadManager)->Name("Frame10k/Manager")->Arg(0)->Arg(64)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainLoop)->Name("Frame10k/PlainLoop")->Arg(0)->Arg(64)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WorkerManager)->Name("WorkerFrame10k/Manager")->Arg(0)->Arg(64)->Arg(512)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_PlainLoop)->Name("WorkerFrame10k/PlainLoop")->Arg(0)->Arg(64)->Arg(512)->Unit(benchmark::kMicrosecond);

// As engine start-up does; the object system makes the transient package.
void StartObjectSystem() {
    GGameThreadIdentifier = FPlatformTLS::GetCurrentThreadId();
    GGameThreadKnown = true;
    InitObjectSystem();
    ProcessNewlyLoadedObjects();
}

} // namespace

int main(int argc, char** argv) {
    StartObjectSystem();
    StartupTaskGraph(int32(std::thread::hardware_concurrency()));
    GetTaskGraph()->AttachCurrentThread(ENamedThreads::GameThread);
    const int Result = RunBenchmarksWithRatios(argc, argv, "Manager", "PlainLoop", ERatioTime::Fastest);
    ShutdownTaskGraph();
    return Result;
}
