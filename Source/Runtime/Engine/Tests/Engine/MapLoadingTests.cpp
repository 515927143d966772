// Loading map packages written by the package writer into the game context, and what a missing,
// damaged or wrongly named map does to the context.
#include "MapTestFixture.h"

#include "Misc/CoreGlobals.h"
#include "UObject/LoadEntryPoints.h"
#include "UObject/NativeClass.h"
#include "UObject/NumericProperty.h"
#include "World/ActorIterator.h"
#include "World/WorldSettings.h"

// Rank carries CPF_Config and Value does not. The server-actor test relies on this to show that
// only Rank is set from a configured line.
IMPLEMENT_OBJECT_CLASS(AMapTestActor, u"/Script/EngineTests", CLF_None) {
    Builder.Property(u"Value", &AMapTestActor::Value);
    Builder.Property(u"Rank", &AMapTestActor::Rank, CPF_Config);
}
IMPLEMENT_OBJECT_CLASS(UMapTestEngine, u"/Script/EngineTests", CLF_None) {}
IMPLEMENT_OBJECT_CLASS(UTestPendingNetGame, u"/Script/EngineTests", CLF_None) {}

void AMapTestActor::EndPlay(EEndPlayReason::Type Reason) {
    // The list is static and SetUp empties it, so each test sees only the end-play calls it
    // caused.
    EndPlayReasons.Add(Reason);
    AActor::EndPlay(Reason);
}

// ---- The fixture ----

void FMapTest::SetUpTestSuite() {
    EngineTest::StartObjectSystem();
    FCommandLine::Set(u"-NoAsyncLoadingThread");
    GIsEngineStartupLoad = false;
    // Objects loaded during the initial load stay forever; maps are loaded after it.
    GIsInitialLoad = false;
    MarkReadyToLoad();
    // Script packages are made by code: a saved map imports their classes from memory.
    for (UClass* Class : {UWorld::StaticClass(), AMapTestActor::StaticClass(), UObject::StaticClass()}) {
        static_cast<UPackage*>(Class->GetOuter())->SetPackageFlags(PackageFlag_CompiledIn);
    }
    // Maps go into a temp directory named by the process id, so concurrent runs do not share
    // files. It is removed first so leftovers from a run with the same id cannot be loaded.
    ContentDir = std::filesystem::temp_directory_path() / ("fw-maps-" + std::to_string(getpid()));
    std::filesystem::remove_all(ContentDir);
    std::filesystem::create_directories(ContentDir);
    // After mounting, a package name /Plug/Name resolves to a file under that directory.
    FPackageName::AddMountPoint(FString(u"/Plug/"), FString(ContentDir.string().c_str()) + u"/");
    // Each map holds one crate whose value, 1 to 3, lets MapValue tell which map the context
    // holds.
    SaveMap(u"Home", 1);
    SaveMap(u"Cellar", 2);
    SaveMap(u"Attic", 3);

    // Damaged copies of a good map, and files that never were maps.
    std::ifstream In(PlugFile("Cellar"), std::ios::binary);
    const std::string Bytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    // Truncated keeps only the first half of the cellar's bytes.
    std::ofstream(PlugFile("Truncated"), std::ios::binary) << Bytes.substr(0, Bytes.size() / 2);
    std::string Corrupt = Bytes;
    // The first quarter is left as in Cellar. From there on, every seventh byte has its bits
    // flipped.
    for (size_t Index = Corrupt.size() / 4; Index < Corrupt.size(); Index += 7) Corrupt[Index] = char(Corrupt[Index] ^ 0x5A);
    std::ofstream(PlugFile("Corrupt"), std::ios::binary) << Corrupt;
    // A zero-length file. Text holds plain text, not package data.
    std::ofstream(PlugFile("Empty"), std::ios::binary);
    std::ofstream(PlugFile("Text"), std::ios::binary) << "this is not a package";
}

