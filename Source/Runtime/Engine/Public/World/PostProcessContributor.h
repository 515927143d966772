// What a contributor of post-process settings answers the world: its properties record. The
// world keeps its contributors in ascending order of Priority (UWorld::PostProcessVolumes).
// Game thread only.
#pragma once

#include "CoreTypes.h"

struct FPostProcessVolumeProperties {
    float Priority = 0.0f;
    // World units over which the settings fade in outside the volume.
    float BlendRadius = 0.0f;
    // 0 (no effect) to 1 (full effect).
    float BlendWeight = 1.0f;
    bool bIsEnabled = true;
    // Applies everywhere, not only inside the volume.
    bool bIsUnbound = false;
};

class IInterface_PostProcessVolume {
public:
    virtual FPostProcessVolumeProperties GetProperties() const = 0;

protected:
    ~IInterface_PostProcessVolume() = default;
};
