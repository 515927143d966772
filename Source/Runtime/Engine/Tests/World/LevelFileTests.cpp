// A level's block in real map packages: saved with the package writer, loaded in a fresh world,
// joining the world level streaming named for it, and torn down behind its render fence.
#include "../Engine/EngineTestFixture.h"

#include "Misc/PackageName.h"
#include "RenderingThread.h"
#include "Serialization/AsyncLoading.h"
#include "UObject/GarbageCollection.h"
#include "UObject/LoadEntryPoints.h"
#include "UObject/Linker.h"
#include "UObject/NativeClass.h"
#include "UObject/Package.h"
#include "UObject/SavePackage.h"
#include "UObject/UObjectHash.h"
#include "UObject/WeakObjectPtr.h"
#include "World/Level.h"
#include "World/WorldSettings.h"

#include <filesystem>
#include <string>
#include <unistd.h>

// Stands for a texture the level's streaming data names.
class ULevelFileTestTexture : public UObject {
    DECLARE_OBJECT_CLASS(ULevelFileTestTexture, UObject)
};
// Actor with one saved property, Value, used to check that actor state survives a save and load.
class ALevelFileTestActor : public AActor {
    DECLARE_OBJECT_CLASS(ALevelFileTestActor, AActor)
public:
    int32 Value = 0;
};
IMPLEMENT_OBJECT_CLASS(ULevelFileTestTexture, u"/Script/EngineTests", CLF_None) {}
// Registering Value as a property is what lets it be written to the package and read back.
IMPLEMENT_OBJECT_CLASS(ALevelFileTestActor, u"/Script/EngineTests", CLF_None) {
    Builder.Property(u"Value", &ALevelFileTestActor::Value);
}

namespace {

// Narrows a UTF-16 FString to a std::string for gtest messages; each character with a code of 128
// or above becomes '?'.
std::string LevelText(const FString& Text) {
    std::string Out;
    for (int32 i = 0; i < Text.Len(); ++i) Out += char((*Text)[i] < 128 ? (*Text)[i] : u'?');
    return Out;
}

// Builds a light volume sample whose fields follow from Seed, so a loaded sample can be compared
// with one rebuilt from the same seed. For example, Seed 2 gives Position (2, 3, 4), Radius 20,
// Lighting[2][3] 0.5 and PackedSkyBentNormal[1] 2.
FLightVolumeSample Sample(float Seed) {
    FLightVolumeSample S;
    S.Position = FVector(Seed, Seed + 1.0f, Seed + 2.0f);
    S.Radius = Seed * 10.0f;
    S.Lighting[2][3] = Seed / 4.0f;
    S.PackedSkyBentNormal[1] = uint8(Seed);
    S.DirectionalLightShadowing = 0.5f;
    return S;
}

} // namespace

class FLevelFileTest : public ::testing::Test {
protected:
    // Runs once for the suite. Loading is made to run without an async loading thread, the
    // packages of the world, test actor and UObject classes are flagged as compiled in, and a
    // temporary directory for the saved maps is emptied and created.
    static void SetUpTestSuite() {
        EngineTest::StartObjectSystem();
        FCommandLine::Set(u"-NoAsyncLoadingThread");
        GIsEngineStartupLoad = false;
        MarkReadyToLoad();
        for (UClass* Class : {UWorld::StaticClass(), ALevelFileTestActor::StaticClass(), UObject::StaticClass()}) {
            static_cast<UPackage*>(Class->GetOuter())->SetPackageFlags(PackageFlag_CompiledIn);
        }
        // The process id in the name keeps parallel runs from sharing a directory.
        ContentDir = std::filesystem::temp_directory_path() / ("fw-levelfile-" + std::to_string(getpid()));
        std::filesystem::remove_all(ContentDir);
        std::filesystem::create_directories(ContentDir);
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(ContentDir); }
    // Mounts the temporary directory as /Plug/, so a package name such as /Plug/Rooms resolves to
    // a file there.
    void SetUp() override { FPackageName::AddMountPoint(FString(u"/Plug/"), FString(ContentDir.string().c_str()) + u"/"); }
    void TearDown() override {
        // Worlds rooted by NewWorld or LoadLevel are unrooted if they are still alive and then
        // collected. Linkers queued for deletion are also deleted, so the next test starts with no
        // loaded packages.
        for (const FWeakObjectPtr& Object : Rooted) {
            if (UObject* Alive = Object.Get()) Alive->RemoveFromRoot();
        }
        Collect();
        FLinkerRegistry::Get().DeleteQueuedLinkers();
    }
    // Maps a short name to a .umap file in the content directory; for example, Rooms becomes
    // <ContentDir>/Rooms.umap.
    static FString PlugFile(const TCHAR* Short) { return FString(ContentDir.string().c_str()) + u"/" + Short + u".umap"; }
    static void Collect() { CollectGarbageBlocking(EObjectFlags(GARBAGE_COLLECTION_KEEPFLAGS)); }

