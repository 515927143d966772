// The render-side copies of the analytic lights. A proxy is made by its component
// (ULightComponent::CreateSceneProxy) when the render scene adds the light, is a snapshot of
// every value the renderer needs, and from then on is touched only on the rendering thread
// (except the values the component patches through FSceneInterface). It answers the renderer's
// questions: shader parameters, shadow set-ups, cascade splits of a directional light.
// Lengths are world units; angles radians.
#pragma once

#include "Containers/Array.h"
#include "Containers/String.h"
#include "Math/BoxSphereBounds.h"
#include "Math/Color.h"
#include "Math/Matrix.h"
#include "Math/Plane.h"
#include "Math/Sphere.h"
#include "Math/Vector2D.h"
#include "Math/Vector4.h"
#include "Misc/Guid.h"
#include "UObject/NameTypes.h"

class ULightComponent;
class UPointLightComponent;
class USpotLightComponent;
class UDirectionalLightComponent;
struct FStaticShadowDepthMapData;

// What a directional light's shadow questions need of a view.
struct FLightShadowView {
    FVector Origin;
    // The view's axes in world space.
    FVector Forward = FVector(1.0f, 0.0f, 0.0f);
    FVector Right = FVector(0.0f, 1.0f, 0.0f);
    FVector Up = FVector(0.0f, 0.0f, 1.0f);
    // Perspective when M[3][3] < 1.
    FMatrix Projection = FMatrix::Identity;
    float NearClippingDistance = 10.0f;
    // The view's cascade limit.
    int32 MaxShadowCascades = 10;
    // ERHIFeatureLevel of the view.
    int32 FeatureLevel = 3;
};

// Where one cascade of a whole-scene shadow starts, ends and fades.
struct FShadowCascadeSettings {
    float SplitNear = 0.0f;
    float SplitFar = 2097152.0f;
    float SplitNearFadeRegion = 0.0f;
    float SplitFarFadeRegion = 0.0f;
    float FadePlaneOffset = 2097152.0f;
    float FadePlaneLength = 0.0f;
    // The volume of what can cast into this cascade (planes pointing out), and the slice's near
    // and far planes.
    TArray<FPlane> ShadowBoundsPlanes;
    FPlane NearFrustumPlane;
    FPlane FarFrustumPlane;
};

// How a shadow depth is rendered: filled by the proxies, read by the shadow renderer.
struct FShadowSetup {
    FVector PreShadowTranslation;
    FMatrix WorldToLight;
    FVector Scales;
    FVector FaceDirection;
    FBoxSphereBounds SubjectBounds;
    FVector4 WAxis = FVector4(0.0f, 0.0f, 0.0f, 1.0f);
    float MinLightW = 0.0f;
    float MaxDistanceToCastInLightW = 0.0f;
};

struct FWholeSceneShadowSetup : FShadowSetup {
    FShadowCascadeSettings CascadeSettings;
    bool bFarShadowCascade = false;
    bool bRayTracedDistanceField = false;
    bool bOnePassPointLightShadow = false;
    int32 CascadeIndex = -1;
};

class FLightSceneProxy {
public:
    explicit FLightSceneProxy(const ULightComponent& Component);
    virtual ~FLightSceneProxy() = default;
    FLightSceneProxy(const FLightSceneProxy&) = delete;
    FLightSceneProxy& operator=(const FLightSceneProxy&) = delete;

    // Bit numbers of Flags.
    enum EFlag : uint32 {
        Flag_StaticLighting = 1u << 0,
        Flag_StaticShadowing = 1u << 1,
        Flag_CastDynamicShadow = 1u << 2,
        Flag_CastStaticShadow = 1u << 3,
        Flag_CastTranslucentShadows = 1u << 4,
        Flag_CastShadowsFromCinematicObjectsOnly = 1u << 5,
        Flag_AffectTranslucentLighting = 1u << 6,
        Flag_UsedAsAtmosphereSunLight = 1u << 7,
        Flag_AffectDynamicIndirectLighting = 1u << 8,
        Flag_HasReflectiveShadowMap = 1u << 9,
        Flag_UseRayTracedDistanceFieldShadows = 1u << 10,
    };

