// APlayerState: the replicated record of one player that every machine sees (name, id, score,
// ping, spectator bits, online identity). The server spawns one per controller; it joins the
// world's game state lists, announces arrivals, renames and departures to the players, and is
// duplicated when the player leaves (kept by the game mode) or handed over on seamless travel.
// Game thread only.
#pragma once

#include "Actors/Info.h"
#include "Containers/String.h"
#include "Tick/TimerManager.h"
#include "UObject/NameTypes.h"

class AController;

class APlayerState : public AInfo {
    DECLARE_OBJECT_CLASS(APlayerState, AInfo)
public:
    explicit APlayerState(const FObjectInitializer& Initializer);

    // Numbers of the engine message class's announcements.
    enum EAnnouncement : int32 { Announce_NewPlayer = 1, Announce_NameChange = 2, Announce_Left = 4, Announce_NewSpectator = 16 };

    // Replication notifications on a client; also script-callable.
    virtual void OnRep_Score() {}
    virtual void OnRep_PlayerName();
    virtual void OnRep_bIsInactive();
    virtual void OnRep_UniqueId();
    virtual void InitForController(AController* Controller);
    // InPing: one round-trip time in seconds. Samples go into one-second buckets; opening a new
    // bucket recomputes Ping from the four completed ones first.
    virtual void UpdatePing(float InPing);
    virtual void RecalculatePing();
    // Whether arrivals, renames and departures of this player are announced on this machine.
    virtual bool ShouldAnnounce(bool bExiting) const;
    // In effect at once; the machine that set it (standalone, listen server) notifies itself,
    // since replication will not.
    virtual void SetPlayerName(const FString& S);
    virtual void SetUniqueId(const FString& InUniqueId);
    virtual void RegisterWithSession(bool bWasFromInvite);
    virtual void UnregisterFromSession();
    // A new record of this class, spawned in the same world with the same instigator (never saved
    // with the map), that carries CopyRecordTo's fields. Null when the spawn fails.
    virtual APlayerState* Duplicate();
    // A returning player reclaiming its old record: spectator bits, name (no notification) and id.
    virtual void TakeOverFrom(APlayerState* Source);
    // Target receives score, ping, name, id, unique id, start time and saved address; flags,
    // previous name and ping samples stay.
    virtual void CopyRecordTo(APlayerState* Target) const;
    // Seamless travel: CopyRecordTo plus the only-spectator bit.
    virtual void HandOverOnTravel(APlayerState* NewPlayerState) const;
    virtual bool IsPlayerRecordUsable() const { return true; }

    void ListReplicatedProperties(TArray<FLifetimeProperty>& OutProps) const override;
    void PostInitializeComponents() override;
    void Destroyed() override;
    // Level reset: the score starts again.
    virtual void Reset();
    FString GetReadableName() const { return PlayerName; }

    // Destroys this record after Seconds (<= 0: keeps it). Replaces an earlier life span.
    void SetLifeSpan(float Seconds);
    float GetLifeSpan() const { return LifeSpan; }

    float Score = 0.0f;
    // Mean round trip in milliseconds / 4, capped at 255.
    uint8 Ping = 0;
    FString PlayerName;
    // The name as of the last name notification or SetPlayerName (not reflected).
    FString PreviousPlayerName;
    int32 PlayerId = 0;
    uint32 bIsSpectator : 1 = 0;
    uint32 bOnlySpectator : 1 = 0;
    uint32 bIsABot : 1 = 0;
    // This player's arrival was announced (or skipped) on this machine (not reflected).
    uint32 bWelcomeShown : 1 = 0;
    uint32 bIsInactive : 1 = 0;
    // Carried over from the previous level; the game mode does not keep such records inactive.
    uint32 bFromPreviousLevel : 1 = 0;
    // The game state's ElapsedTime when the server initialised this record.
    int32 StartTime = 0;
    // The engine message class unless set otherwise; resolved when the record is initialised.
    UClass* EngineMessageClass = nullptr;
    // Exact mean ping in milliseconds (not reflected).
    float MeanPing = 0.0f;
    // The player's network address without the port, by which a returning player is known.
    FString SavedAddress;
    // The player's online identity as text; empty for none.
    FString UniqueId;
    FName SessionName;

private:
    // One second of ping samples: at most 7 samples of at most 1100 ms, so 13 bits hold the sum.
    struct FPingBucket {
        uint16 PingSum : 13 = 0;
        uint8 PingCount : 3 = 0;
    };
    static constexpr int32 NumPingBuckets = 4;

    void Announce(int32 Switch);
    void LifeSpanExpired();

    FPingBucket PingBuckets[NumPingBuckets];
    uint8 CurPingBucket = 0;
    // World real time in seconds at which the current bucket was opened.
    float CurPingBucketTimestamp = 0.0f;
    float LifeSpan = 0.0f;
    FTimerHandle LifeSpanTimer;
};
