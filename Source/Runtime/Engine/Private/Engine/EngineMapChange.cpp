// Map changes: the levels of the next map load in the background while play goes on, and the
// change is committed at a frame boundary once all of them have arrived. A context has no
// change, a change in preparation (fewer levels arrived than asked for) or a ready change.
#include "Engine/Engine.h"

#include "Misc/PackageName.h"
#include "Serialization/AsyncLoading.h"
#include "Actors/GameMode.h"
#include "Engine/GameViewportClient.h"
#include "UObject/GarbageCollection.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/Package.h"
#include "UObject/UObjectHash.h"
#include "World/LevelStreaming.h"
#include "World/Level.h"
#include "World/World.h"

namespace MapChangeDetail {

// Records the persistent level of a loaded level package (none when the load failed or the
// package holds no level) for the context named ContextName.
void OnLevelPackageLoaded(FName ContextName, UPackage* Package) {
    if (!GEngine) return;
    FWorldContext& Context = GEngine->GetWorldContextFromHandle(ContextName);
    ULevel* Level = nullptr;
    if (Package) {
        UWorld* World = UWorld::FindWorldInPackage(Package);
        if (!World) World = UWorld::FindWorldThroughRedirector(Package);
        Level = World ? World->PersistentLevel : nullptr;
        if (!Level) Context.MapChangeFailure = FString::Printf(u"Couldn't find level in package %s", *Package->GetFName().ToString());
    }
    Context.LoadedLevelsForPendingMapChange.Add(Level);
}

// Roots, and answers, the levels whose packages a pending status update wants loaded or visible
// and that are not rooted already; the caller unroots them once the commit is done.
TArray<ULevel*> RootLevelsWantedByPendingUpdates(const FWorldContext& Context) {
    TArray<ULevel*> Rooted;
    TArray<UObject*> Levels;
    CollectObjectsOfClass(ULevel::StaticClass(), Levels, true, RF_ClassDefaultObject);
    for (UObject* Object : Levels) {
        const FName PackageName = Object->GetOutermostObject()->GetFName();
        for (const FLevelStreamingStatus& Status : Context.PendingLevelStreamingStatusUpdates) {
            if (Status.PackageName != PackageName || !(Status.bShouldBeLoaded || Status.bShouldBeVisible)) continue;
            if (!Object->IsRooted()) {
                Object->AddToRoot();
                Rooted.Add(static_cast<ULevel*>(Object));
            }
            break;
        }
    }
    return Rooted;
}

} // namespace MapChangeDetail

bool UEngine::PrepareMapChange(FWorldContext& WorldContext, const TArray<FName>& LevelNames) {
    if (UWorld* World = WorldContext.World()) World->bLevelStreamingFrozen = false;
    if (WorldContext.MapChangeLevelNames.Num() > 0) {
        WorldContext.MapChangeFailure = u"Current map change still in progress";
        return false;
    }
    WorldContext.MapChangeLevelNames = LevelNames;
    if (UWorld* World = WorldContext.World()) World->PreparingLevelNames = LevelNames;
    const FName ContextName = WorldContext.ContextName;
    for (const FName& Name : LevelNames) {
        const FString LocalizedName = Name.ToString() + u"_LOC";
        if (GUseSeekFreeLoading && FPackageName::PackageFileExists(LocalizedName)) LoadPackageAsync(LocalizedName, FAsyncLoadCallback());
        LoadPackageAsync(Name.ToString(), FAsyncLoadCallback::CreateLambda([ContextName](const FName&, UPackage* Package, EPackageLoadResult) {
            MapChangeDetail::OnLevelPackageLoaded(ContextName, Package);
        }));
    }
    return true;
}

void UEngine::CommitMapChangeIfRequested(FWorldContext& WorldContext) {
    if (!WorldContext.bCommitMapChange || WorldContext.MapChangeLevelNames.Num() == 0) return;
    if (WorldContext.LoadedLevelsForPendingMapChange.Num() < WorldContext.MapChangeLevelNames.Num()) FlushAsyncLoading();
    CommitMapChange(GetWorldContextFromWorld(WorldContext.World()));
    WorldContext.bCommitMapChange = false;
}

