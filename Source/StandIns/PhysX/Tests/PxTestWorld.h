// One foundation and SDK for the whole test program (the stand-in allows one per process), in
// centimetres as the engine uses it, and a helper scene with a ground box.
#pragma once

#include "PxCooking.h"
#include "PxD6Joint.h"
#include "PxScene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Records every error the SDK reports, in order, so tests can clear the list before a call and
// then check how many messages followed or what the last one says.
struct FRecordedErrors : physx::PxErrorCallback {
    std::vector<std::string> Messages;
    void reportError(physx::PxErrorCode::Enum, const char* Message, const char*, int) override { Messages.push_back(Message); }
};

inline FRecordedErrors& TestErrors() {
    static FRecordedErrors Errors;
    return Errors;
}

// Built once on first call and shared by every test; the foundation gets TestErrors as its error
// callback, so all SDK errors land in that recorder.
inline physx::PxPhysics& TestPhysics() {
    static physx::PxPhysics* Physics = [] {
        physx::PxFoundation* Foundation = physx::PxCreateFoundation(physx::PX_PHYSICS_VERSION, TestErrors());
        physx::PxTolerancesScale Scale;
        // Tolerances for centimetre units; scenes and cooking copy this scale, which fits the -980
        // gravity set in SetUp.
        Scale.length = 100;
        Scale.speed = 1000;
        Scale.mass = 100;
        return physx::PxCreatePhysics(physx::PX_PHYSICS_VERSION, *Foundation, Scale);
    }();
    return *Physics;
}

// Two triangles making a 200 x 200 floor at height Z, triangle 1 on the +X half.
inline physx::PxTriangleMesh* CookFloor(physx::PxReal Z) {
    using namespace physx;
    const PxVec3 Points[] = {{-100, -100, Z}, {100, -100, Z}, {100, 100, Z}, {-100, 100, Z}};
    // The diagonal from point 0 to point 2 splits the square: triangle 1 (points 0, 1, 2) covers y
    // < x, such as (60, -60), and triangle 0 covers y > x.
    const PxU32 Triangles[] = {0, 2, 3, 0, 1, 2};
    PxTriangleMeshDesc Desc;
    Desc.points = {Points, sizeof(PxVec3), 4};
    Desc.triangles = {Triangles, 3 * sizeof(PxU32), 2};
    // Cooked into memory and read straight back, so no file is involved.
    PxCooking* Cooking = PxCreateCooking(PX_PHYSICS_VERSION, *PxGetFoundation(), PxCookingParams(TestPhysics().getTolerancesScale()));
    PxDefaultMemoryOutputStream Out;
    EXPECT_TRUE(Cooking->cookTriangleMesh(Desc, Out));
    Cooking->release();
    PxDefaultMemoryInputData In(Out.getData(), Out.getSize());
    return TestPhysics().createTriangleMesh(In);
}

class PhysXScene : public ::testing::Test {
protected:
    // Clears the shared error log so each test sees only its own messages; Shader and Events are
    // read here, so derived fixtures set them before calling this.
    void SetUp() override {
        TestErrors().Messages.clear();
        Material = TestPhysics().createMaterial(0.6f, 0.6f, 0);
        physx::PxSceneDesc Desc(TestPhysics().getTolerancesScale());
        Desc.gravity = physx::PxVec3(0, 0, -980);
        Desc.filterShader = Shader;
        Desc.simulationEventCallback = Events;
        Scene = TestPhysics().createScene(Desc);
    }
    void TearDown() override {
        // Releasing a scene leaves its joints and actors to their owner.
        for (physx::PxD6Joint* Joint : std::vector<physx::PxD6Joint*>(Scene->Joints)) Joint->release();
        for (physx::PxRigidActor* Actor : std::vector<physx::PxRigidActor*>(Scene->Actors)) Actor->release();
        Scene->release();
        Material->release();
    }
    // A static box whose top face is at height 0.
    physx::PxRigidStatic* AddGround() {
        // Centre at -50 with half-height 50 puts the top face at 0.
        physx::PxRigidStatic* Ground = TestPhysics().createRigidStatic(physx::PxTransform(physx::PxVec3(0, 0, -50)));
        Ground->attachShape(*TestPhysics().createShape(physx::PxBoxGeometry(5000, 5000, 50), *Material, true));
        Scene->addActor(*Ground);
        return Ground;
    }
    physx::PxRigidDynamic* AddBox(const physx::PxVec3& At, physx::PxReal Half = 50) {
        physx::PxRigidDynamic* Box = TestPhysics().createRigidDynamic(physx::PxTransform(At));
        Box->attachShape(*TestPhysics().createShape(physx::PxBoxGeometry(Half, Half, Half), *Material, true));
        // Density is 0.001 per cubic centimetre, so the default 100 cm cube weighs 1,000,000 ×
        // 0.001 = 1000.
        physx::PxRigidBodyExt::updateMassAndInertia(*Box, 0.001f);
        Scene->addActor(*Box);
        return Box;
    }
    // Each step blocks in fetchResults, so state is current on return; Step(60) is one second.
    void Step(int Steps, physx::PxReal Dt = 1.0f / 60) {
        for (int Index = 0; Index < Steps; ++Index) {
            Scene->simulate(Dt);
            Scene->fetchResults(true);
        }
    }
    physx::PxSimulationFilterShader Shader = &physx::PxDefaultSimulationFilterShader;
    physx::PxSimulationEventCallback* Events = nullptr;
    physx::PxMaterial* Material = nullptr;
    physx::PxScene* Scene = nullptr;
};
