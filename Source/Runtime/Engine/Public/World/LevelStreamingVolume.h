// ALevelStreamingVolume: a brush volume that decides the wishes of the streaming levels listing
// it in their EditorStreamingVolumes. Each world tick, UWorld::UpdateStreamingFromVolumes tests
// the view point of every player controller that uses streaming volumes against them. Game
// thread only.
#pragma once

#include "Actors/Volume.h"
#include "Containers/Array.h"
#include "UObject/NameTypes.h"
#include "UObject/NativeClassMacros.h"

// What a view point inside the volume asks of the level.
#define FW_STREAMING_VOLUME_USAGES(Each) Each(SVB_Loading) Each(SVB_LoadingAndVisibility) Each(SVB_VisibilityBlockingOnLoad) \
    Each(SVB_BlockingOnLoad) Each(SVB_LoadingNotVisible) Each(SVB_MAX)
DECLARE_SCRIPT_ENUM_PLAIN(EStreamingVolumeUsage, uint8, FW_STREAMING_VOLUME_USAGES)

// The request of one or more volumes a view point is inside (OR-ed flag by flag).
struct FVolumeStreamingRequest {
    bool bVisible = false;
    bool bBlockOnLoad = false;
    bool bChangeVisibility = false;

    FVolumeStreamingRequest() = default;
    // Fatal for SVB_MAX and any value past it.
    explicit FVolumeStreamingRequest(EStreamingVolumeUsage Usage);
    FVolumeStreamingRequest& operator|=(const FVolumeStreamingRequest& Other);
    // Visible and blocking: no further volume adds anything that matters.
    bool IsComplete() const { return bVisible && bBlockOnLoad; }
};

class ALevelStreamingVolume : public AVolume {
    DECLARE_OBJECT_CLASS(ALevelStreamingVolume, AVolume)
public:
    // No collision but a physics state (the point test uses the body), drawn orange.
    explicit ALevelStreamingVolume(const FObjectInitializer& Initializer);

    // Whether the volume takes part at run time.
    bool IsActiveAtRuntime() const { return !bEditorPreVisOnly && !bDisabled; }

    // The levels the volume was set up for (authoring data; run time reads the levels' lists).
    TArray<FName> StreamingLevelNames;
    uint32 bEditorPreVisOnly : 1 = 0;
    uint32 bDisabled : 1 = 0;
    EStreamingVolumeUsage StreamingUsage = SVB_LoadingAndVisibility;
};
