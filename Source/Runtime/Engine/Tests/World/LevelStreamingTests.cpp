// Level streaming over real map packages: a streaming level loads its package asynchronously,
// joins its world over several frames within the engine's budget, hides, unloads and is
// collected; missing and broken packages are given up; the record's names and wishes.
#include "LevelStreamingTestFixture.h"

// Registering Value as a property is what lets the numbers 1 to N that WriteSubLevel gives its
// actors come back when the package is streamed in; the first test sums them and expects 6 for
// three actors.
IMPLEMENT_OBJECT_CLASS(ALevelStreamingTestActor, u"/Script/EngineTests", CLF_None) {
    Builder.Property(u"Value", &ALevelStreamingTestActor::Value);
}

namespace {

// Tallies of how often each of a streaming record's four delegates fired, so a test can check that
// each transition happened exactly once.
struct FStreamingEventCounts {
    int32 Loaded = 0, Unloaded = 0, Shown = 0, Hidden = 0;
};

// The lambdas hold Counts by reference, so Counts must outlive every frame in which the record
// could still fire; the tests keep it as a local in the test body.
void CountStreamingEvents(ULevelStreaming* Streaming, FStreamingEventCounts& Counts) {
    Streaming->OnLevelLoaded.AddLambda([&Counts] { ++Counts.Loaded; });
    Streaming->OnLevelUnloaded.AddLambda([&Counts] { ++Counts.Unloaded; });
    Streaming->OnLevelShown.AddLambda([&Counts] { ++Counts.Shown; });
    Streaming->OnLevelHidden.AddLambda([&Counts] { ++Counts.Hidden; });
}

} // namespace

