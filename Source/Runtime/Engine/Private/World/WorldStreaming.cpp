// The world's side of level streaming: associating loaded levels with the world over several
// frames, removing them, the per-frame streaming update over StreamingLevels, and handing
// streamed-out levels to garbage collection.
#include "World/World.h"

#include "ContentStreaming.h"

#include "Actors/Actor.h"
#include "Components/ActorComponent.h"
#include "Engine/Engine.h"
#include "Engine/WorldContext.h"
#include "HAL/PlatformProcess.h"
#include "HAL/PlatformTime.h"
#include "Logging/LogMacros.h"
#include "Math/Transform.h"
#include "Misc/App.h"
#include "Physics/PhysScene.h"
#include "Serialization/AsyncLoading.h"
#include "UObject/Class.h"
#include "UObject/GarbageCollection.h"
#include "World/Level.h"
#include "World/LevelStreaming.h"

DEFINE_LOG_CATEGORY_STATIC(LogStreaming, Log, All);

TArray<FWeakObjectPtr> UWorld::LevelsPendingUnload;
TArray<FName> UWorld::PackagesAwaitingUnload;
TMulticastDelegate<void(ULevel*, UWorld*)> UWorld::LevelAddedToWorld;
TMulticastDelegate<void(ULevel*, UWorld*)> UWorld::LevelRemovedFromWorld;

namespace WorldStreamingDetail {

// Defaults for a process without an engine object (tools, tests of the world alone).
constexpr float DefaultActorsUpdateTimeLimitMs = 5.0f;
constexpr int32 DefaultComponentsRegistrationGranularity = 10;
// The physics settling after streaming: six steps of a tenth of a second.
constexpr int32 SettleSteps = 6;
constexpr float SettleStepSeconds = 0.1f;

float ActorsUpdateTimeLimitMs() { return GEngine ? GEngine->LevelStreamingActorsUpdateTimeLimit : DefaultActorsUpdateTimeLimitMs; }
bool UseBackgroundLevelStreaming() { return !GEngine || GEngine->bUseBackgroundLevelStreaming; }

FName PackageNameOf(const ULevel* Level) { return Level->GetOutermostObject()->GetFName(); }

// Whether an association step started at StartTime must yield the rest of the frame. Step names
// the step for the log.
bool IsTimeLimitExceeded(const TCHAR* Step, double StartTime, const ULevel* Level) {
    if (!Level->OwningWorld || !Level->OwningWorld->IsGameWorld()) return false;
    const double ElapsedMs = (FPlatformTime::Seconds() - StartTime) * 1000.0;
    if (ElapsedMs <= ActorsUpdateTimeLimitMs()) return false;
    FW_LOG(LogStreaming, Verbose, u"Adding %s to its world: %s took %.2f ms", *PackageNameOf(Level).ToString(), Step, ElapsedMs);
    return true;
}

// What the server learns of the levels a client shows and hides, what the renderer and the
// texture streamer keep of a level, and what the net driver drops with a level's actors: each
// comes with its own subsystem (player controllers, the level's render resources, the streaming
// managers, network drivers); the world's order of calls is fixed here.
void TellServerLevelVisibility(UWorld&, ULevel&, bool /*bVisible*/) {}
void InitializeLevelRenderingResources(ULevel&) {}
void ReleaseLevelRenderingResources(ULevel&) {}
void NotifySceneLevelAdded(UWorld&, FName /*PackageName*/) {}
void NotifyNetDriverActorLevelUnloaded(UWorld&, AActor&) {}
// Pawns of a removed level lose their controllers and leave the pawn list; the others look for
// their floor again. Comes with pawns and controllers.
void ReleasePawnsOfLevel(UWorld&, ULevel&) {}

void OnPreCollectGarbage() {
    if (UWorld::LevelsPendingUnload.Num() == 0) return;
    for (const FWeakObjectPtr& Entry : UWorld::LevelsPendingUnload) {
        ULevel* Level = static_cast<ULevel*>(Entry.Get());
        if (!Level) continue;
        const FName PackageName = PackageNameOf(Level);
        if (GEngine) {
            for (const FWorldContext* Context : GEngine->GetWorldContexts()) {
                if (UWorld* World = Context->World()) ULevelStreaming::NotifyLevelLoadedStatus(World, PackageName, false);
            }
        }
        UWorld::PackagesAwaitingUnload.Add(PackageName);
        if (UObject* Outer = Level->GetOuter(); Outer && Outer->IsA(UWorld::StaticClass())) Outer->MarkPendingKill();
        Level->MarkPendingKill();
        for (AActor* Actor : Level->Actors) {
            if (!Actor) continue;
            for (UActorComponent* Component : Actor->SnapshotOwnedComponents()) {
                if (Component) Component->MarkPendingKill();
            }
            Actor->MarkPendingKill();
        }
    }
    UWorld::LevelsPendingUnload.Empty();
}

void OnPostCollectGarbage() { UWorld::PackagesAwaitingUnload.Empty(); }

void RegisterStreamingGarbageHooks() {
    static const bool bRegistered = [] {
        GPreCollectGarbageDelegate.AddStatic(&OnPreCollectGarbage);
        GPostCollectGarbageDelegate.AddStatic(&OnPostCollectGarbage);
        return true;
    }();
    (void)bRegistered;
}

} // namespace WorldStreamingDetail

