// What the game mode asks of a player controller. Calls whose remote side or player state does
// not exist yet answer as for a local player who has loaded the world; the rest forward to the
// player controller's own operation of the same name. Game thread only.
#pragma once

#include "Containers/String.h"
#include "UObject/NameTypes.h"

class AController;
class AGameMode;
class APlayerController;
class UClass;
class UPlayer;
struct FRotator;

namespace PlayerControllerCalls {

UClass* PlayerControllerBaseClass();
// Null for null and for controllers that are no player controllers.
APlayerController* AsPlayerController(AController* Controller);
AController* AsController(APlayerController* Player);

// Before construction finishes: the controller is the local player's.
void MarkLocalPlayerController(APlayerController* Player);
// The controller's own step after its components initialised: a PlayerStateClass player state
// owned by it. Until the controller does it, the game mode gives one to each controller it spawns.
void InitPlayerState(AController* Controller, AGameMode* GameMode);
// The world attaches the joining player (a local player or a connection) to its controller.
void AssignPlayer(APlayerController* Player, UPlayer* NewPlayer);
// Spectating only: state "Spectating", spectator bits set, no longer waiting to play.
void MakeSpectatorOnly(APlayerController* Player);
bool HasClientLoadedCurrentWorld(APlayerController* Player);
// The connection's address, "host:port"; empty for a local player.
FString GetNetworkAddress(APlayerController* Player);
// The controller allows its own restart.
bool CanRestartPlayer(APlayerController* Player);
void ClientSetHUD(APlayerController* Player, UClass* HUDClass);
void ClientCapBandwidth(APlayerController* Player);
void ClientGotoState(APlayerController* Player, FName NewState);
// A bookmarked map URL's "BugLoc" and "BugRot" texts, for a controller with a cheat manager.
void BugItGoFromText(APlayerController* Player, const FString& Location, const FString& Rotation);
void ClientVoiceHandshakeComplete(APlayerController* Player);
void ClientEnableNetworkVoice(APlayerController* Player, bool bEnable);
void ClientReset(APlayerController* Player);
// The player is a local player or a split-screen guest of a connection.
bool IsLocalOrChildConnection(APlayerController* Player);

} // namespace PlayerControllerCalls