    UWorld* NewWorld(const TCHAR* PackageName) {
        UWorld* World = UWorld::CreateInPackage(EWorldType::Game, false, FName(), CreatePackageObject(nullptr, PackageName));
        Rooted.Add(FWeakObjectPtr(World));
        return World;
    }
    // Saves the world's package as /Plug/<Short> and lets the world go.
    void SaveAndRelease(UWorld* World, const TCHAR* Short) {
        const FSavePackageResult Result = SavePackage(static_cast<UPackage*>(World->GetOuter()), *PlugFile(Short));
        // ASSERT_TRUE returns early on failure, leaving the world rooted for TearDown to release.
        ASSERT_TRUE(Result) << LevelText(Result.Error);
        // Cleaning up, unrooting and collecting removes the package from memory, so a later load
        // must read the saved file.
        World->CleanupWorld();
        World->RemoveFromRoot();
        Collect();
    }
    // Returns null when the package does not load or holds no world. Otherwise it roots the world
    // so it survives collection until TearDown.
    ULevel* LoadLevel(const TCHAR* PackageName) {
        UPackage* Package = LoadPackage(nullptr, PackageName, 0);
        UWorld* World = Package ? UWorld::FindWorldInPackage(Package) : nullptr;
        if (!World) return nullptr;
        World->AddToRoot();
        Rooted.Add(FWeakObjectPtr(World));
        return World->PersistentLevel;
    }

    static inline std::filesystem::path ContentDir;
    TArray<FWeakObjectPtr> Rooted;
};