// ---- Association ----

void UWorld::AddToWorld(ULevel* Level, const FTransform& LevelTransform) {
    using namespace WorldStreamingDetail;
    if (!Level || Level->bIsVisible) return;
    if (CurrentLevelPendingVisibility && CurrentLevelPendingVisibility != Level) return;

    Level->bAssociating = true;
    const double StartTime = FPlatformTime::Seconds();
    const bool bUseBudget = bMatchStarted;
    if (!CurrentLevelPendingVisibility) {
        Level->OwningWorld = this;
        CurrentLevelPendingVisibility = Level;
        Levels.AddUnique(Level);
    }
    // Each step runs whole; the budget is checked after it, so no step is left half done.
    bool bNextStep = true;
    auto Yield = [&](const TCHAR* Step) { return bUseBudget && IsTimeLimitExceeded(Step, StartTime, Level); };

    if (!Level->bActorsMoved) {
        ULevelStreaming::ApplyTransformToLevel(Level, LevelTransform);
        Level->bActorsMoved = true;
        bNextStep = !Yield(u"moving actors");
    }
    if (bNextStep && !Level->bActorsShifted) {
        // World composition places tiles at their offset here; worlds have no composition yet.
        Level->bActorsShifted = true;
        bNextStep = !Yield(u"shifting actors");
    }
    if (bNextStep && PendingPreRegisterTasks != 0) {
        if (bUseBudget) {
            bNextStep = false;
        } else {
            while (PendingPreRegisterTasks != 0) FPlatformProcess::Sleep(0.001f);
        }
    }
    if (bNextStep && !Level->bComponentsUpdated) {
        const bool bBatched = IsGameWorld() && !GIsRunningCommandlet;
        const int32 BatchSize =
            bBatched ? (GEngine ? GEngine->LevelStreamingComponentsRegistrationGranularity : DefaultComponentsRegistrationGranularity) : 0;
        // A batch size of 0 would register everything at once; a batched pass must still make
        // progress.
        const int32 Granularity = bBatched && BatchSize <= 0 ? 1 : BatchSize;
        do {
            Level->RegisterComponentsInBatches(Granularity, false);
        } while (!Level->AreComponentsCurrentlyRegistered() &&
                 !(bUseBudget && bBatched && (FPlatformTime::Seconds() - StartTime) * 1000.0 > ActorsUpdateTimeLimitMs()));
        Level->bComponentsUpdated = Level->AreComponentsCurrentlyRegistered();
        bNextStep = Level->bComponentsUpdated && !Yield(u"updating components");
    }

    bool bComplete = false;
    if (bNextStep) {
        if (!IsGameWorld() || !PersistentLevel || PersistentLevel->Actors.Num() == 0 || !bActorsInitialized) {
            bComplete = true;
        } else {
            if (!Level->bNetActorsInitialized) {
                Level->InitializeNetworkActors();
                Level->bNetActorsInitialized = true;
                bNextStep = !Yield(u"initializing network actors");
            }
            if (bNextStep && !Level->bActorInitRouted) {
                bStartup = true;
                Level->RouteActorInitialize();
                bStartup = false;
                Level->bActorInitRouted = true;
                bNextStep = !Yield(u"routing Initialize on actors");
            }
            if (bNextStep && !Level->bActorListSorted) {
                Level->SortActorList();
                Level->bActorListSorted = true;
                Yield(u"sorting actor list");
                bComplete = true;
            }
        }
    }
    Level->bAssociating = false;
    if (!bComplete) return;

    Level->bActorsShifted = false;
    Level->bComponentsUpdated = false;
    Level->bNetActorsInitialized = false;
    Level->bActorInitRouted = false;
    Level->bActorListSorted = false;
    CurrentLevelPendingVisibility = nullptr;

    if (!Level->bVisibleOnClientOnly) TellServerLevelVisibility(*this, *Level, true);
    InitializeLevelRenderingResources(*Level);
    if (!FStreamingManagerSet::HasShutdown()) FStreamingManagerSet::Get().RegisterOrBuildLevel(Level);
    Level->bIsVisible = true;

    LevelAddedToWorld.Broadcast(Level, this);
    LevelsChangedEvent.Broadcast();
    ULevelStreaming::NotifyLevelVisibleStatus(this, PackageNameOf(Level), true);
}

