// The player record: announcements of arrivals, renames and departures per network mode, the game
// state's lists, the one-second ping buckets, copies for leaving, returning and travelling
// players, and the replicated list.
#include "GameModeTestWorld.h"

#include "Actors/GameState.h"
#include "Actors/PlayerState.h"
#include "Net/RepLayout.h"
#include "Registrations/EngineClasses.h"
#include "UObject/Class.h"

#include <vector>

// A controller of a player on this machine that keeps the engine announcements it receives.
class AAnnouncementListener : public APlayerController {
    // Checks APlayerState against the game-mode test world: AAnnouncementListener records the
    // switch of each engine message that carries a related player state, so tests compare these
    // switches with the announcement constants. Each test opens the map, then spawns the listener
    // and clears its list. SpawnRecord makes records with an optional owner, where the owner
    // decides the bot bit. Naming and destruction are driven per net mode and per clock, ping is
    // fed in real-time buckets, and the three copy routines are checked field by field.
    DECLARE_OBJECT_CLASS(AAnnouncementListener, APlayerController)
public:
    explicit AAnnouncementListener(const FObjectInitializer& Initializer) : APlayerController(Initializer) {
        // Set in the constructor, so the listener counts as a player on this machine from the
        // moment it spawns.
        bIsLocalPlayerController = true;
    }
    void ClientReceiveLocalizedMessage(UClass* Message, int32 Switch, APlayerState* Related, APlayerState*, UObject*) override {
        // Only engine messages with a related record are kept. The switch identifies the
        // announcement kind, such as arrival, rename or departure.
        if (Message == FindEngineClass(u"UEngineMessage") && Related) Switches.push_back(Switch);
    }
    std::vector<int32> Switches;
};
IMPLEMENT_OBJECT_CLASS(AAnnouncementListener, u"/Script/EngineTests", CLF_None) {}

// A controller that is not a player's.
class ABotTestController : public AController {
    DECLARE_OBJECT_CLASS(ABotTestController, AController)
public:
    explicit ABotTestController(const FObjectInitializer& Initializer) : AController(Initializer) {}
};
IMPLEMENT_OBJECT_CLASS(ABotTestController, u"/Script/EngineTests", CLF_None) {}

namespace {

class PlayerStateTest : public FGameModeTest {
protected:
    void SetUp() override {
        FGameModeTest::SetUp();
        OpenMap();
        GameState = World->GameState;
        Listener = static_cast<AAnnouncementListener*>(World->SpawnActor(AAnnouncementListener::StaticClass()));
        // Cleared after spawning, so each test begins from an empty list.
        Listener->Switches.clear();
    }
    APlayerState* SpawnRecord(AActor* Owner = nullptr) {
        FActorSpawnOptions Options;
        // With a controller as owner, server initialisation reads the bot bit from it; a null
        // owner leaves the record ownerless.
        Options.Owner = Owner;
        return static_cast<APlayerState*>(World->SpawnActor(APlayerState::StaticClass(), nullptr, nullptr, Options));
    }

