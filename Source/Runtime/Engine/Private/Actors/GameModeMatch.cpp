// The game mode's start-up for a map, its match state machine, level reset and pausing.
#include "Actors/GameMode.h"

#include "Actors/Controller.h"
#include "Actors/GameState.h"
#include "Actors/PlayerState.h"
#include "GameModeInfoActors.h"
#include "GameModePlayerControllerCalls.h"
#include "UObject/Class.h"
#include "World/ActorIterator.h"
#include "World/World.h"
#include "World/WorldSettings.h"

using namespace PlayerControllerCalls;

namespace {

// The world's player controllers in iteration order.
TArray<AController*> GatherPlayerControllers(UWorld* World) {
    TArray<AController*> Out;
    if (!World) return Out;
    for (FActorIterator It(World, PlayerControllerBaseClass()); It; ++It) Out.Add(static_cast<AController*>(*It));
    return Out;
}

} // namespace

// ---- Start-up ----

void AGameMode::InitForMap(const FString&, const FString& Options, FString&) {
    OptionsString = Options;
    UWorld* World = GetWorld();
    UClass* SessionClass = GetSessionClass();
    if (World && SessionClass && SessionClass->IsChildOf(AGameSession::StaticClass())) {
        GameSession = static_cast<AGameSession*>(SpawnGameInfoActor(World, SessionClass, Instigator));
    }
    if (GameSession) {
        GameSession->InitOptions(Options);
        // Online sessions and the platform's automatic login are not part of the engine: a
        // networked game registers its server with the session at once.
        if (World->GetNetMode() != NM_Standalone) GameSession->RegisterServer();
    }
    SetMatchState(MatchState::EnteringMap());
}

UClass* AGameMode::GetSessionClass() const { return AGameSession::StaticClass(); }

void AGameMode::PreInitializeComponents() {
    AInfo::PreInitializeComponents();
    UWorld* World = GetWorld();
    if (!World) return;
    if (!GameStateClass || !GameStateClass->IsChildOf(AGameState::StaticClass())) GameStateClass = AGameState::StaticClass();
    GameState = static_cast<AGameState*>(SpawnGameInfoActor(World, GameStateClass, Instigator));
    if (GameState) GameState->AuthorityGameMode = this;
    // The network manager comes with the network layer; the world has none until then.
    SetUpGameState();
}

void AGameMode::SetUpGameState() {
    if (!GameState) return;
    GameState->GameModeClass = GetClass();
    GameState->ReceivedGameModeClass();
    GameState->SpectatorClass = SpectatorClass;
    GameState->ReceivedSpectatorClass();
}

void AGameMode::StartPlay() {
    if (MatchState == MatchState::EnteringMap()) SetMatchState(MatchState::WaitingToStart());
    if (MatchState == MatchState::WaitingToStart() && ReadyToStartMatch()) StartMatch();
}

void AGameMode::PerFrameTick(float DeltaSeconds) {
    AInfo::PerFrameTick(DeltaSeconds);
    // Both in one frame: a match whose end condition already holds ends in the frame it starts.
    if (MatchState == MatchState::WaitingToStart() && ReadyToStartMatch()) StartMatch();
    if (MatchState == MatchState::InProgress() && ReadyToEndMatch()) EndMatch();
}

// ---- Match state machine ----

bool AGameMode::ReadyToStartMatch() {
    if (bDelayedStart) return false;
    // Players still loading the world and spectators do not count.
    return MatchState == MatchState::WaitingToStart() && NumPlayers + NumBots > 0;
}

bool AGameMode::HasMatchStarted() const {
    return MatchState != MatchState::EnteringMap() && MatchState != MatchState::WaitingToStart();
}

bool AGameMode::IsMatchInProgress() const { return MatchState == MatchState::InProgress(); }

bool AGameMode::HasMatchEnded() const { return MatchState == MatchState::WaitingPostMatch() || MatchState == MatchState::LeavingMap(); }

void AGameMode::StartMatch() {
    if (HasMatchStarted()) return;
    if (GameSession && GameSession->HandleStartMatchRequest()) return;
    SetMatchState(MatchState::InProgress());
}

void AGameMode::EndMatch() {
    if (IsMatchInProgress()) SetMatchState(MatchState::WaitingPostMatch());
}

void AGameMode::AbortMatch() { SetMatchState(MatchState::Aborted()); }

void AGameMode::BeginLeavingMap() { SetMatchState(MatchState::LeavingMap()); }

void AGameMode::SetMatchState(FName NewState) {
    if (NewState == MatchState) return;
    MatchState = NewState;
    if (NewState == MatchState::WaitingToStart()) {
        OnMatchWaitingToStart();
    } else if (NewState == MatchState::InProgress()) {
        OnMatchStarted();
    } else if (NewState == MatchState::WaitingPostMatch()) {
        OnMatchEnded();
    } else if (NewState == MatchState::LeavingMap()) {
        OnLeavingMap();
    } else if (NewState == MatchState::Aborted()) {
        OnMatchAborted();
    }
    if (GameState) GameState->SetMatchState(NewState);
    K2_OnSetMatchState(NewState);
}

