// What a world answers about itself and the lists of actors it keeps besides its levels'.
#include "../Engine/EngineTestFixture.h"

#include "Physics/PhysicsSettings.h"
#include "UObject/ObjectVirtualDefaults.h"
#include "UObject/Package.h"
#include "World/Level.h"
#include "World/WorldSettings.h"

namespace {

// Notes the objects recorded in the open transaction.
class FRecordingTransaction : public ITransactionBuffer {
public:
    // Records each object the transaction is asked to save, in order.
    void SaveObject(UObject* Object) override { Saved.Add(Object); }
    TArray<UObject*> Saved;
};

} // namespace

// Every world made here stays alive until TearDown, which unroots them all before the base fixture
// tears down.
class FWorldQueriesTest : public FEngineTest {
protected:
    void TearDown() override {
        // Plain pointers are enough, because no test here collects its worlds.
        for (UWorld* World : Made) World->RemoveFromRoot();
        FEngineTest::TearDown();
    }
    UWorld* NewWorld(const TCHAR* PackageName = nullptr) {
        UPackage* Package = PackageName ? CreatePackageObject(nullptr, PackageName) : nullptr;
        UWorld* World = UWorld::CreateInPackage(EWorldType::Game, false, FName(), Package);
        Made.Add(World);
        return World;
    }
    TArray<UWorld*> Made;
};

TEST_F(FWorldQueriesTest, AWorldWithoutPersistentLevelAnswersNothing) {
    // A world made without CreateInPackage, so it has no persistent level.
    UWorld* World = EngineTest::MakeObject<UWorld>();
    Made.Add(World);
    // Setting both flags shows the answers below do not come from the flags alone.
    World->bActorsInitialized = World->bBegunPlay = true;
    EXPECT_EQ(World->GetWorldSettings(), nullptr);
    EXPECT_EQ(World->GetGravityZ(), 0.0f);
    EXPECT_FALSE(World->AreActorsInitialized());
    EXPECT_FALSE(World->HasBegunPlay());
    EXPECT_EQ(World->GetNetRelevantActorCount(), 0);
    EXPECT_EQ(World->GetGameViewport(), nullptr);
    EXPECT_TRUE(World->IsServer());
    EXPECT_EQ(World->GetNetMode(), NM_Standalone);
}

TEST_F(FWorldQueriesTest, TimeMapNameViewportAndHeldActors) {
    UWorld* World = NewWorld(u"/Game/Maps/Level01");
    EXPECT_EQ(World->GetMapName(), FString(u"Level01"));
    World->TimeSeconds = 10.0f;
    // TimeSince subtracts the given time from TimeSeconds: 10 - 4 = 6.
    EXPECT_EQ(World->TimeSince(4.0f), 6.0f);
    EXPECT_TRUE(World->UsesGameVisibilityRules());

    FWorldContext& Context = Engine->AddWorldContext(EWorldType::Game);
    // A non-null pointer value that the test only compares; it and the current world are cleared
    // again right after the check.
    Context.GameViewport = reinterpret_cast<UGameViewportClient*>(uintptr_t(0x4000));
    Context.SetCurrentWorld(World);
    EXPECT_EQ(World->GetGameViewport(), Context.GameViewport);
    Context.SetCurrentWorld(nullptr);
    Context.GameViewport = nullptr;

    UWorld* Other = NewWorld();
    AActor* Mine = World->SpawnActor<AActor>();
    EXPECT_TRUE(World->HoldsActor(Mine));
    EXPECT_FALSE(Other->HoldsActor(Mine));
    // Null is held by no world.
    EXPECT_FALSE(World->HoldsActor(nullptr));
}

TEST_F(FWorldQueriesTest, GravityComesFromTheWorldSettings) {
    struct FCase {
        bool bWorldSet;
        float World;
        bool bGlobalSet;
        float Global;
        float Expected;
    };
    // Neither set: the project default of the physics settings.
    const FCase Cases[] = {
        {false, 0.0f, false, -500.0f, UPhysicsSettings::Get()->DefaultGravityZ},
        {false, 0.0f, true, -500.0f, -500.0f},
        {true, -120.0f, true, -500.0f, -120.0f},
    };
    for (const FCase& Case : Cases) {
        UWorld* World = NewWorld();
        AWorldSettings* Settings = World->GetWorldSettings();
        Settings->bWorldGravitySet = Case.bWorldSet;
        Settings->WorldGravityZ = Case.World;
        Settings->bGlobalGravitySet = Case.bGlobalSet;
        Settings->GlobalGravityZ = Case.Global;
        EXPECT_EQ(World->GetGravityZ(), Case.Expected);
        EXPECT_EQ(Settings->WorldGravityZ, Case.Expected);
    }
}

