// A world's life on real worlds: created in a package, initialised for play, begun, cleaned up,
// collected, and saved in a map package that is loaded back.
#include "../Engine/EngineTestFixture.h"

#include "Misc/App.h"
#include "Misc/PackageName.h"
#include "Serialization/AsyncLoading.h"
#include "Tick/TickTaskManager.h"
#include "UObject/GarbageCollection.h"
#include "UObject/LoadEntryPoints.h"
#include "UObject/Linker.h"
#include "UObject/NativeClass.h"
#include "UObject/ObjectDuplication.h"
#include "UObject/NumericProperty.h"
#include "UObject/ObjectRedirector.h"
#include "UObject/Package.h"
#include "UObject/SavePackage.h"
#include "UObject/UObjectHash.h"
#include "UObject/WeakObjectPtr.h"
#include "World/Level.h"
#include "World/WorldSettings.h"
#include "WorldTestConfig.h"

#include <filesystem>
#include <string>
#include <unistd.h>

// An actor that notes its steps; a begin-play may spawn another actor.
class ALifecycleTestActor : public AActor {
    DECLARE_OBJECT_CLASS(ALifecycleTestActor, AActor)
public:
    // Counts each call, so tests can check an actor was initialised exactly once, or not at all
    // after being destroyed.
    void PostInitializeComponents() override {
        AActor::PostInitializeComponents();
        ++Initialized;
    }
    // Counts begin-play calls; with bSpawnOnBeginPlay set it spawns a new actor while the world is
    // walking its actors, so a test can check that actors added during the walk are not visited by
    // it.
    void BeginPlay() override {
        AActor::BeginPlay();
        ++BegunPlay;
        if (bSpawnOnBeginPlay) Spawned = GetWorld()->SpawnActor<ALifecycleTestActor>();
    }
    // Registered as a property below, so the save and duplicate tests can see it carried across;
    // the counters and the flag are plain fields.
    int32 Value = 0;
    int32 Initialized = 0;
    int32 BegunPlay = 0;
    bool bSpawnOnBeginPlay = false;
    ALifecycleTestActor* Spawned = nullptr;
};

// A game mode that notes what the world asks of it.
class ALifecycleTestGameMode : public AGameMode {
    DECLARE_OBJECT_CLASS(ALifecycleTestGameMode, AGameMode)
public:
    // Records the map name and the options part of the URL the world hands over, along with the
    // number of calls.
    void InitForMap(const FString& MapName, const FString& Options, FString& ErrorMessage) override {
        AGameMode::InitForMap(MapName, Options, ErrorMessage);
        ++InitCalls;
        LastMap = MapName;
        LastOptions = Options;
    }
    // Counts how often the world starts play through the game mode, so tests can check that it
    // happens only once.
    void StartPlay() override {
        ++StartCalls;
        AGameMode::StartPlay();
    }
    int32 InitCalls = 0;
    int32 StartCalls = 0;
    FString LastMap;
    FString LastOptions;
};

// Registers Value as a property of the actor class in the /Script/EngineTests package.
IMPLEMENT_OBJECT_CLASS(ALifecycleTestActor, u"/Script/EngineTests", CLF_None) {
    Builder.Property(u"Value", &ALifecycleTestActor::Value);
}
IMPLEMENT_OBJECT_CLASS(ALifecycleTestGameMode, u"/Script/EngineTests", CLF_None) {}

