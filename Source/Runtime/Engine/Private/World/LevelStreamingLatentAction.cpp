/*
 * Latent requests to stream a named level in or out. The constructor finds the world's streaming
 * level whose package name ends with the search name, sets its load, visibility and blocking
 * wishes at once, and keeps only a weak pointer to it. IsFinished then polls that object until its
 * loaded level and visibility match the request.
 */
#include "Engine/Engine.h"
#include "Misc/PackageName.h"
#include "World/Level.h"
#include "World/LevelStreaming.h"
#include "World/World.h"

namespace {

// Controllers forward a changed streaming status to their clients; the call is made here once
// player controllers exist.
void TellControllersStreamingStatus(UWorld&, ULevelStreaming&, int32 /*LODIndex*/) {}

} // namespace

FLevelStreamRequestAction::FLevelStreamRequestAction(bool bInIsLoadRequest, FName InLevelName, bool bInMakeVisibleAfterLoad,
                                                     bool bInShouldBlockOnLoad, UWorld* World)
    : bIsLoadRequest(bInIsLoadRequest), bMakeVisibleAfterLoad(bInMakeVisibleAfterLoad), bShouldBlockOnLoad(bInShouldBlockOnLoad),
      LevelName(InLevelName) {
    ULevelStreaming* Found = FindStreamingLevelForAction(LevelName, World);
    Level = FWeakObjectPtr(Found);
    ApplyStreamLevelRequest(Found);
}

// With prefix "X_", "/Game/Maps/Level" becomes "/Game/Maps/X_Level" and "Level" becomes "X_Level";
// with no world or an empty prefix the name is returned as it is.
FString FLevelStreamRequestAction::MakeStreamingLevelSearchName(FName InLevelName, const UWorld* World) {
    const FString Name = InLevelName.ToString();
    if (!World || World->StreamingLevelsPrefix.IsEmpty()) return Name;
    FString SearchName = World->StreamingLevelsPrefix + FPackageName::ShortNameOf(Name);
    if (!FPackageName::IsShortName(Name)) {
        const int32 Slash = Name.Find(u"/", ESearchCase::CaseSensitive, ESearchDir::FromEnd);
        SearchName = Name.Left(Slash) + u"/" + SearchName;
    }
    return SearchName;
}

ULevelStreaming* FLevelStreamRequestAction::FindStreamingLevelForAction(FName InLevelName, const UWorld* World) {
    if (InLevelName.IsNone() || !World) return nullptr;
    const FString SearchName = MakeStreamingLevelSearchName(InLevelName, World);
    for (ULevelStreaming* Streaming : World->StreamingLevels) {
        // A case-insensitive suffix match, so a short name finds the first streaming level in any
        // folder that ends with it.
        if (Streaming && Streaming->WorldPackageNameAsString().EndsWith(SearchName, ESearchCase::IgnoreCase)) return Streaming;
    }
    return nullptr;
}

void FLevelStreamRequestAction::ApplyStreamLevelRequest(ULevelStreaming* Target) {
    if (!Target) return;
    if (bIsLoadRequest) {
        Target->bShouldBeLoaded = true;
        // A load without bMakeVisibleAfterLoad leaves the visibility wish as it was; an unload
        // always hides.
        if (bMakeVisibleAfterLoad) Target->bShouldBeVisible = true;
        Target->bShouldBlockOnLoad = bShouldBlockOnLoad;
    } else {
        Target->bShouldBeLoaded = false;
        Target->bShouldBeVisible = false;
    }
    if (UWorld* World = Target->GetWorld()) TellControllersStreamingStatus(*World, *Target, -1);
}

ULevelStreaming* FLevelStreamRequestAction::GetLevel() const { return static_cast<ULevelStreaming*>(Level.Get()); }

bool FLevelStreamRequestAction::IsFinished() const {
    const ULevelStreaming* Target = GetLevel();
    // A destroyed or never-found streaming level ends the action at once.
    if (!Target) return true;
    if (!Target->LoadedLevel) return !Target->bShouldBeLoaded;
    // A level still held after an unload request counts as finished only when background level
    // streaming is off.
    if (!Target->bShouldBeLoaded) return GEngine && !GEngine->bUseBackgroundLevelStreaming;
    return !bMakeVisibleAfterLoad || Target->LoadedLevel->bIsVisible;
}
