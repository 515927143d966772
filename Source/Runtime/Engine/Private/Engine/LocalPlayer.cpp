/*
 * Ties a local player to its viewport client, controller index and controller, and routes its
 * console commands. The world and game instance are reached through the viewport client, so until
 * AttachToViewportClient has run they read as null and GetNetPlayerIndex reports 255.
 * SpawnPlayActor creates the controller, and AssignPlayerController keeps Controller and
 * PlayerController in step. Exec tries the player's own commands first, then its player
 * controller's objects, then the engine.
 */
#include "Engine/LocalPlayer.h"

#include "Actors/Controller.h"
#include "Actors/PlayerController.h"
#include "Engine/Engine.h"
#include "Engine/GameInstance.h"
#include "Engine/GameViewportClient.h"
#include "Engine/WorldContext.h"
#include "Misc/Parse.h"
#include "UObject/NativeClass.h"
#include "UObject/NumericProperty.h"
#include "World/URL.h"
#include "World/World.h"

IMPLEMENT_OBJECT_CLASS(UPlayer, u"/Script/Engine", 0) {}
IMPLEMENT_OBJECT_CLASS(ULocalPlayer, u"/Script/Engine", 0) {
    // Registers ControllerId with the class's reflection data so it can be read and set by name.
    Builder.Property(u"ControllerId", &ULocalPlayer::ControllerId);
}

ULocalPlayer::ULocalPlayer(const FObjectInitializer& Initializer) : UPlayer(Initializer) {}

void ULocalPlayer::OnAddedToGame(UGameViewportClient* InViewportClient, int32 InControllerId) {
    AttachToViewportClient(InViewportClient, InControllerId);
}

void ULocalPlayer::AttachToViewportClient(UGameViewportClient* InViewportClient, int32 InControllerId) {
    ViewportClient = InViewportClient;
    ControllerId = InControllerId;
}

UWorld* ULocalPlayer::GetWorld() const { return ViewportClient ? ViewportClient->GetWorld() : nullptr; }

UGameInstance* ULocalPlayer::GetGameInstance() const { return ViewportClient ? ViewportClient->GetGameInstance() : nullptr; }

// The index is this player's place in the game instance's local player list, e.g. the second
// player gives 1. A player not in the list, or at place 255 or beyond, gives 255.
uint8 ULocalPlayer::GetNetPlayerIndex(UWorld* World) const {
    const UGameInstance* Game = World ? World->OwningGameInstance : GetGameInstance();
    const int32 Index = Game ? Game->GetLocalPlayers().Find(const_cast<ULocalPlayer*>(this)) : INDEX_NONE;
    return Index >= 0 && Index < 255 ? uint8(Index) : uint8(255);
}

// On a client the controller is spawned from PendingLevelPlayerControllerClass, which must derive
// from AController. Elsewhere the world's SpawnPlayerController makes it and may fill OutError.
// Either way, success means Controller ended up non-null.
bool ULocalPlayer::SpawnPlayActor(const FString& URL, FString& OutError, UWorld* World) {
    if (!World) return false;
    if (World->GetNetMode() == NM_Client) {
        UClass* Class = PendingLevelPlayerControllerClass;
        if (!Class || !Class->IsChildOf(AController::StaticClass())) Class = nullptr;
        AActor* const Spawned = Class ? World->SpawnActor(Class, FName(), EObjectFlags(RF_Transactional | RF_Transient)) : nullptr;
        AssignPlayerController(Spawned && Spawned->IsA(AController::StaticClass()) ? static_cast<AController*>(Spawned) : nullptr);
        if (!Controller) OutError = u"The player's controller could not be spawned";
        return Controller != nullptr;
    }
    if (!World->AuthorityGameMode) {
        OutError = u"Players cannot log in: the world has no game mode";
        return false;
    }
    const FURL PlayerURL(nullptr, *URL, TRAVEL_Absolute);
    AssignPlayerController(World->SpawnPlayerController(this, ROLE_SimulatedProxy, PlayerURL, FString(), OutError, 0));
    return Controller != nullptr;
}

void ULocalPlayer::AssignPlayerController(AController* NewController) {
    Controller = NewController;
    // PlayerController is null for a controller that is not a player controller, while Controller
    // still holds it.
    PlayerController = NewController ? NewController->CastToPlayerController() : nullptr;
}

void ULocalPlayer::HandleDisconnect(UWorld* World, UNetDriver* NetDriver) {
    if (GEngine) GEngine->HandleDisconnect(World, NetDriver);
}

// Swaps ids with any local player already using NewId. Setting this player's own id to -1 first
// keeps the recursive call from matching this player. Example: A has 0 and B has 1; A asks for 1,
// becomes -1, B is moved to 0, then A takes 1.
void ULocalPlayer::ChangeControllerId(int32 NewId) {
    if (NewId == ControllerId) return;
    const int32 OldId = ControllerId;
    ControllerId = -1;
    if (UGameInstance* Game = GetGameInstance()) {
        for (ULocalPlayer* Other : Game->GetLocalPlayers()) {
            if (Other != this && Other->ControllerId == NewId) Other->ChangeControllerId(OldId);
        }
    }
    ControllerId = NewId;
}

bool ULocalPlayer::Exec(UWorld* InWorld, const TCHAR* Cmd, FOutputDevice& Ar) {
    if (ExecOwnCommand(Cmd)) return true;
    if (PlayerController && PlayerController->ExecOnPlayerObjects(InWorld, Cmd, Ar)) return true;
    // The engine's commands come last: a word of the game's objects wins over a console variable
    // of the same name.
    return GEngine && GEngine->Exec(InWorld, Cmd, Ar);
}

// LISTMOVEBODY and MOVECOMPTIMES are accepted here with no further action, so they go no further
// down the Exec chain. r.LockView takes ';'-separated commands, each split on whitespace into
// arguments. A bare r.LockView becomes one empty command, which toggles the lock.
bool ULocalPlayer::ExecOwnCommand(const TCHAR* Cmd) {
    const TCHAR* Cursor = Cmd;
    if (FParseHelpers::MatchCommand(Cursor, u"LISTMOVEBODY") || FParseHelpers::MatchCommand(Cursor, u"MOVECOMPTIMES")) return true;
    if (FParseHelpers::MatchCommand(Cursor, u"r.LockView")) {
        TArray<FString> Commands;
        if (FString(Cursor).ParseIntoArray(Commands, u";", true) == 0) Commands.Add(FString());
        for (const FString& Command : Commands) {
            TArray<FString> Args;
            Command.ParseIntoArrayWS(Args);
            LockedViews::ApplyLockViewCommand(this, Args);
        }
        // A list of named views is loaded, not looked through.
        if (Commands.Num() > 1) LockedViews::UnlockPlayer(this);
        return true;
    }
    return false;
}
