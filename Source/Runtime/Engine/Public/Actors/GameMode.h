// AGameMode: the rules actor of a world. One exists per world on the machine with authority (a
// standalone game or a server; clients have none) and is reached through the world's
// AuthorityGameMode. It admits players (pre-login check, login, post-login, logout), names them,
// picks their player starts and gives them pawns, runs the match state machine and grants and
// clears pause requests. Every decision point is virtual so that a game's own mode can replace it.
// Game thread only.
#pragma once

#include "Actors/Info.h"
#include "Containers/Array.h"
#include "Containers/String.h"
#include "Delegates/Delegate.h"
#include "Engine/GameSession.h"
#include "UObject/NameTypes.h"

class AController;
class AGameState;
class APawn;
class APlayerController;
class APlayerStart;
class APlayerState;
class UPlayer;

// The match states of this class; a derived mode may set names of its own (they have no handler).
namespace MatchState {
FName EnteringMap();      // initial: the map is loading, actors have not begun play
FName WaitingToStart();   // actors tick, players may join, the match has not started
FName InProgress();       // the match is being played
FName WaitingPostMatch(); // the match is over; actors still tick
FName LeavingMap();       // the map is being left (travel)
FName Aborted();          // the match failed and cannot continue
} // namespace MatchState

// A short name the URL's "GAME=" option may give for a game mode class.
struct FGameClassShortName {
    FString ShortName;
    FString GameClassName;
};

// Asked whether the game may resume; a request whose callback answers true (or is no longer
// bound) is dropped.
using FCanUnpause = TDelegate<bool()>;

class AGameMode : public AInfo {
    DECLARE_OBJECT_CLASS(AGameMode, AInfo)
public:
    // "EnteringMap"; ticks in the first tick group, hidden, does not replicate.
    explicit AGameMode(const FObjectInitializer& Initializer);

    // ---- Options: a URL's options as one string, each "?" key ["=" value] ----
    // False unless Options begins with "?"; else Result is the first option and Options is cut to
    // begin at the next "?" (empty when there is none).
    static bool TakeNextOption(FString& Options, FString& Result);
    // Key before the first "=", value after it; no "=": the whole pair is the key.
    static void SplitOption(const FString& Pair, FString& OutKey, FString& OutValue);
    // The value of the first option whose key equals Key ignoring case; empty when none.
    static FString FindOptionValue(const FString& Options, const FString& Key);
    static bool HasOptionKey(const FString& Options, const FString& Key);
    // The value as a decimal integer (0 when it has no digits); Default when empty or absent.
    static int32 GetOptionInt(const FString& Options, const FString& Key, int32 Default);

    // ---- Game mode selection ----
    // The GameClassName of the first alias of the class defaults whose ShortName equals Text
    // (ignoring case); Text itself when none does.
    static FString ResolveGameClassAlias(const FString& Text);
    // Asked on the default object of the class chosen for a map: the class that runs MapName
    // (base file name) with Options and Portal. The base answers its own class.
    virtual UClass* GetClassForMap(const FString& MapName, const FString& Options, const FString& Portal) const;
    // The path name of that class.
    virtual FString GetClassPathForMap(const FString& MapName, const FString& Options, const FString& Portal) const;

    // ---- Start-up (GameModeMatch.cpp) ----
    // First call on a new game mode, from the world's initialisation for play: keeps Options,
    // spawns the game session and lets it read the options. ErrorMessage is not written here.
    virtual void InitForMap(const FString& MapName, const FString& Options, FString& ErrorMessage);
    // Spawns the game state (GameStateClass, else AGameState) and hands it the classes.
    void PreInitializeComponents() override;
    virtual void SetUpGameState();
    // From the world's begin-play: "WaitingToStart", and the match starts when ready.
    virtual void StartPlay();
    // Starts and ends the match as ReadyToStartMatch and ReadyToEndMatch say, every frame.
    void PerFrameTick(float DeltaSeconds) override;
    virtual UClass* GetSessionClass() const;

