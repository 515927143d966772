// Moving the root of a scene component tree, against composing the same transforms with the
// math library alone.
//
// MoveRoot1000: 1,000 registered scene components of one actor in a game world, attached five
// levels deep (each component has up to six children, filled breadth first). "Scene" moves the
// root with SetWorldLocation, which recomputes every world transform down the tree and refreshes
// bounds and overlaps; "MathOnly" composes the same 1,000 relative transforms under their
// parents' world transforms from flat arrays in parent-first order. Counter "ns_per_component":
// one move's time per component. The target: Scene at most 3x MathOnly.
#include "Actors/Actor.h"
#include "Components/SceneComponent.h"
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

#include <vector>

namespace {

constexpr int32 NumComponents = 1000;
constexpr int32 ChildrenPerComponent = 6;

// Relative transform of component Index: a small offset and turn, unit scale.
FTransform RelativeOf(int32 Index) {
    return FTransform(FRotator(0.0f, float(Index % 11) - 5.0f, 0.0f).Quaternion(), FVector(float(Index % 7), 1.0f, 2.0f));
}

// Parent of component Index in the breadth-first tree; -1 for the root.
int32 ParentOf(int32 Index) { return Index == 0 ? -1 : (Index - 1) / ChildrenPerComponent; }

// The root alternates between two places so that every move changes every transform.
FVector RootPlace(int64 Iteration) { return FVector((Iteration & 1) ? 100.0f : 0.0f, 0.0f, 0.0f); }

class FSceneTree {
public:
    FSceneTree() {
        World = UWorld::CreateInPackage(EWorldType::Game, false);
        AActor* Actor = World->SpawnActor<AActor>();
        for (int32 Index = 0; Index < NumComponents; ++Index) {
            USceneComponent* Component = NewObject<USceneComponent>(Actor, USceneComponent::StaticClass());
            const FTransform Relative = RelativeOf(Index);
            Component->RelativeLocation = Relative.GetTranslation();
            Component->RelativeRotation = Relative.GetRotation().Rotator();
            if (Index > 0) Component->AttachTo(Components[ParentOf(Index)]);
            Components.push_back(Component);
        }
        Actor->AssignRootComponent(Components[0]);
        Actor->RegisterAllActorComponents();
    }
    ~FSceneTree() { World->RemoveFromRoot(); }

    void MoveRoot(int64 Iteration) { Components[0]->SetWorldLocation(RootPlace(Iteration)); }
    int32 Depth() const {
        int32 Levels = 1;
        for (const USceneComponent* Component = Components.back(); Component->AttachParent; Component = Component->AttachParent) ++Levels;
        return Levels;
    }

private:
    UWorld* World = nullptr;
    std::vector<USceneComponent*> Components;
};

// The same composition from flat arrays: rotation after the parent's, translation scaled,
// rotated and moved by the parent, scales multiplied.
class FFlatTree {
public:
    FFlatTree() {
        for (int32 Index = 0; Index < NumComponents; ++Index) {
            Relative.push_back(RelativeOf(Index));
            Parent.push_back(ParentOf(Index));
        }
        World.resize(NumComponents);
    }

    void MoveRoot(int64 Iteration) {
        World[0] = FTransform(Relative[0].GetRotation(), RootPlace(Iteration), Relative[0].GetScale3D());
        for (int32 Index = 1; Index < NumComponents; ++Index) {
            const FTransform& P = World[Parent[Index]];
            const FTransform& R = Relative[Index];
            const FQuat ParentRotation = P.GetRotation();
            World[Index] = FTransform(ParentRotation * R.GetRotation(),
                                      ParentRotation.RotateVector(P.GetScale3D() * R.GetTranslation()) + P.GetTranslation(),
                                      R.GetScale3D() * P.GetScale3D());
        }
        benchmark::DoNotOptimize(World.data());
    }

private:
    std::vector<FTransform> Relative;
    std::vector<int32> Parent;
    std::vector<FTransform> World;
};

void ReportPerComponent(benchmark::State& State) {
    State.counters["ns_per_component"] = benchmark::Counter(double(NumComponents) * double(State.iterations()),
                                                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Scene(benchmark::State& State) {
    FSceneTree Tree;
    if (Tree.Depth() != 5) State.SkipWithError("the tree is not five levels deep");
    int64 Iteration = 0;
    for (auto _ : State) Tree.MoveRoot(++Iteration);
    ReportPerComponent(State);
}

void BM_MathOnly(benchmark::State& State) {
    FFlatTree Tree;
    int64 Iteration = 0;
    for (auto _ : State) Tree.MoveRoot(++Iteration);
    ReportPerComponent(State);
}

BENCHMARK(BM_Scene)->Name("MoveRoot1000/Scene")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MathOnly)->Name("MoveRoot1000/MathOnly")->Unit(benchmark::kMicrosecond);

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
    return RunBenchmarksWithRatios(argc, argv, "Scene", "MathOnly", ERatioTime::Fastest);
}
