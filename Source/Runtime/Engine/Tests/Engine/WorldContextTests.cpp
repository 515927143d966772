// World contexts: naming, the lookups that create a context rather than fail, the world slots a
// context keeps in step, and the game queries that go through a context's game instance.
#include "EngineTestFixture.h"

#include "../../../Core/Tests/StringTestPrinters.h"
#include "UObject/GarbageCollection.h"
#include "UObject/UObjectHash.h"
#include "UObject/WeakObjectPtr.h"

using namespace EngineTest;

// NextWorldContextHandle is set directly so the names are exact: the first addition takes handle 7
// and names its record Context_7, the second takes 8, and the counter is left at 9.
TEST_F(FEngineTest, ContextsAreNamedByAHandleThatOnlyGrows) {
    Engine->NextWorldContextHandle = 7;
    FWorldContext& First = Engine->AddWorldContext(EWorldType::Game);
    FWorldContext& Second = Engine->AddWorldContext(EWorldType::PIE);
    EXPECT_EQ(First.ContextName.ToString(), FString(u"Context_7"));
    EXPECT_EQ(Second.ContextName.ToString(), FString(u"Context_8"));
    EXPECT_EQ(Engine->NextWorldContextHandle, 9);
    EXPECT_EQ(First.WorldType, EWorldType::Game);
    // A new context starts with PlayInEditorInstance -1 and an audio handle with all bits set,
    // which uint32(-1) spells.
    EXPECT_EQ(First.PlayInEditorInstance, -1);
    EXPECT_EQ(First.AudioDeviceHandle, uint32(-1));
    // Adding contexts never moves the records already handed out.
    for (int32 Index = 0; Index < 40; ++Index) Engine->AddWorldContext(EWorldType::None);
    // Comparing addresses, not names, checks that the references taken before the 40 extra
    // additions still point at the records the engine returns.
    EXPECT_EQ(&Engine->GetWorldContextFromHandle(FName(u"Context_7")), &First);
    EXPECT_EQ(&Engine->GetWorldContextFromHandle(FName(u"Context_8")), &Second);
}

TEST_F(FEngineTest, LookupsFindTheFirstMatchAndOtherwiseAddAContextOfTypeNone) {
    UWorld* World = MakeObject<UWorld>();
    UWorld* Stranger = MakeObject<UWorld>();
    FWorldContext& Context = Engine->AddWorldContext(EWorldType::Game);
    Context.SetCurrentWorld(World);
    // The address is arbitrary: the test only stores it in the context and expects the viewport
    // lookup to match it by pointer value.
    const UGameViewportClient* Viewport = reinterpret_cast<const UGameViewportClient*>(uintptr_t(0x4000));
    Context.GameViewport = const_cast<UGameViewportClient*>(Viewport);

    EXPECT_EQ(Engine->FindWorldContext(World), &Context);
    EXPECT_EQ(&Engine->GetWorldContextFromWorld(World), &Context);
    EXPECT_EQ(&Engine->GetWorldContextFromGameViewport(Viewport), &Context);
    EXPECT_EQ(Engine->FindWorldContext(Stranger), nullptr);
    // Asserting the count of 1 here fixes the baseline for the count of 4 below: one real context
    // plus three failed lookups.
    ASSERT_EQ(Engine->GetWorldContexts().Num(), 1);

    // Each failed lookup adds one more record, on GEngine, and answers it.
    FWorldContext& Made = Engine->GetWorldContextFromWorld(Stranger);
    EXPECT_EQ(Made.WorldType, EWorldType::None);
    EXPECT_EQ(Made.World(), nullptr);
    // The record made for Stranger has no world, so looking Stranger up again fails again and adds
    // a second record; the missing handle adds the third.
    Engine->GetWorldContextFromWorld(Stranger);
    Engine->GetWorldContextFromHandle(FName(u"NoSuchContext"));
    EXPECT_EQ(Engine->GetWorldContexts().Num(), 4);
    // New records are appended, so the original context stays first.
    EXPECT_EQ(Engine->GetWorldContexts()[0], &Context);
}

