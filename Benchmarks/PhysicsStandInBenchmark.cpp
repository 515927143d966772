// 1,000 boxes falling onto a floor, stepped 120 times at 60 Hz: through the physics stand-in
// (centimetres, filter shader, per-shape materials, sleep bookkeeping) against the same scene
// built and stepped in Bullet directly (metres, defaults). The summary prints the stand-in's
// time over Bullet's (target: at most 1.2).
#include "BenchmarkRatios.h"

#include "PxScene.h"

#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

namespace {
constexpr int BoxCount = 1000;
constexpr int Steps = 120;
constexpr float Dt = 1.0f / 60;

// Box i's start position in metres: a 10 x 10 grid, ten layers high.
btVector3 StartOf(int Index) { return btVector3((Index % 10) * 1.5f - 7, ((Index / 10) % 10) * 1.5f - 7, 1 + (Index / 100) * 1.5f); }

// Swallows every reported error, so nothing is logged during the timed steps.
struct FSilent : physx::PxErrorCallback {
    void reportError(physx::PxErrorCode::Enum, const char*, const char*, int) override {}
};

physx::PxPhysics& Physics() {
    static FSilent Errors;
    // Created on the first call and never released; a length scale of 100 and speed scale of 1000
    // match a centimetre world.
    static physx::PxPhysics* Sdk = [] {
        physx::PxTolerancesScale Scale;
        Scale.length = 100;
        Scale.speed = 1000;
        return physx::PxCreatePhysics(physx::PX_PHYSICS_VERSION, *physx::PxCreateFoundation(physx::PX_PHYSICS_VERSION, Errors), Scale);
    }();
    return *Sdk;
}

void BM_FallingBoxes_StandIn(benchmark::State& State) {
    using namespace physx;
    for (auto _ : State) {
        State.PauseTiming();
        PxSceneDesc Desc(Physics().getTolerancesScale());
        // -980 cm/s² is Bullet's -9.8 m/s² times 100.
        Desc.gravity = PxVec3(0, 0, -980);
        PxScene* Scene = Physics().createScene(Desc);
        PxMaterial* Material = Physics().createMaterial(0.5f, 0.5f, 0);
        // Centre at z = -50 with half-height 50 puts the floor's top at z = 0, as Bullet's floor
        // at -0.5 with half-height 0.5 does.
        PxRigidStatic* Floor = Physics().createRigidStatic(PxTransform(PxVec3(0, 0, -50)));
        Floor->attachShape(*Physics().createShape(PxBoxGeometry(5000, 5000, 50), *Material, true));
        Scene->addActor(*Floor);
        for (int Index = 0; Index < BoxCount; ++Index) {
            // StartOf is in metres, so box 0 at (-7, -7, 1) m becomes (-700, -700, 100) cm.
            const btVector3 At = StartOf(Index) * 100;
            PxRigidDynamic* Box = Physics().createRigidDynamic(PxTransform(PxVec3(At.x(), At.y(), At.z())));
            Box->attachShape(*Physics().createShape(PxBoxGeometry(25, 25, 25), *Material, true));
            // Density 0.001 over the 50 cm cube's 125,000 cubic units gives mass 125, the same
            // mass Bullet's boxes get.
            PxRigidBodyExt::updateMassAndInertia(*Box, 0.001f);
            Scene->addActor(*Box);
        }
        State.ResumeTiming();
        for (int Step = 0; Step < Steps; ++Step) {
            Scene->simulate(Dt);
            // Blocking on results makes each step finish before the next simulate call.
            Scene->fetchResults(true);
        }
        State.PauseTiming();
        Scene->release();
        Material->release();
        State.ResumeTiming();
    }
}

void BM_FallingBoxes_Bullet(benchmark::State& State) {
    for (auto _ : State) {
        State.PauseTiming();
        btDefaultCollisionConfiguration Configuration;
        btCollisionDispatcher Dispatcher(&Configuration);
        btDbvtBroadphase Broadphase;
        btSequentialImpulseConstraintSolver Solver;
        btDiscreteDynamicsWorld World(&Dispatcher, &Broadphase, &Solver, &Configuration);
        World.setGravity(btVector3(0, 0, -9.8f));
        btBoxShape FloorShape(btVector3(50, 50, 0.5f));
        btBoxShape BoxShape(btVector3(0.25f, 0.25f, 0.25f));
        std::vector<std::unique_ptr<btRigidBody>> Bodies;
        // Mass 0 makes the floor a static body in Bullet.
        btRigidBody::btRigidBodyConstructionInfo FloorInfo(0, nullptr, &FloorShape);
        FloorInfo.m_startWorldTransform.setOrigin(btVector3(0, 0, -0.5f));
        Bodies.push_back(std::make_unique<btRigidBody>(FloorInfo));
        World.addRigidBody(Bodies.back().get());
        btVector3 Inertia;
        BoxShape.calculateLocalInertia(125, Inertia);
        for (int Index = 0; Index < BoxCount; ++Index) {
            btRigidBody::btRigidBodyConstructionInfo Info(125, nullptr, &BoxShape, Inertia);
            Info.m_startWorldTransform.setOrigin(StartOf(Index));
            Bodies.push_back(std::make_unique<btRigidBody>(Info));
            World.addRigidBody(Bodies.back().get());
        }
        State.ResumeTiming();
        // With maxSubSteps 0, each call advances exactly Dt, without fixed-step interpolation.
        for (int Step = 0; Step < Steps; ++Step) World.stepSimulation(Dt, 0, Dt);
        State.PauseTiming();
        // Bodies is declared after World, so it is destroyed first; removing the bodies here keeps
        // the world from holding pointers to freed bodies.
        for (auto& Body : Bodies) World.removeRigidBody(Body.get());
        State.ResumeTiming();
    }
}
} // namespace

BENCHMARK(BM_FallingBoxes_StandIn)->Name("FallingBoxes/StandIn")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FallingBoxes_Bullet)->Name("FallingBoxes/Bullet")->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    FRatioReporter Reporter(ERatioTime::Fastest);
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    benchmark::Shutdown();
    Reporter.PrintRatios("StandIn/Bullet time ratios:", "StandIn", "Bullet");
    return 0;
}