    // ---- Match state machine (GameModeMatch.cpp) ----
    // The only writer of MatchState: nothing when NewState is current; else the new state's
    // handler runs, the game state takes the name and K2_OnSetMatchState fires.
    virtual void SetMatchState(FName NewState);
    FName GetMatchState() const { return MatchState; }
    virtual bool HasMatchStarted() const;
    virtual bool IsMatchInProgress() const;
    virtual bool HasMatchEnded() const;
    // Script events asked every frame.
    virtual bool ReadyToStartMatch();
    virtual bool ReadyToEndMatch() { return false; }
    // Nothing once started or when the session takes the request over.
    virtual void StartMatch();
    // Only from "InProgress".
    virtual void EndMatch();
    virtual void AbortMatch();
    virtual void BeginLeavingMap();
    virtual void OnMatchWaitingToStart();
    virtual void OnMatchStarted();
    virtual void OnMatchEnded();
    virtual void OnLeavingMap() {}
    virtual void OnMatchAborted() {}
    virtual void K2_OnSetMatchState(FName NewState) {}
    // Whether this server records a replay of the match (a dedicated server asked to).
    virtual bool ShouldRecordDemo() const;

    // The world's net driver's own address; empty without one (network drivers are not part of
    // the engine yet).
    virtual FString GetHostAddress() const { return FString(); }
    // A connection went away before it had a player controller; nothing here.
    virtual void OnPendingConnectionLost() {}
    // Before and after the engine commits a prepared map change; nothing here.
    virtual void OnMapChangeCommitting() {}
    virtual void OnMapChangeCommitted() {}

    // ---- Resetting ----
    // Controllers first (player controllers told first), then every other actor that
    // ShouldReset allows, then the game mode itself.
    virtual void ResetLevel();
    virtual bool ShouldReset(AActor* ActorToReset) { return true; }
    // The actor's reset, then SetUpGameState.
    virtual void Reset();
    virtual void K2_OnReset() {}

    // ---- Pausing (GameModeMatch.cpp) ----
    // bPauseable, or a standalone game.
    virtual bool PausingAllowed(APlayerController* Player, const FCanUnpause& CanUnpause) const;
    // Keeps the request when pausing is allowed (the first requester's player state becomes the
    // world settings' Pauser); false, dropping the callback, when it is not.
    virtual bool RequestPause(APlayerController* Player, const FCanUnpause& CanUnpause);
    // Drops every request whose callback says the game may resume (or is unbound); the game
    // resumes once none is left.
    virtual void TryClearPause();
    // A leaving player's requests are dropped and its Pauser role passed to another player.
    virtual void DropPauseRequestsOf(AActor* LeavingActor);
    int32 GetNumPauseRequests() const { return PauseRequests.Num(); }
    // Whether Player's controller may have a cheat manager: in a standalone game only.
    virtual bool AllowCheats(APlayerController* Player);

    // ---- Login (GameModeLogin.cpp) ----
    // The session's approval of Options: empty when accepted, else the refusal.
    virtual FString PreLoginCheck(const FString& Options, const FString& Address, const FString& UniqueId);
    // Spawns, registers, names and places the controller of a joining player. Null, with the
    // reason in ErrorMessage, when the session refuses the login, the controller cannot be
    // spawned, or no start is found (the spawned controller is then left to the caller).
    virtual APlayerController* Login(UPlayer* NewPlayer, ENetRole RemoteRole, const FString& Portal, const FString& Options,
                                     const FString& UniqueId, FString& ErrorMessage);
    // A PlayerControllerClass controller at Location facing Rotation; null when the class is no
    // player controller class or the spawn fails.
    virtual APlayerController* SpawnPlayerController(ENetRole RemoteRole, const FVector& Location, const FRotator& Rotation);
    // Registers, names and places NewPlayer; answers the error ("Failed to find PlayerStart").
    virtual FString SetUpNewPlayer(APlayerController* NewPlayer, const FString& UniqueId, const FString& Options, const FString& Portal);
    // After the world attached the player: counts it, reclaims its old state, starts it.
    virtual void PostLogin(APlayerController* NewPlayer);
    virtual void InitializePlayer(AController* NewPlayer);
    // Sends the HUD class and gives the player a pawn when the match is in progress (or starts
    // the match when it is ready).
    virtual void BeginNewPlayer(APlayerController* NewPlayer);
    // From the destruction of a player controller (other controllers are ignored): uncounts it.
    virtual void Logout(AController* Exiting);
    virtual void K2_PostLogin(APlayerController* NewPlayer) {}
    virtual void K2_OnLogout(AController* ExitingController) {}
    virtual void K2_OnRestartPlayer(AController* NewPlayer) {}
    virtual void K2_OnChangeName(AController* Other, const FString& NewName, bool bNameChange) {}