namespace {

// Builds narrow text for test failure messages: each character below 128 is copied as it is and
// any other becomes '?', so "Café" gives "Caf?".
std::string LifecycleText(const FString& Text) {
    std::string Out;
    for (int32 i = 0; i < Text.Len(); ++i) Out += char((*Text)[i] < 128 ? (*Text)[i] : u'?');
    return Out;
}

// Counts each world event for one world.
struct FEventCounts {
    // Adds one handler to each of the four world events; each handler counts only calls for the
    // world in Watched and ignores all others.
    explicit FEventCounts(UWorld*& InWatched) : Watched(InWatched) {
        Handles[0] = FWorldEvents::PreWorldInit.AddLambda([this](UWorld* W, const FWorldInitOptions&) { PreInit += W == Watched; });
        Handles[1] = FWorldEvents::PostWorldInit.AddLambda([this](UWorld* W, const FWorldInitOptions&) { PostInit += W == Watched; });
        // CleanupFlags keeps the arguments of the last cleanup: bit 1 for bEnded and bit 2 for
        // bResources, so CleanupWorld(true, false) gives 1.
        Handles[2] = FWorldEvents::WorldCleanup.AddLambda([this](UWorld* W, bool bEnded, bool bResources) {
            if (W != Watched) return;
            ++Cleanup;
            CleanupFlags = (bEnded ? 1 : 0) | (bResources ? 2 : 0);
        });
        Handles[3] = FWorldEvents::PreWorldFinishDestroy.AddLambda([this](UWorld* W) { FinishDestroy += W == Watched; });
    }
    // Removes every handler, so no lambda that captured this is called after the object is gone;
    // for the same reason the object must not be copied.
    ~FEventCounts() {
        FWorldEvents::PreWorldInit.Remove(Handles[0]);
        FWorldEvents::PostWorldInit.Remove(Handles[1]);
        FWorldEvents::WorldCleanup.Remove(Handles[2]);
        FWorldEvents::PreWorldFinishDestroy.Remove(Handles[3]);
    }
    // A reference to the caller's variable, read each time an event fires; that variable must
    // outlive this object.
    UWorld*& Watched;
    FDelegateHandle Handles[4];
    int32 PreInit = 0, PostInit = 0, Cleanup = 0, CleanupFlags = 0, FinishDestroy = 0;
};

} // namespace

// Starts the object system once per suite, with no async loading thread, and gives each test a
// temporary content directory mounted as /Plug/ for saving and loading map packages.
class FWorldLifecycleTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        EngineTest::StartObjectSystem();
        FCommandLine::Set(u"-NoAsyncLoadingThread");
        GIsEngineStartupLoad = false;
        // Loading is made ready here, once the object system is up and the command line is set.
        MarkReadyToLoad();
        // Script packages are made by code: a saved map imports their classes from memory.
        for (UClass* Class : {UWorld::StaticClass(), ALifecycleTestActor::StaticClass(), UObject::StaticClass()}) {
            static_cast<UPackage*>(Class->GetOuter())->SetPackageFlags(PackageFlag_CompiledIn);
        }
        // The process id keeps concurrent test processes apart; any directory left by an earlier
        // run with the same id is removed first.
        ContentDir = std::filesystem::temp_directory_path() / ("fw-worldlife-" + std::to_string(getpid()));
        std::filesystem::remove_all(ContentDir);
        std::filesystem::create_directories(ContentDir);
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(ContentDir); }
    void SetUp() override {
        // Maps every /Plug/ package name to a file under ContentDir, so /Plug/SavedMap is stored
        // at ContentDir/SavedMap.umap.
        FPackageName::AddMountPoint(FString(u"/Plug/"), FString(ContentDir.string().c_str()) + u"/");
    }
    void TearDown() override {
        // Worlds a test let go of may be gone already.
        for (const FWeakObjectPtr& World : Made) {
            if (UObject* Alive = World.Get()) Alive->RemoveFromRoot();
        }
        // The collection after unrooting frees the tracked worlds, so no world from one test
        // lingers into the next.
        CollectGarbageBlocking(EObjectFlags(GARBAGE_COLLECTION_KEEPFLAGS));
    }

    // Without a package name, CreateInPackage makes its own package. Each world is tracked through
    // a weak pointer, so TearDown unroots only the worlds that are still alive.
    UWorld* NewWorld(EWorldType::Type Type, const TCHAR* PackageName = nullptr) {
        UPackage* Package = PackageName ? CreatePackageObject(nullptr, PackageName) : nullptr;
        UWorld* World = UWorld::CreateInPackage(Type, false, FName(), Package);
        Made.Add(FWeakObjectPtr(World));
        return World;
    }
    // Builds the file path of a /Plug/ map: "SavedMap" becomes ContentDir/SavedMap.umap, the file
    // that loading /Plug/SavedMap reads.
    static FString PlugFile(const TCHAR* Short) { return FString(ContentDir.string().c_str()) + u"/" + Short + u".umap"; }
    static void Collect() { CollectGarbageBlocking(EObjectFlags(GARBAGE_COLLECTION_KEEPFLAGS)); }

    static inline std::filesystem::path ContentDir;
    // Weak pointers, because several tests unroot and collect their worlds themselves.
    TArray<FWeakObjectPtr> Made;
};

