/*
 * Adapters through which the game mode reaches a player controller: casts between controller
 * kinds, spawning and registering a player state, linking a local player, and switching to
 * spectating. Network, HUD and voice calls do nothing, or answer as for a local client that has
 * loaded the world (true, empty address). The rest forward to the controller or its cheat manager,
 * and do nothing when the controller is null.
 */
#include "GameModePlayerControllerCalls.h"
#include "GameModeInfoActors.h"

#include "Actors/CheatManager.h"
#include "Actors/Controller.h"
#include "Actors/GameMode.h"
#include "Actors/GameState.h"
#include "Actors/PlayerController.h"
#include "Actors/PlayerState.h"
#include "Engine/LocalPlayer.h"
#include "Registrations/EngineClasses.h"
#include "UObject/Class.h"
#include "World/World.h"

namespace PlayerControllerCalls {

UClass* PlayerControllerBaseClass() { return APlayerController::StaticClass(); }

APlayerController* AsPlayerController(AController* Controller) {
    return Controller ? Controller->CastToPlayerController() : nullptr;
}

AController* AsController(APlayerController* Player) { return Player; }

void MarkLocalPlayerController(APlayerController*) {}

void InitPlayerState(AController* Controller, AGameMode* GameMode) {
    // A controller that already has a player state keeps it, so a second call spawns nothing.
    if (!Controller || Controller->PlayerState || !GameMode) return;
    UWorld* World = Controller->GetWorld();
    UClass* Class = GameMode->PlayerStateClass;
    // A missing class, or one not derived from APlayerState, leaves the controller without a
    // player state rather than spawning an actor the static_cast below would mistype.
    if (!World || !Class || !Class->IsChildOf(APlayerState::StaticClass())) return;
    auto* State = static_cast<APlayerState*>(SpawnGameInfoActor(World, Class, Controller->Instigator, Controller));
    if (!State) return;
    Controller->PlayerState = State;
    // When the game mode has no game state yet, the state is not added here;
    // AGameState::PostInitializeComponents later collects player states already in the world.
    if (GameMode->GameState) GameMode->GameState->AddPlayerState(State);
}

void AssignPlayer(APlayerController* Player, UPlayer* NewPlayer) {
    if (!Player || !NewPlayer || !NewPlayer->IsA(ULocalPlayer::StaticClass())) return;
    static_cast<ULocalPlayer*>(NewPlayer)->PlayerController = Player;
    // The controller must know its player before the match restarts it: only a controller of a
    // local player sets up the pawn's input bindings when it takes the pawn.
    Player->AttachPlayer(NewPlayer);
}

void MakeSpectatorOnly(APlayerController* Player) {
    AController* Controller = AsController(Player);
    if (!Controller) return;
    Controller->EnterState(FName(u"Spectating"));
    if (Controller->PlayerState) {
        Controller->PlayerState->bIsSpectator = 1;
        Controller->PlayerState->bOnlySpectator = 1;
    }
}

bool HasClientLoadedCurrentWorld(APlayerController*) { return true; }
FString GetNetworkAddress(APlayerController*) { return FString(); }
bool CanRestartPlayer(APlayerController* Player) {
    AController* Controller = AsController(Player);
    // Only a player state flagged spectator-only blocks a restart. A controller without a player
    // state may restart; a null one may not.
    return Controller && !(Controller->PlayerState && Controller->PlayerState->bOnlySpectator);
}
void ClientSetHUD(APlayerController*, UClass*) {}
void ClientCapBandwidth(APlayerController*) {}
void ClientGotoState(APlayerController* Player, FName NewState) {
    if (Player) Player->ClientGotoState(NewState);
}
void BugItGoFromText(APlayerController* Player, const FString& Location, const FString& Rotation) {
    if (Player && Player->CheatManager) Player->CheatManager->BugItGoFromText(Location, Rotation);
}
void ClientVoiceHandshakeComplete(APlayerController*) {}
void ClientEnableNetworkVoice(APlayerController*, bool) {}
void ClientReset(APlayerController* Player) {
    if (Player) Player->ClientReset();
}
bool IsLocalOrChildConnection(APlayerController*) { return true; }

} // namespace PlayerControllerCalls
