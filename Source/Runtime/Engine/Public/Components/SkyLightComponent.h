// USkyLightComponent: lights the whole scene from a cubemap of the distant sky, either captured
// from the scene or given. Captures wait in a process-wide queue until the engine hands them to
// the world's render scene (ProcessPendingSkyCaptures); the scene fills the captured texture and
// the irradiance. Game thread only; the render proxy is owned by the component.
#pragma once

#include "Components/LightComponentBase.h"
#include "Templates/SharedPointer.h"

class UTexture;
class USkyLightComponent;

enum ESkyLightSourceType : uint8 {
    SLS_CapturedScene = 0,
    SLS_SpecifiedCubemap = 1,
    SLS_MAX = 2,
};

// The filtered cube texture a capture produces (edge GReflectionCaptureSize, half floats);
// shared between the component and its proxies.
struct FSkyCubeTexture {
    int32 Size = 128;
    int32 NumMips = 8;
};

// Third-order spherical harmonics per colour channel, each padded to 12 floats.
struct FSkyIrradiance {
    float R[12] = {};
    float G[12] = {};
    float B[12] = {};
};

// The scene's copy of a sky light.
struct FSkyLightRenderProxy {
    explicit FSkyLightRenderProxy(const USkyLightComponent& InComponent);

    const USkyLightComponent* Component = nullptr;
    TSharedPtr<FSkyCubeTexture, ESPMode::ThreadSafe> CapturedTexture;
    float SkyDistanceThreshold = 0.0f;
    bool bCastShadows = false;
    bool bWantsStaticShadowing = false;
    bool bPrecomputedLightingIsValid = false;
    bool bHasStaticLighting = false;
    // Linear LightColor times Intensity.
    FLinearColor LightColor;
    FSkyIrradiance SkyIrradiance;
    float IndirectLightingIntensity = 0.0f;
    float OcclusionMaxDistance = 0.0f;
    float Contrast = 0.0f;
    float MinOcclusion = 0.0f;
    FLinearColor OcclusionTint;
};

class USkyLightComponent : public ULightComponentBase {
    DECLARE_OBJECT_CLASS(USkyLightComponent, ULightComponentBase)
public:
    // Intensity 1, stationary.
    explicit USkyLightComponent(const FObjectInitializer& Initializer);
    ~USkyLightComponent() override;

    // Anything but a class default waits for its first capture.
    void OnPropertiesInitialized() override;
    // An invisible light (or a class default) gives up its queued capture.
    void PostLoad() override;
    void BeginDestroy() override;
    // In the scene while it affects the world, is visible and has a valid source.
    void CreateRenderState_Concurrent() override;
    void DestroyRenderState_Concurrent() override;
    // A light shown for the first time before any capture asks for one.
    void SetVisibility(bool bNewVisibility, bool bPropagateToChildren = false) override;

    // Null without a captured texture; owned by the caller.
    FSkyLightRenderProxy* CreateSceneProxy() const;
    // A visible light that affects the world joins the capture queue.
    void MarkCaptureDirty();
    void RecaptureSky() { MarkCaptureDirty(); }
    // Hands the world's queued sky lights (no owner, or an owner in World) to its scene. A
    // specified-cubemap light without a cubemap leaves the queue uncaptured.
    static void ProcessPendingSkyCaptures(UWorld* InWorld);

    // Gated by CanChangeRenderDataNow; equal values (NaN included) do nothing.
    void SetCubemap(UTexture* NewCubemap);
    void SetIntensity(float NewIntensity);
    void SetIndirectLightingIntensity(float NewIntensity);
    void SetLightColor(FLinearColor NewLightColor);
    void SetMinOcclusion(float NewMinOcclusion);
    void SetOcclusionTint(FColor NewTint);

    static TArray<USkyLightComponent*> PendingSkyCaptures;

    ESkyLightSourceType SourceType = SLS_CapturedScene;
    // Not owned (an asset): the source for SLS_SpecifiedCubemap.
    UTexture* Cubemap = nullptr;
    float SkyDistanceThreshold = 150000.0f;
    uint32 bLowerHemisphereIsBlack : 1 = 1;
    float OcclusionMaxDistance = 1000.0f;
    float Contrast = 0.0f;
    float MinOcclusion = 0.0f;
    FColor OcclusionTint = FColor(0, 0, 0, 255);

    bool bNeedsCapture = false;
    // Restored instance data may cancel the capture queued at construction.
    bool bCanRestoreCapture = true;
    bool bHasCaptured = false;
    TSharedPtr<FSkyCubeTexture, ESPMode::ThreadSafe> CapturedSkyTexture;
    FSkyIrradiance SkyIrradiance;
    // Owned while the light is in a scene.
    FSkyLightRenderProxy* RenderProxy = nullptr;

private:
    bool HasValidSource() const { return SourceType != SLS_SpecifiedCubemap || Cubemap != nullptr; }
    // The proxy's colour follows the component.
    void PushColorToRenderProxy();
};
