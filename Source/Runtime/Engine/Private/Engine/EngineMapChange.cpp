// Map changes: the levels of the next map load in the background while play goes on, and the
// change is committed at a frame boundary once all of them have arrived. A context has no
// change, a change in preparation (fewer levels arrived than asked for) or a ready change.
#include "Engine/Engine.h"

#include "Misc/PackageName.h"
#include "Serialization/AsyncLoading.h"
#include "UObject/Package.h"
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

} // namespace MapChangeDetail

bool UEngine::PrepareMapChange(FWorldContext& WorldContext, const TArray<FName>& LevelNames) {
    // Freezing level streaming comes with level streaming.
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
    // The new persistent level becomes a persistent streaming level of the world and its own
    // streaming levels join it; until level streaming exists the change stays prepared.
    WorldContext.MapChangeFailure = u"Map change needs level streaming";
    return false;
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