TEST_F(FWorldLifecycleTest, CreateInPackageMakesAnInitialisedWorldWithItsSettingsFirst) {
    // Given no package, the world still gets its own package, not the transient one, and that
    // package is marked as a map package but left clean.
    UWorld* World = NewWorld(EWorldType::Game);
    UPackage* Package = static_cast<UPackage*>(World->GetOuter());
    EXPECT_EQ(World->GetFName(), FName(u"NewWorld"));
    EXPECT_NE(Package, GetTransientPackageObject());
    EXPECT_TRUE(Package->HasAnyPackageFlags(PackageFlag_ContainsMap));
    EXPECT_FALSE(Package->HasAnyPackageFlags(PackageFlag_PlaySession));
    EXPECT_FALSE(Package->IsDirty());
    EXPECT_TRUE(World->IsRooted());
    EXPECT_TRUE(World->HasAnyFlags(RF_Transactional));
    EXPECT_TRUE(World->IsWorldInitialized());
    EXPECT_EQ(World->WorldType, EWorldType::Game);
    EXPECT_TRUE(World->IsGameWorld());

    // The persistent level is created inside the world, is owned by it and is the current level.
    ULevel* Level = World->PersistentLevel;
    ASSERT_NE(Level, nullptr);
    EXPECT_EQ(Level->GetOuter(), World);
    EXPECT_EQ(Level->GetFName(), FName(u"PersistentLevel"));
    EXPECT_EQ(Level->OwningWorld, World);
    EXPECT_TRUE(Level->bIsVisible);
    EXPECT_TRUE(Level->AreComponentsCurrentlyRegistered());
    EXPECT_EQ(World->CurrentLevel, Level);
    ASSERT_EQ(World->Levels.Num(), 1);
    EXPECT_EQ(World->Levels[0], Level);
    // A new level holds exactly one actor, the world settings, in slot 0; GetWorldSettings returns
    // that slot.
    ASSERT_EQ(Level->Actors.Num(), 1);
    EXPECT_EQ(World->GetWorldSettings(), Level->Actors[0]);
    ASSERT_NE(World->GetWorldSettings(), nullptr);
    EXPECT_EQ(World->GetWorldSettings()->GetWorld(), World);
    EXPECT_NE(World->TickTaskLevel, nullptr);
    EXPECT_TRUE(World->AllowsAudioPlayback());
}

TEST_F(FWorldLifecycleTest, CreateInPackageNamesTypesAndFeatureLevels) {
    UPackage* Named = CreatePackageObject(nullptr, u"/Plug/NamedMap");
    // A PIE world, named Arena, in a given package, with feature level 2.
    UWorld* World = UWorld::CreateInPackage(EWorldType::PIE, false, FName(u"Arena"), Named, true, 2);
    Made.Add(FWeakObjectPtr(World));
    EXPECT_EQ(World->GetOuter(), Named);
    EXPECT_EQ(World->GetFName(), FName(u"Arena"));
    // A PIE world marks its package as a play-session package as well as a map package.
    EXPECT_TRUE(Named->HasAnyPackageFlags(PackageFlag_PlaySession | PackageFlag_ContainsMap));
    EXPECT_EQ(World->FeatureLevel, 2);
    // The map name is the short name of the package, not the world's name Arena.
    EXPECT_EQ(World->GetMapName(), FString(u"NamedMap"));
    EXPECT_EQ(UWorld::FindWorldInPackage(Named), World);

    // 4 and above stand for a feature level that was not given.
    const int32 ProcessDefault = NewObject<UWorld>(GetTransientPackageObject())->FeatureLevel;
    for (int32 Given : {4, 9}) {
        UWorld* Default = UWorld::CreateInPackage(EWorldType::Editor, false, FName(), nullptr, true, Given);
        Made.Add(FWeakObjectPtr(Default));
        EXPECT_EQ(Default->FeatureLevel, ProcessDefault);
        EXPECT_FALSE(Default->IsGameWorld());
    }

    // Under a commandlet a world without package goes to the transient package, which never
    // becomes a map package.
    const bool bSavedCommandlet = GIsRunningCommandlet;
    GIsRunningCommandlet = true;
    UWorld* Transient = NewWorld(EWorldType::Preview);
    GIsRunningCommandlet = bSavedCommandlet;
    EXPECT_EQ(Transient->GetOuter(), GetTransientPackageObject());
    EXPECT_FALSE(GetTransientPackageObject()->HasAnyPackageFlags(PackageFlag_ContainsMap));
}

