// The builder's content read back the way the game reads it: packages written into temporary
// content folders, mounted, and loaded into a fresh world.
#include "ContentBuilder.h"

#include "Engine/EngineTestFixture.h"

#include "Actors/PhysicsVolume.h"
#include "Components/PrimitiveComponent.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/PackageName.h"
#include "Physics/PhysicalMaterial.h"
#include "Serialization/AsyncLoading.h"
#include "UObject/GarbageCollection.h"
#include "UObject/Linker.h"
#include "UObject/LoadEntryPoints.h"
#include "UObject/Package.h"
#include "UObject/UObjectGlobals.h"
#include "World/Level.h"
#include "World/World.h"
#include "World/WorldSettings.h"

#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

std::string Text(const FString& Value) {
    std::string Out;
    for (int32 i = 0; i < Value.Len(); ++i) Out += char((*Value)[i] < 128 ? (*Value)[i] : u'?');
    return Out;
}

FString Path(const std::filesystem::path& Folder) { return FString(Folder.string().c_str()); }

AActor* FindActor(ULevel* Level, const TCHAR* Name) {
    for (AActor* Actor : Level->Actors) {
        if (Actor && Actor->GetFName() == FName(Name)) return Actor;
    }
    return nullptr;
}

} // namespace

class FContentBuilderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        EngineTest::StartObjectSystem();
        FCommandLine::Set(u"-NoAsyncLoadingThread");
        GIsEngineStartupLoad = false;
        MarkReadyToLoad();
        Root = std::filesystem::temp_directory_path() / ("fw-contentbuilder-" + std::to_string(getpid()));
        std::filesystem::remove_all(Root);
        FPackageName::AddMountPoint(FString(u"/Game/"), Path(Root / "Game") + u"/");
        FPackageName::AddMountPoint(FString(u"/Engine/"), Path(Root / "Engine") + u"/");
        Config.ParseIniText(u"[/Script/Engine.Engine]\n"
                            u"DefaultPhysMaterialName=/Engine/EngineMaterials/Ground.Ground\n"
                            u"[/Script/EngineSettings.GameMapsSettings]\n"
                            u"GameDefaultMap=/Game/Maps/Room\n"
                            u"GlobalDefaultGameMode=/Script/Engine.GameMode\n");
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(Root); }
    static void Collect() {
        CollectGarbageBlocking(EObjectFlags(GARBAGE_COLLECTION_KEEPFLAGS));
        FLinkerRegistry::Get().DeleteQueuedLinkers();
    }

    static inline std::filesystem::path Root;
    static inline FConfigFile Config;
};

TEST_F(FContentBuilderTest, TheDefaultMapLoadsInAFreshWorldWithEveryPieceOfTheLayoutInPlace) {
    FString Error;
    ASSERT_TRUE(WriteDefaultMap(Config, Path(Root / "Game"), Error)) << Text(Error);
    ASSERT_TRUE(std::filesystem::exists(Root / "Game" / "Maps" / "Room.umap"));
    Collect();
    ASSERT_EQ(StaticFindObject(UPackage::StaticClass(), nullptr, u"/Game/Maps/Room"), nullptr) << "the written world must be gone before loading";

    UPackage* Package = LoadPackage(nullptr, u"/Game/Maps/Room", 0);
    UWorld* World = Package ? UWorld::FindWorldInPackage(Package) : nullptr;
    ASSERT_NE(World, nullptr);
    World->AddToRoot();
    ASSERT_NE(World->PersistentLevel, nullptr);
    AWorldSettings* Settings = World->GetWorldSettings();
    ASSERT_NE(Settings, nullptr);
    EXPECT_EQ(Settings->DefaultGameMode, AGameMode::StaticClass());

    for (const FRoomBox& Box : DefaultRoomLayout()) {
        SCOPED_TRACE(Text(FString(Box.Name)));
        AActor* Actor = FindActor(World->PersistentLevel, Box.Name);
        ASSERT_NE(Actor, nullptr);
        USceneComponent* RootComponent = Actor->RootComponent;
        ASSERT_NE(RootComponent, nullptr);
        EXPECT_EQ(RootComponent->RelativeLocation, Box.Center);
        switch (Box.Piece) {
        case ERoomPiece::PlayerStart:
            EXPECT_TRUE(Actor->ActorHasTag(FName(u"PlayerStart")));
            break;
        case ERoomPiece::Water:
            ASSERT_TRUE(Actor->IsA(APhysicsVolume::StaticClass()));
            EXPECT_TRUE(static_cast<APhysicsVolume*>(Actor)->bWaterVolume);
            [[fallthrough]];
        default: {
            EXPECT_EQ(RootComponent->RelativeScale3D, Box.HalfExtent * (1.0f / 50.0f));
            ASSERT_TRUE(RootComponent->IsA(UPrimitiveComponent::StaticClass()));
            // The water's overlap profile comes from the engine's profile table, not loaded here.
            if (Box.Piece != ERoomPiece::Water) {
                EXPECT_EQ(static_cast<UPrimitiveComponent*>(RootComponent)->GetCollisionResponseToChannel(ECC_Pawn), ECR_Block);
            }
        }
        }
    }
    World->RemoveFromRoot();
    World->CleanupWorld();
    Collect();
}

TEST_F(FContentBuilderTest, EveryConfiguredDefaultObjectIsWrittenAsALoadablePackageOfItsClass) {
    FString Error;
    ASSERT_TRUE(WriteEngineDefaultObjects(Config, Path(Root / "Engine"), Error)) << Text(Error);
    Collect();
    UObject* Loaded = StaticLoadObject(UPhysicalMaterial::StaticClass(), nullptr, u"/Engine/EngineMaterials/Ground.Ground");
    ASSERT_NE(Loaded, nullptr);
    EXPECT_TRUE(Loaded->IsA(UPhysicalMaterial::StaticClass()));
}

TEST_F(FContentBuilderTest, PathsOutsideTheirRootAndUnknownGameModesAreRefusedWithTheReason) {
    struct FCase {
        const TCHAR* Ini;
        bool bMap;
        const char* Reason;
    };
    const FCase Cases[] = {
        {u"[/Script/Engine.Engine]\nDefaultPhysMaterialName=/Game/Ground.Ground\n", false, "not an object path below /Engine/"},
        {u"[/Script/EngineSettings.GameMapsSettings]\nGameDefaultMap=Room\nGlobalDefaultGameMode=/Script/Engine.GameMode\n", true, "is not a map below /Game/"},
        {u"[/Script/EngineSettings.GameMapsSettings]\nGameDefaultMap=/Game/Maps/Other\nGlobalDefaultGameMode=/Script/Engine.Actor\n", true, "names no game mode class"},
    };
    for (const FCase& Case : Cases) {
        FConfigFile Bad;
        Bad.ParseIniText(Case.Ini);
        FString Error;
        const bool bWritten = Case.bMap ? WriteDefaultMap(Bad, Path(Root / "Game"), Error) : WriteEngineDefaultObjects(Bad, Path(Root / "Engine"), Error);
        EXPECT_FALSE(bWritten) << Case.Reason;
        EXPECT_NE(Text(Error).find(Case.Reason), std::string::npos) << Text(Error);
    }
    EXPECT_FALSE(std::filesystem::exists(Root / "Game" / "Maps" / "Other.umap"));
}
