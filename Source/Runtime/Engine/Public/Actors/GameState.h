// AGameState: the game's state that every machine sees: the match state, the classes the game mode
// runs with and the list of players. The game mode spawns it at start-up and is the only writer
// on the authority. Only what the game mode reads and writes is here so far. Game thread only.
#pragma once

#include "Actors/Info.h"
#include "Containers/Array.h"
#include "UObject/NameTypes.h"

class AGameMode;
class APlayerState;

class AGameState : public AInfo {
    DECLARE_OBJECT_CLASS(AGameState, AInfo)
public:
    // Sets MatchState where this state has authority, then runs its replication callback.
    void SetMatchState(FName NewState);
    // Replication callback of MatchState. Nothing here.
    virtual void OnRep_MatchState() {}
    // The game mode handed over GameModeClass (SpectatorClass). Nothing here.
    virtual void ReceivedGameModeClass() {}
    virtual void ReceivedSpectatorClass() {}

    // Adds PlayerState once; removes every entry of it. Null is ignored.
    virtual void AddPlayerState(APlayerState* PlayerState);
    virtual void RemovePlayerState(APlayerState* PlayerState);

    FName MatchState;
    UClass* GameModeClass = nullptr;
    UClass* SpectatorClass = nullptr;
    // The game mode that owns this state (authority only); not owned.
    AGameMode* AuthorityGameMode = nullptr;
    // Players in join order; not owned (the actors belong to the level).
    TArray<APlayerState*> PlayerArray;
};
