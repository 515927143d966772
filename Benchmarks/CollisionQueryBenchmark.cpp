// The world's collision queries against 10,000 static boxes (a 100 x 100 grid, 2 m apart, each
// 0.8 m wide and of its own height): 256 line traces (single, blocking) and 256 capsule sweeps
// (radius 30 cm, half height 90 cm) per iteration. "World" asks UWorld::LineTraceSingle and
// UWorld::SweepSingle over the engine's physics scene (filter data and callback, read locks, hit
// conversion); "Bullet" asks the same questions of a Bullet collision world directly (closest
// ray and convex-sweep callbacks, metres). The target: World at most 1.5x Bullet.
#include "Collision/CollisionQueryParams.h"
#include "Collision/HitResult.h"
#include "HAL/PlatformTLS.h"
#include "HAL/ThreadingBase.h"
#include "Physics/BodyInstance.h"
#include "Physics/PhysScene.h"
#include "Physics/PhysicsEngine.h"
#include "PxScene.h"
#include "UObject/UObjectArray.h"
#include "UObject/DeferredRegistration.h"
#include "World/World.h"

#include "BenchmarkRatios.h"

#include <btBulletCollisionCommon.h>

#include <memory>
#include <random>
#include <vector>

namespace {

// 10,000 boxes in all. Lengths are in centimetres: 200 cm apart and 80 cm wide leaves a 120 cm gap
// between neighbouring boxes. The Bullet side scales every length by 0.01 to metres.
constexpr int GridSide = 100;
constexpr float Spacing = 200, HalfWidth = 40;
constexpr int QueryCount = 256;

// Half heights run from 50 to 199 cm. For index 5: 185 % 150 is 35, giving 85 cm.
float HalfHeightOf(int Index) { return 50.0f + float((Index * 37) % 150); }
// Column is Index % 100 and row is Index / 100, so index 101 sits at (200, 200, 0). Boxes are
// centred on z = 0 and extend a half height above and below it.
FVector BoxCentre(int Index) { return FVector((Index % GridSide) * Spacing, (Index / GridSide) * Spacing, 0); }

struct FQuery {
    FVector Start, End;
};

// Downward traces over random points of the grid (some between boxes) and horizontal capsule
// sweeps of 10 m in random directions, the same for both sides.
struct FQueries {
    std::vector<FQuery> Lines, Sweeps;
    // The fixed seed gives both sides and every run identical queries. Points fall anywhere in
    // 0..19,800 cm, including the gaps between boxes. Traces run from z = 500 down to z = -500,
    // past the top (at most 199) and bottom of every box. Sweeps start between -40 and 120 cm high
    // and travel 1000 cm horizontally.
    FQueries() {
        std::mt19937 Random(7);
        std::uniform_real_distribution<float> Across(0, (GridSide - 1) * Spacing), Angle(0, 6.2831853f), Height(-40, 120);
        for (int Index = 0; Index < QueryCount; ++Index) {
            const FVector Top(Across(Random), Across(Random), 500);
            Lines.push_back({Top, Top - FVector(0, 0, 1000)});
            const FVector Start(Across(Random), Across(Random), Height(Random));
            const float A = Angle(Random);
            Sweeps.push_back({Start, Start + FVector(std::cos(A), std::sin(A), 0) * 1000});
        }
    }
};
// Built once, on first use, as a function-local static.
const FQueries& Queries() {
    static const FQueries Instance;
    return Instance;
}

class FWorldScene {
public:
    // Creates the game world, takes its synchronous PhysX scene and adds 10,000 static actors with
    // one shared material, all under one scene write lock.
    FWorldScene() {
        World = UWorld::CreateInPackage(EWorldType::Game, false);
        physx::PxScene* Scene = World->PhysicsScene->GetPhysicsEngineScene(PST_Sync);
        Material = GPhysXSDK->createMaterial(0.5f, 0.5f, 0);
        // Sized before the loop because each actor's userData stores the address of an element;
        // growing the vector afterwards would leave those pointers dangling.
        Bodies.resize(GridSide * GridSide);
        physx::PxSceneWriteLock Lock(*Scene);
        for (int Index = 0; Index < GridSide * GridSide; ++Index) {
            const FVector At = BoxCentre(Index);
            physx::PxRigidStatic* Actor = GPhysXSDK->createRigidStatic(physx::PxTransform(physx::PxVec3(At.X, At.Y, At.Z)));
            physx::PxShape* Shape = GPhysXSDK->createShape(physx::PxBoxGeometry(HalfWidth, HalfWidth, HalfHeightOf(Index)), *Material, true);
            // Each shape's query filter carries its index plus one in the first word. The fourth
            // word holds ECC_WorldStatic shifted into its top byte.
            Shape->setQueryFilterData(physx::PxFilterData(uint32(Index + 1), ~0u, 0, (uint32(ECC_WorldStatic) << 24) | 1u));
            Actor->attachShape(*Shape);
            Bodies[Index].SyncActor = Actor;
            Bodies[Index].BodyIndex = Index;
            Actor->userData = &Bodies[Index].EngineUserData;
            Scene->addActor(*Actor);
        }
    }
    UWorld* World = nullptr;
    physx::PxMaterial* Material = nullptr;
    std::vector<FBodyInstance> Bodies;
};

FWorldScene& WorldScene() {
    // Both World benchmarks share this one scene.
    static FWorldScene* Scene = new FWorldScene();  // lives for the program
    return *Scene;
}

class FBulletScene {
public:
    // Members are built in declaration order (configuration, dispatcher, broadphase, world), so
    // the dispatcher and world receive objects that already exist. Reordering those declarations
    // would hand them unconstructed members.
    FBulletScene() : Dispatcher(&Configuration), World(&Dispatcher, &Broadphase, &Configuration) {
        Shapes.reserve(GridSide * GridSide);
        Objects.reserve(GridSide * GridSide);
        for (int Index = 0; Index < GridSide * GridSide; ++Index) {
            // Centres and half extents are scaled by 0.01 to metres: a box half width of 40 cm
            // becomes 0.4 m.
            const FVector At = BoxCentre(Index) * 0.01f;
            Shapes.push_back(std::make_unique<btBoxShape>(btVector3(HalfWidth, HalfWidth, HalfHeightOf(Index)) * 0.01f));
            Objects.push_back(std::make_unique<btCollisionObject>());
            // Each collision object holds a raw pointer to a shape owned by Shapes; both vectors
            // live as long as the scene.
            Objects.back()->setCollisionShape(Shapes.back().get());
            Objects.back()->getWorldTransform().setOrigin(btVector3(At.X, At.Y, At.Z));
            World.addCollisionObject(Objects.back().get());
        }
        // Computes the bounds of all 10,000 objects once during construction, which happens before
        // any timed loop.
        World.updateAabbs();
    }
    btDefaultCollisionConfiguration Configuration;
    btCollisionDispatcher Dispatcher;
    btDbvtBroadphase Broadphase;
    btCollisionWorld World;
    std::vector<std::unique_ptr<btBoxShape>> Shapes;
    std::vector<std::unique_ptr<btCollisionObject>> Objects;
};

// Converts centimetres to metres: (200, 400, 500) becomes (2, 4, 5).
btVector3 Metres(const FVector& V) { return btVector3(V.X, V.Y, V.Z) * 0.01f; }

void BM_LineTraces_World(benchmark::State& State) {
    FWorldScene& Scene = WorldScene();
    const FTraceQueryParams Params(FName(u"Benchmark"));
    // Hits accumulate over all iterations; the counter reports the average per iteration, out of
    // 256 queries.
    int Hits = 0;
    for (auto _ : State) {
        for (const FQuery& Query : Queries().Lines) {
            FHitResult Hit;
            // The returned bool adds 0 or 1.
            Hits += Scene.World->LineTraceSingle(Hit, Query.Start, Query.End, ECC_Visibility, Params, FTraceResponseParams::Default());
            benchmark::DoNotOptimize(Hit);
        }
    }
    State.counters["hits"] = double(Hits) / double(State.iterations());
}

void BM_LineTraces_Bullet(benchmark::State& State) {
    // Built on the first call, before the timed loop. The capsule benchmark has its own static
    // scene, so two identical Bullet worlds exist.
    static FBulletScene Scene;
    int Hits = 0;
    for (auto _ : State) {
        for (const FQuery& Query : Queries().Lines) {
            // The callback gets the same endpoints as rayTest and keeps only the closest hit.
            btCollisionWorld::ClosestRayResultCallback Result(Metres(Query.Start), Metres(Query.End));
            Scene.World.rayTest(Metres(Query.Start), Metres(Query.End), Result);
            Hits += Result.hasHit();
            benchmark::DoNotOptimize(Result.m_hitPointWorld);
        }
    }
    State.counters["hits"] = double(Hits) / double(State.iterations());
}

void BM_CapsuleSweeps_World(benchmark::State& State) {
    FWorldScene& Scene = WorldScene();
    const FTraceQueryParams Params(FName(u"Benchmark"));
    // Radius 30 cm and half height 90 cm, matching Bullet's 0.30 m radius and 1.20 m cylinder
    // (0.90 − 0.30 = 0.60 m on either side).
    const FTraceShape Capsule = FTraceShape::MakeCapsule(30, 90);
    int Hits = 0;
    for (auto _ : State) {
        for (const FQuery& Query : Queries().Sweeps) {
            FHitResult Hit;
            Hits += Scene.World->SweepSingle(Hit, Query.Start, Query.End, FQuat::Identity, ECC_Pawn, Capsule, Params,
                                             FTraceResponseParams::Default());
            benchmark::DoNotOptimize(Hit);
        }
    }
    State.counters["hits"] = double(Hits) / double(State.iterations());
}

void BM_CapsuleSweeps_Bullet(benchmark::State& State) {
    static FBulletScene Scene;
    // Bullet's Z capsule: the cylinder is half height minus radius either side.
    btCapsuleShapeZ Capsule(0.30f, 2 * 0.60f);
    int Hits = 0;
    for (auto _ : State) {
        for (const FQuery& Query : Queries().Sweeps) {
            // Both transforms share the identity rotation, so the capsule stays upright along Z
            // and only its position moves.
            const btTransform From(btQuaternion::getIdentity(), Metres(Query.Start)), To(btQuaternion::getIdentity(), Metres(Query.End));
            btCollisionWorld::ClosestConvexResultCallback Result(From.getOrigin(), To.getOrigin());
            Scene.World.convexSweepTest(&Capsule, From, To, Result);
            Hits += Result.hasHit();
            benchmark::DoNotOptimize(Result.m_hitPointWorld);
        }
    }
    State.counters["hits"] = double(Hits) / double(State.iterations());
}

} // namespace

// The World/Bullet suffixes form the pairs for the ratio summary.
BENCHMARK(BM_LineTraces_World)->Name("LineTraces256/World")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LineTraces_Bullet)->Name("LineTraces256/Bullet")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CapsuleSweeps_World)->Name("CapsuleSweeps256/World")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CapsuleSweeps_Bullet)->Name("CapsuleSweeps256/Bullet")->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    // Marks the calling thread as the game thread before the object system starts. Then registers
    // loaded objects, then initialises physics, in that order. A physics failure returns 1 before
    // any benchmark runs.
    GGameThreadIdentifier = FPlatformTLS::GetCurrentThreadId();
    GGameThreadKnown = true;
    InitObjectSystem();
    ProcessNewlyLoadedObjects();
    if (!InitPhysicsEngine()) return 1;
    // The fastest run stands for each benchmark in the ratio summary.
    return RunBenchmarksWithRatios(argc, argv, "World", "Bullet", ERatioTime::Fastest);
}
