// The level streaming tests' world: a host game world whose streaming levels load real map
// packages written into a temporary content folder mounted as /Stream/, stepped frame by frame.
#pragma once

#include "../Engine/EngineTestFixture.h"

#include "Components/SceneComponent.h"
#include "Math/Rotator.h"
#include "Misc/PackageName.h"
#include "Serialization/AsyncLoading.h"
#include "UObject/Class.h"
#include "UObject/GarbageCollection.h"
#include "UObject/Linker.h"
#include "UObject/LoadEntryPoints.h"
#include "UObject/NativeClass.h"
#include "UObject/Package.h"
#include "UObject/SavePackage.h"
#include "UObject/UObjectArray.h"
#include "UObject/WeakObjectPtr.h"
#include "World/Level.h"
#include "World/LevelStreaming.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

class ALevelStreamingTestActor : public AActor {
    DECLARE_OBJECT_CLASS(ALevelStreamingTestActor, AActor)
public:
    int32 Value = 0;
};
class FLevelStreamingTest : public FEngineTest {
protected:
    static void SetUpTestSuite() {
        EngineTest::StartObjectSystem();
        FCommandLine::Set(u"-NoAsyncLoadingThread");
        GIsEngineStartupLoad = false;
        // Objects loaded during the initial load are rooted for good; streamed ones must not be.
        GIsInitialLoad = false;
        MarkReadyToLoad();
        for (UClass* Class : {UWorld::StaticClass(), ALevelStreamingTestActor::StaticClass(), UObject::StaticClass()}) {
            static_cast<UPackage*>(Class->GetOuter())->SetPackageFlags(PackageFlag_CompiledIn);
        }
        ContentDir = std::filesystem::temp_directory_path() / ("fw-streaming-" + std::to_string(getpid()));
        std::filesystem::remove_all(ContentDir);
        std::filesystem::create_directories(ContentDir);
    }
    static void TearDownTestSuite() { std::filesystem::remove_all(ContentDir); }
    void SetUp() override {
        FEngineTest::SetUp();
        FPackageName::AddMountPoint(FString(u"/Stream/"), FString(ContentDir.string().c_str()) + u"/");
        // Every association step yields the frame; components register one actor at a time.
        Engine->LevelStreamingActorsUpdateTimeLimit = 0.0f;
        Engine->LevelStreamingComponentsRegistrationGranularity = 1;
    }
    void TearDown() override {
        if (Host) {
            Engine->RemoveWorldContext(Host);
            Host->CleanupWorld();
            Host->RemoveFromRoot();
        }
        UWorld::LevelsPendingUnload.Empty();
        Collect();
        FLinkerRegistry::Get().DeleteQueuedLinkers();
        FEngineTest::TearDown();
    }
    static void Collect() { CollectGarbageBlocking(EObjectFlags(GARBAGE_COLLECTION_KEEPFLAGS)); }
    static FString StreamFile(const TCHAR* Short) { return FString(ContentDir.string().c_str()) + u"/" + Short + u".umap"; }

    // Writes /Stream/<Short> holding ActorCount actors, and lets it go.
    void WriteSubLevel(const TCHAR* Short, int32 ActorCount) {
        const FString Name = FString(u"/Stream/") + Short;
        UWorld* World = UWorld::CreateInPackage(EWorldType::Game, false, FName(), CreatePackageObject(nullptr, *Name));
        for (int32 Index = 0; Index < ActorCount; ++Index) World->SpawnActor<ALevelStreamingTestActor>()->Value = Index + 1;
        const FSavePackageResult Result = SavePackage(static_cast<UPackage*>(World->GetOuter()), *StreamFile(Short));
        ASSERT_TRUE(Result);
        World->CleanupWorld();
        World->RemoveFromRoot();
        Collect();
    }
    // The game world being played, with the match started so that association is budgeted.
    void MakeHost() {
        Host = UWorld::CreateInPackage(EWorldType::Game, false, FName(), CreatePackageObject(nullptr, u"/Temp/StreamHost"));
        Host->bMatchStarted = true;
        Engine->AddWorldContext(EWorldType::Game).SetCurrentWorld(Host);
    }
    ULevelStreaming* AddStreamingLevel(const TCHAR* PackageName, UClass* Class = ULevelStreamingDerore::StaticClass()) {
        ULevelStreaming* Streaming = NewObject<ULevelStreaming>(Host, Class);
        Streaming->PointWorldAssetAtPackage(FName(PackageName));
        Host->StreamingLevels.Add(Streaming);
        return Streaming;
    }
    // One frame: a slice of loading, then the world's streaming update.
    void Frame() {
        ProcessAsyncLoading(true, false, 0.0001f);
        Host->UpdateLevelStreaming();
    }
    // Frames until Done holds (at most Limit); the number of frames it took, or -1.
    template <typename FnType>
    int32 FramesUntil(FnType&& Done, int32 Limit = 500) {
        for (int32 Count = 1; Count <= Limit; ++Count) {
            Frame();
            if (Done()) return Count;
        }
        return -1;
    }

    static inline std::filesystem::path ContentDir;
    UWorld* Host = nullptr;
};
