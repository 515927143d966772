/*
 * The replicated record of one player: score, name, ids, spectator and inactivity flags, and ping.
 * The class registration names the properties and their notify functions, and
 * ListReplicatedProperties sets how each replicates. PostInitializeComponents files the record
 * with the game state and Destroyed removes it; arrivals, leaving and name changes reach every
 * player controller through Announce. UpdatePing gathers samples into one-second buckets, which
 * RecalculatePing averages into MeanPing and the one-byte Ping. Duplicate, CopyRecordTo,
 * TakeOverFrom and HandOverOnTravel copy fields between records.
 */
#include "Actors/PlayerState.h"

#include "Actors/Controller.h"
#include "Actors/GameState.h"
#include "Actors/PlayerController.h"
#include "GameModeInfoActors.h"
#include "Net/RepLayout.h"
#include "Registrations/EngineClasses.h"
#include "UObject/BoolProperty.h"
#include "UObject/Class.h"
#include "UObject/NativeClass.h"
#include "UObject/NumericProperty.h"
#include "UObject/ObjectProperty.h"
#include "UObject/StrProperty.h"
#include "World/ActorIterator.h"
#include "World/World.h"

#include <algorithm>

IMPLEMENT_OBJECT_CLASS(APlayerState, u"/Script/Engine", CLF_None) {
    // Each notify function named here is registered further down under the same name.
    Builder.Property(u"Score", &APlayerState::Score, CPF_Net | CPF_RepNotify)->RepNotifyFunc = FName(u"OnRep_Score");
    Builder.Property(u"Ping", &APlayerState::Ping, CPF_Net);
    Builder.Property(u"PlayerName", &APlayerState::PlayerName, CPF_Net | CPF_RepNotify)->RepNotifyFunc = FName(u"OnRep_PlayerName");
    Builder.Property(u"PlayerId", &APlayerState::PlayerId, CPF_Net);
    Builder.Property(u"bIsSpectator", FW_BIT_FIELD(APlayerState, bIsSpectator), CPF_Net);
    Builder.Property(u"bOnlySpectator", FW_BIT_FIELD(APlayerState, bOnlySpectator), CPF_Net);
    Builder.Property(u"bIsABot", FW_BIT_FIELD(APlayerState, bIsABot), CPF_Net);
    Builder.Property(u"bIsInactive", FW_BIT_FIELD(APlayerState, bIsInactive), CPF_Net | CPF_RepNotify)->RepNotifyFunc =
        FName(u"OnRep_bIsInactive");
    Builder.Property(u"bFromPreviousLevel", FW_BIT_FIELD(APlayerState, bFromPreviousLevel), CPF_Net);
    Builder.Property(u"StartTime", &APlayerState::StartTime, CPF_Net);
    Builder.Property(u"EngineMessageClass", &APlayerState::EngineMessageClass);
    Builder.Property(u"UniqueId", &APlayerState::UniqueId, CPF_Net | CPF_RepNotify)->RepNotifyFunc = FName(u"OnRep_UniqueId");
    Builder.Property(u"SessionName", &APlayerState::SessionName);
    Builder.Function<&APlayerState::OnRep_Score>(u"OnRep_Score", FNF_ScriptCallable);
    Builder.Function<&APlayerState::OnRep_PlayerName>(u"OnRep_PlayerName", FNF_ScriptCallable);
    Builder.Function<&APlayerState::OnRep_bIsInactive>(u"OnRep_bIsInactive", FNF_ScriptCallable);
    Builder.Function<&APlayerState::OnRep_UniqueId>(u"OnRep_UniqueId", FNF_ScriptCallable);
}

APlayerState::APlayerState(const FObjectInitializer& Initializer) : AInfo(Initializer) {
    // Every client gets every player's record as a simulated proxy, whatever its distance; there
    // is no movement to send, and updates go out once per second unless ForceNetUpdate asks for
    // one sooner.
    RemoteRole = ROLE_SimulatedProxy;
    bReplicates = 1;
    bAlwaysRelevant = 1;
    bReplicateMovement = 0;
    bNetLoadOnClient = 0;
    NetUpdateFrequency = 1.0f;
    SessionName = FName(u"Game");
}

void APlayerState::ListReplicatedProperties(TArray<FLifetimeProperty>& OutProps) const {
    AInfo::ListReplicatedProperties(OutProps);
    // Every machine needs the scoreboard fields as they change; the owner measures its own ping;
    // the id, bot bit, inactivity and identity are fixed when the record first arrives.
    const struct {
        const TCHAR* Name;
        int32 Condition;
    } Replicated[] = {{u"Score", COND_Unconditional},      {u"PlayerName", COND_Unconditional}, {u"bIsSpectator", COND_Unconditional},
                      {u"bOnlySpectator", COND_Unconditional}, {u"bFromPreviousLevel", COND_Unconditional},
                      {u"StartTime", COND_Unconditional},  {u"Ping", COND_SkipOwner},          {u"PlayerId", COND_InitialOnly},
                      {u"bIsABot", COND_InitialOnly},      {u"bIsInactive", COND_InitialOnly}, {u"UniqueId", COND_InitialOnly}};
    // A name the class lacks is skipped, and a RepIndex the base class already listed keeps the
    // base's condition instead of being added twice.
    for (const auto& Entry : Replicated) {
        const UProperty* Property = GetClass()->FindPropertyNamed(FName(Entry.Name));
        if (!Property) continue;
        const uint16 RepIndex = Property->RepIndex;
        const bool bListed = OutProps.ContainsByPredicate([RepIndex](const FLifetimeProperty& Listed) { return Listed.RepIndex == RepIndex; });
        if (!bListed) OutProps.Add(FLifetimeProperty(RepIndex, Entry.Condition));
    }
}