// Walks one record through its whole life: requested, loaded asynchronously, associated step by
// step, hidden, unloaded and collected, then loaded again from the same file.
TEST_F(FLevelStreamingTest, AStreamedPackageLoadsJoinsTheWorldOverFramesHidesUnloadsAndStreamsInAgain) {
    WriteSubLevel(u"Cellar", 3);
    MakeHost();
    ULevelStreaming* Cellar = AddStreamingLevel(u"/Stream/Cellar");
    FStreamingEventCounts Counts;
    CountStreamingEvents(Cellar, Counts);

    // Nothing is wished yet.
    Frame();
    // With both wishes false, the frame issues no request and leaves nothing pending.
    EXPECT_FALSE(Cellar->bLoadRequestInFlight);
    EXPECT_TRUE(Cellar->IsStreamingStatePending() == false);

    Cellar->bShouldBeLoaded = true;
    Cellar->bShouldBeVisible = true;
    // Raising the wishes alone makes the state pending, before any update has run.
    EXPECT_TRUE(Cellar->IsStreamingStatePending());
    // The update is called directly, with no loading slice in front of it. The request can only
    // have been issued, so LoadedLevel is still null.
    Host->UpdateLevelStreaming();
    EXPECT_TRUE(Cellar->bLoadRequestInFlight) << "the request goes out without blocking";
    EXPECT_EQ(Cellar->LoadedLevel, nullptr);

    // FramesUntil returns the frame count on success and -1 after 500 frames, so a hung load fails
    // the assertion instead of looping forever.
    ASSERT_GT(FramesUntil([&] { return Cellar->IsLevelLoaded(); }), 0);
    ULevel* Level = Cellar->LoadedLevel;
    EXPECT_EQ(Counts.Loaded, 1);
    EXPECT_EQ(Level->OwningWorld, Host) << "the loaded level belongs to the world that asked for it";
    // Once the load completes, the package's name no longer appears among the pending owners.
    EXPECT_FALSE(ULevel::PendingLevelOwners.Contains(FName(u"/Stream/Cellar")));

    // With no budget every call does one step: move, shift, one actor's components each.
    int32 FramesPending = 0;
    // Counts the frames in which this level is the one being associated. SetUp sets a zero time
    // limit and a granularity of one actor, and the level holds three actors, so this should take
    // at least three frames.
    const int32 Frames = FramesUntil([&] {
        FramesPending += Host->CurrentLevelPendingVisibility == Level ? 1 : 0;
        return Cellar->IsLevelVisible();
    });
    ASSERT_GT(Frames, 0);
    EXPECT_GE(FramesPending, 3) << "association is spread over frames";
    EXPECT_TRUE(Host->ContainsLevel(Level));
    EXPECT_EQ(Host->CurrentLevelPendingVisibility, nullptr);
    EXPECT_TRUE(Level->AreComponentsCurrentlyRegistered());
    EXPECT_TRUE(Level->bActorsMoved);
    EXPECT_FALSE(Level->bComponentsUpdated) << "step marks other than the move are cleared once visible";
    EXPECT_EQ(Counts.Shown, 1);
    EXPECT_FALSE(Cellar->IsStreamingStatePending());
    // Null slots and actors of other classes in Actors are skipped. Only the saved test actors
    // contribute: 1 + 2 + 3.
    int32 Values = 0;
    for (AActor* Actor : Level->Actors) {
        if (Actor && Actor->IsA(ALevelStreamingTestActor::StaticClass())) Values += static_cast<ALevelStreamingTestActor*>(Actor)->Value;
    }
    EXPECT_EQ(Values, 1 + 2 + 3);

    // Nothing else is associating at this point, so a single frame is enough to hide the level.
    Cellar->bShouldBeVisible = false;
    Frame();
    EXPECT_FALSE(Level->bIsVisible);
    EXPECT_FALSE(Host->ContainsLevel(Level));
    EXPECT_EQ(Cellar->LoadedLevel, Level) << "hidden, still loaded";
    EXPECT_EQ(Counts.Hidden, 1);

    // Dropping the load wish clears LoadedLevel in one frame. The level is parked in the
    // world-wide LevelsPendingUnload list instead of PendingUnloadLevel.
    Cellar->bShouldBeLoaded = false;
    Frame();
    EXPECT_EQ(Cellar->LoadedLevel, nullptr);
    EXPECT_EQ(Cellar->PendingUnloadLevel, nullptr);
    EXPECT_TRUE(UWorld::LevelsPendingUnload.Contains(FWeakObjectPtr(Level)));
    // The weak reference is taken before Collect so the test can observe the level disappear
    // without keeping it alive.
    const FWeakObjectPtr LevelRef(Level);
    Collect();
    EXPECT_FALSE(LevelRef.IsValid()) << "the streamed-out level is collected";
    EXPECT_EQ(Counts.Unloaded, 1);
    EXPECT_EQ(UWorld::LevelsPendingUnload.Num(), 0);

    // The package is read from disk again.
    Cellar->bShouldBeLoaded = true;
    Cellar->bShouldBeVisible = true;
    ASSERT_GT(FramesUntil([&] { return Cellar->IsLevelVisible(); }), 0);
    EXPECT_NE(Cellar->LoadedLevel, nullptr);
    EXPECT_EQ(Counts.Loaded, 2);
    EXPECT_EQ(Counts.Shown, 2);
}

// When the match has not started, association is not budgeted. A single update both loads an
// always-loaded record and makes it visible.
TEST_F(FLevelStreamingTest, ABlockingRequestLoadsAndAssociatesInOneUpdateOutsideAStartedMatch) {
    WriteSubLevel(u"Attic", 2);
    MakeHost();
    Host->bMatchStarted = false;
    ULevelStreaming* Attic = AddStreamingLevel(u"/Stream/Attic", ULevelStreamingAlwaysLoaded::StaticClass());
    // Before any update, the record's level is not loaded, so the query reports false.
    EXPECT_FALSE(Host->AreAlwaysLoadedLevelsLoaded());
    Host->UpdateLevelStreaming();
    ASSERT_TRUE(Attic->IsLevelVisible());
    EXPECT_TRUE(Host->AreAlwaysLoadedLevelsLoaded());
}