    // ---- Players who left ----
    // Keeps a copy of a leaving player's state (at most 16, one per address) and destroys the
    // state handed in.
    virtual void KeepInactivePlayerState(APlayerState* PlayerState, AController* Controller);
    // Gives Player the kept state of its address and name back; false when none matches.
    virtual bool ReclaimInactivePlayerState(APlayerController* Player);
    virtual void ApplyOldPlayerState(APlayerController* Player, APlayerState* OldPlayerState);

    // ---- Names, starts and pawns ----
    // An empty name changes nothing.
    virtual void ChangeName(AController* Controller, const FString& NewName, bool bNameChange);
    // The start tagged IncomingName, else the controller's remembered start, else
    // ChoosePlayerStart, else the first actor of the world.
    virtual AActor* FindPlayerStart(AController* Player, const FString& IncomingName);
    AActor* K2_FindPlayerStart(AController* Player) { return FindPlayerStart(Player, FString()); }
    // A start for playing from the editor, else a random free start, else a random occupied one
    // that a pawn can be fitted near; null when there is none.
    virtual AActor* ChoosePlayerStart(AController* Player);
    virtual bool UsesStoredStartSpot(AController* Player);
    virtual void InitStartSpot(AActor* StartSpot, AController* NewPlayer) {}
    // DefaultPawnClass when it is a pawn class, else null.
    virtual UClass* GetDefaultPawnClassForController(AController* InController);
    virtual APawn* SpawnDefaultPawnFor(AController* NewPlayer, AActor* StartSpot);
    // Places Controller's pawn (spawned when it has none) at a start and possesses it.
    virtual void RestartPlayer(AController* Controller);
    virtual void ApplyPawnDefaults(APawn* Pawn) {}
    virtual bool PlayerCanRestart(APlayerController* Player);
    virtual bool MustSpectate(APlayerController* NewPlayerController);
    virtual bool CanSpectate(APlayerController* Viewer, APlayerState* ViewTarget) { return true; }
    int32 GetNumPlayers() const { return NumPlayers + NumTravellingPlayers; }
    // Only a standalone game allows cheats.
    virtual bool CheatsAllowed(APlayerController* Player) const;

    // ---- Record ----
    uint32 bUseSeamlessTravel : 1 = 0;
    uint32 bPauseable : 1 = 1;
    uint32 bStartPlayersAsSpectators : 1 = 0;
    uint32 bDelayedStart : 1 = 0;
    // The options of the URL the map was opened with.
    FString OptionsString;
    // Class members count as empty unless they name the expected base class (or a child).
    UClass* DefaultPawnClass = nullptr;
    UClass* HUDClass = nullptr;
    int32 NumSpectators = 0;
    // Players in the game that have loaded the current world, local and remote.
    int32 NumPlayers = 0;
    int32 NumBots = 0;
    float MinRespawnDelay = 1.0f;
    AGameSession* GameSession = nullptr;
    int32 NumTravellingPlayers = 0;
    // Prefix of generated player names.
    FString DefaultPlayerName;
    UClass* EngineMessageClass = nullptr;
    UClass* PlayerControllerClass = nullptr;
    UClass* SpectatorClass = nullptr;
    UClass* PlayerStateClass = nullptr;
    UClass* GameStateClass = nullptr;
    AGameState* GameState = nullptr;
    // States of players who left, oldest first; the actors belong to the level.
    TArray<APlayerState*> InactivePlayerArray;
    // Short names for "GAME=", read on the default object (the game configuration fills them).
    TArray<FGameClassShortName> GameModeClassAliases;
    float InactivePlayerStateLifeSpan = 300.0f;
    bool bHandleDedicatedServerReplays = false;

protected:
    FName MatchState;
    TArray<FCanUnpause> PauseRequests;
};
