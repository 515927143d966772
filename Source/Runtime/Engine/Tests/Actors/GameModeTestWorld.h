// A game world run by a test game mode, with player starts placed in it, for the game mode tests.
#pragma once

#include "../Engine/EngineTestFixture.h"

#include "Actors/Controller.h"
#include "Actors/GameMode.h"
#include "Actors/GameState.h"
#include "Actors/Pawn.h"
#include "Actors/PlayerStart.h"
#include "Actors/PlayerState.h"
#include "Components/SceneComponent.h"
#include "Math/Quat.h"
#include "Math/Transform.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/GarbageCollection.h"
#include "World/ActorSpawnOptions.h"
#include "World/World.h"
#include "World/WorldSettings.h"

#include <string>
#include <vector>

// A pawn that stands somewhere: a scene component is its root.
class AGameModeTestPawn : public APawn {
    DECLARE_OBJECT_CLASS(AGameModeTestPawn, APawn)
public:
    explicit AGameModeTestPawn(const FObjectInitializer& Initializer) : APawn(Initializer) {
        AssignRootComponent(Initializer.CreateDefaultSubobject<USceneComponent>(this, FName(u"Root")));
    }
};

class ATestGameMode : public AGameMode {
    DECLARE_OBJECT_CLASS(ATestGameMode, AGameMode)
public:
    explicit ATestGameMode(const FObjectInitializer& Initializer) : AGameMode(Initializer) {
        DefaultPawnClass = AGameModeTestPawn::StaticClass();
        DefaultPlayerName = u"Guest";
    }
    bool ReadyToEndMatch() override { return bEndAtOnce; }
    void K2_OnSetMatchState(FName NewState) override { StateEvents.push_back(NewState); }
    void K2_OnRestartPlayer(AController* NewPlayer) override { ++Restarts; }

    bool bEndAtOnce = false;
    std::vector<FName> StateEvents;
    int32 Restarts = 0;
};

// The player controller class is not complete here: a controller of that class is handled as the
// controller it is.
inline AController* AsController(APlayerController* Player) { return reinterpret_cast<AController*>(Player); }
inline APlayerController* AsPlayer(AController* Controller) { return reinterpret_cast<APlayerController*>(Controller); }

class FGameModeTest : public ::testing::Test {
protected:
    void SetUp() override {
        EngineTest::StartObjectSystem();
        World = UWorld::CreateInPackage(EWorldType::Game, false);
        World->GetWorldSettings()->DefaultGameMode = ATestGameMode::StaticClass();
    }
    void TearDown() override {
        World->RemoveFromRoot();
        CollectGarbageBlocking(EObjectFlags(GARBAGE_COLLECTION_KEEPFLAGS));
    }
    APlayerStart* AddStart(const FVector& Location, const FRotator& Rotation, const TCHAR* Tag = nullptr, UClass* Class = nullptr) {
        FActorSpawnOptions Options;
        auto* Start = static_cast<APlayerStart*>(
            World->SpawnActor(Class ? Class : APlayerStart::StaticClass(), &Location, &Rotation, Options));
        if (!Start) return nullptr;
        // Placed as a level designer would: the spawn leaves the placement to its caller.
        Start->SetActorTransform(FTransform(Rotation.Quaternion(), Location));
        if (Tag) Start->PlayerStartTag = FName(Tag);
        return Start;
    }
    // The map opened for play: game mode chosen and actors initialised (play not begun).
    ATestGameMode* OpenMap(const TCHAR* URLText = u"/Game/Maps/House") {
        const FURL URL(nullptr, URLText, TRAVEL_Absolute);
        World->SetGameMode(URL);
        World->InitializeActorsForPlay(URL, true);
        return static_cast<ATestGameMode*>(World->AuthorityGameMode);
    }
    AController* Join(const TCHAR* URLText, FString* OutError = nullptr) {
        FString Error;
        APlayerController* Player = World->SpawnPlayerController(nullptr, ROLE_SimulatedProxy, FURL(nullptr, URLText, TRAVEL_Absolute), FString(), Error);
        if (OutError) *OutError = Error;
        return AsController(Player);
    }

    UWorld* World = nullptr;
};