// A missing file and an unreadable file both end with bLoadFailed set and no further requests,
// even though the wishes stay raised.
TEST_F(FLevelStreamingTest, AMissingOrBrokenPackageIsGivenUpNotRequestedEveryFrame) {
    {
        // The file exists but holds text that is not a package, so the failure can only show up
        // once the load is attempted. Closing the stream at the end of the scope flushes it before
        // any load runs.
        std::ofstream Broken(ContentDir / "Broken.umap", std::ios::binary);
        Broken << "this is not a package";
    }
    MakeHost();
    ULevelStreaming* Missing = AddStreamingLevel(u"/Stream/Nowhere");
    ULevelStreaming* Broken = AddStreamingLevel(u"/Stream/Broken");
    for (ULevelStreaming* Streaming : {Missing, Broken}) {
        Streaming->bShouldBeLoaded = true;
        Streaming->bShouldBeVisible = true;
    }

    Host->UpdateLevelStreaming();
    // A package with no file fails during the update itself, without a request ever being issued.
    EXPECT_TRUE(Missing->bLoadFailed) << "no file: given up before any request";
    EXPECT_FALSE(Missing->bLoadRequestInFlight);
    ASSERT_TRUE(Broken->bLoadRequestInFlight);

    // The broken file fails only once its asynchronous load ends, which clears the in-flight flag.
    ASSERT_GT(FramesUntil([&] { return !Broken->bLoadRequestInFlight; }), 0);
    EXPECT_TRUE(Broken->bLoadFailed);
    // Five extra frames show that neither failed record is requested again.
    for (int32 Count = 0; Count < 5; ++Count) Frame();
    for (ULevelStreaming* Streaming : {Missing, Broken}) {
        EXPECT_FALSE(Streaming->bLoadRequestInFlight);
        EXPECT_EQ(Streaming->LoadedLevel, nullptr);
        // After a failure, BeginLevelLoad declines to start another load.
        EXPECT_FALSE(Streaming->BeginLevelLoad(Host, true, false));
    }
    // No asynchronous load is left running, and the broken package is not left registered as a
    // pending level owner.
    EXPECT_FALSE(IsLoadingAsync());
    EXPECT_FALSE(ULevel::PendingLevelOwners.Contains(FName(u"/Stream/Broken")));
}

// Only one level can be associated at a time. A hide request against the level being associated
// waits until that association, and the next one, are done.
TEST_F(FLevelStreamingTest, OnlyOneLevelAssociatesAtATimeAndRemovalWaitsForIt) {
    WriteSubLevel(u"East", 2);
    WriteSubLevel(u"West", 2);
    MakeHost();
    ULevelStreaming* East = AddStreamingLevel(u"/Stream/East");
    ULevelStreaming* West = AddStreamingLevel(u"/Stream/West");
    for (ULevelStreaming* Streaming : {East, West}) {
        Streaming->bShouldBeLoaded = true;
        Streaming->bShouldBeVisible = true;
        Streaming->bShouldBlockOnLoad = true;
    }

    // Because bShouldBlockOnLoad is set, both packages are loaded inside this one update. Only
    // East, the first in StreamingLevels, becomes the level being associated.
    Host->UpdateLevelStreaming();
    ASSERT_NE(East->LoadedLevel, nullptr);
    ASSERT_NE(West->LoadedLevel, nullptr) << "a blocking request loads within the update";
    EXPECT_EQ(Host->CurrentLevelPendingVisibility, East->LoadedLevel);
    EXPECT_FALSE(Host->ContainsLevel(West->LoadedLevel)) << "the second level waits for the first";

    // The level being associated finishes even though it is no longer wished visible...
    East->bShouldBeVisible = false;
    // The wait ends with East visible and West taking its place as the level being associated.
    ASSERT_GT(FramesUntil([&] { return East->IsLevelVisible(); }), 0);
    EXPECT_EQ(Host->CurrentLevelPendingVisibility, West->LoadedLevel);
    // ...and is hidden only once no level is associating.
    Frame();
    EXPECT_TRUE(East->IsLevelVisible());
    ASSERT_GT(FramesUntil([&] { return West->IsLevelVisible(); }), 0);
    // With no level associating any more, one frame is enough to hide East.
    Frame();
    EXPECT_FALSE(East->IsLevelVisible());
    EXPECT_TRUE(West->IsLevelVisible());
}