TEST_F(FWorldLifecycleTest, InitWorldSystemsRunsOnceAndRepairsAMissingSettingsActor) {
    // Built with NewObject rather than CreateInPackage, so it starts uninitialised and has no
    // settings actor.
    UWorld* World = NewObject<UWorld>(CreatePackageObject(nullptr, u"/Plug/RepairMap"), UWorld::StaticClass(), FName(u"RepairMap"));
    World->AddToRoot();
    Made.Add(FWeakObjectPtr(World));
    FEventCounts Events(World);
    // A level whose first actor is an ordinary actor, as a damaged map would hold.
    ULevel* Level = NewObject<ULevel>(World, ULevel::StaticClass(), FName(u"PersistentLevel"));
    World->PersistentLevel = World->CurrentLevel = Level;
    Level->OwningWorld = World;
    // An ordinary actor that takes the name WorldSettings and the first slot, where a settings
    // actor belongs.
    ALifecycleTestActor* Wrong = World->SpawnActor<ALifecycleTestActor>(FName(u"WorldSettings"));
    ALifecycleTestActor* Other = World->SpawnActor<ALifecycleTestActor>();

    FWorldInitOptions Options;
    // The second call does nothing, so each init event fires once.
    World->InitWorldSystems(Options);
    World->InitWorldSystems(Options);
    EXPECT_EQ(Events.PreInit, 1);
    EXPECT_EQ(Events.PostInit, 1);
    // Still two slots: a real settings actor named WorldSettings holds slot 0 and Other keeps slot
    // 1, while the wrong actor is marked for kill and renamed so the name is free.
    ASSERT_EQ(Level->Actors.Num(), 2);
    ASSERT_NE(World->GetWorldSettings(), nullptr);
    EXPECT_EQ(World->GetWorldSettings()->GetFName(), FName(u"WorldSettings"));
    EXPECT_EQ(Level->Actors[1], Other);
    EXPECT_TRUE(Wrong->IsPendingKillPending());
    EXPECT_NE(Wrong->GetFName(), FName(u"WorldSettings"));
}

TEST_F(FWorldLifecycleTest, InitializeActorsForPlayInitialisesOnceAndKeepsTheURLOnLoad) {
    // A named package, so the map name seen by the game mode is PlayMap.
    UWorld* World = NewWorld(EWorldType::Game, u"/Plug/PlayMap");
    ALifecycleTestActor* Actor = World->SpawnActor<ALifecycleTestActor>();
    ALifecycleTestGameMode* GameMode = World->SpawnActor<ALifecycleTestGameMode>();
    // The world asks this game mode because it is set as the authority game mode.
    World->AuthorityGameMode = GameMode;
    ALifecycleTestActor* Doomed = World->SpawnActor<ALifecycleTestActor>();
    EXPECT_TRUE(Doomed->Destroy());
    // Already going: the second request is answered without asking the world again.
    EXPECT_TRUE(Doomed->Destroy());
    // Nonzero times, so the reset to zero is visible.
    World->TimeSeconds = World->RealTimeSeconds = World->AudioTimeSeconds = 5.0f;

    const FURL PlayURL(nullptr, u"/Plug/PlayMap?Name=Ann?Listen", TRAVEL_Absolute);
    // true resets the world's times; the later calls pass false and keep them.
    World->InitializeActorsForPlay(PlayURL, true);
    EXPECT_EQ(World->TimeSeconds, 0.0f);
    EXPECT_EQ(World->RealTimeSeconds, 0.0f);
    EXPECT_EQ(World->AudioTimeSeconds, 0.0f);
    EXPECT_TRUE(World->AreActorsInitialized());
    EXPECT_FALSE(World->bStartup);
    EXPECT_EQ(World->URL, PlayURL);
    EXPECT_EQ(GameMode->InitCalls, 1);
    EXPECT_EQ(GameMode->LastMap, FString(u"PlayMap"));
    // The game mode gets the short map name and the options exactly as written in the URL, with
    // the leading '?'.
    EXPECT_EQ(GameMode->LastOptions, FString(u"?Name=Ann?Listen"));
    EXPECT_EQ(Actor->Initialized, 1);
    EXPECT_EQ(Doomed->Initialized, 0);
    // The destroyed actor's slot is compacted away; the settings actor stays first. The game mode
    // added its session and game state.
    ASSERT_EQ(World->PersistentLevel->Actors.Num(), 5);
    EXPECT_EQ(World->PersistentLevel->Actors[0], World->GetWorldSettings());

    // Again, with a saved-game URL and without resetting time: nothing is initialised twice and
    // the world keeps its address.
    World->TimeSeconds = 3.0f;
    // A URL with a load option, in either spelling, leaves World->URL as the first play URL.
    for (const TCHAR* Load : {u"/Plug/PlayMap?load", u"/Plug/PlayMap?Load=Slot1"}) {
        World->InitializeActorsForPlay(FURL(nullptr, Load, TRAVEL_Absolute), false);
        EXPECT_EQ(World->URL, PlayURL) << LifecycleText(FString(Load));
    }
    // false kept TimeSeconds at 3, and the game mode and actor were not initialised again.
    EXPECT_EQ(World->TimeSeconds, 3.0f);
    EXPECT_EQ(GameMode->InitCalls, 1);
    EXPECT_EQ(Actor->Initialized, 1);
}

