// APostProcessVolume: a brush volume that contributes post-process settings to its world once its
// components are registered. Game thread only.
#pragma once

#include "Actors/Volume.h"
#include "World/PostProcessContributor.h"

class APostProcessVolume : public AVolume, public IInterface_PostProcessVolume {
    DECLARE_OBJECT_CLASS(APostProcessVolume, AVolume)
public:
    // The base step, then joins the world's post-process list.
    void AfterAllComponentsRegistered() override;
    // Leaves its world's list.
    void AfterAllComponentsUnregistered() override;
    FPostProcessVolumeProperties GetProperties() const override;

    float Priority = 0.0f;
    float BlendRadius = 100.0f;
    float BlendWeight = 1.0f;
    uint32 bEnabled : 1 = 1;
    uint32 bUnbound : 1 = 0;
};