TEST_F(FLevelFileTest, ALevelSavedWithItsActorsAndStaticDataLoadsBackInAFreshWorld) {
    {
        UWorld* World = NewWorld(u"/Plug/Rooms");
        ULevel* Level = World->PersistentLevel;
        ALevelFileTestActor* Lamp = World->SpawnActor<ALevelFileTestActor>(FName(u"Lamp"));
        ALevelFileTestActor* Gone = World->SpawnActor<ALevelFileTestActor>(FName(u"Gone"));
        ALevelFileTestActor* Door = World->SpawnActor<ALevelFileTestActor>(FName(u"Door"));
        Lamp->Value = 3;
        Door->Value = 9;
        // Gone is destroyed before saving, so its null slot between Lamp and Door is saved as
        // well.
        ASSERT_TRUE(World->DestroyActor(Gone));

        UObject* Wall = NewObject<ULevelFileTestTexture>(Level, ULevelFileTestTexture::StaticClass(), FName(u"Wall"));
        UObject* Floor = NewObject<ULevelFileTestTexture>(Level, ULevelFileTestTexture::StaticClass(), FName(u"Floor"));
        // Wall has two streaming entries and Floor an empty list, so both a filled array and an
        // empty one are round-tripped.
        Level->StreamableTextureMap.Add(Wall, {{FVector(1, 2, 3), 4.0f, 5.0f}, {FVector(-1, 0, 1), 2.0f, 0.5f}});
        Level->StreamableTextureMap.Add(Floor, {});
        FDynamicTextureInstance Moving;
        Moving.BoundingSphereCenter = FVector(7, 8, 9);
        Moving.BoundingSphereRadius = 10.0f;
        Moving.TexelFactor = 1.5f;
        Moving.Texture = Floor;
        Moving.bAttached = true;
        Moving.OriginalRadius = 11.0f;
        // The entry is keyed by a weak pointer to Door, so after loading it must resolve to the
        // loaded Door.
        Level->DynamicTextureMap.Add(FWeakObjectPtr(Door), {Moving});
        Level->ForcedStreamTextures.Add(Wall, true);
        Level->ForcedStreamTextures.Add(Floor, false);
        Level->URL = FURL(nullptr, u"/Plug/Rooms?Lamp=On", TRAVEL_Absolute);
        Level->NavListStart = Lamp;
        Level->NavListEnd = Door;
        Level->LightmapTotalSize = 12.5f;

        Level->LightVolume->bInitialized = true;
        Level->LightVolume->Bounds = FBox(FVector(-5, -5, -5), FVector(5, 5, 5));
        Level->LightVolume->HighQualitySamples = {Sample(1.0f), Sample(2.0f)};
        Level->LightVolume->LowQualitySamples = {Sample(3.0f)};
        Level->VisibilityCells.CellSizeXY = 200.0f;
        Level->VisibilityCells.BucketCount = 1;
        FVisibilityCellBucket Bucket;
        Bucket.CellDataBytes = 4;
        Bucket.Cells = {{FVector(0, 0, 0), 1, 2}};
        Bucket.Chunks = {{true, 16, {1, 2, 3}}};
        Level->VisibilityCells.Buckets = {Bucket};
        Level->VolumeDistanceField.MaxDistance = 300.0f;
        Level->VolumeDistanceField.SizeX = 2;
        Level->VolumeDistanceField.Data = {0xFF00FF00u, 0x12345678u};
        SaveAndRelease(World, u"Rooms");
        // Confirms the package is gone from memory, so the load below reads the file.
        ASSERT_EQ(StaticFindObjectFast(UPackage::StaticClass(), nullptr, FName(u"/Plug/Rooms")), nullptr);
    }

    ULevel* Level = LoadLevel(u"/Plug/Rooms");
    ASSERT_NE(Level, nullptr);
    EXPECT_EQ(Level->OwningWorld, Level->GetOuter());
    EXPECT_TRUE(Level->GetOutermostObject()->IsA(UPackage::StaticClass()));
    EXPECT_TRUE(static_cast<UPackage*>(Level->GetOutermostObject())->HasAnyPackageFlags(PackageFlag_ContainsMap));
    // The destroyed actor's hole is kept: only sorting compacts the list.
    ASSERT_EQ(Level->Actors.Num(), 4);
    EXPECT_NE(Level->GetWorldSettings(), nullptr);
    // Index 0 holds the world settings actor, so the spawned actors follow in spawn order: Lamp at
    // 1, Gone's hole at 2 and Door at 3.
    auto* Lamp = static_cast<ALevelFileTestActor*>(Level->Actors[1]);
    auto* Door = static_cast<ALevelFileTestActor*>(Level->Actors[3]);
    EXPECT_EQ(Level->Actors[2], nullptr);
    ASSERT_TRUE(Lamp && Lamp->IsA(ALevelFileTestActor::StaticClass()));
    ASSERT_TRUE(Door && Door->IsA(ALevelFileTestActor::StaticClass()));
    EXPECT_EQ(Lamp->Value, 3);
    EXPECT_EQ(Door->Value, 9);
    EXPECT_EQ(Lamp->GetLevel(), Level);
    EXPECT_EQ(Level->NavListStart, Lamp);
    EXPECT_EQ(Level->NavListEnd, Door);
    EXPECT_EQ(Level->LightmapTotalSize, 12.5f);
    EXPECT_EQ(Level->URL.Map, FString(u"/Plug/Rooms"));
    // The Lamp=On option from the saved URL is kept alongside the map name.
    EXPECT_TRUE(Level->URL.HasOption(u"Lamp"));

    UObject* Wall = StaticFindObjectFast(ULevelFileTestTexture::StaticClass(), Level, FName(u"Wall"));
    UObject* Floor = StaticFindObjectFast(ULevelFileTestTexture::StaticClass(), Level, FName(u"Floor"));
    ASSERT_TRUE(Wall && Floor);
    ASSERT_EQ(Level->StreamableTextureMap.Num(), 2);
    const TArray<FStreamableTextureInstance>* WallUses = Level->StreamableTextureMap.Find(Wall);
    ASSERT_NE(WallUses, nullptr);
    EXPECT_EQ(*WallUses, (TArray<FStreamableTextureInstance>{{FVector(1, 2, 3), 4.0f, 5.0f}, {FVector(-1, 0, 1), 2.0f, 0.5f}}));
    ASSERT_NE(Level->StreamableTextureMap.Find(Floor), nullptr);
    EXPECT_EQ(Level->StreamableTextureMap.Find(Floor)->Num(), 0);
    ASSERT_EQ(Level->DynamicTextureMap.Num(), 1);
    const TArray<FDynamicTextureInstance>* DoorUses = Level->DynamicTextureMap.Find(FWeakObjectPtr(Door));
    ASSERT_NE(DoorUses, nullptr);
    ASSERT_EQ(DoorUses->Num(), 1);
    EXPECT_EQ((*DoorUses)[0].Texture, Floor);
    EXPECT_TRUE((*DoorUses)[0].bAttached);
    EXPECT_EQ((*DoorUses)[0].OriginalRadius, 11.0f);
    EXPECT_EQ((*DoorUses)[0].BoundingSphereCenter, FVector(7, 8, 9));
    ASSERT_EQ(Level->ForcedStreamTextures.Num(), 2);
    EXPECT_EQ(Level->ForcedStreamTextures.FindRef(Wall), true);
    EXPECT_EQ(Level->ForcedStreamTextures.FindRef(Floor), false);
    // Loading asks for the streaming data to be built again.
    EXPECT_FALSE(Level->bStreamingDataBuilt);

    ASSERT_NE(Level->LightVolume, nullptr);
    EXPECT_TRUE(Level->LightVolume->bInitialized);
    EXPECT_EQ(Level->LightVolume->Bounds.Max, FVector(5, 5, 5));
    EXPECT_EQ(Level->LightVolume->Bounds.IsValid, 1);
    EXPECT_EQ(Level->LightVolume->HighQualitySamples, (TArray<FLightVolumeSample>{Sample(1.0f), Sample(2.0f)}));
    EXPECT_EQ(Level->LightVolume->LowQualitySamples, (TArray<FLightVolumeSample>{Sample(3.0f)}));
    EXPECT_EQ(Level->VisibilityCells.CellSizeXY, 200.0f);
    ASSERT_EQ(Level->VisibilityCells.Buckets.Num(), 1);
    EXPECT_EQ(Level->VisibilityCells.Buckets[0].Cells[0].DataOffset, 2);
    EXPECT_EQ(Level->VisibilityCells.Buckets[0].Chunks[0].Data, (TArray<uint8>{1, 2, 3}));
    EXPECT_EQ(Level->VolumeDistanceField.MaxDistance, 300.0f);
    EXPECT_EQ(Level->VolumeDistanceField.Data, (TArray<uint32>{0xFF00FF00u, 0x12345678u}));

    // The loaded level plays in its world.
    UWorld* World = Level->OwningWorld;
    World->WorldType = EWorldType::Game;
    World->InitWorldSystems(FWorldInitOptions());
    // After the actors are initialised for play, the null slot is gone, leaving 3 entries instead
    // of 4.
    World->InitializeActorsForPlay(FURL(nullptr, u"/Plug/Rooms", TRAVEL_Absolute), true);
    EXPECT_TRUE(Lamp->IsActorInitialized());
    EXPECT_EQ(Level->Actors.Num(), 3);
}