TEST_F(FWorldLifecycleTest, BeginWorldPlayStartsThroughTheGameModeOnce) {
    UWorld* World = NewWorld(EWorldType::Game);
    // This actor spawns another actor when it begins play.
    ALifecycleTestActor* Spawner = World->SpawnActor<ALifecycleTestActor>();
    Spawner->bSpawnOnBeginPlay = true;
    ALifecycleTestActor* Doomed = World->SpawnActor<ALifecycleTestActor>();

    // No game mode (a client): nothing begins.
    World->InitializeActorsForPlay(FURL(), true);
    // No authority game mode: BeginWorldPlay does nothing and the world has not begun play.
    World->BeginWorldPlay();
    EXPECT_FALSE(World->HasBegunPlay());
    EXPECT_EQ(Spawner->BegunPlay, 0);

    ALifecycleTestGameMode* GameMode = World->SpawnActor<ALifecycleTestGameMode>();
    World->AuthorityGameMode = GameMode;
    // Destroyed after initialisation, so the begin-play walk must skip it.
    Doomed->Destroy();
    // Now play starts through the game mode, which is called once.
    World->BeginWorldPlay();
    EXPECT_EQ(GameMode->StartCalls, 1);
    EXPECT_TRUE(World->HasBegunPlay());
    // Nobody has joined: actors play while the match waits for its first player.
    EXPECT_FALSE(World->bMatchStarted);
    EXPECT_EQ(Spawner->BegunPlay, 1);
    // The settings actor begins play along with the other actors.
    EXPECT_TRUE(World->GetWorldSettings()->HasActorBegunPlay());
    EXPECT_EQ(Doomed->BegunPlay, 0);
    // Spawned during the walk: not visited by it.
    ASSERT_NE(Spawner->Spawned, nullptr);
    EXPECT_EQ(Spawner->Spawned->BegunPlay, 0);

    // A later call does not begin play again.
    World->BeginWorldPlay();
    EXPECT_EQ(Spawner->BegunPlay, 1);
}

TEST_F(FWorldLifecycleTest, CleanupWorldUnregistersAndFollowsStreamedLevelsWorlds) {
    UWorld* World = NewWorld(EWorldType::Game);
    UWorld* StreamedWorld = NewWorld(EWorldType::Game);
    FEventCounts Events(World);
    FEventCounts StreamedEvents(StreamedWorld);
    // A streamed level still inside its own world's package.
    World->Levels.Add(StreamedWorld->PersistentLevel);
    // The network list is filled so the test can see cleanup empty it.
    World->NetActorList.Add(World->SpawnActor<ALifecycleTestActor>());

    // Arguments true and false give flags 1 in both worlds' events.
    World->CleanupWorld(true, false);
    EXPECT_EQ(Events.Cleanup, 1);
    EXPECT_EQ(Events.CleanupFlags, 1);
    EXPECT_EQ(StreamedEvents.Cleanup, 1);
    EXPECT_EQ(StreamedEvents.CleanupFlags, 1);
    EXPECT_EQ(World->NetActorList.Num(), 0);
    EXPECT_FALSE(World->PersistentLevel->AreComponentsCurrentlyRegistered());
    EXPECT_FALSE(StreamedWorld->PersistentLevel->AreComponentsCurrentlyRegistered());
}

