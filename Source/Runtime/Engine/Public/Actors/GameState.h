// AGameState: the game's state that every machine sees: the classes the game mode runs with, the
// match state, the seconds the match has been in progress and the lists of players. The game
// mode spawns it and is the only writer on the authority; clients receive the values by
// replication and catch up in the OnRep notifications, which the authority runs too so both
// go through the same handlers. Game thread only.
#pragma once

#include "Actors/Info.h"
#include "Containers/Array.h"
#include "Tick/TimerManager.h"
#include "UObject/NameTypes.h"

class AGameMode;
class APlayerState;
struct FLifetimeProperty;

class AGameState : public AInfo {
    DECLARE_OBJECT_CLASS(AGameState, AInfo)
public:
    // Replicates to every client (always relevant) as a simulated proxy; not its movement.
    explicit AGameState(const FObjectInitializer& Initializer);

    // ---- Match state ----
    // Authority only: sets MatchState and runs OnRep_MatchState. Nothing on a client.
    void SetMatchState(FName NewState);
    // Neither "EnteringMap" nor "WaitingToStart".
    virtual bool HasMatchStarted() const;
    virtual bool IsMatchInProgress() const;
    // "WaitingPostMatch" or "LeavingMap" ("Aborted" is not an end).
    virtual bool HasMatchEnded() const;
    // A client tells its world settings that play began (started) here.
    virtual void OnMatchWaiting();
    virtual void OnMatchStarted();
    virtual void OnMatchEnded() {}
    virtual void OnLeavingMap() {}
    // Runs the handlers of every state between the last one seen and MatchState: a client that
    // first hears "InProgress" still goes through OnMatchWaiting.
    virtual void OnRep_MatchState();
    virtual void OnRep_GameModeClass() { ReceivedGameModeClass(); }
    virtual void OnRep_SpectatorClass() { ReceivedSpectatorClass(); }
    virtual void OnRep_ElapsedTime() {}
    // Nothing here; the game's controllers have no use for the game mode class yet.
    virtual void ReceivedGameModeClass() {}
    // Every local player controller of the world hears of the spectator class.
    virtual void ReceivedSpectatorClass();

    // ---- Players ----
    // Adds PlayerState once, to InactivePlayerArray when it is inactive. Null is ignored.
    virtual void AddPlayerState(APlayerState* PlayerState);
    // Removes PlayerState from PlayerArray (not from InactivePlayerArray).
    virtual void RemovePlayerState(APlayerState* PlayerState);
    // Marks every active player as having come from the previous level (seamless travel).
    virtual void MarkPlayersFromPreviousLevel();

    // ---- Elapsed time ----
    // Counts one second while the match is in progress, then re-arms the timer for one more
    // real second at the world's current time dilation.
    virtual void TickElapsedTime();

    // Arms the elapsed-time timer, becomes the world's game state and adopts the player states
    // already in the world.
    void PostInitializeComponents() override;
    void Destroyed() override;
    void ListReplicatedProperties(TArray<FLifetimeProperty>& OutProps) const override;

    UClass* GameModeClass = nullptr;
    // The game mode that owns this state (authority only); not owned.
    AGameMode* AuthorityGameMode = nullptr;
    UClass* SpectatorClass = nullptr;
    FName MatchState;
    // The state the last OnRep_MatchState saw.
    FName PreviousMatchState;
    int32 ElapsedTime = 0;
    // Players in join order, and players who left but may come back; not owned.
    TArray<APlayerState*> PlayerArray;
    TArray<APlayerState*> InactivePlayerArray;

protected:
    // One real second at the world settings' combined time dilation.
    float ElapsedTimePeriod() const;
    void ArmElapsedTimeTimer();
    FTimerHandle ElapsedTimeTimer;
};