void AGameMode::OnMatchWaitingToStart() {
    if (GameSession) GameSession->HandleMatchIsWaitingToStart();
    // Actors begin play while the match waits; a match ready at once leaves it to its start.
    if (!ReadyToStartMatch()) {
        if (AWorldSettings* Settings = GetWorldSettings()) Settings->NotifyBeginPlay();
    }
}

void AGameMode::OnMatchStarted() {
    if (GameSession) GameSession->HandleMatchHasStarted();
    for (AController* Controller : GatherPlayerControllers(GetWorld())) {
        if (!Controller->GetPawn() && PlayerCanRestart(AsPlayerController(Controller))) RestartPlayer(Controller);
    }
    // Pending level streaming is completed here once the engine streams levels.
    if (AWorldSettings* Settings = GetWorldSettings()) {
        Settings->NotifyBeginPlay();
        Settings->NotifyMatchStarted();
    }
    // A map URL made from a bookmark puts every player with cheats back at the recorded place.
    const FString BugLoc = FindOptionValue(OptionsString, u"BugLoc");
    const FString BugRot = FindOptionValue(OptionsString, u"BugRot");
    if (!BugLoc.IsEmpty() || !BugRot.IsEmpty()) {
        for (AController* Controller : GatherPlayerControllers(GetWorld())) BugItGoFromText(AsPlayerController(Controller), BugLoc, BugRot);
    }
    // Replay recording comes with the game instance's replays.
}

void AGameMode::OnMatchEnded() {
    if (GameSession) GameSession->HandleMatchHasEnded();
}

bool AGameMode::ShouldRecordDemo() const {
    UWorld* World = GetWorld();
    if (!World || World->WorldType == EWorldType::PIE || !bHandleDedicatedServerReplays) return false;
    return World->GetNetMode() == NM_DedicatedServer;
}

// ---- Resetting ----

void AGameMode::ResetLevel() {
    UWorld* World = GetWorld();
    if (!World) return;
    // Actors have no reset of their own yet: controllers are told (player controllers' clients
    // first), and the game mode resets itself.
    for (FActorIterator It(World, AController::StaticClass()); It; ++It) {
        if (APlayerController* Player = AsPlayerController(static_cast<AController*>(*It))) ClientReset(Player);
    }
    Reset();
}

void AGameMode::Reset() {
    K2_OnReset();
    SetUpGameState();
}

// ---- Pausing ----

bool AGameMode::PausingAllowed(APlayerController*, const FCanUnpause&) const {
    UWorld* World = GetWorld();
    return bPauseable || (World && World->GetNetMode() == NM_Standalone);
}

bool AGameMode::AllowCheats(APlayerController*) {
    UWorld* World = GetWorld();
    return World && World->GetNetMode() == NM_Standalone;
}

bool AGameMode::RequestPause(APlayerController* Player, const FCanUnpause& CanUnpause) {
    if (!PausingAllowed(Player, CanUnpause)) return false;
    PauseRequests.Add(CanUnpause);
    AWorldSettings* Settings = GetWorldSettings();
    AController* Controller = AsController(Player);
    // The first pauser stays the pauser while others add their requests.
    if (Settings && !Settings->Pauser && Controller) Settings->Pauser = Controller->PlayerState;
    return true;
}

void AGameMode::TryClearPause() {
    if (!PausingAllowed(nullptr, FCanUnpause())) PauseRequests.Empty();
    for (int32 Index = 0; Index < PauseRequests.Num();) {
        // A copy: the callback may add or drop requests while it answers.
        const FCanUnpause Request = PauseRequests[Index];
        if (!Request.IsBound() || Request.Execute()) {
            PauseRequests.RemoveAt(Index);
        } else {
            ++Index;
        }
    }
    if (PauseRequests.Num() == 0) {
        if (AWorldSettings* Settings = GetWorldSettings()) Settings->Pauser = nullptr;
    }
}

void AGameMode::DropPauseRequestsOf(AActor* LeavingActor) {
    if (!LeavingActor) return;
    bool bRemoved = false;
    for (int32 Index = PauseRequests.Num() - 1; Index >= 0; --Index) {
        if (PauseRequests[Index].IsBoundToObject(LeavingActor)) {
            PauseRequests.RemoveAt(Index);
            bRemoved = true;
        }
    }
    if (bRemoved) TryClearPause();

    AController* Leaving = LeavingActor->IsA(PlayerControllerBaseClass()) ? static_cast<AController*>(LeavingActor) : nullptr;
    AWorldSettings* Settings = GetWorldSettings();
    if (!Leaving || !Leaving->PlayerState || !Settings || Settings->Pauser != Leaving->PlayerState) return;
    for (AController* Other : GatherPlayerControllers(GetWorld())) {
        APlayerState* OtherState = Other->PlayerState;
        if (OtherState && OtherState != Leaving->PlayerState && !Other->IsPendingKillPending() && !OtherState->IsPendingKillPending()) {
            Settings->Pauser = OtherState;
            break;
        }
    }
    if (Settings->Pauser == Leaving->PlayerState) Settings->Pauser = nullptr;
}