TEST_F(FWorldLifecycleTest, GarbageCollectionDestroysACleanedUpWorldAndEverythingInIt) {
    // The package is rooted on its own, so it outlives the world and its map flag can still be
    // read after the world is gone.
    UWorld* World = NewWorld(EWorldType::Game, u"/Plug/GoneMap");
    FEventCounts Events(World);
    UPackage* Package = static_cast<UPackage*>(World->GetOuter());
    Package->AddToRoot();
    ALifecycleTestActor* Actor = World->SpawnActor<ALifecycleTestActor>();
    ALifecycleTestGameMode* GameMode = World->SpawnActor<ALifecycleTestGameMode>();
    World->AuthorityGameMode = GameMode;
    World->InitializeActorsForPlay(FURL(), true);
    World->BeginWorldPlay();
    // GWorld points at this world so the test can see the world's destruction clear it.
    GWorld = World;

    // Rooted, the world keeps all it holds alive.
    Collect();
    const FWeakObjectPtr WorldRef(World), LevelRef(World->PersistentLevel), ActorRef(Actor), ModeRef(GameMode),
        SettingsRef(World->GetWorldSettings());
    EXPECT_TRUE(ActorRef.IsValid());
    EXPECT_TRUE(ModeRef.IsValid());

    // After cleanup and unrooting, one collection destroys the world, its level, actors, game mode
    // and settings, raises the finish-destroy event once, clears GWorld and takes the map flag off
    // the package.
    World->CleanupWorld();
    World->RemoveFromRoot();
    Collect();
    for (const FWeakObjectPtr* Ref : {&WorldRef, &LevelRef, &ActorRef, &ModeRef, &SettingsRef}) EXPECT_FALSE(Ref->IsValid());
    EXPECT_EQ(Events.FinishDestroy, 1);
    EXPECT_EQ(GWorld, nullptr);
    EXPECT_FALSE(Package->HasAnyPackageFlags(PackageFlag_ContainsMap));
    Package->RemoveFromRoot();
}

TEST_F(FWorldLifecycleTest, APackageStaysAMapPackageWhileAnotherWorldIsInIt) {
    // Two worlds share one rooted package: freeing the first keeps the map flag, freeing the
    // second removes it.
    UPackage* Package = CreatePackageObject(nullptr, u"/Plug/TwoWorlds");
    Package->AddToRoot();
    UWorld* First = UWorld::CreateInPackage(EWorldType::Game, false, FName(u"First"), Package);
    UWorld* Second = UWorld::CreateInPackage(EWorldType::Game, false, FName(u"Second"), Package);
    Made.Add(FWeakObjectPtr(Second));
    First->RemoveFromRoot();
    Collect();
    EXPECT_TRUE(Package->HasAnyPackageFlags(PackageFlag_ContainsMap));
    Second->RemoveFromRoot();
    Collect();
    EXPECT_FALSE(Package->HasAnyPackageFlags(PackageFlag_ContainsMap));
    Package->RemoveFromRoot();
}

TEST_F(FWorldLifecycleTest, AWorldDestroyedWithoutInitialisationReleasesNoSystems) {
    // Never initialised and never rooted: one collection destroys it, and the finish-destroy event
    // is not raised.
    UWorld* World = NewObject<UWorld>(GetTransientPackageObject());
    FEventCounts Events(World);
    const FWeakObjectPtr Ref(World);
    Collect();
    EXPECT_FALSE(Ref.IsValid());
    EXPECT_EQ(Events.FinishDestroy, 0);
}

