/*
 * Streaming volumes decide, from player view points, which sublevels should be loaded, visible or
 * blocking on load. Each volume's usage maps to a FVolumeStreamingRequest, and the requests of
 * every volume and controller covering a level are OR-ed together.
 * UWorld::UpdateStreamingFromVolumes then writes the merged wishes into the governed streaming
 * levels and tells each player controller about levels whose wishes changed.
 */
#include "World/LevelStreamingVolume.h"

#include "World/ActorIterator.h"
#include "Actors/PlayerController.h"
#include "Components/BrushComponent.h"
#include "Containers/Map.h"
#include "Math/Rotator.h"
#include "Misc/AssertionMacros.h"
#include "Registrations/EngineEnums.h"
#include "UObject/NativeClass.h"
#include "UObject/NativeEnum.h"
#include "World/LevelStreaming.h"
#include "World/World.h"

UEnum* TNativeEnumOf<EStreamingVolumeUsage>::Get() { return FindEngineEnum(TEXT("EStreamingVolumeUsage")); }

IMPLEMENT_OBJECT_CLASS(ALevelStreamingVolume, u"/Script/Engine", CLF_None) {
    Builder.Property(u"StreamingLevelNames", &ALevelStreamingVolume::StreamingLevelNames);
    Builder.Property(u"bEditorPreVisOnly", FW_BIT_FIELD(ALevelStreamingVolume, bEditorPreVisOnly));
    Builder.Property(u"bDisabled", FW_BIT_FIELD(ALevelStreamingVolume, bDisabled));
    Builder.Property(u"StreamingUsage", &ALevelStreamingVolume::StreamingUsage);
}

ALevelStreamingVolume::ALevelStreamingVolume(const FObjectInitializer& Initializer) : AVolume(Initializer) {
    if (BrushComponent) {
        BrushComponent->SetCollisionProfileName(FName(u"NoCollision"));
        BrushComponent->bAlwaysCreatePhysicsState = true;
    }
    bColored = true;
    BrushColor = FColor(255, 165, 0, 255);
}

// Loading is implied by every usage; the flags only add to it. SVB_LoadingNotVisible sets
// bChangeVisibility without bVisible, so it actively hides, while SVB_Loading and
// SVB_BlockingOnLoad leave visibility alone.
FVolumeStreamingRequest::FVolumeStreamingRequest(EStreamingVolumeUsage Usage) {
    switch (Usage) {
        case SVB_Loading: break;
        case SVB_LoadingAndVisibility: bVisible = bChangeVisibility = true; break;
        case SVB_VisibilityBlockingOnLoad: bVisible = bBlockOnLoad = bChangeVisibility = true; break;
        case SVB_BlockingOnLoad: bBlockOnLoad = true; break;
        case SVB_LoadingNotVisible: bChangeVisibility = true; break;
        default: checkf(false, u"Unsupported usage %i", int32(Usage));
    }
}

// A plain OR, so showing wins over hiding: a view inside both a LoadingNotVisible and a
// LoadingAndVisibility volume makes the level visible.
FVolumeStreamingRequest& FVolumeStreamingRequest::operator|=(const FVolumeStreamingRequest& Other) {
    bVisible |= Other.bVisible;
    bBlockOnLoad |= Other.bBlockOnLoad;
    bChangeVisibility |= Other.bChangeVisibility;
    return *this;
}

