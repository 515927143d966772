/*
 * Replicated record of one world's match. The authority changes the match state, and
 * OnRep_MatchState runs the waiting, started, ended and leaving hooks on the authority and on
 * clients, depending on the state reached. A looping timer, armed in PostInitializeComponents and
 * cleared in Destroyed, counts ElapsedTime in whole seconds while the match is in progress. On
 * initialisation the actor becomes the world's game state and sorts player states already present
 * into the active or inactive list. It also declares which properties replicate and under which
 * condition.
 */
#include "Actors/GameState.h"

#include "Actors/GameMode.h"
#include "Actors/PlayerController.h"
#include "Actors/PlayerState.h"
#include "Net/RepLayout.h"
#include "UObject/ArrayProperty.h"
#include "UObject/Class.h"
#include "UObject/NativeClass.h"
#include "UObject/NumericProperty.h"
#include "UObject/ObjectProperty.h"
#include "UObject/StrProperty.h"
#include "World/ActorIterator.h"
#include "World/World.h"
#include "World/WorldSettings.h"

IMPLEMENT_OBJECT_CLASS_EX(AGameState, u"/Script/Engine", CLF_None, CASTCLASS_None, u"Game") {
    // Each rep-notified property names its handler, and those handlers are registered as functions
    // at the end of this block.
    Builder.Property(u"GameModeClass", &AGameState::GameModeClass, CPF_Net | CPF_RepNotify)->RepNotifyFunc = FName(u"OnRep_GameModeClass");
    Builder.Property(u"AuthorityGameMode", &AGameState::AuthorityGameMode, CPF_Transient);
    Builder.Property(u"SpectatorClass", &AGameState::SpectatorClass, CPF_Net | CPF_RepNotify)->RepNotifyFunc = FName(u"OnRep_SpectatorClass");
    Builder.Property(u"MatchState", &AGameState::MatchState, CPF_Net | CPF_RepNotify)->RepNotifyFunc = FName(u"OnRep_MatchState");
    Builder.Property(u"PreviousMatchState", &AGameState::PreviousMatchState);
    Builder.Property(u"ElapsedTime", &AGameState::ElapsedTime, CPF_Net | CPF_RepNotify)->RepNotifyFunc = FName(u"OnRep_ElapsedTime");
    Builder.Property(u"PlayerArray", &AGameState::PlayerArray);
    Builder.Property(u"InactivePlayerArray", &AGameState::InactivePlayerArray);
    Builder.Function<&AGameState::OnRep_ElapsedTime>(u"OnRep_ElapsedTime", FNF_ScriptCallable);
    Builder.Function<&AGameState::OnRep_GameModeClass>(u"OnRep_GameModeClass", FNF_ScriptCallable);
    Builder.Function<&AGameState::OnRep_MatchState>(u"OnRep_MatchState", FNF_ScriptCallable);
    Builder.Function<&AGameState::OnRep_SpectatorClass>(u"OnRep_SpectatorClass", FNF_ScriptCallable);
}

AGameState::AGameState(const FObjectInitializer& Initializer) : AInfo(Initializer) {
    bReplicates = 1;
    RemoteRole = ROLE_SimulatedProxy;
    bAlwaysRelevant = 1;
    bReplicateMovement = 0;
    bNetLoadOnClient = 0;
    // Both fields start at EnteringMap, so the first transition OnRep_MatchState sees is one out
    // of EnteringMap, which always triggers OnMatchWaiting.
    MatchState = MatchState::EnteringMap();
    PreviousMatchState = MatchState::EnteringMap();
}

// ---- Match state ----

void AGameState::SetMatchState(FName NewState) {
    // Only the authority sets the state. It calls the notify by hand, because replication runs rep
    // notifies only on receiving machines.
    if (Role != ROLE_Authority) return;
    MatchState = NewState;
    OnRep_MatchState();
}

bool AGameState::HasMatchStarted() const {
    // Every state other than the two pre-match ones counts as started, including WaitingPostMatch,
    // LeavingMap and any custom state name.
    return MatchState != MatchState::EnteringMap() && MatchState != MatchState::WaitingToStart();
}

bool AGameState::IsMatchInProgress() const { return MatchState == MatchState::InProgress(); }

bool AGameState::HasMatchEnded() const {
    return MatchState == MatchState::WaitingPostMatch() || MatchState == MatchState::LeavingMap();
}

void AGameState::OnMatchWaiting() {
    // Returns at once on the authority, so world settings are notified from here only on
    // non-authoritative copies.
    if (Role == ROLE_Authority) return;
    if (AWorldSettings* Settings = GetWorldSettings()) Settings->NotifyBeginPlay();
}

void AGameState::OnMatchStarted() {
    if (Role == ROLE_Authority) return;
    if (AWorldSettings* Settings = GetWorldSettings()) Settings->NotifyMatchStarted();
}

void AGameState::OnRep_MatchState() {
    // The first transition out of EnteringMap also fires waiting, so a client joining mid-match
    // (EnteringMap to InProgress) gets begin-play before match-started. Example: WaitingToStart to
    // InProgress does not fire waiting again.
    if (MatchState == MatchState::WaitingToStart() || PreviousMatchState == MatchState::EnteringMap()) OnMatchWaiting();
    if (MatchState == MatchState::InProgress()) {
        OnMatchStarted();
    } else if (MatchState == MatchState::WaitingPostMatch()) {
        OnMatchEnded();
    } else if (MatchState == MatchState::LeavingMap()) {
        OnLeavingMap();
    }
    // Updated last, so the checks above compare against the state before this change.
    PreviousMatchState = MatchState;
}