TEST_F(FWorldLifecycleTest, AWorldSavedInAMapPackageLoadsBackAndPlays) {
    {
        // Inside its own scope, so nothing from the saved world is used after it is collected.
        UWorld* World = NewWorld(EWorldType::Game, u"/Plug/SavedMap");
        ALifecycleTestActor* Actor = World->SpawnActor<ALifecycleTestActor>(FName(u"Crate"));
        Actor->Value = 42;
        // The actor is also held in ExtraReferencedObjects, so the load can be checked to restore
        // that reference to the loaded actor.
        World->ExtraReferencedObjects.Add(Actor);
        World->GetWorldSettings()->GlobalGravityZ = -500.0f;
        UPackage* Package = static_cast<UPackage*>(World->GetOuter());
        // Writes the package to the file the /Plug/ mount gives for /Plug/SavedMap.
        const FSavePackageResult Result = SavePackage(Package, *PlugFile(u"SavedMap"));
        ASSERT_TRUE(Result) << LifecycleText(Result.Error);
        // Saving leaves the components as they were.
        EXPECT_TRUE(World->PersistentLevel->AreComponentsCurrentlyRegistered());
        World->CleanupWorld();
        World->RemoveFromRoot();
        Collect();
        // The package must be gone from memory, so the load below reads the file instead of
        // finding the existing package.
        ASSERT_EQ(StaticFindObjectFast(UPackage::StaticClass(), nullptr, FName(u"/Plug/SavedMap")), nullptr);
    }

    UPackage* Loaded = LoadPackage(nullptr, u"/Plug/SavedMap", 0);
    ASSERT_NE(Loaded, nullptr);
    EXPECT_TRUE(Loaded->HasAnyPackageFlags(PackageFlag_ContainsMap));
    UWorld* World = UWorld::FindWorldInPackage(Loaded);
    ASSERT_NE(World, nullptr);
    // The test roots the loaded world and tracks it, so TearDown releases it.
    World->AddToRoot();
    Made.Add(FWeakObjectPtr(World));
    // Nothing gave the loaded world a role.
    EXPECT_EQ(World->WorldType, EWorldType::Unassigned);
    EXPECT_FALSE(World->IsGameWorld());
    EXPECT_FALSE(World->IsWorldInitialized());
    ASSERT_NE(World->PersistentLevel, nullptr);
    EXPECT_EQ(World->CurrentLevel, World->PersistentLevel);
    // Two slots: the settings actor and Crate, with Crate at index 1.
    ASSERT_EQ(World->PersistentLevel->Actors.Num(), 2);
    ASSERT_NE(World->GetWorldSettings(), nullptr);
    EXPECT_EQ(World->GetWorldSettings()->GlobalGravityZ, -500.0f);
    ALifecycleTestActor* Crate = static_cast<ALifecycleTestActor*>(World->PersistentLevel->Actors[1]);
    ASSERT_NE(Crate, nullptr);
    ASSERT_TRUE(Crate->IsA(ALifecycleTestActor::StaticClass()));
    EXPECT_EQ(Crate->Value, 42);
    ASSERT_EQ(World->ExtraReferencedObjects.Num(), 1);
    EXPECT_EQ(World->ExtraReferencedObjects[0], Crate);

    // The loaded world was left Unassigned, so it is given the Game type before its systems are
    // set up.
    World->WorldType = EWorldType::Game;
    World->InitWorldSystems(FWorldInitOptions());
    EXPECT_EQ(Crate->GetWorld(), World);
    // A game mode spawned with explicit flags, RF_Transient among them, so play can start.
    World->AuthorityGameMode = World->SpawnActor<ALifecycleTestGameMode>(FName(), EObjectFlags(RF_Transient | RF_Transactional));
    World->InitializeActorsForPlay(FURL(nullptr, u"/Plug/SavedMap", TRAVEL_Absolute), true);
    World->BeginWorldPlay();
    EXPECT_EQ(Crate->Initialized, 1);
    EXPECT_EQ(Crate->BegunPlay, 1);
    EXPECT_TRUE(World->HasBegunPlay());
    // Frees the linkers the load queued for deletion before the test ends.
    FLinkerRegistry::Get().DeleteQueuedLinkers();
}

TEST_F(FWorldLifecycleTest, ALoadedWorldTakesTheTypeStoredForItsPackage) {
    {
        UWorld* World = NewWorld(EWorldType::Game, u"/Plug/TypedMap");
        ASSERT_TRUE(SavePackage(static_cast<UPackage*>(World->GetOuter()), *PlugFile(u"TypedMap")));
        World->RemoveFromRoot();
        Collect();
    }
    // The entry is added just before the load and removed right after, so only this load takes the
    // PIE type.
    UWorld::WorldTypeByPackageName.Add(FName(u"/Plug/TypedMap"), EWorldType::PIE);
    UPackage* Loaded = LoadPackage(nullptr, u"/Plug/TypedMap", 0);
    UWorld::WorldTypeByPackageName.Remove(FName(u"/Plug/TypedMap"));
    ASSERT_NE(Loaded, nullptr);
    UWorld* World = UWorld::FindWorldInPackage(Loaded);
    ASSERT_NE(World, nullptr);
    EXPECT_EQ(World->WorldType, EWorldType::PIE);
    EXPECT_TRUE(World->IsGameWorld());
    FLinkerRegistry::Get().DeleteQueuedLinkers();
}