    // The shader parameters of one light.
    struct FParameters {
        FVector4 PositionAndInvRadius;
        FVector4 ColorAndFalloffExponent;
        FVector NormalizedLightDirection;
        FVector2D SpotAngles;
        float SourceRadius = 0.0f;
        float SourceLength = 0.0f;
        float MinRoughness = 0.0f;
    };

    virtual bool AffectsBounds(const FBoxSphereBounds& Bounds) const { return true; }
    // (Position, min(GetRadius, 2097152)).
    virtual FSphere GetBoundingSphere() const;
    // Unbounded lights answer the largest float.
    virtual float GetRadius() const { return 3.4028235e38f; }
    virtual float GetOuterConeAngle() const { return 0.0f; }
    virtual float GetSourceRadius() const { return 0.0f; }
    virtual bool IsInverseSquared() const { return false; }
    virtual float GetLightSourceAngle() const { return 0.0f; }
    virtual void GetParameters(FParameters& Out) const {}
    // (fade start, 1 / fade length).
    virtual void GetDistanceFadeParameters(int32 FeatureLevel, bool bPrecomputedLightingIsValid, float& OutStart, float& OutInvLength) const {
        OutStart = 0.0f;
        OutInvLength = 0.0f;
    }
    virtual bool GetLightShaftOcclusionParameters(float& OutDarkness, float& OutDepthRange) const {
        OutDarkness = 0.0f;
        OutDepthRange = 1.0f;
        return false;
    }
    virtual FVector GetLightPositionForLightShafts(const FVector& ViewOrigin) const { return Position.ToVector(); }
    // One-pass cube shadows of point lights; false for the rest.
    virtual bool GetWholeSceneShadowSetup(int32 FeatureLevel, TArray<FWholeSceneShadowSetup>& OutSetups) const { return false; }
    // Static shadowing and not static lighting.
    virtual bool ShouldCreatePerObjectShadowsForDynamicObjects() const;
    virtual int32 GetNumViewDependentWholeSceneShadows(const FLightShadowView& View, bool bPrecomputedLightingIsValid) const { return 0; }
    virtual bool GetViewDependentWholeSceneShadowSetup(const FLightShadowView& View, int32 CascadeIndex, bool bPrecomputedLightingIsValid,
                                                       FWholeSceneShadowSetup& OutSetup) const {
        return false;
    }
    virtual bool GetPerObjectShadowSetup(const FBoxSphereBounds& SubjectBounds, FShadowSetup& OutSetup) const { return false; }
    virtual FSphere GetShadowSplitBounds(const FLightShadowView& View, int32 CascadeIndex, bool bPrecomputedLightingIsValid,
                                         FShadowCascadeSettings* OutCascadeSettings) const {
        return FSphere();
    }
    virtual bool ShouldCreateRayTracedCascade(int32 FeatureLevel, bool bPrecomputedLightingIsValid) const { return false; }
    // Moves the light with the world's origin.
    virtual void ApplyWorldOffset(const FVector& Offset);

    // LightToWorld, WorldToLight = its inverse, Position.
    void SetTransform(const FMatrix& InLightToWorld, const FVector4& InPosition);
    void SetColor(const FLinearColor& InColor) { Color = InColor; }
    // The light's axis: the first row of LightToWorld.
    FVector GetDirection() const { return LightToWorld.GetRow(0); }
    bool HasFlag(EFlag Flag) const { return (Flags & Flag) != 0; }

