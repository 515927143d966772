// Real map packages for travel tests: a temporary content folder mounted as /Plug/ holding maps
// written by the package writer (Home is the default map, Cellar and Attic others) and damaged
// copies (truncated, corrupted, empty, not a package), a game engine as GEngine with its game
// instance, game context and one local player, and game maps settings in an in-memory config.
#pragma once

#include "EngineTestFixture.h"
#include "../InMemoryConfigForTests.h"

#include "Actors/Actor.h"
#include "Engine/PendingNetGame.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/PackageName.h"
#include "Serialization/AsyncLoading.h"
#include "UObject/GarbageCollection.h"
#include "UObject/Linker.h"
#include "UObject/Package.h"
#include "UObject/SavePackage.h"
#include "UObject/UObjectHash.h"
#include "UObject/WeakObjectPtr.h"
#include "World/Level.h"
#include "World/URL.h"
#include "World/World.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

// An actor that notes how its play ended (kept outside the actor: the actor is collected).
class AMapTestActor : public AActor {
    DECLARE_OBJECT_CLASS(AMapTestActor, AActor)
public:
    void EndPlay(EEndPlayReason::Type Reason) override;
    int32 Value = 0;
    // A server actor property a configuration line may set.
    int32 Rank = 0;
    static inline TArray<int32> EndPlayReasons;
};

// A game engine that notes its redraws and the transition shown during each.
class UMapTestEngine : public UGameEngine {
    DECLARE_OBJECT_CLASS(UMapTestEngine, UGameEngine)
public:
    void DrawViewports(bool bPresent) override {
        (bPresent ? PresentedDraws : QuietDraws).Add(TransitionType);
    }
    TArray<uint8> PresentedDraws;
    TArray<uint8> QuietDraws;
};

// A pending net game whose connection the test drives.
class UTestPendingNetGame : public UPendingNetGame {
    DECLARE_OBJECT_CLASS(UTestPendingNetGame, UPendingNetGame)
public:
    void Tick(float) override { ++Ticks; }
    int32 Ticks = 0;
};

namespace MapTest {

inline std::string Narrow(const FString& Text) {
    std::string Out;
    for (int32 i = 0; i < Text.Len(); ++i) Out += char((*Text)[i] < 128 ? (*Text)[i] : u'?');
    return Out;
}

// Every broadcast of the engine's failure events, in order.
struct FFailureLog {
    explicit FFailureLog(UEngine* Engine) : Engine(Engine) {
        TravelHandle = Engine->OnTravelFailure.AddLambda([this](UWorld*, ETravelFailure::Type Failure, const FString& Error) {
            Travel.Add(Failure);
            TravelErrors.Add(Error);
        });
        NetworkHandle = Engine->OnNetworkFailure.AddLambda(
            [this](UWorld*, UNetDriver*, ENetworkFailure::Type Failure, const FString& Error) { Network.Add(Failure); });
    }
    ~FFailureLog() {
        Engine->OnTravelFailure.Remove(TravelHandle);
        Engine->OnNetworkFailure.Remove(NetworkHandle);
    }
    UEngine* Engine;
    FDelegateHandle TravelHandle, NetworkHandle;
    TArray<ETravelFailure::Type> Travel;
    TArray<FString> TravelErrors;
    TArray<ENetworkFailure::Type> Network;
};

// Counts the map-load events while it lives.
struct FMapLoadEventCount {
    FMapLoadEventCount() {
        StartHandle = FWorldEvents::MapLoadStarting.AddLambda([this] { ++Starting; });
        FinishHandle = FWorldEvents::MapLoadFinished.AddLambda([this] { ++Finished; });
    }
    ~FMapLoadEventCount() {
        FWorldEvents::MapLoadStarting.Remove(StartHandle);
        FWorldEvents::MapLoadFinished.Remove(FinishHandle);
    }
    FDelegateHandle StartHandle, FinishHandle;
    int32 Starting = 0, Finished = 0;
};

} // namespace MapTest

class FMapTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite() { std::filesystem::remove_all(ContentDir); }
    void SetUp() override;
    void TearDown() override;

    // The package file of /Plug/<Short>.
    static std::filesystem::path PlugFile(const char* Short) { return ContentDir / (std::string(Short) + ".umap"); }
    // Saves a map /Plug/<Short> with one AMapTestActor holding Value, then lets it go.
    static void SaveMap(const TCHAR* Short, int32 Value);
    static void Collect() { CollectGarbageBlocking(EObjectFlags(GARBAGE_COLLECTION_KEEPFLAGS)); }
    // The world of the game context.
    UWorld* GameWorld() const { return Context->World(); }
    // The value of the map's test actor; -1 without world or actor.
    int32 MapValue() const;
    // Browses the game context to Text (absolute).
    EBrowseResult::Type BrowseTo(const TCHAR* Text, FString& Error) {
        return Engine->Browse(*Context, FURL(nullptr, Text, TRAVEL_Absolute), Error);
    }

    static inline std::filesystem::path ContentDir;
    UMapTestEngine* Engine = nullptr;
    UEngine* SavedEngine = nullptr;
    UGameInstance* Instance = nullptr;
    FWorldContext* Context = nullptr;
    FInMemoryConfigForTests Config{u"MapTestEngine.ini",
                                   u"[URL]\nProtocol=vortan\nName=Player\nHost=\nPortal=\nPort=7777\n"
                                   u"[/Script/EngineSettings.GameMapsSettings]\nGameDefaultMap=/Plug/Home\nLocalMapOptions=?Lamp=On\n",
                                   u"MapTestGame.ini", u"[DefaultPlayer]\nName=Saved\n"};
    bool bSavedIsClient = true;
    UWorld* SavedWorld = nullptr;
};
