// A game world without physics for tests of what an actor does by itself: its tick, life span,
// world limits, damage, network answers and debug lines.
#pragma once

#include "../Engine/EngineTestFixture.h"

#include "Actors/Actor.h"
#include "Components/SceneComponent.h"
#include "Misc/CoreGlobals.h"
#include "UObject/GarbageCollection.h"
#include "World/World.h"
#include "World/WorldSettings.h"

#include <gtest/gtest.h>

class ActorWorldTest : public ::testing::Test {
protected:
    void SetUp() override {
        EngineTest::StartObjectSystem();
        World = UWorld::CreateInPackage(EWorldType::Game, false);
        Settings = World->GetWorldSettings();
        ASSERT_NE(Settings, nullptr);
    }
    void TearDown() override {
        World->RemoveFromRoot();
        CollectGarbageBlocking(EObjectFlags(GARBAGE_COLLECTION_KEEPFLAGS));
    }
    // One engine frame: a new frame number lets every tick function run again.
    void Frame(float Delta = 0.1f) {
        ++GFrameCounter;
        World->Tick(LEVELTICK_All, Delta);
    }
    // An actor of class T with a registered scene root at Location.
    template <typename T = AActor>
    T* SpawnPlaced(const FVector& Location) {
        T* Actor = World->SpawnActor<T>();
        USceneComponent* Root = NewObject<USceneComponent>(Actor, USceneComponent::StaticClass());
        Actor->AssignRootComponent(Root);
        Root->SetWorldLocation(Location);
        Root->RegisterComponentWithWorld(World);
        return Actor;
    }

    UWorld* World = nullptr;
    AWorldSettings* Settings = nullptr;
};
