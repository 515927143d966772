// AGameSession: the server's gatekeeper beside the game mode. It admits or refuses joining
// players (seats for players and spectators, split-screen players per connection), hands out
// player ids and removes players. Its limits come from the game configuration and the URL's
// options. Online sessions have no service in this engine yet, so the session's online hooks do
// nothing. Game thread only.
#pragma once

#include "Actors/Info.h"
#include "Containers/String.h"
#include "UObject/NameTypes.h"

class AController;
class APlayerController;

class AGameSession : public AInfo {
    DECLARE_OBJECT_CLASS(AGameSession, AInfo)
public:
    // MaxPlayers and MaxSpectators from the options ("MaxPlayers", "MaxSpectators").
    virtual void InitOptions(const FString& Options);
    // Empty when the login may go on, else why not: "Server full." when no seat is left (the
    // option "SpectatorOnly=1" asks for a spectator seat), or the split-screen limit when the
    // option "SplitscreenCount" exceeds MaxSplitscreensPerConnection.
    virtual FString ApproveLogin(const FString& Options);
    // Never in a standalone game. Spectators: MaxSpectators (a listen server without players
    // always has room). Players: net.MaxPlayersOverride when above 0, else MaxPlayers; a limit
    // of 0 or less is no limit.
    virtual bool IsAtCapacity(bool bSpectator);
    // Gives the player state the next id of the process (the first is 256) and the unique id.
    virtual void RegisterJoiningPlayer(AController* NewPlayer, const FString& UniqueId, bool bWasFromInvite);
    // Removes a player who joined over the network: its pawn and controller are destroyed.
    // False for null and for players of this machine.
    virtual bool KickOutPlayer(APlayerController* KickedPlayer, const FString& KickReason);
    // As KickOutPlayer; bans are not remembered.
    virtual bool BanOutPlayer(APlayerController* BannedPlayer, const FString& BanReason) { return KickOutPlayer(BannedPlayer, BanReason); }
    // Hooks of the session's life; nothing here. HandleStartMatchRequest answers whether the
    // session takes over the start (false here); CanRestartGame whether a restart may happen.
    virtual void OnPlayerLoggedIn(AController* NewPlayer) {}
    virtual void OnPlayerLoggedOut(AController* ExitingPlayer) {}
    virtual void HandleMatchIsWaitingToStart() {}
    virtual void HandleMatchHasStarted() {}
    virtual void HandleMatchHasEnded() {}
    virtual bool HandleStartMatchRequest() { return false; }
    virtual bool CanRestartGame() { return true; }
    virtual void RegisterServer() {}
    bool RequiresPushToTalk() const { return bRequiresPushToTalk; }

    int32 MaxSpectators = 2;
    int32 MaxPlayers = 16;
    uint8 MaxSplitscreensPerConnection = 4;
    bool bRequiresPushToTalk = false;
    // The online session this game runs as.
    FName SessionName;
};