TEST_F(FWorldLifecycleTest, WorldLookupsInPackagesWithoutWorlds) {
    UPackage* Empty = CreatePackageObject(nullptr, u"/Plug/NoWorldHere");
    EXPECT_EQ(UWorld::FindWorldInPackage(Empty), nullptr);
    EXPECT_EQ(UWorld::FindWorldInPackage(nullptr), nullptr);
    UObjectRedirector* Out = nullptr;
    // With no world and no redirector the lookup returns null and leaves Out null.
    EXPECT_EQ(UWorld::FindWorldThroughRedirector(Empty, &Out), nullptr);
    EXPECT_EQ(Out, nullptr);

    UWorld* World = NewWorld(EWorldType::Game);
    UPackage* RedirectPackage = CreatePackageObject(nullptr, u"/Plug/OldMapName");
    UObjectRedirector* Redirector =
        NewObject<UObjectRedirector>(RedirectPackage, UObjectRedirector::StaticClass(), FName(u"OldMapName"));
    // The lookup follows the redirector to World, reports the redirector through Out and gives the
    // found world the type stored for the redirector's package name, here Editor.
    Redirector->DestinationObject = World;
    UWorld::WorldTypeByPackageName.Add(FName(u"/Plug/OldMapName"), EWorldType::Editor);
    EXPECT_EQ(UWorld::FindWorldThroughRedirector(RedirectPackage, &Out), World);
    UWorld::WorldTypeByPackageName.Remove(FName(u"/Plug/OldMapName"));
    EXPECT_EQ(Out, Redirector);
    EXPECT_EQ(World->WorldType, EWorldType::Editor);
}

TEST_F(FWorldLifecycleTest, TheGameDefaultMapIsRecognisedInAnyLetterCase) {
    // The match ignores letter case and the different roots /Plug and /Game, but not extra
    // letters: ENTRY counts, Entryway does not.
    FScopedGameMapsConfig Config(u"/Game/Maps/Entry", u"");
    EXPECT_TRUE(NewWorld(EWorldType::Game, u"/Plug/Maps/ENTRY")->bIsDefaultLevel);
    EXPECT_FALSE(NewWorld(EWorldType::Game, u"/Plug/Maps/Entryway")->bIsDefaultLevel);
}

TEST_F(FWorldLifecycleTest, AWorldWithoutTransactionsKeepsNoUndoFlags) {
    // Created with RF_Transactional; SetUpNewWorld with bTransactional false clears the flag on
    // the world and on the level it makes.
    UWorld* World = NewObject<UWorld>(CreatePackageObject(nullptr, u"/Plug/PlainMap"), UWorld::StaticClass(), FName(u"PlainMap"),
                                      RF_Transactional);
    World->AddToRoot();
    Made.Add(FWeakObjectPtr(World));
    FWorldInitOptions Options;
    Options.bTransactional = false;
    // Sets up the persistent level and the settings actor and initialises the world.
    World->SetUpNewWorld(Options);
    EXPECT_FALSE(World->HasAnyFlags(RF_Transactional));
    EXPECT_FALSE(World->PersistentLevel->HasAnyFlags(RF_Transactional));
    EXPECT_TRUE(World->IsWorldInitialized());
    EXPECT_NE(World->GetWorldSettings(), nullptr);
}

TEST_F(FWorldLifecycleTest, ADuplicatedWorldMakesItsPackageAMapPackage) {
    UWorld* Source = NewWorld(EWorldType::Game, u"/Plug/DuplicateSource");
    Source->SpawnActor<ALifecycleTestActor>(FName(u"Crate"))->Value = 7;
    UPackage* Target = CreatePackageObject(nullptr, u"/Plug/DuplicateTarget");
    UWorld* Raised = nullptr;
    // The handler checks the event arrives with bForPIE false and records which world was
    // duplicated.
    const FDelegateHandle Handle = FWorldEvents::PostWorldDuplicate.AddLambda([&Raised](UWorld* World, bool bForPIE) {
        EXPECT_FALSE(bForPIE);
        Raised = World;
    });
    UWorld* Copy = DuplicateObject(Source, Target, u"DuplicateTarget");
    FWorldEvents::PostWorldDuplicate.Remove(Handle);
    ASSERT_NE(Copy, nullptr);
    // Rooted and tracked so TearDown releases it.
    Copy->AddToRoot();
    Made.Add(FWeakObjectPtr(Copy));
    EXPECT_EQ(Raised, Copy);
    EXPECT_TRUE(Target->HasAnyPackageFlags(PackageFlag_ContainsMap));
    ASSERT_NE(Copy->PersistentLevel, nullptr);
    // The copy has its own level, outered to the copy, and Crate's Value of 7 is copied into slot
    // 1.
    EXPECT_NE(Copy->PersistentLevel, Source->PersistentLevel);
    EXPECT_EQ(Copy->PersistentLevel->GetOuter(), Copy);
    EXPECT_EQ(Copy->CurrentLevel, Copy->PersistentLevel);
    ASSERT_EQ(Copy->PersistentLevel->Actors.Num(), 2);
    EXPECT_EQ(static_cast<ALifecycleTestActor*>(Copy->PersistentLevel->Actors[1])->Value, 7);
}