void APlayerState::PostInitializeComponents() {
    AInfo::PostInitializeComponents();
    // Resolved here rather than in the constructor: the class default object is built while the
    // engine class table is still being drained, and a class taken from it then is not one the
    // garbage collector can later walk.
    if (!EngineMessageClass) EngineMessageClass = FindEngineClass(u"UEngineMessage");
    UWorld* World = GetWorld();
    AGameState* GameState = World ? World->GameState : nullptr;
    if (GameState) GameState->AddPlayerState(this);
    // Only the authority works out bIsABot and StartTime; other machines receive them by
    // replication.
    if (Role != ROLE_Authority) return;
    AActor* Owner = GetOwner();
    // An owner that is a controller but not a player controller marks a bot; an owner that is not
    // a controller leaves bIsABot unchanged.
    if (Owner && Owner->IsA(AController::StaticClass())) bIsABot = !Owner->IsA(APlayerController::StaticClass());
    if (GameState) StartTime = GameState->ElapsedTime;
}

void APlayerState::Destroyed() {
    UWorld* World = GetWorld();
    if (World && World->GameState) World->GameState->RemovePlayerState(this);
    // The leaving message goes out before the session entry is dropped and before the base class
    // tears the actor down.
    if (ShouldAnnounce(true)) Announce(Announce_Left);
    UnregisterFromSession();
    AInfo::Destroyed();
}

void APlayerState::Reset() {
    // Only Score is cleared; ForceNetUpdate sends it now instead of at the next once-per-second
    // update.
    Score = 0.0f;
    ForceNetUpdate();
}

void APlayerState::InitForController(AController* Controller) { SetOwner(Controller); }

bool APlayerState::ShouldAnnounce(bool) const {
    const UWorld* World = GetWorld();
    // The bool argument does not change the answer: inactive records and standalone games announce
    // nothing.
    return !bIsInactive && World && World->GetNetMode() != NM_Standalone;
}

void APlayerState::Announce(int32 Switch) {
    UWorld* World = GetWorld();
    if (!World) return;
    // Each player controller gets the message, run here if this machine runs its client calls and
    // otherwise sent as a remote call.
    for (FActorIterator It(World, APlayerController::StaticClass()); It; ++It) {
        auto* Controller = static_cast<APlayerController*>(*It);
        if (Controller->RunsClientCallsHere()) Controller->ClientReceiveLocalizedMessage(EngineMessageClass, Switch, this, nullptr, nullptr);
        else Controller->SendRemoteCall(FName(u"ClientReceiveLocalizedMessage"));
    }
}

// ---- Name ----

void APlayerState::SetPlayerName(const FString& S) {
    PlayerName = S;
    const UWorld* World = GetWorld();
    const ENetMode NetMode = World ? World->GetNetMode() : NM_Standalone;
    // Standalone and listen-server machines get no replicated copy of their own change, so the
    // notify runs directly; a dedicated server skips it.
    if (NetMode == NM_Standalone || NetMode == NM_ListenServer) OnRep_PlayerName();
    // Set after the notify, so it matches the new name whether or not the notify ran.
    PreviousPlayerName = PlayerName;
    ForceNetUpdate();
}

void APlayerState::OnRep_PlayerName() {
    PreviousPlayerName = PlayerName;
    const UWorld* World = GetWorld();
    // Records arriving while the map starts belong to players already there: no welcome.
    if (!World || World->GetTimeSeconds() < 2.0f) {
        bWelcomeShown = 1;
        return;
    }
    if (bWelcomeShown) {
        if (ShouldAnnounce(false)) Announce(Announce_NameChange);
        return;
    }
    bWelcomeShown = 1;
    if (ShouldAnnounce(false)) Announce(bOnlySpectator ? Announce_NewSpectator : Announce_NewPlayer);
}

void APlayerState::OnRep_bIsInactive() {
    UWorld* World = GetWorld();
    if (!World || !World->GameState) return;
    // Re-adding files the record in the active or inactive list by its flag.
    World->GameState->RemovePlayerState(this);
    World->GameState->AddPlayerState(this);
}

// ---- Online identity ----

void APlayerState::SetUniqueId(const FString& InUniqueId) { UniqueId = InUniqueId; }

void APlayerState::OnRep_UniqueId() { RegisterWithSession(false); }

