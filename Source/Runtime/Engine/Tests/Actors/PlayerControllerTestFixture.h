// A game world with clean input settings, player controllers that record the remote calls they
// hand to the network, and a pawn whose input component notes what reaches it.
#pragma once

#include "../Input/InputTestFixture.h"

#include "Actors/Pawn.h"
#include "Actors/PlayerController.h"
#include "Camera/PlayerCameraManager.h"
#include "Components/SceneComponent.h"
#include "Engine/LocalPlayer.h"
#include "Misc/CoreGlobals.h"

#include <string>
#include <utility>
#include <vector>

class ARecordingPlayerController : public APlayerController {
    DECLARE_OBJECT_CLASS(ARecordingPlayerController, APlayerController)
public:
    void SendRemoteCall(FName FunctionName) override { Sent.push_back(ToStd(FunctionName)); }
    void EnterSpectatingState() override {
        ++SpectatingEntries;
        APlayerController::EnterSpectatingState();
    }
    void LeaveSpectatingState() override {
        ++SpectatingLeaves;
        APlayerController::LeaveSpectatingState();
    }
    // The calls sent since the last look, then forgets them.
    std::vector<std::string> TakeSent() { return std::exchange(Sent, {}); }
    static std::string ToStd(FName Name) {
        std::string Out;
        const FString Text = Name.ToString();
        for (const TCHAR* C = *Text; *C; ++C) Out += char(*C);
        return Out;
    }

    std::vector<std::string> Sent;
    int32 SpectatingEntries = 0;
    int32 SpectatingLeaves = 0;
};

class AInputPawn : public APawn {
    DECLARE_OBJECT_CLASS(AInputPawn, APawn)
public:
    // A root to stand on, so the pawn has a place and a facing.
    explicit AInputPawn(const FObjectInitializer& Initializer) : APawn(Initializer) {
        RootComponent = Initializer.CreateDefaultSubobject<USceneComponent>(this, FName(u"Root"));
    }
    void OnJump() {
        if (Journal) Journal->push_back("pawn:jump");
    }
    std::vector<std::string>* Journal = nullptr;
};

class PlayerControllerTest : public InputTest {
protected:
    void TearDown() override {
        for (ULocalPlayer* Player : LocalPlayers) Player->RemoveFromRoot();
        for (UWorld* Extra : ExtraWorlds) Extra->RemoveFromRoot();
        InputTest::TearDown();
    }
    ARecordingPlayerController* SpawnController(UWorld* InWorld) {
        auto* Controller = static_cast<ARecordingPlayerController*>(InWorld->SpawnActor(ARecordingPlayerController::StaticClass()));
        if (!Controller->IsActorInitialized()) Controller->PostInitializeComponents();
        return Controller;
    }
    // A controller played by a local player of this machine.
    ARecordingPlayerController* SpawnLocalController() {
        ARecordingPlayerController* Controller = SpawnController(World);
        ULocalPlayer* Player = NewObject<ULocalPlayer>(GetTransientPackageObject());
        Player->AddToRoot();
        LocalPlayers.Add(Player);
        Controller->AttachPlayer(Player);
        return Controller;
    }
    // A pawn whose input component jumps on the space bar and turns with the mouse.
    AInputPawn* SpawnInputPawn(UWorld* InWorld) {
        AInputPawn* Pawn = static_cast<AInputPawn*>(InWorld->SpawnActor(AInputPawn::StaticClass()));
        Pawn->Journal = &Journal;
        Pawn->InputComponent = NewObject<UInputComponent>(Pawn, UInputComponent::StaticClass());
        Pawn->InputComponent->BindKey(FInputChord(EKeys::SpaceBar), IE_Pressed, Pawn, &AInputPawn::OnJump);
        Pawn->InputComponent->BindAxisKey<APawn>(EKeys::MouseX, Pawn, &APawn::AddControllerYawInput);
        return Pawn;
    }
    UWorld* MakeWorld(ENetMode NetMode) {
        UWorld* Extra = UWorld::CreateInPackage(EWorldType::Game, false);
        Extra->NetMode = NetMode;
        ExtraWorlds.Add(Extra);
        return Extra;
    }
    // One frame of the world (a new frame number lets every tick function run again).
    void Tick(float Delta = 0.1f) {
        ++GFrameCounter;
        World->Tick(LEVELTICK_All, Delta);
    }

    TArray<ULocalPlayer*> LocalPlayers;
    TArray<UWorld*> ExtraWorlds;
};
