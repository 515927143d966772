// The player state, as far as the game mode uses it.
#include "Actors/GameMode.h"
#include "Actors/GameState.h"
#include "Actors/PlayerState.h"

#include "Actors/Controller.h"
#include "GameModeInfoActors.h"
#include "UObject/ArrayProperty.h"
#include "UObject/BoolProperty.h"
#include "UObject/Class.h"
#include "UObject/NativeClass.h"
#include "UObject/NumericProperty.h"
#include "UObject/ObjectProperty.h"
#include "UObject/StrProperty.h"
#include "World/World.h"

// Registers the score, spectator and timing fields for reflection; PlayerName, OldName, UniqueId
// and SavedAddress are not registered here.
IMPLEMENT_OBJECT_CLASS(APlayerState, u"/Script/Engine", CLF_None) {
    Builder.Property(u"Score", &APlayerState::Score);
    Builder.Property(u"Ping", &APlayerState::Ping);
    Builder.Property(u"PlayerId", &APlayerState::PlayerId);
    Builder.Property(u"bIsSpectator", FW_BIT_FIELD(APlayerState, bIsSpectator));
    Builder.Property(u"bOnlySpectator", FW_BIT_FIELD(APlayerState, bOnlySpectator));
    Builder.Property(u"bIsABot", FW_BIT_FIELD(APlayerState, bIsABot));
    Builder.Property(u"bIsInactive", FW_BIT_FIELD(APlayerState, bIsInactive));
    Builder.Property(u"bFromPreviousLevel", FW_BIT_FIELD(APlayerState, bFromPreviousLevel));
    Builder.Property(u"StartTime", &APlayerState::StartTime);
}

// ---- Player state ----

APlayerState::APlayerState(const FObjectInitializer& Initializer) : AInfo(Initializer) {
    bReplicates = 1;
    bAlwaysRelevant = 1;
    NetUpdateFrequency = 1.0f;
}

void APlayerState::SetPlayerName(const FString& NewName) {
    // OldName keeps the name from before the change, so two calls with the same name leave OldName
    // equal to PlayerName.
    OldName = PlayerName;
    PlayerName = NewName;
    bPendingNetUpdate = 1;
}

APlayerState* APlayerState::Duplicate() {
    // The copy is a new actor of the same class in the same world. Only the fields below are
    // copied; spectator and bot bits, bIsInactive and OldName are not.
    auto* Copy = static_cast<APlayerState*>(SpawnGameInfoActor(GetWorld(), GetClass(), Instigator));
    if (!Copy) return nullptr;
    Copy->Score = Score;
    Copy->Ping = Ping;
    Copy->PlayerName = PlayerName;
    Copy->PlayerId = PlayerId;
    Copy->UniqueId = UniqueId;
    Copy->StartTime = StartTime;
    Copy->SavedAddress = SavedAddress;
    return Copy;
}

void APlayerState::OverrideWith(APlayerState* Other) {
    if (!Other) return;
    // Takes spectating status and identity from Other but keeps this state's score, ping and
    // PlayerId. The name goes through SetPlayerName, so OldName and bPendingNetUpdate follow.
    bIsSpectator = Other->bIsSpectator;
    bOnlySpectator = Other->bOnlySpectator;
    SetPlayerName(Other->PlayerName);
    UniqueId = Other->UniqueId;
}

void APlayerState::SetLifeSpan(float Seconds) {
    // Zero, negative or NaN clamps to 0, which clears any pending timer and arms none.
    LifeSpan = Seconds > 0.0f ? Seconds : 0.0f;
    UWorld* World = GetWorld();
    if (!World) return;
    FTimerManager& Timers = World->GetTimerManager();
    Timers.ClearTimer(LifeSpanTimer);
    if (LifeSpan > 0.0f) Timers.SetTimer(LifeSpanTimer, FTimerDelegate::CreateUObject(this, &APlayerState::LifeSpanExpired), LifeSpan, false);
}

void APlayerState::LifeSpanExpired() { Destroy(); }
