// A game world with a real physics scene for the physics components: actors owning primitives
// whose bodies the fixture makes (registration does not make them yet), components ticked by
// hand in frame order, and the primitives following their simulated bodies after each step.
#pragma once

#include "BodyTestHelpers.h"

#include "Actors/Actor.h"
#include "Components/PrimitiveComponent.h"
#include "Engine/Engine.h"
#include "Physics/PhysScene.h"
#include "UObject/GarbageCollection.h"
#include "World/World.h"

#include <gtest/gtest.h>

#include <vector>

class PhysicsComponentTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(StartPhysicsForTests());
        World = UWorld::CreateInPackage(EWorldType::Game, false);
        ASSERT_NE(World->PhysicsScene, nullptr);
    }
    void TearDown() override {
        for (UPrimitiveComponent* Primitive : Primitives) Primitive->BodyInstance.TermBody();
        World->RemoveFromRoot();
        CollectGarbageBlocking(EObjectFlags(GARBAGE_COLLECTION_KEEPFLAGS));
    }
    // A registered box primitive of full size Size at At, root of a new actor unless Owner is
    // given; static unless bDynamic, simulating unless bKinematic.
    UPrimitiveComponent* AddBox(const FVector& At, float Size, bool bDynamic, bool bKinematic = false, AActor* Owner = nullptr) {
        if (Owner == nullptr) Owner = World->SpawnActor<AActor>();
        UPrimitiveComponent* Box = NewObject<UPrimitiveComponent>(Owner, UPrimitiveComponent::StaticClass());
        if (Owner->RootComponent == nullptr) Owner->AssignRootComponent(Box);
        Box->SetWorldLocation(At);
        Box->RegisterComponentWithWorld(World);
        UBodySetup* Setup = NewBodySetup();
        FKBoxElem Elem;
        Elem.X = Elem.Y = Elem.Z = Size;
        Setup->AggGeom.BoxElems.Add(Elem);
        // The box answers complex traces too, as the springs' sweeps are.
        Setup->CollisionTraceFlag = CTF_UseSimpleAsComplex;
        FBodyOwnerFacts Facts;
        Facts.bMovable = bDynamic;
        Box->BodyInstance.bSimulatePhysics = bDynamic && !bKinematic;
        Box->BodyInstance.InitBody(Setup, Box->GetComponentTransform(), Box, Facts, World->PhysicsScene);
        Primitives.push_back(Box);
        return Box;
    }
    template <typename T> T* AddAttached(USceneComponent* Parent, const FRotator& Rotation = FRotator(0, 0, 0)) {
        T* Component = NewObject<T>(Parent->GetOwner(), T::StaticClass());
        Component->AttachTo(Parent);
        Component->SetRelativeRotation(Rotation);
        Component->RegisterComponentWithWorld(World);
        return Component;
    }
    // One frame: the given components tick, physics steps, simulated primitives follow.
    void StepFrame(std::initializer_list<UActorComponent*> Ticking, float DeltaTime = 1.0f / 60) {
        for (UActorComponent* Component : Ticking) Component->TickComponent(DeltaTime, LEVELTICK_All, Component->PrimaryComponentTick);
        const FVector Gravity(0, 0, -980);
        FPhysScene& Scene = *World->PhysicsScene;
        Scene.SetFrameParameters(&Gravity, DeltaTime, 1.0f / 30);
        Scene.StartFrame();
        Scene.StartClothAndAsyncScenes();
        Scene.EndFrame();
        for (UPrimitiveComponent* Primitive : Primitives) {
            if (!Primitive->BodyInstance.IsSimulatingPhysics()) continue;
            const FTransform Pose = Primitive->BodyInstance.GetWorldTransform();
            Primitive->MoveComponent(Pose.GetTranslation() - Primitive->GetComponentLocation(), Pose.GetRotation(), false, nullptr,
                                     MOVECOMP_SkipPhysicsMove);
        }
    }

    UWorld* World = nullptr;
    std::vector<UPrimitiveComponent*> Primitives;
};
