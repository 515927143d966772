// ULightComponent: an analytic light that the renderer draws through a proxy (FLightSceneProxy):
// shadow settings, light functions, bloom, precomputed-lighting state. Abstract: the kinds give
// the position and the light type. While registered, a change of what the renderer shows takes
// one of four roads: recreate the proxy (FlagRenderStateDirty), resend colour and brightness,
// resend the transform, or patch one value of the existing proxy. Game thread only; the proxy
// belongs to the scene and the rendering thread.
#pragma once

#include "Components/LightComponentBase.h"
#include "Math/Matrix.h"
#include "Math/Sphere.h"
#include "Math/Vector4.h"

class FLightSceneProxy;
class UMaterialInterface;
class UTexture;

// The light type byte a light reports.
enum ELightComponentType : uint8 {
    LightType_Directional = 0,
    LightType_Point = 1,
    LightType_Spot = 2,
    // The count; what the abstract base reports.
    LightType_MAX = 3,
};

// The depth map a stationary light's precomputed shadows are stored in; owned by the component.
struct FStaticShadowDepthMapData {
    FMatrix WorldToLight = FMatrix::Identity;
    int32 ShadowMapSizeX = 0;
    int32 ShadowMapSizeY = 0;
    // Half floats, row by row.
    TArray<uint16> DepthSamples;

    void Empty() { *this = FStaticShadowDepthMapData(); }
};

class ULightComponent : public ULightComponentBase {
    DECLARE_OBJECT_CLASS(ULightComponent, ULightComponentBase)
public:
    // Translucent lighting on, indirect lighting intensity 1.
    explicit ULightComponent(const FObjectInitializer& Initializer);

    // ---- Component operations ----
    // The scene component's step, then a GUID when the light has none.
    void OnRegister() override;
    // Added to the render scene when it affects the world and is visible.
    void CreateRenderState_Concurrent() override;
    void SendRenderTransform() override;
    void DestroyRenderState_Concurrent() override;
    void RegenerateLightGuid() override;
    // A cinematic track changed PropertyName: colour properties resend the colour.
    virtual void OnInterpolatedPropertyChanged(FName PropertyName);
    // Precomputed lighting no longer holds: drops the static shadow data and the valid flag,
    // regenerates the GUID and recreates the light (re-registering it for the duration). The
    // analytic lights ignore both flags; the directional light keeps its lighting for a move.
    virtual void InvalidateLightingCache(bool bInvalidateBuildEnqueuedLighting = true, bool bTranslationOnly = false);
    // Fix-ups after loading data saved at PackageFileVersion.
    virtual void PostLoadFixups(int32 PackageFileVersion);

    // ---- Light operations ----
    // Whether a primitive with these bounds can be lit. Base: always.
    virtual bool AffectsBounds(const FBoxSphereBounds& InBounds) const { return true; }
    // Base: the box of +-1048576 on each axis.
    virtual FBox GetBoundingBox() const;
    // Base: the origin with radius 1048576.
    virtual FSphere GetBoundingSphere() const;
    // w = 0 for a direction, 1 for a position. The abstract base reports a fatal error.
    virtual FVector4 GetPosition() const;
    // The abstract base reports a fatal error.
    virtual ELightComponentType GetLightType() const;
    virtual bool IsUsedAsAtmosphereSunLight() const { return false; }
    virtual int32 GetNumMaterials() const { return 1; }
    // The light function for element 0; null for any other.
    virtual UMaterialInterface* GetMaterial(int32 ElementIndex) const;
    // Element 0 only: stores the light function and recreates the light.
    virtual void SetMaterial(int32 ElementIndex, UMaterialInterface* Material);
    // The render-side proxy; owned by the scene that asked. Base: null.
    virtual FLightSceneProxy* CreateSceneProxy() const { return nullptr; }

    // Intensity, taken through the IES profile once light profiles exist.
    float ComputeLightBrightness() const;
    // What the proxy's colour is: linear LightColor x brightness, x the temperature's colour when
    // bUseTemperature (alpha included).
    FLinearColor GetSceneProxyColor() const;

    // ---- Script-callable setters (gated by CanChangeRenderDataNow; equal values do nothing) ----
    void SetIntensity(float NewIntensity);
    // Stored 8-bit with gamma 1/2.2.
    void SetLightColor(FLinearColor NewLightColor);
    void SetTemperature(float NewTemperature);
    void SetIndirectLightingIntensity(float NewIntensity);
    void SetAffectDynamicIndirectLighting(bool bNewValue);
    void SetAffectTranslucentLighting(bool bNewValue);
    void SetLightFunctionMaterial(UMaterialInterface* NewLightFunctionMaterial);
    void SetLightFunctionScale(FVector NewLightFunctionScale);
    void SetLightFunctionFadeDistance(float NewLightFunctionFadeDistance);
    void SetLightFunctionDisabledBrightness(float NewValue);
    void SetEnableLightShaftBloom(bool bNewValue);
    void SetBloomScale(float NewValue);
    void SetBloomThreshold(float NewValue);
    void SetBloomTint(FColor NewValue);

    // ---- Record ----
    float Temperature = 6500.0f;
    uint32 bUseTemperature : 1 = 0;
    int32 ShadowMapChannel = -1;
    // ShadowMapChannel as loaded.
    int32 PreviewShadowMapChannel = -1;
    // Older place of the point light's source radius.
    float SourceRadius = 0.0f;
    float MinRoughness = 0.08f;
    float ShadowBias = 0.5f;
    float ShadowSharpen = 0.0f;
    // Older form of the point light's falloff switch.
    uint32 InverseSquaredFalloff : 1 = 0;
    uint32 CastTranslucentShadows : 1 = 0;
    uint32 bCastShadowsFromCinematicObjectsOnly : 1 = 0;
    uint32 bAffectDynamicIndirectLighting : 1 = 0;
    // Not owned (an asset).
    UMaterialInterface* LightFunctionMaterial = nullptr;
    FVector LightFunctionScale = FVector(1024.0f, 1024.0f, 1024.0f);
    // Not owned (an asset).
    UTexture* IESTexture = nullptr;
    uint32 bUseIESBrightness : 1 = 0;
    float IESBrightnessScale = 1.0f;
    float LightFunctionFadeDistance = 100000.0f;
    float DisabledBrightness = 0.5f;
    uint32 bEnableLightShaftBloom : 1 = 0;
    float BloomScale = 0.2f;
    float BloomThreshold = 0.0f;
    FColor BloomTint = FColor(255, 255, 255, 255);
    bool bUseRayTracedDistanceFieldShadows = false;
    float RayStartOffsetDepthScale = 0.003f;

    // The proxy while the light is in a render scene; written by the scene.
    FLightSceneProxy* SceneProxy = nullptr;
    FStaticShadowDepthMapData StaticShadowDepthMap;

protected:
    // The colour road: the scene resends colour and indirect scale to the proxy.
    void PushColorToScene();
    // Runs Apply on the proxy now; the single place where a game-side change reaches an existing
    // proxy, so that a threaded renderer turns it into a render command here.
    template <typename TApply>
    void PatchSceneProxy(TApply&& Apply) {
        if (SceneProxy) Apply(*SceneProxy);
    }
    // InvalidateLightingCache's steps with or without a new GUID.
    void InvalidateLightingCacheInner(bool bRecreateLightGuids);
};

// The ToggleLight console command: every non-static light (class defaults excluded) whose
// owner's name (its own without an owner) contains one of Args, ignoring case, toggles its
// visibility once, children untouched.
void ToggleLightsNamed(const TArray<FString>& Args);
