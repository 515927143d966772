// A game world with a real physics scene and box primitives owned by actors. Primitives do not
// create their bodies on registration yet, so the fixture makes each body itself: walls go into
// the scene; a mover's body holds its shapes outside the scene (its sweeps read the shapes, and a
// body left behind at the start of a move must not block the mover).
#pragma once

#include "../Physics/BodyTestHelpers.h"

#include "Actors/Actor.h"
#include "Components/PrimitiveComponent.h"
#include "Engine/Engine.h"
#include "Math/BoxSphereBounds.h"
#include "Physics/PhysScene.h"
#include "UObject/GarbageCollection.h"
#include "World/World.h"

#include <gtest/gtest.h>

#include <vector>

// A box of HalfExtent around its location.
class UTestBoxComponent : public UPrimitiveComponent {
    DECLARE_OBJECT_CLASS(UTestBoxComponent, UPrimitiveComponent)
public:
    explicit UTestBoxComponent(const FObjectInitializer& Initializer) : UPrimitiveComponent(Initializer) {}
    FBoxSphereBounds ComputeBounds(const FTransform& LocalToWorld) const override {
        return FBoxSphereBounds(LocalToWorld.GetTranslation(), HalfExtent, HalfExtent.Size());
    }
    FVector HalfExtent = FVector(10, 10, 10);
};

class MovementTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(StartPhysicsForTests());
        World = UWorld::CreateInPackage(EWorldType::Game, false);
        ASSERT_NE(World->PhysicsScene, nullptr);
    }
    void TearDown() override {
        for (UTestBoxComponent* Box : Boxes) Box->BodyInstance.TermBody();
        World->RemoveFromRoot();
        CollectGarbageBlocking(EObjectFlags(GARBAGE_COLLECTION_KEEPFLAGS));
    }
    // A registered box at At owned by Owner (its root when it has none), with its body made.
    UTestBoxComponent* AddBox(AActor* Owner, const FVector& At, const FVector& Half, bool bInScene) {
        UTestBoxComponent* Box = NewObject<UTestBoxComponent>(Owner, UTestBoxComponent::StaticClass());
        Box->HalfExtent = Half;
        if (Owner->RootComponent == nullptr) Owner->AssignRootComponent(Box);
        Box->SetWorldLocation(At);
        Box->RegisterComponentWithWorld(World);
        UBodySetup* Setup = NewBodySetup();
        FKBoxElem Elem;
        Elem.X = Half.X * 2;
        Elem.Y = Half.Y * 2;
        Elem.Z = Half.Z * 2;
        Setup->AggGeom.BoxElems.Add(Elem);
        Box->BodyInstance.InitBody(Setup, Box->GetComponentTransform(), Box, bInScene ? World->PhysicsScene : nullptr);
        Boxes.push_back(Box);
        return Box;
    }
    // A wall actor whose near face is at X = FaceX, reaching far along Y and Z.
    UTestBoxComponent* AddWallAtX(float FaceX) {
        AActor* Wall = World->SpawnActor<AActor>();
        return AddBox(Wall, FVector(FaceX + 10, 0, 0), FVector(10, 400, 400), true);
    }

    UWorld* World = nullptr;
    std::vector<UTestBoxComponent*> Boxes;
};