// Returns early while VolumeStreamingSkipFrames counts down, and always while it is -1; nothing
// changes when no controller uses streaming volumes.
void UWorld::UpdateStreamingFromVolumes(const FVector* OverrideViewLocation) {
    if (VolumeStreamingSkipFrames > 0) {
        --VolumeStreamingSkipFrames;
        return;
    }
    if (VolumeStreamingSkipFrames == -1) return;

    // The streaming levels volumes govern, and among them those whose loading volumes decide (a
    // level whose first volume only blocks is loaded by volumes but never unloaded by them).
    TArray<ULevelStreaming*> Governed;
    TArray<ULevelStreaming*> LoadingDecided;
    for (ULevelStreaming* Streaming : StreamingLevels) {
        if (!Streaming) continue;
        for (ALevelStreamingVolume* Volume : Streaming->EditorStreamingVolumes) {
            if (!Volume || !Volume->IsActiveAtRuntime()) continue;
            Governed.Add(Streaming);
            // Only the first active volume of each level is checked, so its usage alone decides
            // whether the level is in LoadingDecided.
            if (Volume->StreamingUsage != SVB_BlockingOnLoad) LoadingDecided.Add(Streaming);
            break;
        }
    }

    TArray<APlayerController*> Controllers;
    for (FActorIterator It(this, APlayerController::StaticClass()); It; ++It) Controllers.Add(static_cast<APlayerController*>(*It));

    bool bVolumesRelevant = false;
    TMap<ULevelStreaming*, FVolumeStreamingRequest> Requests;
    // Requests merge across controllers: a level is wanted when any controller's view point is
    // inside any of its volumes.
    for (APlayerController* Controller : Controllers) {
        if (!Controller->bUsesStreamingVolumes) continue;
        bVolumesRelevant = true;
        FVector ViewLocation(0.0f, 0.0f, 0.0f);
        if (OverrideViewLocation) {
            ViewLocation = *OverrideViewLocation;
        } else {
            FRotator ViewRotation;
            Controller->GetPlayerViewPoint(ViewLocation, ViewRotation);
        }
        // Each volume is tested once per controller.
        TMap<ALevelStreamingVolume*, bool> InsideCache;
        for (ULevelStreaming* Streaming : Governed) {
            const FVolumeStreamingRequest* Recorded = Requests.Find(Streaming);
            // A merged request that is already complete skips further volume tests.
            if (Recorded && Recorded->IsComplete()) continue;
            FVolumeStreamingRequest Request = Recorded ? *Recorded : FVolumeStreamingRequest();
            for (ALevelStreamingVolume* Volume : Streaming->EditorStreamingVolumes) {
                if (!Volume || !Volume->IsActiveAtRuntime()) continue;
                bool bInside;
                if (const bool* Cached = InsideCache.Find(Volume)) {
                    bInside = *Cached;
                } else {
                    bInside = Volume->EncompassesPoint(ViewLocation);
                    InsideCache.Add(Volume, bInside);
                }
                if (!bInside) continue;
                Request |= FVolumeStreamingRequest(Volume->StreamingUsage);
                // Stored after each covering volume so the merged request survives an early break.
                Requests.Add(Streaming, Request);
                if (Request.IsComplete()) break;
            }
        }
    }
    if (!bVolumesRelevant) return;

    for (ULevelStreaming* Streaming : Governed) {
        const bool bWasLoaded = Streaming->bShouldBeLoaded, bWasVisible = Streaming->bShouldBeVisible;
        const bool bWasBlocking = Streaming->bShouldBlockOnLoad;
        const int32 WasLODIndex = Streaming->LevelLODIndex;
        // Any request means loaded; visibility changes only when some volume asked to change it,
        // and blocking takes the merged flag.
        if (const FVolumeStreamingRequest* Request = Requests.Find(Streaming)) {
            Streaming->bShouldBeLoaded = true;
            if (Request->bChangeVisibility) Streaming->bShouldBeVisible = Request->bVisible;
            Streaming->bShouldBlockOnLoad = Request->bBlockOnLoad;
        } else if (LoadingDecided.Contains(Streaming)) {
            // Unloads are spaced out so a view point on a volume's edge does not thrash the level.
            const bool bDue = TimeSeconds - Streaming->LastVolumeUnloadRequestSeconds > Streaming->MinTimeBetweenVolumeUnloadRequests ||
                              Streaming->LastVolumeUnloadRequestSeconds < 0.1f;
            // Example: with a minimum of 2 and the last unload at 10s, nothing happens at 11s and
            // the level unloads at 12.5s. A last time below 0.1 counts as never unloaded, and with
            // no controllers nothing is unloaded.
            if (bDue && Controllers.Num() > 0) {
                Streaming->bShouldBeLoaded = false;
                Streaming->bShouldBeVisible = false;
                Streaming->LastVolumeUnloadRequestSeconds = TimeSeconds;
            }
        } else {
            // Levels whose first volume only blocks keep their wishes when no volume covers a
            // view.
            continue;
        }
        // Controllers are told only about levels whose wishes changed in this call.
        if (Streaming->bShouldBeLoaded == bWasLoaded && Streaming->bShouldBeVisible == bWasVisible &&
            Streaming->bShouldBlockOnLoad == bWasBlocking && Streaming->LevelLODIndex == WasLODIndex) {
            continue;
        }
        for (APlayerController* Controller : Controllers) {
            Controller->ClientUpdateLevelStreamingStatus(Streaming->WorldPackageNameAsName(), Streaming->bShouldBeLoaded,
                                                         Streaming->bShouldBeVisible, Streaming->bShouldBlockOnLoad, Streaming->LevelLODIndex);
        }
    }
}