// While streaming is frozen, frames issue no load. A flush afterwards catches up fully. A record
// flagged for unload and removal leaves StreamingLevels once its level is gone.
TEST_F(FLevelStreamingTest, FrozenStreamingChangesNothingAndRemovedRecordsLeaveOnceEmpty) {
    WriteSubLevel(u"Shed", 1);
    MakeHost();
    // The world has no streaming records yet, so the always-loaded check holds trivially.
    EXPECT_TRUE(Host->AreAlwaysLoadedLevelsLoaded());
    ULevelStreaming* Shed = AddStreamingLevel(u"/Stream/Shed");
    Shed->bShouldBeLoaded = true;
    Shed->bShouldBeVisible = true;
    Host->bLevelStreamingFrozen = true;
    for (int32 Count = 0; Count < 3; ++Count) Frame();
    EXPECT_FALSE(Shed->bLoadRequestInFlight);
    EXPECT_EQ(Shed->LoadedLevel, nullptr);

    Host->bLevelStreamingFrozen = false;
    // A full flush loads and associates synchronously, then resets the flush mode to NoFlush with
    // no visibility request left over.
    Host->FlushLevelStreaming(UWorld::FullFlush);
    EXPECT_TRUE(Shed->IsLevelVisible());
    EXPECT_EQ(Host->StreamingFlushMode, UWorld::NoFlush);
    EXPECT_FALSE(Host->IsVisibilityRequestPending());

    // The record is removed only after its level is unloaded, so the wait is for StreamingLevels
    // to become empty.
    Shed->bUnloadAndRemoveRequested = true;
    ASSERT_GT(FramesUntil([&] { return Host->StreamingLevels.Num() == 0; }), 0);
    EXPECT_EQ(Shed->LoadedLevel, nullptr);
}

TEST(LevelStreamingRecord, InstancesLodChoiceAndPendingState) {
    EngineTest::StartObjectSystem();
    UWorld* World = EngineTest::MakeObject<UWorld>();
    World->WorldType = EWorldType::Game;
    ULevelStreaming* Base = NewObject<ULevelStreaming>(World, ULevelStreamingDerore::StaticClass());
    Base->PointWorldAssetAtPackage(FName(u"/Game/Maps/Sub"));
    World->StreamingLevels.Add(Base);
    // The asset's unique ID repeats the last segment of the package path as the object name.
    EXPECT_EQ(Base->WorldAsset.GetUniqueID().ToString(), FString(u"/Game/Maps/Sub.Sub"));
    EXPECT_EQ(Base->WorldPackageNameAsName(), FName(u"/Game/Maps/Sub"));

    // Only the last segment of the given name is used, placed in the base package's folder. The
    // copy still loads the base package, Sub.
    ULevelStreaming* Copy = Base->CreateInstance(u"Some/Where/Copy");
    ASSERT_NE(Copy, nullptr);
    EXPECT_EQ(Copy->WorldPackageNameAsString(), FString(u"/Game/Maps/Copy")) << "only the last part of the name counts";
    EXPECT_EQ(Copy->PackageNameToLoad, FName(u"/Game/Maps/Sub"));
    EXPECT_EQ(Copy->GetClass(), ULevelStreamingDerore::StaticClass());
    // The second call resolves to the same /Game/Maps/Copy package, so no new record is made and
    // the list stays at two.
    EXPECT_EQ(Base->CreateInstance(u"Copy"), nullptr) << "one instance per package";
    EXPECT_EQ(World->StreamingLevels.Num(), 2);
    EXPECT_EQ(ULevelStreaming::FindStreamingLevelIndexByPackage(World->StreamingLevels, FName(u"/Game/Maps/Copy")), 1);

    // A level-of-detail index past the list loads the base package.
    Base->LODPackageNames = {FName(u"/Game/Maps/Sub_LOD0"), FName(u"/Game/Maps/Sub_LOD1")};
    Base->LevelLODIndex = 1;
    EXPECT_EQ(Base->GetDesiredPackageName(World), FName(u"/Game/Maps/Sub_LOD1"));
    Base->LevelLODIndex = 5;
    EXPECT_EQ(Base->GetDesiredPackageName(World), FName(u"/Game/Maps/Sub"));

    EXPECT_FALSE(Base->IsStreamingStatePending());
    Base->bShouldBeLoaded = true;
    EXPECT_TRUE(Base->IsStreamingStatePending());
    World->RemoveFromRoot();
}

