// A game engine object as GEngine over a started object system, for tests of the engine object.
#pragma once

#include "../../../CoreUObject/Tests/ObjectTestHelpers.h"
#include "Actors/GameMode.h"
#include "Engine/GameEngine.h"
#include "Engine/GameInstance.h"
#include "Engine/GameViewportClient.h"
#include "Engine/LocalPlayer.h"
#include "Misc/CommandLine.h"
#include "Misc/OutputDevice.h"
#include "UObject/ObjectInitializer.h"
#include "World/World.h"

#include <gtest/gtest.h>

// Swallows what a console command answers.
class FNullOutput : public FOutputDevice {
public:
    void Serialize(const TCHAR*, EVerbosityLevel::Type, const FName&) override {}
};

namespace EngineTest {

// The object system as the engine loop starts it, once per test program.
inline void StartObjectSystem() {
    static const bool bStarted = [] {
        // Default objects of config classes read the ini files while the object system starts,
        // and reading them consults the command line.
        if (!FCommandLine::IsInitialized()) FCommandLine::Set(u"");
        ObjectTest::StartObjectSystemForTests();
        return true;
    }();
    (void)bStarted;
}

template <typename T>
T* MakeObject() {
    T* Object = NewObject<T>(GetTransientPackageObject());
    Object->AddToRoot();
    return Object;
}

// A world of Type played by a game instance with NumLocalPlayers players (controllers 0, 1, ...)
// and, when NumPlayers >= 0, an authority game mode.
struct FGameSetup {
    UWorld* World;
    UGameInstance* GameInstance;
};
inline FGameSetup MakeGame(EWorldType::Type Type, int32 NumLocalPlayers, int32 NumPlayers = -1) {
    FGameSetup Setup{MakeObject<UWorld>(), MakeObject<UGameInstance>()};
    Setup.World->WorldType = Type;
    for (int32 Index = 0; Index < NumLocalPlayers; ++Index) {
        ULocalPlayer* Player = NewObject<ULocalPlayer>(GEngine ? static_cast<UObject*>(GEngine) : GetTransientPackageObject());
        Player->ControllerId = Index;
        Setup.GameInstance->LocalPlayers.Add(Player);
    }
    Setup.World->OwningGameInstance = Setup.GameInstance;
    if (NumPlayers >= 0) {
        Setup.World->AuthorityGameMode = MakeObject<AGameMode>();
        Setup.World->AuthorityGameMode->NumPlayers = NumPlayers;
    }
    return Setup;
}

} // namespace EngineTest

class FEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        EngineTest::StartObjectSystem();
        Engine = EngineTest::MakeObject<UGameEngine>();
        SavedEngine = GEngine;
        GEngine = Engine;
    }
    void TearDown() override {
        GEngine = SavedEngine;
        Engine->RemoveFromRoot();
    }
    // A context of Type holding Setup's world and game instance.
    FWorldContext& AddContext(EWorldType::Type Type, const EngineTest::FGameSetup& Setup) {
        FWorldContext& Context = Engine->AddWorldContext(Type);
        Context.OwningGameInstance = Setup.GameInstance;
        Context.SetCurrentWorld(Setup.World);
        return Context;
    }

    UGameEngine* Engine = nullptr;
    UEngine* SavedEngine = nullptr;
};
