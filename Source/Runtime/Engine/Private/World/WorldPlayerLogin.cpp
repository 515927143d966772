// A player joining the world through its game mode's login.
#include "World/World.h"

#include "Actors/Controller.h"
#include "Actors/GameMode.h"
#include "Actors/GameModePlayerControllerCalls.h"

// Joins URL options as "?A?B", so {"Name=X","Team=1"} gives "?Name=X?Team=1" for the login.
// Returns null without an authority game mode or when login gives no controller. Otherwise the
// controller gets authority and replicates only when the remote role is not ROLE_None. It is then
// tied to the player, and PostLogin runs last.
APlayerController* UWorld::SpawnPlayerController(UPlayer* NewPlayer, ENetRole RemoteRole, const FURL& InURL, const FString& UniqueId,
                                                 FString& OutError, uint8 InNetPlayerIndex) {
    OutError = FString();
    FString Options;
    for (const FString& Option : InURL.Op) {
        Options += u"?";
        Options += Option;
    }
    if (!AuthorityGameMode) return nullptr;
    APlayerController* Player = AuthorityGameMode->Login(NewPlayer, RemoteRole, InURL.Portal, Options, UniqueId, OutError);
    AController* Controller = PlayerControllerCalls::AsController(Player);
    if (!Controller) return nullptr;
    (void)InNetPlayerIndex; // the player controller keeps it once it has its own record
    Controller->Role = ROLE_Authority;
    Controller->bReplicates = RemoteRole != ROLE_None;
    if (Controller->bReplicates) Controller->RemoteRole = RemoteRole;
    PlayerControllerCalls::AssignPlayer(Player, NewPlayer);
    AuthorityGameMode->PostLogin(Player);
    return Player;
}