TEST_F(FEngineTest, SetCurrentWorldKeepsReferenceSlotsInStepAndGivesTheWorldTheContextAudio) {
    UWorld* Old = MakeObject<UWorld>();
    UWorld* New = MakeObject<UWorld>();
    FWorldContext& Context = Engine->AddWorldContext(EWorldType::Game);
    // A distinctive handle makes the check below fail if the new world kept a default handle.
    Context.AudioDeviceHandle = 0x01000002;
    Context.SetCurrentWorld(Old);
    UWorld* Follows = Old;
    UWorld* Elsewhere = New;
    Context.WorldReferences.Add(&Follows);
    Context.WorldReferences.Add(&Elsewhere);

    Context.SetCurrentWorld(New);
    EXPECT_EQ(Context.World(), New);
    EXPECT_EQ(Follows, New);
    EXPECT_EQ(Elsewhere, New);
    EXPECT_EQ(New->GetAudioDeviceHandle(), 0x01000002u);

    // Clearing the world clears the slots that held it and touches no world's audio.
    Elsewhere = Old;
    // Old gets a handle of its own so that any write to Old's audio during the clear would show in
    // the check at the end.
    Old->SetAudioDeviceHandle(5);
    Context.SetCurrentWorld(nullptr);
    EXPECT_EQ(Context.World(), nullptr);
    EXPECT_EQ(Follows, nullptr);
    // Elsewhere held Old, not the current world New, so clearing leaves it alone.
    EXPECT_EQ(Elsewhere, Old);
    EXPECT_EQ(Old->GetAudioDeviceHandle(), 5u);
    EXPECT_EQ(New->GetAudioDeviceHandle(), 0x01000002u);
}

TEST_F(FEngineTest, LocalPlayerQueriesGoThroughTheContextGameInstance) {
    const FGameSetup Two = MakeGame(EWorldType::Game, 2);
    AddContext(EWorldType::Game, Two);
    EXPECT_EQ(Engine->GetLocalPlayerCount(Two.World), 2);
    EXPECT_EQ(Engine->GetFirstLocalPlayer(Two.World), Two.GameInstance->LocalPlayers[0]);
    EXPECT_EQ(Engine->GetLocalPlayerAt(Two.World, 1), Two.GameInstance->LocalPlayers[1]);
    // Indexes outside 0 to count minus 1 answer null on both sides: 2 equals the count and -1 is
    // negative.
    EXPECT_EQ(Engine->GetLocalPlayerAt(Two.World, 2), nullptr);
    EXPECT_EQ(Engine->GetLocalPlayerAt(Two.World, -1), nullptr);
    EXPECT_TRUE(Engine->HasSeveralLocalPlayers(Two.World));

    // A context without a game instance answers the empty list.
    UWorld* Lonely = MakeObject<UWorld>();
    Engine->AddWorldContext(EWorldType::Game).SetCurrentWorld(Lonely);
    EXPECT_EQ(Engine->GetLocalPlayerCount(Lonely), 0);
    EXPECT_EQ(Engine->GetFirstLocalPlayer(Lonely), nullptr);
    EXPECT_FALSE(Engine->HasSeveralLocalPlayers(Lonely));
    // With no world the answer comes from the contexts, and the game context made above has two
    // players, so this is true; the next test makes the same call false when no context has a game
    // instance.
    EXPECT_TRUE(Engine->HasSeveralLocalPlayers(nullptr));
}

TEST_F(FEngineTest, HasSeveralLocalPlayersWithoutAWorldIsFalseWhenNoContextHasAGameInstance) {
    Engine->AddWorldContext(EWorldType::Game).SetCurrentWorld(MakeObject<UWorld>());
    EXPECT_FALSE(Engine->HasSeveralLocalPlayers(nullptr));
}