bool UEngine::CommitMapChange(FWorldContext& WorldContext) {
    if (WorldContext.MapChangeLevelNames.Num() == 0) {
        WorldContext.MapChangeFailure = u"No map change is being prepared";
        return false;
    }
    if (WorldContext.LoadedLevelsForPendingMapChange.Num() != WorldContext.MapChangeLevelNames.Num()) {
        WorldContext.MapChangeFailure = u"Map change is not ready yet";
        return false;
    }
    UWorld* const World = WorldContext.World();
    if (!World) {
        WorldContext.MapChangeFailure = u"No world to change";
        return false;
    }
    const FName NewPersistentName = WorldContext.MapChangeLevelNames[0];
    ULevel* NewPersistentLevel = nullptr;
    for (ULevel* Level : WorldContext.LoadedLevelsForPendingMapChange) {
        if (Level && Level->GetOutermostObject()->GetFName() == NewPersistentName) NewPersistentLevel = Level;
    }
    // Without the new persistent level there is nothing to change to: the current levels stay.
    if (!NewPersistentLevel) {
        WorldContext.MapChangeFailure = FString::Printf(u"Couldn't find level in package %s", *NewPersistentName.ToString());
        return false;
    }

    if (World->AuthorityGameMode) World->AuthorityGameMode->OnMapChangeCommitting();
    // Levels a pending status update still wants survive the collections below.
    TArray<ULevel*> KeptAlive = MapChangeDetail::RootLevelsWantedByPendingUpdates(WorldContext);

    World->PreparingLevelNames.Empty();
    for (ULevelStreaming* Streaming : World->StreamingLevels) {
        if (Streaming) Streaming->bUnloadAndRemoveRequested = true;
    }
    CollectGarbageBlocking(EObjectFlags(GARBAGE_COLLECTION_KEEPFLAGS), true);

    ULevelStreamingPersistent* Persistent = NewNamedObject<ULevelStreamingPersistent>(
        GetTransientPackageObject(), FName(*FString::Printf(u"LevelStreamingPersistent_%s", *NewPersistentName.ToString())));
    Persistent->PointWorldAssetAtPackage(NewPersistentName);
    Persistent->AssignLoadedLevel(NewPersistentLevel);
    World->StreamingLevels.Add(Persistent);
    if (UWorld* NewWorld = NewPersistentLevel->OwningWorld) {
        for (ULevelStreaming* Streaming : NewWorld->StreamingLevels) World->StreamingLevels.Add(Streaming);
    }
    for (ULevelStreaming* Streaming : World->StreamingLevels) {
        if (!Streaming || !WorldContext.MapChangeLevelNames.Contains(Streaming->WorldPackageNameAsName())) continue;
        Streaming->bShouldBeLoaded = true;
        Streaming->bShouldBeVisible = true;
        // Telling the clients' controllers comes with the controllers' streaming updates.
    }
    World->FlushLevelStreaming(UWorld::VisibilityFlush);
    CollectGarbageBlocking(EObjectFlags(GARBAGE_COLLECTION_KEEPFLAGS), true);

    if (WorldContext.PendingLevelStreamingStatusUpdates.Num() > 0) {
        for (const FLevelStreamingStatus& Status : WorldContext.PendingLevelStreamingStatusUpdates) {
            const int32 Index = ULevelStreaming::FindStreamingLevelIndexByPackage(World->StreamingLevels, Status.PackageName);
            if (Index == INDEX_NONE) continue;
            ULevelStreaming* const Streaming = World->StreamingLevels[Index];
            Streaming->bShouldBeLoaded = Status.bShouldBeLoaded;
            Streaming->bShouldBeVisible = Status.bShouldBeVisible;
            Streaming->LevelLODIndex = Status.LODIndex;
        }
        WorldContext.PendingLevelStreamingStatusUpdates.Empty();
        World->FlushLevelStreaming(UWorld::FullFlush);
    } else {
        World->FlushLevelStreaming(UWorld::VisibilityFlush);
    }
    for (ULevel* Level : KeptAlive) Level->RemoveFromRoot();
    // The volumes would undo the new wishes before the levels settle.
    World->VolumeStreamingSkipFrames = 3;

    WorldContext.MapChangeLevelNames.Empty();
    WorldContext.LoadedLevelsForPendingMapChange.Empty();
    WorldContext.MapChangeFailure.Empty();
    if (World->AuthorityGameMode) World->AuthorityGameMode->OnMapChangeCommitted();
    return true;
}

void UEngine::AbandonPendingMapChange(FWorldContext& WorldContext) {
    WorldContext.MapChangeLevelNames.Empty();
    WorldContext.LoadedLevelsForPendingMapChange.Empty();
    WorldContext.MapChangeFailure.Empty();
    WorldContext.bCommitMapChange = false;
    if (UWorld* World = WorldContext.World()) World->PreparingLevelNames.Empty();
}

bool UEngine::IsMapChangeCommitRequested(const UWorld* World) {
    const FWorldContext* Context = FindWorldContext(World);
    return Context && Context->bCommitMapChange;
}

void UEngine::FinishPendingLevelStreaming(UWorld* World) {
    // Streaming volumes and world composition take their part here once the engine has them.
    World->UpdateLevelStreaming();
    if (!World->IsVisibilityRequestPending() && !IsLoadingAsync()) return;
    if (GameViewport && BeginStreamingPauseHandler.IsBound()) BeginStreamingPauseHandler.Execute(GameViewport->GetViewport());
    World->FlushLevelStreaming(UWorld::FullFlush);
    EndStreamingPauseHandler.ExecuteIfBound();
}
