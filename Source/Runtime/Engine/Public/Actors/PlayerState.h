// APlayerState: the record of one player in a game (name, id, score, spectator bits) that the game
// mode creates with the player's controller and keeps for a while after the player left, so a
// returning player gets it back. Only what the game mode reads and writes is here so far; the
// replicated record's own work comes with its header work. Game thread only.
#pragma once

#include "Actors/Info.h"
#include "Containers/String.h"
#include "Tick/TimerManager.h"

class APlayerState : public AInfo {
    DECLARE_OBJECT_CLASS(APlayerState, AInfo)
public:
    explicit APlayerState(const FObjectInitializer& Initializer);

    // Keeps the previous name in OldName; the new name is in effect at once (standalone and
    // listen server alike) and a network update is forced.
    virtual void SetPlayerName(const FString& NewName);
    // A new player state of this class, spawned in the same world with the same instigator, that
    // carries this one's score, ping, name, id, unique id, start time and saved address. Null
    // when the spawn fails. The new actor belongs to the world's level.
    virtual APlayerState* Duplicate();
    // Takes over Other's spectator bits, name and unique id (a player reclaiming its old state).
    virtual void OverrideWith(APlayerState* Other);
    // Destroys this state after Seconds (<= 0: keeps it). Replaces an earlier life span.
    void SetLifeSpan(float Seconds);
    float GetLifeSpan() const { return LifeSpan; }

    float Score = 0.0f;
    uint8 Ping = 0;
    FString PlayerName;
    FString OldName;
    int32 PlayerId = 0;
    // The player's unique network id as text; empty for none.
    FString UniqueId;
    // World seconds at which the player joined.
    int32 StartTime = 0;
    uint32 bIsSpectator : 1 = 0;
    uint32 bOnlySpectator : 1 = 0;
    uint32 bIsABot : 1 = 0;
    uint32 bIsInactive : 1 = 0;
    uint32 bFromPreviousLevel : 1 = 0;
    // The player's network address without the port (not reflected).
    FString SavedAddress;

private:
    void LifeSpanExpired();

    float LifeSpan = 0.0f;
    FTimerHandle LifeSpanTimer;
};
