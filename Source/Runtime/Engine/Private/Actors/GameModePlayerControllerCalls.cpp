#include "GameModePlayerControllerCalls.h"
#include "GameModeInfoActors.h"

#include "Actors/Controller.h"
#include "Actors/GameMode.h"
#include "Actors/GameState.h"
#include "Actors/PlayerState.h"
#include "Engine/LocalPlayer.h"
#include "Registrations/EngineClasses.h"
#include "UObject/Class.h"
#include "World/World.h"

namespace PlayerControllerCalls {

UClass* PlayerControllerBaseClass() {
    static UClass* const Class = FindEngineClass(u"APlayerController");
    return Class;
}

// A player controller is a controller (its first and only base), so the addresses are the same;
// these become static casts once the class is complete here.
APlayerController* AsPlayerController(AController* Controller) {
    if (!Controller || !Controller->IsA(PlayerControllerBaseClass())) return nullptr;
    return reinterpret_cast<APlayerController*>(Controller);
}

AController* AsController(APlayerController* Player) { return reinterpret_cast<AController*>(Player); }

void MarkLocalPlayerController(APlayerController*) {}

void InitPlayerState(AController* Controller, AGameMode* GameMode) {
    if (!Controller || Controller->PlayerState || !GameMode) return;
    UWorld* World = Controller->GetWorld();
    UClass* Class = GameMode->PlayerStateClass;
    if (!World || !Class || !Class->IsChildOf(APlayerState::StaticClass())) return;
    auto* State = static_cast<APlayerState*>(SpawnGameInfoActor(World, Class, Controller->Instigator, Controller));
    if (!State) return;
    Controller->PlayerState = State;
    if (GameMode->GameState) GameMode->GameState->AddPlayerState(State);
}

void AssignPlayer(APlayerController* Player, UPlayer* NewPlayer) {
    if (!Player || !NewPlayer || !NewPlayer->IsA(ULocalPlayer::StaticClass())) return;
    static_cast<ULocalPlayer*>(NewPlayer)->PlayerController = Player;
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
    return Controller && !(Controller->PlayerState && Controller->PlayerState->bOnlySpectator);
}
void ClientSetHUD(APlayerController*, UClass*) {}
void ClientCapBandwidth(APlayerController*) {}
void ClientGotoState(APlayerController* Player, FName NewState) {
    if (AController* Controller = AsController(Player)) Controller->EnterState(NewState);
}
void ClientVoiceHandshakeComplete(APlayerController*) {}
void ClientEnableNetworkVoice(APlayerController*, bool) {}
void ClientReset(APlayerController*) {}
bool IsLocalOrChildConnection(APlayerController*) { return true; }

} // namespace PlayerControllerCalls