void FMapTest::SaveMap(const TCHAR* Short, int32 Value) {
    const FString Name = FString(u"/Plug/") + Short;
    // The world is created directly in a new package named /Plug/Short, so saving that package
    // writes the map.
    UWorld* World = UWorld::CreateInPackage(EWorldType::Game, false, FName(), CreatePackageObject(nullptr, *Name));
    World->SpawnActor<AMapTestActor>(FName(u"Crate"))->Value = Value;
    const FString File(PlugFile(MapTest::Narrow(FString(Short)).c_str()).string().c_str());
    ASSERT_TRUE(SavePackage(static_cast<UPackage*>(World->GetOuter()), *File));
    // After saving, the world is cleaned up, unrooted and collected, and its linkers are deleted.
    // Nothing of the map stays in memory, so later loads must read the file.
    World->CleanupWorld();
    World->RemoveFromRoot();
    Collect();
    FLinkerRegistry::Get().DeleteQueuedLinkers();
}

void FMapTest::SetUp() {
    // Restarts URL static state, so each test begins from a fresh one; TearDown ends it again.
    FURL::StaticExit();
    FURL::StaticInit();
    // Globals the tests change are saved here and restored in TearDown.
    bSavedIsClient = GIsClient;
    GIsClient = true;
    SavedWorld = GWorld;
    SavedEngine = GEngine;
    Engine = EngineTest::MakeObject<UMapTestEngine>();
    GEngine = Engine;
    // The qualified call runs UEngine's own Init, not an override in the test engine class.
    Engine->UEngine::Init(nullptr);
    Instance = NewObject<UGameInstance>(Engine);
    Engine->GameInstance = Instance;
    Instance->InitForGameEngine();
    Context = Instance->GetWorldContext();
    FString Error;
    // A failure to create the local player aborts the test before any map loads.
    ASSERT_NE(Instance->CreateLocalPlayer(0, Error, false), nullptr);
    AMapTestActor::EndPlayReasons.Empty();
}

void FMapTest::TearDown() {
    // Every context's world is cleaned up and unrooted, and objects rooted for fully loaded
    // packages are unrooted too, so the collection below can free them all.
    for (FWorldContext* Each : Engine->GetWorldContexts()) {
        if (UWorld* World = Each->World()) {
            World->CleanupWorld();
            World->RemoveFromRoot();
        }
        for (FFullyLoadedPackagesInfo& Info : Each->PackagesToFullyLoad) {
            for (UObject* Object : Info.LoadedObjects) Object->RemoveFromRoot();
        }
        Each->SetCurrentWorld(nullptr);
    }
    GEngine = SavedEngine;
    GWorld = SavedWorld;
    GIsClient = bSavedIsClient;
    // Reset because the cooked-run test turns seek-free loading on.
    GUseSeekFreeLoading = false;
    GDisallowNetworkTravel = false;
    Engine->RemoveFromRoot();
    Collect();
    // Collecting and deleting linkers here means the next test starts without this test's packages
    // in memory.
    FLinkerRegistry::Get().DeleteQueuedLinkers();
    FURL::StaticExit();
}

int32 FMapTest::MapValue() const {
    UWorld* World = GameWorld();
    if (!World) return -1;
    // The body returns on the first crate, so this is the first AMapTestActor's value. -1 means
    // there is no world or no such actor.
    for (FActorIterator It(World, AMapTestActor::StaticClass()); It; ++It) return static_cast<AMapTestActor*>(*It)->Value;
    return -1;
}

// ---- Loading ----

