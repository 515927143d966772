// The player controller's console commands: running typed lines through its player, the chain of
// objects a line is offered to, the cheat manager's creation, and player messages.
#include "Actors/CheatManager.h"
#include "Actors/GameMode.h"
#include "Actors/GameState.h"
#include "Actors/Pawn.h"
#include "Actors/PlayerController.h"
#include "Camera/PlayerCameraManager.h"
#include "Engine/Console.h"
#include "Engine/GameInstance.h"
#include "Engine/GameViewportClient.h"
#include "Engine/LocalPlayer.h"
#include "Input/PlayerInput.h"
#include "Logging/LogMacros.h"
#include "Misc/LogRedirector.h"
#include "Misc/Parse.h"
#include "UObject/Class.h"
#include "UObject/ObjectInitializer.h"
#include "World/LevelStreaming.h"
#include "World/World.h"

DEFINE_LOG_CATEGORY_STATIC(LogPlayerController, Log, All);

namespace {
// A null object counts as not having taken the command, so each link of the chain below can be
// absent without a separate check.
bool OfferTo(UObject* Object, const TCHAR* Cmd, FOutputDevice& Ar, UObject* Executor) {
    return Object && Object->ExecuteConsoleCommand(Cmd, Ar, Executor);
}
} // namespace

FString APlayerController::ConsoleCommand(const FString& Cmd, bool bWriteToLog) {
    if (!Player) return FString();
    // Output goes to the log, to the player's in-game console when it has one, and to the caller.
    ULocalPlayer* const OwningPlayer = GetLocalPlayer();
    // A player without a viewport client still runs commands; the echo just has no in-game console
    // to write to.
    FConsoleCommandEcho Output(OwningPlayer && OwningPlayer->ViewportClient ? OwningPlayer->ViewportClient->ViewportConsole : nullptr);
    const TCHAR* Cursor = *Cmd;
    FString Line;
    // Each line parsed out of Cmd is executed on its own, in order, with all lines writing into
    // the same Output.
    while (FParseHelpers::Line(Cursor, Line)) {
        // A command may take the player away (travel, a debug camera taking over).
        ULocalPlayer* LocalPlayer = GetLocalPlayer();
        // The local player is fetched again for every line, because an earlier line may have
        // removed it. Once it is gone, the remaining lines are dropped without a message.
        if (!LocalPlayer) break;
        // A line that nothing accepts still produces output, so the caller and the console both
        // see which line failed.
        if (!LocalPlayer->Exec(GetWorld(), *Line, Output)) Output.LogFormat(u"Command not recognized: %s", *Line);
    }
    // With bWriteToLog the text has already gone to the log, so the caller gets an empty string;
    // otherwise it gets everything Output collected.
    return bWriteToLog ? FString() : Output.Collected;
}

// The command is offered along a fixed chain, and the first object that accepts it ends the
// search: the world, then player input, this controller, the pawn (or the spectator pawn when
// there is none), the game instance, the authority game mode, the cheat manager, the game state
// and the camera manager. The game state is reached only through the authority game mode, so where
// there is no authority game mode it is never asked.
bool APlayerController::ExecOnPlayerObjects(UWorld* InWorld, const TCHAR* Cmd, FOutputDevice& Ar) {
    UWorld* World = GetWorld();
    if (World && World->Exec(InWorld, Cmd, Ar)) return true;
    if (OfferTo(PlayerInput, Cmd, Ar, this)) return true;
    if (OfferTo(this, Cmd, Ar, this)) return true;
    if (OfferTo(Pawn ? Pawn : SpectatorPawn, Cmd, Ar, this)) return true;
    if (UGameInstance* GameInstance = World ? World->OwningGameInstance : nullptr) {
        // The game instance gets two chances: its own Exec first, then the generic console-command
        // path.
        if (GameInstance->Exec(InWorld, Cmd, Ar) || OfferTo(GameInstance, Cmd, Ar, this)) return true;
    }
    AGameMode* GameMode = World ? World->AuthorityGameMode : nullptr;
    if (OfferTo(GameMode, Cmd, Ar, this)) return true;
    if (OfferTo(CheatManager, Cmd, Ar, this)) return true;
    if (OfferTo(GameMode ? GameMode->GameState : nullptr, Cmd, Ar, this)) return true;
    return OfferTo(PlayerCameraManager, Cmd, Ar, this);
}

// Without bForce, a cheat manager is created only when none exists yet and the authority game mode
// allows cheats for this controller. With bForce, any existing one is replaced.
void APlayerController::InstallCheatManager(bool bForce) {
    if (!bForce) {
        UWorld* World = GetWorld();
        AGameMode* GameMode = World ? World->AuthorityGameMode : nullptr;
        if (CheatManager || !GameMode || !GameMode->AllowCheats(this)) return;
    }
    // If CheatClass is null or does not derive from UCheatManager, CheatManager is set to null,
    // even when it was set before.
    UClass* Class = CheatClass && CheatClass->IsChildOf(UCheatManager::StaticClass()) ? CheatClass : nullptr;
    CheatManager = Class ? NewObject<UCheatManager>(this, Class) : nullptr;
}

void APlayerController::ServerToggleAILogging() {
    // Without a cheat manager the request does nothing.
    if (CheatManager) CheatManager->ToggleAILogging();
}

void APlayerController::ClientMessage(const FString& S, FName Type, float) {
    UWorld* World = GetWorld();
    // A dedicated server has no player to show the message to, so it drops it. The third parameter
    // is ignored.
    if (!World || World->GetNetMode() == NM_DedicatedServer) return;
    // A None type is logged as "Event", so "hello" with no type becomes "Event: hello".
    const FString TypeText = Type.IsNone() ? FString(u"Event") : Type.ToString();
    FW_LOG(LogPlayerController, Display, u"%s: %s", *TypeText, *S);
}

void APlayerController::ClientUpdateLevelStreamingStatus(FName PackageName, bool bNewShouldBeLoaded, bool bNewShouldBeVisible,
                                                         bool bNewShouldBlockOnLoad, int32 LODIndex) {
    UWorld* World = GetWorld();
    // A None package name matches nothing, so the method returns before scanning.
    if (!World || PackageName.IsNone()) return;
    // Every streaming level whose package name matches is updated, not just the first one.
    for (ULevelStreaming* Level : World->StreamingLevels) {
        if (!Level || Level->WorldPackageNameAsName() != PackageName) continue;
        Level->bShouldBeLoaded = bNewShouldBeLoaded;
        Level->bShouldBeVisible = bNewShouldBeVisible;
        Level->bShouldBlockOnLoad = bNewShouldBlockOnLoad;
        Level->LevelLODIndex = LODIndex;
    }
}
