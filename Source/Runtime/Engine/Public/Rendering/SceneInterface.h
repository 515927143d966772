// FSceneInterface: what a world's render scene offers the game-side components that put
// something into it (lights, height fog, decals, reflection captures, the sky light, scene
// captures). The renderer implements it; a world without one (UWorld::Scene null) creates no
// render state. Every call is made on the game thread; the scene owns the render-side records it
// makes and hands them to the rendering thread.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"

class UWorld;
class ULightComponent;
class UExponentialHeightFogComponent;
class UDecalComponent;
class FDeferredDecalProxy;
class UReflectionCaptureComponent;
class USceneCaptureComponent2D;
class USceneCaptureComponentCube;
class USkyLightComponent;
class FSkyLightRenderProxy;

class FSceneInterface {
public:
    virtual ~FSceneInterface() = default;

    // The world this scene renders; may be null for a scene of its own (previews).
    virtual UWorld* GetWorld() const = 0;
    // The rendering feature level (ERHIFeatureLevel) of the scene.
    virtual int32 GetFeatureLevel() const = 0;

    // Asks the light for its proxy (ULightComponent::CreateSceneProxy), places it with the
    // light's transform and stores it in the component (SceneProxy).
    virtual void AddLight(ULightComponent* Light) = 0;
    // Clears the component's proxy pointer; the proxy is deleted on the rendering thread.
    virtual void RemoveLight(ULightComponent* Light) = 0;
    virtual void UpdateLightTransform(ULightComponent* Light) = 0;
    // Nothing while the light has no proxy; else the proxy gets the light's current colour
    // (ULightComponent::GetSceneProxyColor) and indirect lighting scale.
    virtual void UpdateLightColorAndBrightness(ULightComponent* Light) = 0;

    virtual void AddExponentialHeightFog(UExponentialHeightFogComponent* Fog) = 0;
    virtual void RemoveExponentialHeightFog(UExponentialHeightFogComponent* Fog) = 0;

    // Creates the decal's render-side record (UDecalComponent::CreateSceneProxy) when it has none.
    virtual void AddDecal(UDecalComponent* Decal) = 0;
    // Deletes the record and clears the component's reference.
    virtual void RemoveDecal(UDecalComponent* Decal) = 0;
    virtual void UpdateDecalTransform(UDecalComponent* Decal) = 0;

    virtual void AddReflectionCapture(UReflectionCaptureComponent* Capture) = 0;
    virtual void RemoveReflectionCapture(UReflectionCaptureComponent* Capture) = 0;
    virtual void UpdateReflectionCaptureTransform(UReflectionCaptureComponent* Capture) = 0;
    // Captures the listed components into the scene's cubemaps and clears their bNeedsCapture.
    virtual void AllocateReflectionCaptures(const TArray<UReflectionCaptureComponent*>& Captures) = 0;

    // The scene's one sky light; the proxy stays owned by its component.
    virtual void SetSkyLight(FSkyLightRenderProxy* Proxy) = 0;
    virtual void DisableSkyLight(FSkyLightRenderProxy* Proxy) = 0;
    // Captures the sky light's source into its CapturedSkyTexture and SkyIrradiance.
    virtual void UpdateSkyCaptureContents(USkyLightComponent* SkyLight) = 0;

    virtual void UpdateSceneCaptureContents(USceneCaptureComponent2D* Capture) = 0;
    virtual void UpdateSceneCaptureContents(USceneCaptureComponentCube* Capture) = 0;
};