TEST_F(FEngineTest, NetworkRoleIsDecidedByTheFirstQualifyingGameContext) {
    // A game context without a world is skipped; outside play in editor PIE contexts are never
    // examined.
    Engine->AddWorldContext(EWorldType::Game);
    const FGameSetup Editor = MakeGame(EWorldType::PIE, 1);
    // The PIE world is a dedicated server, but while no play-in-editor instance is set its context
    // is not examined, so both queries below are false.
    Editor.World->NetMode = NM_DedicatedServer;
    AddContext(EWorldType::PIE, Editor);
    EXPECT_FALSE(Engine->IsClientGame());
    EXPECT_FALSE(Engine->IsDedicatedServerGame());

    const FGameSetup Game = MakeGame(EWorldType::Game, 1);
    Game.World->NetMode = NM_Client;
    AddContext(EWorldType::Game, Game);
    // The client game context is now the first one that qualifies, so its client net mode decides.
    EXPECT_TRUE(Engine->IsClientGame());
    EXPECT_FALSE(Engine->IsDedicatedServerGame());

    // Context 1 is the PIE context, because the world-less game context was added first. Giving it
    // instance 0 while GPlayInEditorID is 0 makes it qualify ahead of the client game context, so
    // its dedicated-server mode wins.
    GPlayInEditorID = 0;
    Engine->GetWorldContexts()[1]->PlayInEditorInstance = 0;
    EXPECT_TRUE(Engine->IsDedicatedServerGame());
    EXPECT_FALSE(Engine->IsClientGame());
    // The global is restored so that later tests see no play-in-editor instance.
    GPlayInEditorID = -1;

    // With no world, GetNetMode answers standalone.
    EXPECT_EQ(UEngine::GetNetMode(nullptr), NM_Standalone);
    EXPECT_EQ(UEngine::GetNetMode(Game.World), NM_Client);
}

TEST_F(FEngineTest, WorldOfAContextObjectFallsBackToTheCurrentWorldOnlyWhenChecked) {
    UWorld* World = MakeObject<UWorld>();
    UWorld* Current = MakeObject<UWorld>();
    UObject* Plain = MakeObject<UPlayer>();
    UWorld* const SavedWorld = GWorld;
    // GWorld is swapped for a known world so that the fallback can be told apart; the saved value
    // is put back at the end of the test.
    GWorld = Current;
    EXPECT_EQ(Engine->GetWorldFromContextObject(nullptr, true), nullptr);
    EXPECT_EQ(Engine->GetWorldFromContextObject(nullptr, false), nullptr);
    EXPECT_EQ(Engine->GetWorldFromContextObject(World, true), World);
    // A UPlayer has no world of its own: with the check flag it falls back to GWorld, and without
    // it the answer is null.
    EXPECT_EQ(Engine->GetWorldFromContextObject(Plain, true), Current);
    EXPECT_EQ(Engine->GetWorldFromContextObject(Plain, false), nullptr);
    GWorld = SavedWorld;
}

TEST_F(FEngineTest, WorldEventsAndFailureEventsReachEveryHandler) {
    UWorld* World = MakeObject<UWorld>();
    TArray<FString> Seen;
    // A handler records "?" when it is passed any other world, so a wrong argument shows up as a
    // string mismatch.
    Engine->WorldAddedEvent.AddLambda([&](UWorld* W) { Seen.Add(W == World ? u"added" : u"?"); });
    Engine->WorldDestroyedEvent.AddLambda([&](UWorld* W) { Seen.Add(W == World ? u"destroyed" : u"?"); });
    Engine->OnTravelFailure.AddLambda([&](UWorld*, ETravelFailure::Type Kind, const FString& Text) {
        Seen.Add(FString::Printf(u"travel %d %s", int32(Kind), *Text));
    });
    Engine->OnNetworkFailure.AddLambda([&](UWorld*, UNetDriver*, ENetworkFailure::Type Kind, const FString& Text) {
        Seen.Add(FString::Printf(u"net %d %s", int32(Kind), *Text));
    });
    Engine->NotifyWorldAdded(World);
    Engine->NotifyWorldDestroyed(World);
    Engine->OnTravelFailure.Broadcast(World, ETravelFailure::ClientTravelFailure, FString(u"gone"));
    Engine->OnNetworkFailure.Broadcast(World, nullptr, ENetworkFailure::ConnectionLost, FString(u"lost"));
    ASSERT_EQ(Seen.Num(), 4);
    EXPECT_EQ(Seen[0], FString(u"added"));
    EXPECT_EQ(Seen[1], FString(u"destroyed"));
    // The numbers are the enum values cast to int32 and printed with %d.
    EXPECT_EQ(Seen[2], FString(u"travel 11 gone"));
    EXPECT_EQ(Seen[3], FString(u"net 3 lost"));
}