TEST_F(FMapTest, LoadMapReplacesTheWorldByTheMapsWorldAndPlaysIt) {
    // Counts map-load start and finish events for the rest of the test.
    MapTest::FMapLoadEventCount Events;
    FString Error;

    // The ?Candle option is kept in LastURL along with the map name.
    ASSERT_TRUE(Engine->LoadMap(*Context, FURL(nullptr, u"/Plug/Cellar?Candle", TRAVEL_Absolute), nullptr, Error)) << MapTest::Narrow(Error);
    EXPECT_TRUE(Error.IsEmpty());
    UWorld* Cellar = GameWorld();
    ASSERT_NE(Cellar, nullptr);
    EXPECT_EQ(MapValue(), 2);
    EXPECT_EQ(Cellar->GetOutermostObject()->GetFName(), FName(u"/Plug/Cellar"));
    EXPECT_EQ(GWorld, Cellar);
    EXPECT_EQ(Cellar->WorldType, EWorldType::Game);
    EXPECT_EQ(Cellar->OwningGameInstance, Instance);
    EXPECT_TRUE(Cellar->IsRooted());
    EXPECT_TRUE(Cellar->IsWorldInitialized());
    EXPECT_NE(Cellar->AuthorityGameMode, nullptr);
    EXPECT_TRUE(Cellar->HasBegunPlay());
    EXPECT_TRUE(Cellar->bWorldWasLoadedThisTick);
    EXPECT_EQ(Context->LastURL.ToString(), FString(u"/Plug/Cellar?Candle"));
    // One quiet draw and one presented loading draw. Once the load ends, TransitionType is back to
    // none while the description still names the map.
    EXPECT_EQ(Engine->QuietDraws.Num(), 1);
    // The first map replaced the game instance's empty world: the engine showed the load.
    EXPECT_EQ(Engine->PresentedDraws.Num(), 1);
    EXPECT_EQ(Engine->PresentedDraws[0], TT_Loading);
    EXPECT_EQ(Engine->TransitionType, TT_None);
    EXPECT_EQ(Engine->TransitionDescription, FString(u"/Plug/Cellar"));

    // The next map tears the cellar down: its actors end play for a level transition and the
    // world is collected.
    FWeakObjectPtr OldWorld(Cellar);
    // The weak pointer taken just before shows whether the cellar world is collected by this load.
    ASSERT_TRUE(Engine->LoadMap(*Context, FURL(nullptr, u"/Plug/Attic", TRAVEL_Absolute), nullptr, Error));
    EXPECT_EQ(MapValue(), 3);
    EXPECT_EQ(OldWorld.Get(), nullptr);
    ASSERT_EQ(AMapTestActor::EndPlayReasons.Num(), 1);
    EXPECT_EQ(AMapTestActor::EndPlayReasons[0], int32(EEndPlayReason::LevelTransition));
    // Two loads, each with a start event paired with a finish event.
    EXPECT_EQ(Events.Starting, 2);
    EXPECT_EQ(Events.Finished, 2);
}

TEST_F(FMapTest, AQuietLoadShowsNoTransition) {
    FString Error;
    Engine->TransitionType = TT_Paused;
    // With ?quiet, the paused transition set beforehand is left as it was and nothing is
    // presented.
    ASSERT_TRUE(Engine->LoadMap(*Context, FURL(nullptr, u"/Plug/Cellar?quiet", TRAVEL_Absolute), nullptr, Error));
    EXPECT_EQ(Engine->TransitionType, TT_Paused);
    EXPECT_EQ(Engine->PresentedDraws.Num(), 0);
}

// Whatever is wrong with the map, the load answers false with the package error, the map-load
// events stay paired, and the engine goes on (the next load works).
TEST_F(FMapTest, MissingDamagedAndMisnamedMapsFailWithThePackageError) {
    struct FCase {
        const TCHAR* Map;
        // Whether the world the context had is gone (it is torn down before the package is
        // looked for; a name that cannot be a package never gets that far).
        bool bWorldGone;
    };
    // Missing, truncated, corrupt, empty and text files all lose the world. Names with "..",
    // absolute or drive paths, None, a doubled slash or a star fail before the world is torn down.
    const FCase Cases[] = {
        {u"/Plug/Nowhere", true},
        {u"/Plug/Truncated", true},
        {u"/Plug/Corrupt", true},
        {u"/Plug/Empty", true},
        {u"/Plug/Text", true},
        {u"Nowhere", true},
        {u"/Plug/../../etc/passwd", false},
        {u"/etc/passwd", false},
        {u"../../../../etc/passwd", false},
        {u"C:\\Windows\\win.ini", false},
        {u"None", false},
        {u"/Plug//Cellar", false},
        {u"/Plug/Cel*lar", false},
    };
    MapTest::FMapLoadEventCount Events;
    for (const FCase& Case : Cases) {
        SCOPED_TRACE(MapTest::Narrow(FString(Case.Map)));
        FString Error;
        // Home is loaded again before each case, so there is always a world that a failing load
        // may lose.
        ASSERT_TRUE(Engine->LoadMap(*Context, FURL(nullptr, u"/Plug/Home", TRAVEL_Absolute), nullptr, Error));
        FURL URL;
        URL.Map = Case.Map;
        const int32 FinishedBefore = Events.Finished;
        EXPECT_FALSE(Engine->LoadMap(*Context, URL, nullptr, Error));
        EXPECT_EQ(Error, FString::Printf(u"Failed to load package '%s'", Case.Map));
        EXPECT_EQ(Events.Finished, FinishedBefore + 1);
        EXPECT_EQ(Events.Starting, Events.Finished);
        EXPECT_EQ(GameWorld() == nullptr, Case.bWorldGone);
        // A failed load never records its own URL: the last good one, Home, stays.
        EXPECT_EQ(Context->LastURL.Map, FString(u"/Plug/Home"));
    }
    FString Error;
    // After all the failures, a normal load still works.
    EXPECT_TRUE(Engine->LoadMap(*Context, FURL(nullptr, u"/Plug/Attic", TRAVEL_Absolute), nullptr, Error));
    EXPECT_EQ(MapValue(), 3);
}

