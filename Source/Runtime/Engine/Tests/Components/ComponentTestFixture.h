// A game world with actors and journaling components, for the component tests.
#pragma once

#include "../Engine/EngineTestFixture.h"
#include "../Physics/PhysicsTestBodies.h"

#include "Actors/Actor.h"
#include "Components/SceneComponent.h"
#include "Misc/CoreGlobals.h"
#include "Tick/TickTaskManager.h"
#include "UObject/GarbageCollection.h"
#include "World/Level.h"

#include <string>
#include <vector>

// Counts the registration hooks the actor gets.
class AComponentHostActor : public AActor {
    DECLARE_OBJECT_CLASS(AComponentHostActor, AActor)
public:
    void AfterAllComponentsRegistered() override { ++RegisteredCalls; }
    void AfterAllComponentsUnregistered() override { ++UnregisteredCalls; }
    int32 RegisteredCalls = 0;
    int32 UnregisteredCalls = 0;
};

// A scene component that notes its registration and ticks in a shared journal.
class UJournalComponent : public USceneComponent {
    DECLARE_OBJECT_CLASS(UJournalComponent, USceneComponent)
public:
    void OnRegister() override {
        USceneComponent::OnRegister();
        if (Journal) Journal->push_back("register " + Label);
    }
    void TickComponent(float DeltaSeconds, ELevelTick, FActorComponentTickFunction&) override {
        LastDelta = DeltaSeconds;
        ++Ticks;
        if (Journal) Journal->push_back("tick " + Label);
    }
    std::vector<std::string>* Journal = nullptr;
    std::string Label;
    float LastDelta = 0.0f;
    int32 Ticks = 0;
};

// A plain (non-scene) component kind, for class queries.
class UPlainTestComponent : public UActorComponent {
    DECLARE_OBJECT_CLASS(UPlainTestComponent, UActorComponent)
};

class ComponentTest : public ::testing::Test {
protected:
    void SetUp() override {
        EngineTest::StartObjectSystem();
        if (bWithPhysics) {
            ASSERT_TRUE(StartPhysicsForTests());
        }
        World = UWorld::CreateInPackage(EWorldType::Game, false);
        Actor = World->SpawnActor<AComponentHostActor>();
        ASSERT_NE(Actor, nullptr);
        // Spawning registered the (then empty) component set once; count only the tests' own.
        Actor->RegisteredCalls = 0;
    }
    void TearDown() override {
        World->RemoveFromRoot();
        CollectGarbageBlocking(EObjectFlags(GARBAGE_COLLECTION_KEEPFLAGS));
    }
    UJournalComponent* Make(const char* Label, AActor* Owner = nullptr) {
        UJournalComponent* Component = NewObject<UJournalComponent>(Owner ? Owner : Actor, UJournalComponent::StaticClass());
        Component->Journal = &Journal;
        Component->Label = Label;
        return Component;
    }
    void Frame(float Delta = 0.1f) {
        ++GFrameCounter;
        World->Tick(LEVELTICK_All, Delta);
    }
    // Worlds made after physics started get a physics scene, which primitives' bodies need.
    bool bWithPhysics = false;
    UWorld* World = nullptr;
    AComponentHostActor* Actor = nullptr;
    std::vector<std::string> Journal;
};
