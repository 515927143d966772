// A physics scene that steps whole world frames, with simulated boxes made by body creation
// from a real body setup: what joint and handle tests put their bodies in.
#pragma once

#include "BodyTestHelpers.h"
#include "Physics/PhysScene.h"
#include "Physics/PhysicsEngine.h"

#include <gtest/gtest.h>

#include <memory>

class ConstraintTestScene : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(StartPhysicsForTests());
        Scene = std::make_unique<FPhysScene>();
        Setup = NewBodySetup();
        FKBoxElem Box;
        Box.X = Box.Y = Box.Z = 40.0f;
        Setup->AggGeom.BoxElems.Add(Box);
    }
    void TearDown() override {
        for (auto& Body : Bodies) Body->TermBody();
        Scene.reset();
        if (FPhysicsCommandQueue* Queue = GetPhysicsCommandQueue()) Queue->RunAndEmpty();
    }
    // A 40-unit box at At: simulated (with gravity as asked), or static.
    FBodyInstance& MakeBox(const FVector& At, bool bSimulate = true, bool bGravity = true, FBodyInstance* Into = nullptr,
                           UPrimitiveComponent* Owner = nullptr) {
        if (Into == nullptr) {
            Bodies.push_back(std::make_unique<FBodyInstance>());
            Into = Bodies.back().get();
        }
        FBodyOwnerFacts Facts;
        Facts.bMovable = bSimulate;
        Into->bSimulatePhysics = bSimulate;
        Into->bEnableGravity = bGravity;
        Into->InitBody(Setup, FTransform(FQuat::Identity, At), Owner, Facts, Scene.get());
        Scene->ApplyPendingMembership();
        return *Into;
    }
    void StepFrames(int32 Frames, float DeltaSeconds = 1.0f / 60) {
        const FVector Gravity(0, 0, -980);
        for (int32 Frame = 0; Frame < Frames; ++Frame) {
            Scene->SetFrameParameters(&Gravity, DeltaSeconds, 1.0f / 30);
            Scene->StartFrame();
            Scene->StartClothAndAsyncScenes();
            Scene->EndFrame();
        }
    }
    static FVector PositionOf(const FBodyInstance& Body) { return Body.GetWorldTransform().GetTranslation(); }

    std::unique_ptr<FPhysScene> Scene;
    UBodySetup* Setup = nullptr;
    std::vector<std::unique_ptr<FBodyInstance>> Bodies;
};