TEST_F(FMapTest, AnUncookedMapInACookedRunIsFatal) {
    // Seek-free loading marks the run as cooked. Loading the uncooked cellar must then stop the
    // process, which EXPECT_DEATH checks in a child.
    GUseSeekFreeLoading = true;
    FString Error;
    EXPECT_DEATH(Engine->LoadMap(*Context, FURL(nullptr, u"/Plug/Cellar", TRAVEL_Absolute), nullptr, Error),
                 "Map '/Plug/Cellar' has not been cooked correctly");
}

TEST_F(FMapTest, MutatorsAndTheMapLoadAndRootTheirPackagesAndTheNextMapReleasesThem) {
    auto Entry = [](EFullyLoadPackageType Type, const TCHAR* Tag, const TCHAR* Package) {
        FFullyLoadedPackagesInfo Info;
        Info.FullyLoadType = Type;
        Info.Tag = Tag;
        Info.PackagesToLoad.Add(FName(Package));
        // Each entry also names a package that does not exist, so the load must pass over it and
        // still load the real one.
        Info.PackagesToLoad.Add(FName(u"/Plug/NotThere"));
        return Info;
    };
    Context->PackagesToFullyLoad.Add(Entry(FULLYLOAD_Mutator, u"Fog", u"/Plug/Attic"));
    Context->PackagesToFullyLoad.Add(Entry(FULLYLOAD_Mutator, u"Rain", u"/Plug/Home"));
    Context->PackagesToFullyLoad.Add(Entry(FULLYLOAD_Mutator, u"Snow", u"/Plug/Home"));
    Context->PackagesToFullyLoad.Add(Entry(FULLYLOAD_Map, u"/Plug/Cellar", u"/Plug/Home"));

    FString Error;
    // The mutator list Fog,,Rain has an empty item. Snow is not named, so entry 2 stays unloaded.
    // The map entry tagged with the cellar's name loads because the cellar is the map being
    // loaded.
    ASSERT_TRUE(Engine->LoadMap(*Context, FURL(nullptr, u"/Plug/Cellar?Mutator=Fog,,Rain", TRAVEL_Absolute), nullptr, Error));
    const TArray<FFullyLoadedPackagesInfo>& Infos = Context->PackagesToFullyLoad;
    for (int32 Index : {0, 1, 3}) {
        // More than one object means the package itself, first, plus what it holds, and all of
        // them are rooted.
        ASSERT_GT(Infos[Index].LoadedObjects.Num(), 1) << Index;
        EXPECT_TRUE(Infos[Index].LoadedObjects[0]->IsA(UPackage::StaticClass()));
        for (UObject* Object : Infos[Index].LoadedObjects) EXPECT_TRUE(Object->IsRooted());
    }
    EXPECT_EQ(Infos[2].LoadedObjects.Num(), 0);

    // The tail-only tag takes the last entry whatever its tag and type.
    Engine->LoadAndRootPackages(GameWorld(), FULLYLOAD_Always, u"___TAILONLY___");
    // Entry 3 still holds its objects after the tail-only call.
    EXPECT_GT(Infos[3].LoadedObjects.Num(), 1);

    UObject* AtticPackage = Infos[0].LoadedObjects[0];
    // Releasing mutator entries unroots the attic package and empties entry 0, while the map entry
    // 3 keeps its objects.
    Engine->ReleaseFullyLoadedPackages(*Context, FULLYLOAD_Mutator, FString());
    EXPECT_FALSE(AtticPackage->IsRooted());
    EXPECT_EQ(Infos[0].LoadedObjects.Num(), 0);
    EXPECT_GT(Infos[3].LoadedObjects.Num(), 1);
}