TEST_F(FLevelStreamingTest, AMapSavedWithItsStreamingLevelsBringsThemBackWithTheirInitialWishes) {
    WriteSubLevel(u"Vault", 1);
    {
        // Manor is built, saved, cleaned up, unrooted and collected before the load, so what is
        // checked below comes from the saved file.
        UWorld* Manor = UWorld::CreateInPackage(EWorldType::Game, false, FName(), CreatePackageObject(nullptr, u"/Stream/Manor"));
        auto* Vault = NewObject<ULevelStreamingDerore>(Manor, ULevelStreamingDerore::StaticClass());
        Vault->PointWorldAssetAtPackage(FName(u"/Stream/Vault"));
        Vault->bInitiallyLoaded = true;
        Vault->bInitiallyVisible = true;
        Vault->MinTimeBetweenVolumeUnloadRequests = 4.0f;
        Manor->StreamingLevels.Add(Vault);
        ASSERT_TRUE(SavePackage(static_cast<UPackage*>(Manor->GetOuter()), *StreamFile(u"Manor")));
        Manor->CleanupWorld();
        Manor->RemoveFromRoot();
        Collect();
    }

    // The Game type is registered only around the load. The loaded world takes it, and the test
    // relies on that to copy the initial wishes into the current ones.
    UWorld::WorldTypeByPackageName.Add(FName(u"/Stream/Manor"), EWorldType::Game);
    UPackage* Package = LoadPackage(nullptr, u"/Stream/Manor", 0);
    UWorld::WorldTypeByPackageName.Remove(FName(u"/Stream/Manor"));
    Host = Package ? UWorld::FindWorldInPackage(Package) : nullptr;
    ASSERT_NE(Host, nullptr);
    // Rooting the world and giving it a context puts it in the same state MakeHost would, so the
    // fixture's TearDown releases it.
    Host->AddToRoot();
    Engine->AddWorldContext(EWorldType::Game).SetCurrentWorld(Host);

    ASSERT_EQ(Host->StreamingLevels.Num(), 1);
    ULevelStreaming* Vault = Host->StreamingLevels[0];
    ASSERT_NE(Vault, nullptr);
    EXPECT_EQ(Vault->GetClass(), ULevelStreamingDerore::StaticClass());
    EXPECT_EQ(Vault->WorldPackageNameAsName(), FName(u"/Stream/Vault"));
    // A non-default tuning value survives the save and load along with the record's class and
    // package.
    EXPECT_EQ(Vault->MinTimeBetweenVolumeUnloadRequests, 4.0f);
    EXPECT_TRUE(Vault->bShouldBeLoaded) << "a game world starts from the initial wishes";
    EXPECT_TRUE(Vault->bShouldBeVisible);

    Host->FlushLevelStreaming(UWorld::FullFlush);
    ASSERT_TRUE(Vault->IsLevelVisible());
    EXPECT_EQ(Vault->LoadedLevel->OwningWorld, Host);
}