    // ---- Snapshot ----
    // Read on the game thread only.
    const ULightComponent* LightComponent = nullptr;
    FMatrix WorldToLight = FMatrix::Identity;
    FMatrix LightToWorld = FMatrix::Identity;
    FVector4 Position = FVector4(0.0f, 0.0f, 0.0f, 1.0f);
    FLinearColor Color;
    float IndirectLightingScale = 1.0f;
    float ShadowBias = 0.0f;
    float ShadowSharpen = 0.0f;
    float MinRoughness = 0.0f;
    FGuid LightGuid;
    int32 ShadowMapChannel = -1;
    int32 PreviewShadowMapChannel = -1;
    // Owned by the component.
    const FStaticShadowDepthMapData* StaticShadowDepthMap = nullptr;
    FVector LightFunctionScale;
    float LightFunctionFadeDistance = 0.0f;
    float LightFunctionDisabledBrightness = 0.0f;
    uint32 Flags = 0;
    float RayStartOffsetDepthScale = 0.0f;
    uint8 LightType = 0;
    // The owner's name (the component's own without an owner), and its package's.
    FName ComponentName;
    FName LevelName;
};

// The point light's proxy; the spot light's builds on it.
class FPointLightSceneProxy : public FLightSceneProxy {
public:
    explicit FPointLightSceneProxy(const UPointLightComponent& Component);

    // Outside only when the bounds' sphere lies wholly outside the attenuation sphere.
    bool AffectsBounds(const FBoxSphereBounds& Bounds) const override;
    FSphere GetBoundingSphere() const override { return FSphere(Position.ToVector(), Radius); }
    float GetRadius() const override { return Radius; }
    float GetSourceRadius() const override { return SourceRadius; }
    bool IsInverseSquared() const override { return bInverseSquared; }
    void GetParameters(FParameters& Out) const override;
    // One cube shadow, unless the feature level is below SM4 or r.AllowPointLightCubemapShadows
    // is 0.
    bool GetWholeSceneShadowSetup(int32 FeatureLevel, TArray<FWholeSceneShadowSetup>& OutSetups) const override;
    bool GetPerObjectShadowSetup(const FBoxSphereBounds& SubjectBounds, FShadowSetup& OutSetup) const override;

    // The two values SetAttenuationRadius patches; the inverse uses max(radius, 0.00001).
    void SetRadius(float NewRadius);

    float Radius = 0.0f;
    float InvRadius = 0.0f;
    float FalloffExponent = 0.0f;
    float SourceRadius = 0.0f;
    float SourceLength = 0.0f;
    bool bInverseSquared = true;
};

class FSpotLightSceneProxy : public FPointLightSceneProxy {
public:
    explicit FSpotLightSceneProxy(const USpotLightComponent& Component);

    // The attenuation sphere, then the cone grown by the bounds' radius.
    bool AffectsBounds(const FBoxSphereBounds& Bounds) const override;
    FSphere GetBoundingSphere() const override;
    float GetOuterConeAngle() const override { return OuterAngle; }
    void GetParameters(FParameters& Out) const override;
    // One projected shadow along the cone.
    bool GetWholeSceneShadowSetup(int32 FeatureLevel, TArray<FWholeSceneShadowSetup>& OutSetups) const override;

    float OuterAngle = 0.0f;
    float InnerConeCos = 0.0f;
    float OuterConeCos = 0.0f;
    float ConeCosRangeInverse = 0.0f;
    float OuterConeSin = 0.0f;
    float OuterConeTanInverse = 0.0f;
    float ShaftConeCos = 0.0f;
    float ShaftCosRangeInverse = 0.0f;
};

class FDirectionalLightSceneProxy : public FLightSceneProxy {
public:
    explicit FDirectionalLightSceneProxy(const UDirectionalLightComponent& Component);