void UWorld::RemoveFromWorld(ULevel* Level) {
    using namespace WorldStreamingDetail;
    if (!Level || CurrentLevelPendingVisibility || !Level->bIsVisible) return;

    // Ending play may destroy actors: walk a copy.
    const TArray<AActor*> Actors = Level->Actors;
    for (AActor* Actor : Actors) {
        if (!Actor) continue;
        Actor->RouteEndPlay(EEndPlayReason::RemovedFromWorld);
        if (NetDriver) NotifyNetDriverActorLevelUnloaded(*this, *Actor);
    }
    ReleasePawnsOfLevel(*this, *Level);
    ReleaseLevelRenderingResources(*Level);
    if (!FStreamingManagerSet::HasShutdown()) FStreamingManagerSet::Get().UnregisterLevel(Level);
    Level->ClearLevelComponents();
    if (!Level->bVisibleOnClientOnly) TellServerLevelVisibility(*this, *Level, false);
    for (AActor* Actor : Level->Actors) {
        if (Actor) RemoveNetActor(Actor);
    }
    Level->bIsVisible = false;
    if (IsGameWorld()) {
        Levels.Remove(Level);
        Level->OwningWorld = nullptr;
    }

    LevelRemovedFromWorld.Broadcast(Level, this);
    LevelsChangedEvent.Broadcast();
    ULevelStreaming::NotifyLevelVisibleStatus(this, WorldStreamingDetail::PackageNameOf(Level), false);
}

bool UWorld::AddLevelToList(ULevel* Level) {
    if (!Level) return false;
    Levels.AddUnique(Level);
    LevelsChangedEvent.Broadcast();
    return true;
}

// ---- Streaming update ----

void UWorld::UpdateLevelStreaming() {
    if (bLevelStreamingFrozen) return;
    const int32 PendingBefore = LevelsPendingUnload.Num();
    // By index with the length read each time: an update may add or remove records.
    for (int32 Index = 0; Index < StreamingLevels.Num(); ++Index) {
        ULevelStreaming* Streaming = StreamingLevels[Index];
        if (!Streaming) continue;
        UpdateStreamingLevel(Streaming);
        if (Streaming->bUnloadAndRemoveRequested && !Streaming->LoadedLevel && !Streaming->PendingUnloadLevel &&
            !Streaming->bLoadRequestInFlight) {
            StreamingLevels.RemoveAt(Index);
            --Index;
        }
    }
    if (LevelsPendingUnload.Num() > PendingBefore) RequestGarbageCollection(true);
}

