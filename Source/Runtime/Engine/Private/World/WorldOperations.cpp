// The world's small operations for automatic cameras, map changes through its engine context,
// level script and matinee lookups, and the unbuilt-lighting count the renderer reports.
#include "World/World.h"

#include "Engine/Engine.h"
#include "HAL/ConsoleManager.h"
#include "Misc/App.h"
#include "UObject/Class.h"
#include "UObject/UObjectGlobals.h"
#include "World/Level.h"
#include "World/WorldSettings.h"

// Ignores null and cameras already listed; the player index is not used.
void UWorld::RegisterAutoActivateCamera(AActor* Camera, int32 /*PlayerIndex*/) {
    if (!Camera) return;
    for (const FWeakObjectPtr& Entry : AutoCameraActorList) {
        if (Entry.Get() == Camera) return;
    }
    AutoCameraActorList.Add(FWeakObjectPtr(Camera));
}

// These map-change calls pass the world's context to the engine; without an engine they do nothing
// or return false.
bool UWorld::IsPreparingMapChange() {
    return GEngine && GEngine->HasMapChangeInPreparation(GEngine->GetWorldContextFromWorld(this));
}

bool UWorld::PrepareMapChange(const TArray<FName>& LevelNames) {
    return GEngine && GEngine->PrepareMapChange(GEngine->GetWorldContextFromWorld(this), LevelNames);
}

void UWorld::CancelPendingMapChange() {
    if (GEngine) GEngine->AbandonPendingMapChange(GEngine->GetWorldContextFromWorld(this));
}

// Commits only while a map change is being prepared.
void UWorld::CommitMapChange() {
    if (IsPreparingMapChange()) GEngine->SetCommitMapChange(this, true);
}

// A null level means the current level.
AActor* UWorld::GetLevelScriptActor(ULevel* Level) const {
    if (!Level) Level = CurrentLevel;
    return Level ? Level->LevelScriptActor : nullptr;
}

// The class is looked up by path on the first call and kept. Matching actors of the current level
// are appended, and OutActors is not cleared.
void UWorld::GetMatineeActors(TArray<AActor*>& OutActors) const {
    static UClass* const MatineeClass = static_cast<UClass*>(StaticFindObject(UClass::StaticClass(), nullptr, u"/Script/Engine.MatineeActor"));
    if (!CurrentLevel || !MatineeClass) return;
    for (AActor* Actor : CurrentLevel->Actors) {
        if (Actor && Actor->IsA(MatineeClass)) OutActors.Add(Actor);
    }
}

// Ignored when the static-lighting console variable is 0 or the world forces no precomputed
// lighting; only a nonzero count stamps the time.
void UWorld::SetUnbuiltLightingCount(int32 Count) {
    if (IConsoleVariable* AllowStatic = FConsoleManager::Get().FindConsoleVariable(u"r.AllowStaticLighting"); AllowStatic && AllowStatic->GetInt() == 0) {
        return;
    }
    AWorldSettings* Settings = GetWorldSettings();
    if (!Settings || Settings->bForceNoPrecomputedLighting) return;
    UnbuiltLightingObjectCount = Count;
    if (Count != 0) LastUnbuiltLightingTime = FApp::CurrentTime;
}
