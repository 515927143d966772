// A world's frame tick over actors with ticking components, against the plain loop it replaces.
//
// Frame10kActors: 10,000 actors spawned into a game world, each owning two registered components
// whose ticks are enabled (one in TG_PrePhysics, one in the default TG_DuringPhysics), on the game
// thread. "World" runs UWorld::Tick (clocks, every tick group through the tick task manager,
// timers, end of frame); "PlainLoop" makes the same 20,000 virtual ExecuteTick calls in the order
// the world ran them, the baseline of the tick task manager's benchmark. Arg is the work inside
// each component tick (iterations of a multiply-add): 0 measures the bookkeeping alone. Counter
// "ns_per_actor": the frame's time per actor. The target: World at most 3x PlainLoop.
#include "Actors/Actor.h"
#include "Async/TaskGraphInterfaces.h"
#include "Components/ActorComponent.h"
#include "HAL/PlatformTLS.h"
#include "HAL/ThreadingBase.h"
#include "Misc/CoreGlobals.h"
#include "UObject/DeferredRegistration.h"
#include "UObject/NativeClass.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/Package.h"
#include "UObject/UObjectArray.h"
#include "World/World.h"

#include "BenchmarkRatios.h"

#include <thread>
#include <vector>

class UBenchTickComponent : public UActorComponent {
    DECLARE_OBJECT_CLASS(UBenchTickComponent, UActorComponent)
public:
    explicit UBenchTickComponent(const FObjectInitializer& Initializer) : UActorComponent(Initializer) {
        PrimaryComponentTick.bCanEverTick = true;
    }
    void TickComponent(float DeltaSeconds, ELevelTick, FActorComponentTickFunction& ThisTickFunction) override {
        float Value = State;
        for (int32 Step = 0; Step < Work; ++Step) Value = Value * 0.999f + DeltaSeconds;
        State = Value + 1.0f;
        if (Order) Order->push_back(&ThisTickFunction);
    }
    float State = 0.0f;
    int32 Work = 0;
    // Set only while the world's order is recorded.
    std::vector<FTickFunction*>* Order = nullptr;
};
IMPLEMENT_OBJECT_CLASS(UBenchTickComponent, u"/Script/EngineBenchmarks", CLF_None) {}

namespace {

constexpr int32 NumActors = 10000;
constexpr int32 ComponentsPerActor = 2;

class FActorScene {
public:
    explicit FActorScene(int32 Work) {
        World = UWorld::CreateInPackage(EWorldType::Game, false);
        for (int32 Index = 0; Index < NumActors; ++Index) {
            AActor* Actor = World->SpawnActor<AActor>();
            for (int32 Slot = 0; Slot < ComponentsPerActor; ++Slot) {
                UBenchTickComponent* Component = NewObject<UBenchTickComponent>(Actor, UBenchTickComponent::StaticClass());
                Component->Work = Work;
                if (Slot == 0) Component->PrimaryComponentTick.TickGroup = TG_PrePhysics;
                Components.push_back(Component);
            }
            Actor->RegisterAllActorComponents();
        }
        for (UBenchTickComponent* Component : Components) Component->Order = &Order;
        RunFrame();
        for (UBenchTickComponent* Component : Components) Component->Order = nullptr;
    }
    ~FActorScene() { World->RemoveFromRoot(); }

    void RunFrame() {
        ++GFrameCounter;
        World->Tick(LEVELTICK_All, 0.016f);
    }

    void RunPlainLoop() {
        for (FTickFunction* Tick : Order) Tick->ExecuteTick(0.016f, LEVELTICK_All, ENamedThreads::GameThread, NoEvent);
    }

    int32 NumRecorded() const { return int32(Order.size()); }

private:
    UWorld* World = nullptr;
    std::vector<UBenchTickComponent*> Components;
    std::vector<FTickFunction*> Order;
    FTaskGraphEventRef NoEvent;
};

void ReportPerActor(benchmark::State& State) {
    State.counters["ns_per_actor"] =
        benchmark::Counter(double(NumActors) * double(State.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_World(benchmark::State& State) {
    FActorScene Scene(int32(State.range(0)));
    if (Scene.NumRecorded() != NumActors * ComponentsPerActor) State.SkipWithError("not every component ticked");
    for (auto _ : State) Scene.RunFrame();
    ReportPerActor(State);
}

void BM_PlainLoop(benchmark::State& State) {
    FActorScene Scene(int32(State.range(0)));
    for (auto _ : State) Scene.RunPlainLoop();
    ReportPerActor(State);
}

BENCHMARK(BM_World)->Name("Frame10kActors/World")->Arg(0)->Arg(64)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainLoop)->Name("Frame10kActors/PlainLoop")->Arg(0)->Arg(64)->Unit(benchmark::kMicrosecond);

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
    const int Result = RunBenchmarksWithRatios(argc, argv, "World", "PlainLoop", ERatioTime::Fastest);
    ShutdownTaskGraph();
    return Result;
}