void UWorld::UpdateStreamingLevel(ULevelStreaming* Streaming) {
    using namespace WorldStreamingDetail;
    if (!Streaming) return;
    // Play in editor shows only the levels visible in the editor.
    if (WorldType == EWorldType::PIE && !Streaming->bShouldBeVisibleInEditor) return;

    const bool bBackground = UseBackgroundLevelStreaming();
    const bool bVisibilityPending = Streaming->LoadedLevel && Streaming->LoadedLevel == CurrentLevelPendingVisibility;
    const bool bRemoving = bForceUnloadAllStreamingLevels || Streaming->bUnloadAndRemoveRequested;
    bool bShouldLoad = bVisibilityPending || (!bBackground && !bRemoving);
    bool bShouldShow = bVisibilityPending || bForceAllStreamingLevelsVisible;
    const bool bBlockWish = Streaming->bShouldBlockOnLoad || Streaming->IsAlwaysLoadedKind();
    if (!bRemoving) {
        bShouldLoad = bShouldLoad || !IsGameWorld() || Streaming->WantsLevelLoaded();
        bShouldShow = bShouldShow || (bShouldLoad && Streaming->WantsLevelVisible());
    }

    bool bAllowLoadRequests = bBlockWish || !IsGameWorld() || StreamingFlushMode == FullFlush;
    if (!bAllowLoadRequests) {
        // Memory of purged levels goes before new levels come in; in the first second of play
        // requests go out even while loading is busy.
        bAllowLoadRequests = LevelsPendingUnload.Num() == 0 && StreamingFlushMode != VisibilityFlush &&
                             (!IsLoadingAsync() || TimeSeconds <= 1.0f);
    }
    if (LevelsPendingUnload.Num() > 0) RequestGarbageCollection(false);

    if (bShouldLoad) {
        const bool bBlock = !(IsGameWorld() && bBackground && !bBlockWish);
        Streaming->BeginLevelLoad(this, bAllowLoadRequests, bBlock);
    }

    if (ULevel* Loaded = Streaming->LoadedLevel) {
        if (bShouldShow) {
            if (!Loaded->bIsVisible) {
                AddToWorld(Loaded, Streaming->LevelTransform);
                if (Loaded->bIsVisible) {
                    Streaming->ReleasePendingUnloadLevel(this);
                    NotifySceneLevelAdded(*this, PackageNameOf(Loaded));
                }
            }
        } else {
            Streaming->ReleasePendingUnloadLevel(this);
            if (Loaded->bIsVisible) RemoveFromWorld(Loaded);
        }
        if (!bShouldLoad && !Loaded->bIsVisible && !CurrentLevelPendingVisibility) {
            Streaming->ReleasePendingUnloadLevel(this);
            Streaming->AssignLoadedLevel(nullptr);
            Streaming->ReleasePendingUnloadLevel(this);
        }
    } else {
        Streaming->ReleasePendingUnloadLevel(this);
    }
}

void UWorld::FlushLevelStreaming(EFlushLevelStreamingType FlushType, FName ExcludeFromFirstFlush) {
    const EFlushLevelStreamingType Saved = StreamingFlushMode;
    StreamingFlushMode = FlushType;
    UpdateLevelStreaming();
    // The loader flushes everything it holds; no package can be left out of it.
    (void)ExcludeFromFirstFlush;
    FlushAsyncLoading();
    UpdateLevelStreaming();
    while (CurrentLevelPendingVisibility) {
        if (FlushType == FullFlush) FlushAsyncLoading();
        const ULevel* Pending = CurrentLevelPendingVisibility;
        UpdateLevelStreaming();
        // A level no record asks to show any more would keep the flush waiting for good.
        if (CurrentLevelPendingVisibility == Pending && !ULevelStreaming::FindStreamingLevelOfLevel(Pending)) break;
    }
    UpdateLevelStreaming();
    SettlePhysics();
    if (FlushType == FullFlush) bBlockOnAsyncLoadRequested = false;
    StreamingFlushMode = Saved;
}

void UWorld::SettlePhysics() {
    using namespace WorldStreamingDetail;
    if (bPhysicsSettled || bTicking) return;
    if (PhysicsScene) {
        for (int32 Step = 0; Step < SettleSteps; ++Step) {
            PhysicsScene->SetFrameParameters(nullptr, SettleStepSeconds, SettleStepSeconds);
            PhysicsScene->StartFrame();
            PhysicsScene->WaitPhysScenes();
            PhysicsScene->EndFrame();
        }
    }
    bPhysicsSettled = true;
}

bool UWorld::AreAlwaysLoadedLevelsLoaded() const {
    for (const ULevelStreaming* Streaming : StreamingLevels) {
        if (!Streaming || !Streaming->IsAlwaysLoadedKind()) continue;
        if (Streaming->bLoadRequestInFlight || !Streaming->LoadedLevel || !Streaming->LoadedLevel->bIsVisible) return false;
    }
    return true;
}

// ---- Unloading ----

void UWorld::RequestLevelUnload(ULevel* Level) {
    if (!Level || GIsRunningCommandlet) return;
    WorldStreamingDetail::RegisterStreamingGarbageHooks();
    const FWeakObjectPtr Entry(Level);
    if (!LevelsPendingUnload.Contains(Entry)) LevelsPendingUnload.Add(Entry);
}

void UWorld::ForgetPendingLevelUnload(ULevel* Level) {
    if (!Level) return;
    LevelsPendingUnload.Remove(FWeakObjectPtr(Level));
}
