// A controller that records the input its player's viewport hands it, and a game whose world
// context shows through a game viewport client, for tests of local players and the client.
#pragma once

#include "Actors/Controller.h"
#include "EngineTestFixture.h"
#include "../InMemoryConfigForTests.h"
#include "Engine/GameViewportClient.h"
#include "Engine/Viewport.h"
#include "Engine/WorldContext.h"
#include "UObject/GarbageCollection.h"

class AInputRecordingController : public AController {
    DECLARE_OBJECT_CLASS(AInputRecordingController, AController)
public:
    explicit AInputRecordingController(const FObjectInitializer& Initializer) : AController(Initializer) {}
    bool InputKey(const FKey& Key, EInputEvent EventType, float, bool) override {
        Keys.Add(Key.GetFName());
        return bConsumes;
    }
    bool InputAxis(const FKey& Key, float Delta, float, int32, bool) override {
        AxisDeltas.Add(Delta);
        return bConsumes;
    }
    bool InputMotion(const FVector&, const FVector&, const FVector&, const FVector&) override { return ++Motions, bConsumes; }
    void FlushPressedKeys() override { ++Flushes; }
    EMouseCursor::Type GetMouseCursor() const override { return EMouseCursor::Crosshairs; }
    void GetPlayerViewPoint(FVector& OutLocation, FRotator& OutRotation) const override {
        OutLocation = ViewLocation;
        OutRotation = ViewRotation;
    }

    bool bConsumes = true;
    TArray<FName> Keys;
    TArray<float> AxisDeltas;
    int32 Motions = 0;
    int32 Flushes = 0;
    FVector ViewLocation = FVector::ZeroVector;
    FRotator ViewRotation;
};

class FViewportClientTest : public FEngineTest {
protected:
    // A game client with NumPlayers players (controllers 0, 1, ...) in a client world.
    void MakeClientGame(int32 NumPlayers) {
        ReleaseWorld();
        Setup.World = UWorld::CreateInPackage(EWorldType::Game, false);
        Setup.World->NetMode = NM_Client;
        Setup.GameInstance = NewObject<UGameInstance>(Engine);
        Setup.GameInstance->InitForGameEngine();
        Setup.World->OwningGameInstance = Setup.GameInstance;
        FWorldContext& Context = *Setup.GameInstance->GetWorldContext();
        Context.SetCurrentWorld(Setup.World);
        Client = NewObject<UGameViewportClient>(Engine, ClientClass);
        Client->Init(Context, Setup.GameInstance);
        Context.GameViewport = Client;
        for (int32 Index = 0; Index < NumPlayers; ++Index) {
            FString Error;
            ULocalPlayer* Player = Setup.GameInstance->CreateLocalPlayer(Index, Error, false);
            ASSERT_NE(Player, nullptr);
            Player->PendingLevelPlayerControllerClass = AInputRecordingController::StaticClass();
        }
    }
    void TearDown() override {
        ReleaseWorld();
        FEngineTest::TearDown();
        // The worlds hold physics scenes that only their destruction releases.
        CollectGarbageBlocking(EObjectFlags(GARBAGE_COLLECTION_KEEPFLAGS));
    }
    void ReleaseWorld() {
        if (!Setup.World) return;
        Setup.World->CleanupWorld();
        // The game instance's context would keep the world (and its physics scene) alive.
        Engine->RemoveWorldContext(Setup.World);
        Setup.World->RemoveFromRoot();
        Setup.World = nullptr;
    }
    AInputRecordingController* SpawnControllerOf(int32 PlayerIndex) {
        ULocalPlayer* Player = Setup.GameInstance->GetLocalPlayers()[PlayerIndex];
        FString Error;
        EXPECT_TRUE(Player->SpawnPlayActor(FString(), Error, Setup.World));
        return static_cast<AInputRecordingController*>(Player->GetController());
    }

    FInMemoryConfigForTests Config{u"ViewportTestEngine.ini", u"[/Script/EngineSettings.GameMapsSettings]\nbUseSplitscreen=True\n",
                                   u"ViewportTestGame.ini", u""};
    EngineTest::FGameSetup Setup{};
    UGameViewportClient* Client = nullptr;
    // The class MakeClientGame makes the client of.
    UClass* ClientClass = UGameViewportClient::StaticClass();
    FViewport Viewport;
};