void AGameState::ReceivedSpectatorClass() {
    UWorld* World = GetWorld();
    if (!World) return;
    for (FActorIterator It(World, APlayerController::StaticClass()); It; ++It) {
        auto* Controller = static_cast<APlayerController*>(*It);
        if (Controller->IsLocalPlayerController()) Controller->OnSpectatorClassReceived();
    }
}

// ---- Players ----

void AGameState::AddPlayerState(APlayerState* PlayerState) {
    if (!PlayerState) return;
    (PlayerState->bIsInactive ? InactivePlayerArray : PlayerArray).AddUnique(PlayerState);
}

void AGameState::RemovePlayerState(APlayerState* PlayerState) {
    if (!PlayerState) return;
    const int32 Index = PlayerArray.Find(PlayerState);
    if (Index != INDEX_NONE) PlayerArray.RemoveAt(Index);
}

void AGameState::MarkPlayersFromPreviousLevel() {
    for (APlayerState* PlayerState : PlayerArray) {
        if (PlayerState) PlayerState->bFromPreviousLevel = 1;
    }
}

// ---- Elapsed time ----

float AGameState::ElapsedTimePeriod() const {
    const AWorldSettings* Settings = GetWorldSettings();
    // Example: TimeDilation 0.5 with the other two factors at 1 gives a period of 0.5; without
    // world settings the period is 1.
    return Settings ? Settings->TimeDilation * Settings->MatineeTimeDilation * Settings->DemoPlayTimeDilation : 1.0f;
}

void AGameState::TickElapsedTime() {
    if (IsMatchInProgress()) {
        // Clients receive ElapsedTime only once, so after that each machine counts the seconds
        // itself with this timer. Everywhere except a dedicated server, OnRep_ElapsedTime runs
        // after each increment, as it would for a received value.
        ++ElapsedTime;
        const UWorld* World = GetWorld();
        if (!World || World->GetNetMode() != NM_DedicatedServer) OnRep_ElapsedTime();
    }
    // The world's clock runs at the dilated rate: a dilated period keeps the count in real seconds.
    // Re-armed only when the dilation changed, so the looping timer keeps its phase.
    if (UWorld* World = GetWorld()) {
        FTimerManager& Timers = World->ResolveTimerManager();
        const float Period = ElapsedTimePeriod();
        if (!Timers.IsTimerActive(ElapsedTimeTimer) || Timers.GetTimerRate(ElapsedTimeTimer) != Period) ArmElapsedTimeTimer();
    }
}

void AGameState::ArmElapsedTimeTimer() {
    if (UWorld* World = GetWorld()) {
        World->ResolveTimerManager().SetTimer(ElapsedTimeTimer, FTimerDelegate::CreateUObject(this, &AGameState::TickElapsedTime),
                                              ElapsedTimePeriod(), true);
    }
}

void AGameState::PostInitializeComponents() {
    AInfo::PostInitializeComponents();
    UWorld* World = GetWorld();
    if (!World) return;
    // The timer is armed before this actor is published as the world's game state. Player states
    // spawned before any game state existed are added by the loop below.
    ArmElapsedTimeTimer();
    World->GameState = this;
    for (FActorIterator It(World, APlayerState::StaticClass()); It; ++It) AddPlayerState(static_cast<APlayerState*>(*It));
}

void AGameState::Destroyed() {
    if (UWorld* World = GetWorld()) {
        World->ResolveTimerManager().ClearTimer(ElapsedTimeTimer);
        // The world's pointer is cleared only if it still refers to this actor, so a replacement
        // game state registered in the meantime is left alone.
        if (World->GameState == this) World->GameState = nullptr;
    }
    AInfo::Destroyed();
}

void AGameState::ListReplicatedProperties(TArray<FLifetimeProperty>& OutProps) const {
    AInfo::ListReplicatedProperties(OutProps);
    // The classes and the elapsed time only matter to a joining client; later the client counts
    // the seconds itself. The match state and spectator class follow every change.
    const struct {
        const TCHAR* Name;
        int32 Condition;
    } Replicated[] = {{u"MatchState", COND_Unconditional}, {u"SpectatorClass", COND_Unconditional},
                      {u"GameModeClass", COND_InitialOnly}, {u"ElapsedTime", COND_InitialOnly}};
    for (const auto& Entry : Replicated) {
        const UProperty* Property = GetClass()->FindPropertyNamed(FName(Entry.Name));
        if (!Property) continue;
        for (int32 Index = 0; Index < Property->ArrayDim; ++Index) {
            const uint16 RepIndex = uint16(Property->RepIndex + Index);
            bool bListed = false;
            // An index already listed, by the base class or by an earlier entry, keeps its first
            // condition.
            for (const FLifetimeProperty& Listed : OutProps) bListed |= Listed.RepIndex == RepIndex;
            if (!bListed) OutProps.Add(FLifetimeProperty(RepIndex, Entry.Condition));
        }
    }
}