// The lookup tries records in order and skips null entries. It accepts either a full package path
// or just its last segment, compared without regard to case, after inserting the world's prefix.
TEST(LevelStreamRequestAction, FindsTheStreamingLevelByTheEndOfItsPackageName) {
    EngineTest::StartObjectSystem();
    UWorld* World = EngineTest::MakeObject<UWorld>();
    World->WorldType = EWorldType::Game;
    TArray<ULevelStreaming*> Records;
    for (const TCHAR* Package : {u"/Game/A/Hall", u"/Game/B/Hall", u"/Game/B/Kitchen", u"/Game/B/UEDPIE_0_Hall"}) {
        ULevelStreaming* Record = NewObject<ULevelStreaming>(World, ULevelStreamingDerore::StaticClass());
        Record->PointWorldAssetAtPackage(FName(Package));
        World->StreamingLevels.Add(Record);
        Records.Add(Record);
    }
    // The null entry at the front shifts every record by one in StreamingLevels. Found therefore
    // indexes Records, not StreamingLevels.
    World->StreamingLevels.Insert(nullptr, 0);

    struct FCase {
        const TCHAR* Prefix;
        const TCHAR* Name;
        const TCHAR* SearchName;
        int32 Found;
    };
    // "Hall" takes the first match, /Game/A/Hall. The full path picks /Game/B/Hall. "kitchen"
    // shows case does not matter. With the prefix set, it goes before the last segment: Hall
    // becomes UEDPIE_0_Hall, and /Game/B/Hall becomes /Game/B/UEDPIE_0_Hall.
    const FCase Cases[] = {
        {u"", u"Hall", u"Hall", 0},
        {u"", u"/Game/B/Hall", u"/Game/B/Hall", 1},
        {u"", u"kitchen", u"kitchen", 2},
        {u"", u"Cellar", u"Cellar", -1},
        {u"UEDPIE_0_", u"Hall", u"UEDPIE_0_Hall", 3},
        {u"UEDPIE_0_", u"/Game/B/Hall", u"/Game/B/UEDPIE_0_Hall", 3},
    };
    for (const FCase& Case : Cases) {
        World->StreamingLevelsPrefix = Case.Prefix;
        const FName Name(Case.Name);
        EXPECT_EQ(FLevelStreamRequestAction::MakeStreamingLevelSearchName(Name, World), FString(Case.SearchName));
        EXPECT_EQ(FLevelStreamRequestAction::FindStreamingLevelForAction(Name, World), Case.Found < 0 ? nullptr : Records[Case.Found]);
    }
    // An empty name matches no record.
    EXPECT_EQ(FLevelStreamRequestAction::FindStreamingLevelForAction(FName(), World), nullptr);
    World->RemoveFromRoot();
}

// Creating the action sets the record's wishes at once. IsFinished then reports whether the
// record's level has reached the requested state.
TEST_F(FLevelStreamingTest, AStreamLevelRequestFinishesOnceItsLevelReachedTheRequestedState) {
    WriteSubLevel(u"Porch", 1);
    MakeHost();
    ULevelStreaming* Porch = AddStreamingLevel(u"/Stream/Porch");

    // No record ends in Garden, so there is nothing to wait for and the action does not touch
    // Porch.
    FLevelStreamRequestAction Nothing(true, FName(u"Garden"), true, false, Host);
    EXPECT_EQ(Nothing.GetLevel(), nullptr);
    EXPECT_TRUE(Nothing.IsFinished()) << "an unknown name finishes at once";
    EXPECT_FALSE(Porch->bShouldBeLoaded);

    FLevelStreamRequestAction Load(true, FName(u"Porch"), true, false, Host);
    EXPECT_TRUE(Porch->bShouldBeLoaded);
    EXPECT_TRUE(Porch->bShouldBeVisible);
    EXPECT_FALSE(Load.IsFinished());
    Frame();
    EXPECT_FALSE(Load.IsFinished()) << "still loading";
    ASSERT_GT(FramesUntil([&] { return Load.IsFinished(); }), 0);
    EXPECT_TRUE(Porch->IsLevelVisible());

    // Loading without make-visible keeps a visible wish.
    FLevelStreamRequestAction LoadOnly(true, FName(u"Porch"), false, false, Host);
    EXPECT_TRUE(Porch->bShouldBeVisible);
    // The level is already loaded and visible, so a load-only request finishes on creation.
    EXPECT_TRUE(LoadOnly.IsFinished());

    Engine->bUseBackgroundLevelStreaming = false;
    // With background streaming off, the unload counts as finished as soon as it is requested.
    FLevelStreamRequestAction UnloadAtOnce(false, FName(u"Porch"), false, false, Host);
    EXPECT_TRUE(UnloadAtOnce.IsFinished()) << "without background streaming an unload is handed over at once";
    Engine->bUseBackgroundLevelStreaming = true;
    // With background streaming on, the same unload clears both wishes and stays unfinished until
    // LoadedLevel is released.
    FLevelStreamRequestAction Unload(false, FName(u"Porch"), false, false, Host);
    EXPECT_FALSE(Porch->bShouldBeLoaded);
    EXPECT_FALSE(Porch->bShouldBeVisible);
    EXPECT_FALSE(Unload.IsFinished()) << "waits until the loaded level is released";
    ASSERT_GT(FramesUntil([&] { return Unload.IsFinished(); }), 0);
    EXPECT_EQ(Porch->LoadedLevel, nullptr);

    // A record that went away with garbage collection ends the wait.
    FLevelStreamRequestAction Orphan(true, FName(u"Porch"), true, false, Host);
    // Emptying StreamingLevels and collecting leaves the action without a record. GetLevel returns
    // null and IsFinished reports true, so the wait ends instead of hanging.
    Host->StreamingLevels.Empty();
    Collect();
    EXPECT_EQ(Orphan.GetLevel(), nullptr);
    EXPECT_TRUE(Orphan.IsFinished());
}