TEST_F(FEngineTest, PerWorldMapChangeStateLandsInTheWorldsContext) {
    UWorld* World = MakeObject<UWorld>();
    FWorldContext& Context = Engine->AddWorldContext(EWorldType::Game);
    Context.SetCurrentWorld(World);
    // Both calls take only the world and must find its context; the three trailing arguments map,
    // in order, to bShouldBeLoaded, bShouldBeVisible and LODIndex.
    Engine->SetCommitMapChange(World, true);
    Engine->AddPendingLevelStreamingStatus(World, FName(u"/Game/Maps/Cellar"), true, false, 2);
    EXPECT_TRUE(Context.bCommitMapChange);
    ASSERT_EQ(Context.PendingLevelStreamingStatusUpdates.Num(), 1);
    const FLevelStreamingStatus& Status = Context.PendingLevelStreamingStatusUpdates[0];
    EXPECT_EQ(Status.PackageName, FName(u"/Game/Maps/Cellar"));
    EXPECT_TRUE(Status.bShouldBeLoaded);
    EXPECT_FALSE(Status.bShouldBeVisible);
    EXPECT_EQ(Status.LODIndex, 2);
}

using FEngineDeathTest = FEngineTest;

TEST_F(FEngineDeathTest, AWorldWithoutAContextIsFatalUnlessItBelongsToASecondaryScene) {
    // Worlds left by earlier tests have no context in this engine: they pass as secondary scenes.
    TArray<UObject*> Earlier;
    // Every world object except class defaults, subclasses included, is gathered and marked
    // Preview so that worlds from earlier tests pass the check.
    CollectObjectsOfClass(UWorld::StaticClass(), Earlier, true, RF_ClassDefaultObject);
    for (UObject* Object : Earlier) static_cast<UWorld*>(Object)->WorldType = EWorldType::Preview;
    UWorld* Preview = MakeObject<UWorld>();
    Preview->WorldType = EWorldType::Preview;
    UWorld* Inactive = MakeObject<UWorld>();
    Inactive->WorldType = EWorldType::Inactive;
    // Preview and Inactive worlds without a context pass without dying.
    Engine->CheckWorldsCleanedUp();
    // The body runs in a child process, so the leaked Game world never reaches the parent's later
    // checks.
    EXPECT_DEATH(
        {
            UWorld* Leaked = MakeObject<UWorld>();
            Leaked->WorldType = EWorldType::Game;
            Engine->CheckWorldsCleanedUp();
        },
        "not cleaned up by garbage collection");
    // The qualified call reaches UEngine's own Tick, bypassing any override, and that is expected
    // to end the process with this message.
    EXPECT_DEATH(Engine->UEngine::Tick(0.1f, false), "Pure virtual not implemented");
}

TEST_F(FEngineTest, AWorldHeldOnlyByItsContextSurvivesGarbageCollection) {
    UWorld* Held = NewObject<UWorld>(GetTransientPackageObject());
    UGameInstance* Instance = NewObject<UGameInstance>(GetTransientPackageObject());
    UWorld* Loose = NewObject<UWorld>(GetTransientPackageObject());
    // Weak pointers watch the objects without keeping them alive, so their validity after
    // collection shows what held each one.
    const FWeakObjectPtr HeldRef(Held), InstanceRef(Instance), LooseRef(Loose);
    FWorldContext& Context = Engine->AddWorldContext(EWorldType::Game);
    Context.SetCurrentWorld(Held);
    Context.OwningGameInstance = Instance;
    CollectGarbageBlocking(EObjectFlags(GARBAGE_COLLECTION_KEEPFLAGS));
    EXPECT_TRUE(HeldRef.IsValid());
    EXPECT_TRUE(InstanceRef.IsValid());
    // Loose is referenced only by this test's raw pointer, which does not keep it alive, so
    // collection removes it.
    EXPECT_FALSE(LooseRef.IsValid());
    Context.SetCurrentWorld(nullptr);
    Context.OwningGameInstance = nullptr;
    CollectGarbageBlocking(EObjectFlags(GARBAGE_COLLECTION_KEEPFLAGS));
    // Once the context lets go of the world, nothing else keeps it alive.
    EXPECT_FALSE(HeldRef.IsValid());
}
