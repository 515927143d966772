// UPostProcessComponent: a scene component that contributes post-process settings to its world
// while registered. Game thread only.
#pragma once

#include "Components/SceneComponent.h"
#include "World/PostProcessContributor.h"

class UPostProcessComponent : public USceneComponent, public IInterface_PostProcessVolume {
    DECLARE_OBJECT_CLASS(UPostProcessComponent, USceneComponent)
public:
    // The base step, then joins the world's post-process list.
    void OnRegister() override;
    // The base step, then leaves the list of the world it was registered with.
    void OnUnregister() override;
    FPostProcessVolumeProperties GetProperties() const override;

    float Priority = 0.0f;
    float BlendRadius = 100.0f;
    float BlendWeight = 1.0f;
    uint32 bEnabled : 1 = 1;
    uint32 bUnbound : 1 = 1;
};