TEST_F(FWorldQueriesTest, NetActorListHoldsEachActorOfTheWorldsLevelsOnce) {
    UWorld* World = NewWorld();
    UWorld* Other = NewWorld();
    AActor* A = World->SpawnActor<AActor>();
    AActor* B = World->SpawnActor<AActor>();
    AActor* C = World->SpawnActor<AActor>();
    AActor* Foreign = Other->SpawnActor<AActor>();
    AActor* Dead = World->SpawnActor<AActor>();
    Dead->MarkPendingKill();
    // Spawning listed the live ones already; start over to see what adding accepts.
    World->NetActorList.Reset();
    // Of seven calls only A, B and C are kept: the second A, the actor of another world, the actor
    // pending kill and null are rejected.
    for (AActor* Actor : {A, B, A, C, Foreign, Dead, static_cast<AActor*>(nullptr)}) World->AddNetActor(Actor);
    ASSERT_EQ(World->NetActorList.Num(), 3);

    // The last entry fills the gap.
    World->RemoveNetActor(A);
    ASSERT_EQ(World->NetActorList.Num(), 2);
    EXPECT_EQ(World->NetActorList[0], C);
    EXPECT_EQ(World->NetActorList[1], B);
    // Removing null changes nothing.
    World->RemoveNetActor(nullptr);
    EXPECT_EQ(World->NetActorList.Num(), 2);
}

TEST_F(FWorldQueriesTest, RemoveActorEmptiesItsSlotAndRecordsATransactionalLevel) {
    UWorld* World = NewWorld(u"/Game/Maps/Removal");
    AActor* Kept = World->SpawnActor<AActor>();
    AActor* Removed = World->SpawnActor<AActor>();
    World->AddNetActor(Removed);
    ULevel* Level = World->PersistentLevel;
    ASSERT_TRUE(Level->HasAnyFlags(RF_Transactional));

    // GUndo is swapped for the recorder and put back after both removals.
    FRecordingTransaction Transaction;
    ITransactionBuffer* SavedUndo = GUndo;
    GUndo = &Transaction;
    // Across both removals the level is saved to the transaction once and the package stays clean;
    // the two slots are emptied but not removed, so the level still has 3.
    World->RemoveActor(Removed, true);
    World->RemoveActor(Kept, false);
    GUndo = SavedUndo;
    ASSERT_EQ(Transaction.Saved.Num(), 1);
    EXPECT_EQ(Transaction.Saved[0], Level);
    EXPECT_FALSE(static_cast<UPackage*>(World->GetOuter())->IsDirty());
    ASSERT_EQ(Level->Actors.Num(), 3);
    EXPECT_EQ(Level->Actors[1], nullptr);
    EXPECT_EQ(Level->Actors[2], nullptr);
    EXPECT_EQ(World->NetActorList.Num(), 0);

    // An actor no longer in its level's list still leaves the network list.
    World->AddNetActor(Removed);
    World->RemoveActor(Removed, true);
    EXPECT_EQ(World->NetActorList.Num(), 0);

    // Sorting drops the empty slots and leaves only the settings actor; with one actor left,
    // setting iFirstNetRelevantActor to 0 raises the count from 0 to 1.
    Level->SortActorList();
    EXPECT_EQ(Level->Actors.Num(), 1);
    EXPECT_EQ(World->GetNetRelevantActorCount(), 0);
    Level->iFirstNetRelevantActor = 0;
    EXPECT_EQ(World->GetNetRelevantActorCount(), 1);
}

TEST_F(FWorldQueriesTest, SpawnedActorsAreAnnouncedToHandlers) {
    UWorld* World = NewWorld();
    TArray<AActor*> Seen;
    const FDelegateHandle Handle =
        World->AddOnActorSpawnedHandler(UWorld::FOnActorSpawned::FDelegate::CreateLambda([&Seen](AActor* Actor) { Seen.Add(Actor); }));
    AActor* First = World->SpawnActor<AActor>();
    World->RemoveOnActorSpawnedHandler(Handle);
    World->SpawnActor<AActor>();
    ASSERT_EQ(Seen.Num(), 1);
    EXPECT_EQ(Seen[0], First);
}

TEST_F(FWorldQueriesTest, ANewWorldIsAnnouncedToTheEngineOnlyWhenAsked) {
    TArray<UWorld*> Added;
    const FDelegateHandle Handle = Engine->WorldAddedEvent.AddLambda([&Added](UWorld* World) { Added.Add(World); });
    // false creates the world without announcing it; true fires WorldAddedEvent once for the new
    // world.
    UWorld* Quiet = UWorld::CreateInPackage(EWorldType::Game, false);
    UWorld* Announced = UWorld::CreateInPackage(EWorldType::Game, true);
    Engine->WorldAddedEvent.Remove(Handle);
    Made.Add(Quiet);
    Made.Add(Announced);
    ASSERT_EQ(Added.Num(), 1);
    EXPECT_EQ(Added[0], Announced);
}