TEST_F(FMapTest, ConfiguredServerActorsAreSpawnedWithTheirConfigurableProperties) {
    FString Error;
    ASSERT_TRUE(Engine->LoadMap(*Context, FURL(nullptr, u"/Plug/Cellar", TRAVEL_Absolute), nullptr, Error));
    // A line is a class path followed by Name=Value pairs. The stray word does not stop the actor
    // from spawning, the line with an unknown class spawns nothing, and the runtime list adds one
    // more actor with no settings: two in all.
    Engine->ServerActors.Add(u"/Script/EngineTests.MapTestActor Rank=7 Value=9 Stray");
    Engine->ServerActors.Add(u"/Script/EngineTests.NoSuchActor Rank=1");
    Engine->RuntimeServerActors.Add(u"/Script/EngineTests.MapTestActor");
    Engine->SpawnConfiguredServerActors(GameWorld());
    TArray<AMapTestActor*> Spawned;
    for (FActorIterator It(GameWorld(), AMapTestActor::StaticClass()); It; ++It) {
        if (It->GetFName() != FName(u"Crate")) Spawned.Add(static_cast<AMapTestActor*>(*It));
    }
    ASSERT_EQ(Spawned.Num(), 2);
    // Only configurable properties are set from the line.
    const bool bFirstIsRanked = Spawned[0]->Rank == 7;
    AMapTestActor* Ranked = bFirstIsRanked ? Spawned[0] : Spawned[1];
    AMapTestActor* Plain = bFirstIsRanked ? Spawned[1] : Spawned[0];
    EXPECT_EQ(Ranked->Rank, 7);
    // Value=9 was ignored because Value is not a configurable property.
    EXPECT_EQ(Ranked->Value, 0);
    EXPECT_EQ(Plain->Rank, 0);
}

// ---- Actor iteration ----

TEST_F(FMapTest, ActorIterationVisitsActorsSpawnedDuringTheWalkLastAndSkipsHiddenLevels) {
    FString Error;
    ASSERT_TRUE(Engine->LoadMap(*Context, FURL(nullptr, u"/Plug/Cellar", TRAVEL_Absolute), nullptr, Error));
    UWorld* World = GameWorld();
    TArray<AActor*> Visited;
    AActor* Spawned = nullptr;
    for (FActorIterator It(World); It; ++It) {
        Visited.Add(*It);
        // One actor is spawned during the first step of the walk, and the iterator still reaches
        // it as the last actor visited.
        if (!Spawned) Spawned = World->SpawnActor<AMapTestActor>();
    }
    ASSERT_NE(Spawned, nullptr);
    ASSERT_GE(Visited.Num(), 3);
    EXPECT_EQ(Visited.Last(), Spawned);
    // The persistent level's settings actor is handed out.
    EXPECT_TRUE(Visited.Contains(World->GetWorldSettings()));

    // A streamed level's settings actor never is, and a hidden level's actors are skipped.
    ULevel* Streamed = NewObject<ULevel>(World, ULevel::StaticClass(), FName(u"Streamed"));
    // A visible level is added and made current so the next two spawns land in it. The current
    // level is then set back to the persistent one.
    Streamed->OwningWorld = World;
    Streamed->bIsVisible = true;
    World->Levels.Add(Streamed);
    World->CurrentLevel = Streamed;
    AActor* StreamedSettings = World->SpawnActor(AWorldSettings::StaticClass());
    AActor* StreamedCrate = World->SpawnActor<AMapTestActor>();
    World->CurrentLevel = World->PersistentLevel;
    // Walks the whole world and reports whether Actor was handed out.
    auto Visits = [World](AActor* Actor) {
        for (FActorIterator It(World); It; ++It) {
            if (*It == Actor) return true;
        }
        return false;
    };
    EXPECT_FALSE(Visits(StreamedSettings));
    EXPECT_TRUE(Visits(StreamedCrate));
    Streamed->bIsVisible = false;
    EXPECT_FALSE(Visits(StreamedCrate));

    // A class that is not an actor class visits nothing.
    FActorIterator None(World, UWorld::StaticClass());
    // Filtered on a class that is not an actor class, the iterator is empty from the start.
    EXPECT_FALSE(bool(None));
}