    float GetLightSourceAngle() const override { return LightSourceAngle; }
    void GetParameters(FParameters& Out) const override;
    void GetDistanceFadeParameters(int32 FeatureLevel, bool bPrecomputedLightingIsValid, float& OutStart, float& OutInvLength) const override;
    bool GetLightShaftOcclusionParameters(float& OutDarkness, float& OutDepthRange) const override;
    FVector GetLightPositionForLightShafts(const FVector& ViewOrigin) const override;
    bool ShouldCreatePerObjectShadowsForDynamicObjects() const override;
    // Near cascades plus far cascades.
    int32 GetNumViewDependentWholeSceneShadows(const FLightShadowView& View, bool bPrecomputedLightingIsValid) const override;
    // Cascade -1 is the ray-traced distance-field cascade.
    bool GetViewDependentWholeSceneShadowSetup(const FLightShadowView& View, int32 CascadeIndex, bool bPrecomputedLightingIsValid,
                                               FWholeSceneShadowSetup& OutSetup) const override;
    bool GetPerObjectShadowSetup(const FBoxSphereBounds& SubjectBounds, FShadowSetup& OutSetup) const override;
    FSphere GetShadowSplitBounds(const FLightShadowView& View, int32 CascadeIndex, bool bPrecomputedLightingIsValid,
                                 FShadowCascadeSettings* OutCascadeSettings) const override;
    bool ShouldCreateRayTracedCascade(int32 FeatureLevel, bool bPrecomputedLightingIsValid) const override;

    // The shadow radius (the "unbuilt" preview radius without valid precomputed lighting) times
    // r.Shadow.DistanceScale clamped to 0.1..2.
    float GetEffectiveWholeSceneDynamicShadowRadius(bool bPrecomputedLightingIsValid) const;
    // min(MaxCascades, the count when the radius is positive, else 0).
    int32 GetNumShadowCascades(int32 MaxCascades, bool bPrecomputedLightingIsValid) const;
    // DistanceFieldShadowDistance while mesh distance fields are generated, else 0.
    float GetDistanceFieldShadowDistance() const;
    // The distance from the view of split SplitIndex: near splits follow the exponential
    // distribution between the near clip and the effective radius, far splits between the
    // radius and FarShadowDistance.
    float GetSplitDistance(const FLightShadowView& View, int32 SplitIndex, bool bPrecomputedLightingIsValid, bool bDistanceField) const;
    // The sphere around the view frustum's slice from Near to Far; with OutCascadeSettings also
    // the slice's culling volume against the light.
    FSphere GetShadowSplitBoundsDepthRange(const FLightShadowView& View, const FVector& ViewOrigin, float Near, float Far,
                                           FShadowCascadeSettings* OutCascadeSettings) const;
    // A set-up looking along the light at a world box.
    bool GetBoxWholeSceneShadowSetup(const FBox& WorldBox, FWholeSceneShadowSetup& OutSetup) const;
    // The light-shaft override direction, normalised when not near zero.
    void SetLightShaftOverrideDirection(const FVector& NewDirection);

    float FarShadowDistance = 0.0f;
    int32 FarShadowCascadeCount = 0;
    bool bEnableLightShaftOcclusion = false;
    float OcclusionMaskDarkness = 0.0f;
    float OcclusionDepthRange = 0.0f;
    FVector LightShaftOverrideDirection;
    float WholeSceneDynamicShadowRadius = 0.0f;
    int32 DynamicShadowCascades = 0;
    float CascadeDistributionExponent = 0.0f;
    float CascadeTransitionFraction = 0.0f;
    float ShadowDistanceFadeoutFraction = 0.0f;
    bool bUseInsetShadowsForMovableObjects = false;
    float DistanceFieldShadowDistance = 0.0f;
    float LightSourceAngle = 0.0f;

private:
    // The rotation into light space that looks along the light.
    FMatrix GetLightWorldToLightRotation() const;
};

// The accumulated share of split Index among Count splits distributed with Exponent: 0 below 1,
// else sum(e^k, k < min(Index, Count)) / sum(e^k, k < Count).
float ComputeAccumulatedShadowSplitFraction(float Exponent, int32 Index, int32 Count);
