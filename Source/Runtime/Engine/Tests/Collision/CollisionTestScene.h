// A game world with a physics scene and static bodies placed straight through the physics
// engine, each shape carrying the query filter words a body writes: its component id, the
// channels it blocks and overlaps, and its own channel with the simple/complex bits.
#pragma once

#include "../Physics/PhysicsTestBodies.h"
#include "Actors/Actor.h"
#include "Collision/CollisionQueryParams.h"
#include "Components/PrimitiveComponent.h"
#include "Collision/HitResult.h"
#include "Collision/WorldCollision.h"
#include "Engine/Engine.h"
#include "UObject/GarbageCollection.h"
#include "World/World.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

struct FShapeResponses {
    uint32 ComponentId = 1;
    uint32 Blocks = ~0u;
    uint32 Overlaps = 0;
    uint8 Channel = ECC_WorldStatic;
    uint32 Kind = 1;  // 1 simple, 2 complex, 3 both
    physx::PxFilterData Words() const { return physx::PxFilterData(ComponentId, Blocks, Overlaps, (uint32(Channel) << 24) | Kind); }
};

class CollisionSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(StartPhysicsForTests());
        World = UWorld::CreateInPackage(EWorldType::Game, false);
        ASSERT_NE(World->PhysicsScene, nullptr);
        Scene = World->PhysicsScene->GetPhysicsEngineScene(PST_Sync);
        ASSERT_NE(Scene, nullptr);
        Material = GPhysXSDK->createMaterial(0.5f, 0.5f, 0);
    }
    void TearDown() override {
        for (auto& Body : Bodies) {
            physx::PxRigidActor* Actor = Body->SyncActor;
            {
                physx::PxSceneWriteLock Lock(*Scene);
                Scene->removeActor(*Actor);
            }
            Actor->release();
        }
        Material->release();
        World->RemoveFromRoot();
        CollectGarbageBlocking(EObjectFlags(GARBAGE_COLLECTION_KEEPFLAGS));
    }
    // A static body with one shape per geometry (all at its origin plus Offsets), added now.
    FBodyInstance& AddStatic(const FVector& At, std::initializer_list<physx::PxGeometry> Geometries, const FShapeResponses& Responses = {},
                             std::initializer_list<FVector> Offsets = {}) {
        physx::PxRigidStatic* Actor = GPhysXSDK->createRigidStatic(physx::PxTransform(physx::PxVec3(At.X, At.Y, At.Z)));
        auto Offset = Offsets.begin();
        for (const physx::PxGeometry& Geometry : Geometries) {
            physx::PxShape* Shape = GPhysXSDK->createShape(Geometry, *Material, true);
            Shape->setQueryFilterData(Responses.Words());
            if (Offset != Offsets.end()) Shape->setLocalPose(physx::PxTransform(physx::PxVec3(Offset->X, Offset->Y, Offset->Z))), ++Offset;
            Actor->attachShape(*Shape);
        }
        Bodies.push_back(std::make_unique<FBodyInstance>());
        FBodyInstance& Body = *Bodies.back();
        Body.SyncActor = Actor;
        Body.BodyIndex = int32(Bodies.size()) - 1;
        Actor->userData = &Body.EngineUserData;
        physx::PxSceneWriteLock Lock(*Scene);
        Scene->addActor(*Actor);
        return Body;
    }
    // Gives a body an owning (unregistered) primitive component of a new actor.
    UPrimitiveComponent* GiveComponent(FBodyInstance& Body) {
        AActor* Owner = World->SpawnActor<AActor>();
        UPrimitiveComponent* Component = NewObject<UPrimitiveComponent>(Owner, UPrimitiveComponent::StaticClass());
        Body.OwningComponent = Component;
        return Component;
    }
    FBodyInstance& AddBox(const FVector& At, const FVector& Half, const FShapeResponses& Responses = {}) {
        return AddStatic(At, {physx::PxBoxGeometry(Half.X, Half.Y, Half.Z)}, Responses);
    }

    UWorld* World = nullptr;
    physx::PxScene* Scene = nullptr;
    physx::PxMaterial* Material = nullptr;
    std::vector<std::unique_ptr<FBodyInstance>> Bodies;
};