TEST_F(FLevelFileTest, AStreamedLevelJoinsTheWorldNamedForItsPackageOnce) {
    SaveAndRelease(NewWorld(u"/Plug/Annex"), u"Annex");
    UWorld* Host = NewWorld(u"/Plug/Host");

    // Registering the package name with Host before loading makes the loaded level join Host as a
    // non-persistent level, and the load consumes the entry.
    ULevel::PendingLevelOwners.Add(FName(u"/Plug/Annex"), FWeakObjectPtr(Host));
    ULevel* Streamed = LoadLevel(u"/Plug/Annex");
    ASSERT_NE(Streamed, nullptr);
    EXPECT_EQ(Streamed->OwningWorld, Host);
    EXPECT_FALSE(Streamed->IsPersistentLevel());
    EXPECT_FALSE(ULevel::PendingLevelOwners.Contains(FName(u"/Plug/Annex")));

    // An entry whose world is gone leaves the level to the world around it.
    SaveAndRelease(NewWorld(u"/Plug/Wing"), u"Wing");
    ULevel::PendingLevelOwners.Add(FName(u"/Plug/Wing"), FWeakObjectPtr());
    ULevel* Again = LoadLevel(u"/Plug/Wing");
    ASSERT_NE(Again, nullptr);
    EXPECT_EQ(Again->OwningWorld, Again->GetOuter());
    EXPECT_TRUE(Again->IsPersistentLevel());
    // Removed here in case the load left it in place, so the static map holds nothing for later
    // tests.
    ULevel::PendingLevelOwners.Remove(FName(u"/Plug/Wing"));
}

TEST_F(FLevelFileTest, OnlyAPersistentLevelWaitsForTheRenderingThreadBeforeItIsDestroyed) {
    UWorld* World = NewWorld(u"/Plug/Fenced");
    ULevel* Loose = NewObject<ULevel>(World, ULevel::StaticClass(), FName(u"Loose"));
    Loose->OwningWorld = World;
    // A level that is not its world's persistent level can finish destruction at once.
    ASSERT_TRUE(Loose->ConditionalBeginDestroy());
    EXPECT_TRUE(Loose->CanFinishDestroy());

    const FWeakObjectPtr LevelRef(World->PersistentLevel);
    // The persistent level waits for the rendering thread, so collection is run again after
    // rendering commands are flushed, and only then is the level checked as freed.
    World->CleanupWorld();
    World->RemoveFromRoot();
    Collect();
    FlushRenderingCommands();
    Collect();
    EXPECT_FALSE(LevelRef.IsValid());
}