// Applies a placement transform to a level. Unattached roots and texture bounding spheres move by
// scale, then rotation, then translation. Attached roots keep their relative locations, and the
// identity transform changes nothing.
TEST(LevelStreamingTransform, MovesUnattachedRootsAndTextureUseByScaleRotationThenTranslation) {
    EngineTest::StartObjectSystem();
    UWorld* World = UWorld::CreateInPackage(EWorldType::Game, false, FName(), CreatePackageObject(nullptr, u"/Temp/StreamMoved"));
    ULevel* Level = World->PersistentLevel;
    // Each call spawns a test actor whose root is a new scene component at the given relative
    // location.
    auto MakeRooted = [&](const FVector& Location) {
        AActor* Actor = World->SpawnActor<ALevelStreamingTestActor>();
        USceneComponent* Root = NewObject<USceneComponent>(Actor, USceneComponent::StaticClass());
        Root->RelativeLocation = Location;
        Actor->AssignRootComponent(Root);
        return Root;
    };
    USceneComponent* Free = MakeRooted(FVector(1.0f, 0.0f, 0.0f));
    USceneComponent* Carried = MakeRooted(FVector(5.0f, 0.0f, 0.0f));
    // Carried is attached to Free, so the transform leaves Carried to follow its parent.
    Carried->AttachParent = Free;
    UObject* Texture = NewObject<UObject>(Level, UObject::StaticClass());
    FStreamableTextureInstance Use;
    Use.BoundingSphereCenter = FVector(0.0f, 3.0f, 0.0f);
    Level->StreamableTextureMap.Add(Texture, {Use});
    int32 Broadcasts = 0;
    Level->OnApplyLevelTransform.AddLambda([&Broadcasts](const FTransform&) { ++Broadcasts; });

    // The identity transform neither moves anything nor fires OnApplyLevelTransform.
    ULevelStreaming::ApplyTransformToLevel(Level, FTransform::Identity);
    EXPECT_EQ(Broadcasts, 0);
    EXPECT_EQ(Free->RelativeLocation, FVector(1.0f, 0.0f, 0.0f));

    // Free at (1,0,0) is scaled to (2,0,0), rotated 90 degrees of yaw to (0,2,0), then translated
    // to (100,2,0). The texture centre at (0,3,0) becomes (0,6,0), then (-6,0,0), then (94,0,0).
    const FTransform Placement(FRotator(0.0f, 90.0f, 0.0f).Quaternion(), FVector(100.0f, 0.0f, 0.0f), FVector(2.0f, 2.0f, 2.0f));
    ULevelStreaming::ApplyTransformToLevel(Level, Placement);
    EXPECT_EQ(Broadcasts, 1);
    EXPECT_NEAR(Free->RelativeLocation.X, 100.0f, 1e-3f);
    EXPECT_NEAR(Free->RelativeLocation.Y, 2.0f, 1e-3f);
    EXPECT_NEAR(Free->RelativeRotation.Yaw, 90.0f, 1e-3f);
    EXPECT_EQ(Carried->RelativeLocation, FVector(5.0f, 0.0f, 0.0f)) << "attached actors follow their parent";
    const FVector Moved = Level->StreamableTextureMap[Texture][0].BoundingSphereCenter;
    EXPECT_NEAR(Moved.X, 100.0f - 6.0f, 1e-3f);
    EXPECT_NEAR(Moved.Y, 0.0f, 1e-3f);
    World->CleanupWorld();
    World->RemoveFromRoot();
}
