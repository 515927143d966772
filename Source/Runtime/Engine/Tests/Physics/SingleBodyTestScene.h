// A physics scene with bodies made from body setups by InitBody, for the tests that change
// live bodies or query one body: setups of boxes, spheres, capsules and hulls, a component to
// own a body where a query needs one, and whole frames stepped under gravity.
#pragma once

#include "BodyTestHelpers.h"

#include "Components/PrimitiveComponent.h"
#include "Physics/PhysScene.h"
#include "Physics/PhysicsEngine.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>

class SingleBodyTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(StartPhysicsForTests());
        Scene = std::make_unique<FPhysScene>();
    }
    void TearDown() override {
        for (FBodyInstance& Body : Made) Body.TermBody();
        Scene.reset();
        if (FPhysicsCommandQueue* Queue = GetPhysicsCommandQueue()) Queue->RunAndEmpty();
    }
    static UBodySetup* BoxSetup(float FullSize, const FVector& Center = FVector(0, 0, 0)) {
        UBodySetup* Setup = NewBodySetup();
        FKBoxElem Box;
        Box.X = Box.Y = Box.Z = FullSize;
        Box.Center = Center;
        Setup->AggGeom.BoxElems.Add(Box);
        return Setup;
    }
    static UBodySetup* SphereSetup(float Radius) {
        UBodySetup* Setup = NewBodySetup();
        FKSphereElem Sphere;
        Sphere.Radius = Radius;
        Setup->AggGeom.SphereElems.Add(Sphere);
        return Setup;
    }
    static UBodySetup* CapsuleSetup(float Radius, float Length) {
        UBodySetup* Setup = NewBodySetup();
        FKSphylElem Capsule;
        Capsule.Radius = Radius;
        Capsule.Length = Length;
        Setup->AggGeom.SphylElems.Add(Capsule);
        return Setup;
    }
    static UBodySetup* HullSetup(float Half) {
        UBodySetup* Setup = NewBodySetup();
        Setup->AggGeom.ConvexElems.Add(MakeConvexBox(Half));
        return Setup;
    }
    static FTransform At(float X, float Y, float Z) { return FTransform(FQuat::Identity, FVector(X, Y, Z)); }
    // A component standing at Transform, as queries that place shapes by their owner need.
    static UPrimitiveComponent* OwnerAt(const FTransform& Transform) {
        UPrimitiveComponent* Component = NewObject<UPrimitiveComponent>(GetTransientPackageObject());
        Component->RelativeLocation = Transform.GetTranslation();
        Component->RelativeScale3D = Transform.GetScale3D();
        Component->UpdateComponentToWorld();
        return Component;
    }
    // A body in the scene: static unless bDynamic; a dynamic body simulates unless bKinematic.
    // The fixture owns the body and terminates it after the test.
    FBodyInstance& Make(UBodySetup* Setup, const FTransform& Transform, bool bDynamic = false, bool bKinematic = false,
                        UPrimitiveComponent* Owner = nullptr) {
        FBodyInstance& Body = Made.emplace_back();
        FBodyOwnerFacts Facts;
        Facts.bMovable = bDynamic;
        Body.bSimulatePhysics = bDynamic && !bKinematic;
        Body.InitBody(Setup, Transform, Owner, Facts, Scene.get());
        return Body;
    }
    void StepFrames(int32 Count) {
        const FVector Gravity(0, 0, -980);
        for (int32 Frame = 0; Frame < Count; ++Frame) {
            Scene->SetFrameParameters(&Gravity, 1.0f / 60, 1.0f / 30);
            Scene->StartFrame();
            Scene->StartClothAndAsyncScenes();
            Scene->EndFrame();
        }
    }
    // Where a downward trace from high above (X, Y) first meets the body; NaN for a miss.
    static float TopAt(const FBodyInstance& Body, float X, float Y) {
        FHitResult Hit;
        if (!Body.LineTrace(Hit, FVector(X, Y, 2000), FVector(X, Y, -2000), false)) return std::nanf("");
        return Hit.ImpactPoint.Z;
    }
    static physx::PxShape* OnlyShape(const FBodyInstance& Body) {
        TArray<physx::PxShape*> Shapes;
        Body.GetAllShapes(Shapes);
        return Shapes.Num() == 1 ? Shapes[0] : nullptr;
    }

    std::unique_ptr<FPhysScene> Scene;
    std::deque<FBodyInstance> Made;  // stable addresses: shapes and welds point at bodies
};