    AGameState* GameState = nullptr;
    AAnnouncementListener* Listener = nullptr;
};

TEST_F(PlayerStateTest, NamingAnnouncesArrivalThenRenamesByNetMode) {
    // Each case names the player at TimeSeconds and renames at 5 s: on a client through the
    // replication notification, on the other machines through SetPlayerName.
    const struct {
        ENetMode NetMode;
        float TimeSeconds;
        bool bOnlySpectator;
        std::vector<int32> Expected;
        bool bWelcomeShown;
    } Cases[] = {
        {NM_Client, 1.0f, false, {APlayerState::Announce_NameChange}, true}, // early arrival is not welcomed
        {NM_Client, 5.0f, false, {APlayerState::Announce_NewPlayer, APlayerState::Announce_NameChange}, true},
        {NM_Client, 5.0f, true, {APlayerState::Announce_NewSpectator, APlayerState::Announce_NameChange}, true},
        {NM_ListenServer, 5.0f, false, {APlayerState::Announce_NewPlayer, APlayerState::Announce_NameChange}, true},
        {NM_Standalone, 5.0f, false, {}, true},
        {NM_DedicatedServer, 5.0f, false, {}, false}, // replication notifies only the receivers
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(testing::Message() << "net mode " << int(Case.NetMode) << " at " << Case.TimeSeconds);
        World->NetMode = Case.NetMode;
        // The first naming happens at the case's time, and the rename always at 5 s. A client
        // naming at 1 s gets no arrival announcement, only the rename; at 5 s it gets the arrival,
        // or the spectator arrival when bOnlySpectator is set, followed by the rename.
        World->TimeSeconds = Case.TimeSeconds;
        APlayerState* Record = SpawnRecord();
        Record->bOnlySpectator = Case.bOnlySpectator;
        Listener->Switches.clear();
        for (const TCHAR* Name : {u"Ada", u"Grace"}) {
            // A client only learns names through replication, so the test writes the field and
            // calls the notification itself, as replication would.
            if (Case.NetMode == NM_Client) {
                Record->PlayerName = Name;
                Record->OnRep_PlayerName();
            } else {
                Record->SetPlayerName(Name);
            }
            // PreviousPlayerName follows each name as it is applied.
            EXPECT_EQ(Record->PreviousPlayerName, FString(Name));
            World->TimeSeconds = 5.0f;
        }
        EXPECT_EQ(Listener->Switches, Case.Expected);
        // Every mode but the dedicated server ends with the welcome shown.
        EXPECT_EQ(bool(Record->bWelcomeShown), Case.bWelcomeShown);
    }
}

TEST_F(PlayerStateTest, GameStateListsFollowTheRecord) {
    World->NetMode = NM_Client;
    APlayerState* Record = SpawnRecord();
    EXPECT_TRUE(GameState->PlayerArray.Contains(Record));

    Record->bIsInactive = 1;
    // Going inactive moves the record from PlayerArray to InactivePlayerArray.
    Record->OnRep_bIsInactive();
    EXPECT_FALSE(GameState->PlayerArray.Contains(Record));
    EXPECT_TRUE(GameState->InactivePlayerArray.Contains(Record));

    // A kept record of a player who left goes without a word; an active one is announced.
    Listener->Switches.clear();
    // An inactive record is destroyed silently, while an active one is removed from PlayerArray
    // and announced with Announce_Left.
    Record->Destroy();
    EXPECT_TRUE(Listener->Switches.empty());
    APlayerState* Active = SpawnRecord();
    Active->Destroy();
    EXPECT_FALSE(GameState->PlayerArray.Contains(Active));
    EXPECT_EQ(Listener->Switches, std::vector<int32>{APlayerState::Announce_Left});
}

TEST_F(PlayerStateTest, ServerInitialisationTakesBotBitAndStartTime) {
    GameState->ElapsedTime = 42;
    AActor* Bot = World->SpawnActor(ABotTestController::StaticClass());
    ASSERT_NE(Bot, nullptr);
    // A controller that is not a player controller makes the record a bot, and StartTime copies
    // the game state's ElapsedTime of 42. A player controller owner gives no bot bit.
    APlayerState* BotRecord = SpawnRecord(Bot);
    EXPECT_TRUE(BotRecord->bIsABot);
    EXPECT_EQ(BotRecord->StartTime, 42);
    EXPECT_FALSE(SpawnRecord(Listener)->bIsABot);

    BotRecord->Score = 9.0f;
    // Reset sets Score back to zero.
    BotRecord->Reset();
    EXPECT_EQ(BotRecord->Score, 0.0f);
}

TEST_F(PlayerStateTest, PingAveragesCompletedOneSecondBuckets) {
    APlayerState* Record = SpawnRecord();
    World->RealTimeSeconds = 0.5f;
    // Samples are stored in milliseconds. The seven samples at 0.5 s fill the second's bucket, and
    // an eighth in the same second is dropped.
    for (int32 Sample = 0; Sample < 7; ++Sample) Record->UpdatePing(0.1f);
    Record->UpdatePing(1.0f); // an eighth sample in the same second is dropped
    World->RealTimeSeconds = 1.5f;
    // At 1.5 s the 0 to 1 s bucket is complete: its mean is 700 / 7 = 100 ms, and Ping holds a
    // quarter of that, 25.
    Record->UpdatePing(0.2f); // opens the next bucket after averaging the finished one
    EXPECT_FLOAT_EQ(Record->MeanPing, 100.0f);
    EXPECT_EQ(Record->Ping, 25);
    // Recalculating includes the open bucket too: (700 + 200) / 8 = 112.5 ms, and 112.5 / 4 gives
    // the byte 28.
    Record->RecalculatePing();
    EXPECT_FLOAT_EQ(Record->MeanPing, 900.0f / 8.0f);
    EXPECT_EQ(Record->Ping, 28);

    // Round trips are clamped to 1.1 s; the byte caps at 255.
    APlayerState* Slow = SpawnRecord();
    World->RealTimeSeconds = 1.0f;
    Slow->UpdatePing(2.0f);
    // No bucket has completed yet, so Ping stays 0 until the recalculation.
    EXPECT_EQ(Slow->Ping, 0);
    Slow->RecalculatePing();
    EXPECT_FLOAT_EQ(Slow->MeanPing, 1100.0f);
    // 2 s is clamped to 1100 ms, and a quarter of that, 275, is capped to 255.
    EXPECT_EQ(Slow->Ping, 255);
}

TEST_F(PlayerStateTest, CopiesForLeavingReturningAndTravellingPlayers) {
    APlayerState* Source = SpawnRecord();
    Source->Score = 12.0f;
    Source->Ping = 30;
    Source->PlayerName = u"Ada";
    Source->PreviousPlayerName = u"Old";
    Source->PlayerId = 7;
    Source->UniqueId = u"id-7";
    Source->StartTime = 3;
    Source->SavedAddress = u"10.0.0.7";
    Source->bIsABot = 1;
    Source->bIsSpectator = 1;
    Source->bOnlySpectator = 1;
    Source->bFromPreviousLevel = 1;

    // Duplicate makes a new transient record. It keeps score, ping, name, ids, start time and
    // address, but leaves out the previous name and the four flags.
    APlayerState* Kept = Source->Duplicate();
    ASSERT_NE(Kept, nullptr);
    EXPECT_NE(Kept, Source);
    EXPECT_TRUE(Kept->HasAnyFlags(RF_Transient));
    EXPECT_EQ(Kept->Score, 12.0f);
    EXPECT_EQ(Kept->Ping, 30);
    EXPECT_EQ(Kept->PlayerName, FString(u"Ada"));
    EXPECT_EQ(Kept->PlayerId, 7);
    EXPECT_EQ(Kept->UniqueId, FString(u"id-7"));
    EXPECT_EQ(Kept->StartTime, 3);
    EXPECT_EQ(Kept->SavedAddress, FString(u"10.0.0.7"));
    EXPECT_TRUE(Kept->PreviousPlayerName.IsEmpty());
    EXPECT_FALSE(Kept->bIsABot || Kept->bIsSpectator || Kept->bOnlySpectator || Kept->bFromPreviousLevel);

    APlayerState* Travelled = SpawnRecord();
    // Travel hands over the id and bOnlySpectator but not bIsSpectator.
    Source->HandOverOnTravel(Travelled);
    EXPECT_EQ(Travelled->PlayerId, 7);
    EXPECT_TRUE(Travelled->bOnlySpectator);
    EXPECT_FALSE(Travelled->bIsSpectator);

    // A returning player takes the name as it is: no notification, no announcement.
    World->NetMode = NM_ListenServer;
    World->TimeSeconds = 5.0f;
    APlayerState* Returning = SpawnRecord();
    Listener->Switches.clear();
    Returning->TakeOverFrom(Source);
    EXPECT_EQ(Returning->PlayerName, FString(u"Ada"));
    EXPECT_EQ(Returning->UniqueId, FString(u"id-7"));
    EXPECT_TRUE(Returning->bIsSpectator && Returning->bOnlySpectator);
    EXPECT_TRUE(Returning->PreviousPlayerName.IsEmpty());
    // Score is not taken over.
    EXPECT_EQ(Returning->Score, 0.0f);
    EXPECT_TRUE(Listener->Switches.empty());
}

TEST_F(PlayerStateTest, ReplicatedListConditions) {
    TArray<FLifetimeProperty> Props;
    APlayerState::StaticClass()->GetDefaultObject<APlayerState>()->ListReplicatedProperties(Props);
    // Looks the property up by name and matches it against the list by RepIndex. It returns -1
    // when the property is missing from the class or from the list, and fails when it is listed
    // twice.
    auto ConditionOf = [&](const TCHAR* Name) {
        const UProperty* Property = APlayerState::StaticClass()->FindPropertyNamed(FName(Name));
        int32 Found = -1, Count = 0;
        for (const FLifetimeProperty& Entry : Props) {
            if (Property && Entry.RepIndex == Property->RepIndex) {
                Found = Entry.Condition;
                ++Count;
            }
        }
        EXPECT_LE(Count, 1) << "listed twice";
        return Found;
    };
    EXPECT_EQ(ConditionOf(u"Score"), COND_Unconditional);
    EXPECT_EQ(ConditionOf(u"PlayerName"), COND_Unconditional);
    // Ping is not sent to the owning connection.
    EXPECT_EQ(ConditionOf(u"Ping"), COND_SkipOwner);
    EXPECT_EQ(ConditionOf(u"PlayerId"), COND_InitialOnly);
    EXPECT_EQ(ConditionOf(u"bIsInactive"), COND_InitialOnly);
    EXPECT_EQ(ConditionOf(u"UniqueId"), COND_InitialOnly);
}

} // namespace