void APlayerState::RegisterWithSession(bool) {
    const UWorld* World = GetWorld();
    // Only networked games with a known id register.
    if (!World || World->GetNetMode() == NM_Standalone || UniqueId.IsEmpty()) return;
    // The session is named by the class default object's SessionName, so records of every
    // subclass join one session. This build has no online subsystem: no session interface
    // answers, and the player is silently not registered.
}

void APlayerState::UnregisterFromSession() {
    const UWorld* World = GetWorld();
    if (!World || World->GetNetMode() != NM_Client || UniqueId.IsEmpty()) return;
    // No session is left when the default object's session name is None.
    if (APlayerState::StaticClass()->GetDefaultObject<APlayerState>()->SessionName.IsNone()) return;
    // Without an online session interface there is no registration to undo.
}

// ---- Ping ----

void APlayerState::UpdatePing(float InPing) {
    // Clamped so that seven samples always fit the 13-bit sum.
    const uint32 Ms = uint32(std::min(InPing, 1.1f) * 1000.0f);
    const UWorld* World = GetWorld();
    const float Now = World ? World->GetRealTimeSeconds() : 0.0f;
    // A new bucket begins once a second of real time has passed; RecalculatePing runs first, while
    // the closing bucket still holds its samples.
    if (Now - CurPingBucketTimestamp >= 1.0f) {
        RecalculatePing();
        CurPingBucket = uint8((CurPingBucket + 1) % NumPingBuckets);
        CurPingBucketTimestamp = Now;
        // Starting a bucket overwrites the oldest one. Example: Ms 1100 (the clamp) times 7 is
        // 7700, under the 13-bit limit of 8191.
        PingBuckets[CurPingBucket].PingSum = uint16(Ms & 0x1FFF);
        PingBuckets[CurPingBucket].PingCount = 1;
    } else if (PingBuckets[CurPingBucket].PingCount < 7) {
        FPingBucket& Bucket = PingBuckets[CurPingBucket];
        // Samples after the seventh in one second are dropped.
        Bucket.PingSum = uint16((Bucket.PingSum + Ms) & 0x1FFF);
        Bucket.PingCount = uint8(Bucket.PingCount + 1);
    }
}

void APlayerState::RecalculatePing() {
    uint32 Sum = 0;
    uint32 Count = 0;
    for (const FPingBucket& Bucket : PingBuckets) {
        Sum += Bucket.PingSum;
        Count += Bucket.PingCount;
    }
    MeanPing = Count ? float(Sum) / float(Count) : 0.0f;
    // Ping holds quarter milliseconds capped at 255: a mean of 120 ms gives 30, and anything from
    // 1020 ms up gives 255. No samples yields 0.
    Ping = uint8(std::min<uint32>(255, uint32(MeanPing * 0.25f)));
}

// ---- Copies ----

APlayerState* APlayerState::Duplicate() {
    // The copy has the same class, world and instigator; if the spawn fails, null is returned and
    // nothing is copied.
    auto* Copy = static_cast<APlayerState*>(SpawnGameInfoActor(GetWorld(), GetClass(), Instigator));
    if (Copy) CopyRecordTo(Copy);
    return Copy;
}

// Copies score, ping, name, both ids, start time and address, but no spectator, bot or inactivity
// flags.
void APlayerState::CopyRecordTo(APlayerState* Target) const {
    if (!Target) return;
    Target->Score = Score;
    Target->Ping = Ping;
    Target->PlayerName = PlayerName;
    Target->PlayerId = PlayerId;
    Target->SetUniqueId(UniqueId);
    Target->StartTime = StartTime;
    Target->SavedAddress = SavedAddress;
}

// Takes the spectator flags, name and unique id, but not score or start time.
void APlayerState::TakeOverFrom(APlayerState* Source) {
    if (!Source) return;
    bIsSpectator = Source->bIsSpectator;
    bOnlySpectator = Source->bOnlySpectator;
    PlayerName = Source->PlayerName;
    SetUniqueId(Source->UniqueId);
}

void APlayerState::HandOverOnTravel(APlayerState* NewPlayerState) const {
    if (!NewPlayerState) return;
    CopyRecordTo(NewPlayerState);
    // Travel keeps the only-spectator flag on top of what CopyRecordTo copies.
    NewPlayerState->bOnlySpectator = bOnlySpectator;
}

// ---- Life span ----

void APlayerState::SetLifeSpan(float Seconds) {
    // A zero or negative span clears the timer and leaves the record alive; the timer is cleared
    // first, so each call replaces the last rather than adding a second.
    LifeSpan = Seconds > 0.0f ? Seconds : 0.0f;
    UWorld* World = GetWorld();
    if (!World) return;
    FTimerManager& Timers = World->GetTimerManager();
    Timers.ClearTimer(LifeSpanTimer);
    if (LifeSpan > 0.0f) Timers.SetTimer(LifeSpanTimer, FTimerDelegate::CreateUObject(this, &APlayerState::LifeSpanExpired), LifeSpan, false);
}

// Destroy leads to Destroyed above, which takes the record out of the game state.
void APlayerState::LifeSpanExpired() { Destroy(); }
