/*
 * Builds render-side proxies from light components and answers the renderer's questions about
 * them: reach, bounding sphere, shader parameters and shadow setups. The base proxy copies
 * component values and packs boolean options into Flags once, at construction. It keeps
 * LightToWorld, its inverse and Position consistent through SetTransform. The point proxy adds a
 * radius with a cached inverse. The spot proxy builds on the point proxy: it tests the point
 * light's sphere first and then its cone, using cone cosines precomputed in its constructor.
 */
#include "Rendering/LightSceneProxy.h"

#include "Actors/Actor.h"
#include "Components/DirectionalLightComponent.h"
#include "Components/PointLightComponent.h"
#include "Components/SpotLightComponent.h"
#include "HAL/ConsoleManager.h"
#include "HAL/ConsoleVariableTable.h"
#include "RHI.h"
#include "Rendering/LightSceneProxyShared.h"

#include <cmath>

// Bound to console variables by the rendering view registrations.
extern int32 GAllowPointLightCubemapShadows;
extern float GMaxCSMRadiusToAllowPerObjectShadows;

namespace LightSceneProxyDetail {

const FConsoleVariableRow GRows[] = {
    {u"r.Shadow.CSM.TransitionScale", EConsoleVariableKind::Float, u"1.0", CF_RenderThreadCopy,
     u"Allows to scale the cascaded shadow map transition region. Clamped within 0..2.\n0: no transition (fastest)\n1: as specific in the light settings (default)\n2: 2x larger than what was specified in the light"},
    {u"r.Shadow.DistanceScale", EConsoleVariableKind::Float, u"1.0", CF_RenderThreadCopy | CF_ScalabilitySetting,
     u"Scalability option to trade shadow distance versus performance for directional lights (clamped within a reasonable range).\n<1: shorter distance\n 1: normal (default)\n>1: larger distance"},
};
FConsoleVariableTable GTable(GRows);

} // namespace LightSceneProxyDetail

namespace LightSceneProxyShared {

// The variable is looked up by name on every call; an unregistered name returns Default instead of
// failing.
float ReadFloatVariable(const TCHAR* Name, float Default) {
    IConsoleVariable* Variable = FConsoleManager::Get().FindConsoleVariable(Name);
    return Variable ? Variable->GetFloat() : Default;
}
int32 ReadIntVariable(const TCHAR* Name, int32 Default) {
    IConsoleVariable* Variable = FConsoleManager::Get().FindConsoleVariable(Name);
    return Variable ? Variable->GetInt() : Default;
}

// A feature level outside 0..Num-1 returns false before it is used as an index, so it cannot read
// past the platform table. Only two shader platforms count as distance-field shadow platforms.
bool IsDistanceFieldShadowPlatform(int32 FeatureLevel) {
    if (FeatureLevel < 0 || FeatureLevel >= ERHIFeatureLevel::Num) return false;
    const EShaderPlatform Platform = GShaderPlatformForFeatureLevel[FeatureLevel];
    return Platform == SP_PCD3D_SM5 || Platform == SP_PS4;
}

// The rotator of the normalized direction gives the light-to-world rotation, and its inverse maps
// world space into light space. Direction ends up along the light's X axis, which is the
// FaceDirection used by the per-object and spot setups.
FMatrix WorldToLightAlong(const FVector& Direction) {
    const FVector Normal = Direction.SafeNormal(1.e-8f);
    return FMatrix::FromRotator(Normal.Rotation()).Inverse();
}

} // namespace LightSceneProxyShared

// ---- FLightSceneProxy ----

FLightSceneProxy::FLightSceneProxy(const ULightComponent& Component)
    : LightComponent(&Component),
      Color(Component.GetSceneProxyColor()),
      IndirectLightingScale(Component.IndirectLightingIntensity),
      ShadowBias(Component.ShadowBias),
      ShadowSharpen(Component.ShadowSharpen),
      MinRoughness(Component.MinRoughness),
      LightGuid(Component.LightGuid),
      ShadowMapChannel(Component.ShadowMapChannel),
      PreviewShadowMapChannel(Component.PreviewShadowMapChannel),
      StaticShadowDepthMap(&Component.StaticShadowDepthMap),
      LightFunctionScale(Component.LightFunctionScale),
      LightFunctionFadeDistance(Component.LightFunctionFadeDistance),
      LightFunctionDisabledBrightness(Component.DisabledBrightness),
      RayStartOffsetDepthScale(Component.RayStartOffsetDepthScale),
      LightType(uint8(Component.GetLightType())) {
    // Static lighting and static shadowing both require an owning actor. An owned light whose
    // mobility is neither Static nor Movable gets static shadowing without static lighting. Both
    // shadow-casting flags also require CastShadows. The reflective shadow map flag is set only
    // for directional lights that affect dynamic indirect lighting.
    const AActor* Owner = Component.GetOwner();
    const bool bCastShadows = Component.CastShadows;
    Flags = (Owner && Component.Mobility == EComponentMobility::Static ? Flag_StaticLighting : 0u) |
            (Owner && Component.Mobility != EComponentMobility::Movable ? Flag_StaticShadowing : 0u) |
            (bCastShadows && Component.CastDynamicShadows ? Flag_CastDynamicShadow : 0u) |
            (bCastShadows && Component.CastStaticShadows ? Flag_CastStaticShadow : 0u) |
            (Component.CastTranslucentShadows ? Flag_CastTranslucentShadows : 0u) |
            (Component.bCastShadowsFromCinematicObjectsOnly ? Flag_CastShadowsFromCinematicObjectsOnly : 0u) |
            (Component.bAffectTranslucentLighting ? Flag_AffectTranslucentLighting : 0u) |
            (Component.IsUsedAsAtmosphereSunLight() ? Flag_UsedAsAtmosphereSunLight : 0u) |
            (Component.bAffectDynamicIndirectLighting ? Flag_AffectDynamicIndirectLighting : 0u) |
            (Component.bAffectDynamicIndirectLighting && LightType == LightType_Directional ? Flag_HasReflectiveShadowMap : 0u) |
            (Component.bUseRayTracedDistanceFieldShadows ? Flag_UseRayTracedDistanceFieldShadows : 0u);
    // The proxy is named after the owning actor when there is one, otherwise after the component
    // itself.
    ComponentName = Owner ? Owner->GetFName() : Component.GetFName();
    LevelName = Component.GetOutermostObject()->GetFName();
}

// The radius is capped at WorldMax, so a light with an enormous radius still yields a bounded
// sphere.
FSphere FLightSceneProxy::GetBoundingSphere() const {
    return FSphere(Position.ToVector(), FMath::Min(GetRadius(), LightSceneProxyShared::WorldMax));
}

// True only for a light with static shadowing but no static lighting, that is, an owned light that
// is neither Static nor Movable.
bool FLightSceneProxy::ShouldCreatePerObjectShadowsForDynamicObjects() const {
    return HasFlag(Flag_StaticShadowing) && !HasFlag(Flag_StaticLighting);
}

// Offset is added to both the translation row and Position, and W is kept. For example, Position
// (100,0,0,1) with Offset (0,50,0) becomes (100,50,0,1). The call goes through SetTransform so
// that WorldToLight is recomputed rather than left stale.
void FLightSceneProxy::ApplyWorldOffset(const FVector& Offset) {
    FMatrix NewLightToWorld = LightToWorld;
    NewLightToWorld.M[3][0] += Offset.X;
    NewLightToWorld.M[3][1] += Offset.Y;
    NewLightToWorld.M[3][2] += Offset.Z;
    SetTransform(NewLightToWorld, FVector4(Position.X + Offset.X, Position.Y + Offset.Y, Position.Z + Offset.Z, Position.W));
}

// WorldToLight is only a cached inverse, so every change of LightToWorld must pass through here.
void FLightSceneProxy::SetTransform(const FMatrix& InLightToWorld, const FVector4& InPosition) {
    LightToWorld = InLightToWorld;
    WorldToLight = InLightToWorld.Inverse();
    Position = InPosition;
}

// ---- FPointLightSceneProxy ----

FPointLightSceneProxy::FPointLightSceneProxy(const UPointLightComponent& Component)
    : FLightSceneProxy(Component),
      FalloffExponent(Component.LightFalloffExponent),
      SourceRadius(Component.SourceRadius),
      SourceLength(Component.SourceLength),
      bInverseSquared(Component.bUseInverseSquaredFalloff) {
    SetRadius(Component.AttenuationRadius);
}

void FPointLightSceneProxy::SetRadius(float NewRadius) {
    Radius = NewRadius;
    // The divisor is clamped: a radius of 0 gives InvRadius 100000 instead of infinity, and a
    // radius of 500 gives 0.002.
    InvRadius = 1.0f / FMath::Max(NewRadius, 0.00001f);
}

bool FPointLightSceneProxy::AffectsBounds(const FBoxSphereBounds& Bounds) const {
    // Comparing squared lengths avoids a square root. A light of radius 500 and bounds of radius
    // 100 touch at any distance up to 600.
    const float Reach = Radius + Bounds.SphereRadius;
    return FVector::DistSquared(Position.ToVector(), Bounds.Origin) <= Reach * Reach;
}

void FPointLightSceneProxy::GetParameters(FParameters& Out) const {
    Out.PositionAndInvRadius = FVector4(Position.ToVector(), InvRadius);
    Out.ColorAndFalloffExponent = FVector4(Color.R, Color.G, Color.B, FalloffExponent);
    Out.NormalizedLightDirection = -GetDirection();
    // A point light's "cone" covers everything: cos of the outer angle below -1.
    Out.SpotAngles = FVector2D(-2.0f, 1.0f);
    Out.SourceRadius = SourceRadius;
    Out.SourceLength = SourceLength;
    Out.MinRoughness = MinRoughness;
}

bool FPointLightSceneProxy::GetWholeSceneShadowSetup(int32 FeatureLevel, TArray<FWholeSceneShadowSetup>& OutSetups) const {
    // No setup is added when the feature level is below SM4 or when
    // r.AllowPointLightCubemapShadows is 0.
    if (FeatureLevel < ERHIFeatureLevel::SM4 || GAllowPointLightCubemapShadows == 0) return false;
    FWholeSceneShadowSetup& Setup = OutSetups[OutSetups.AddDefaulted()];
    Setup.PreShadowTranslation = -Position.ToVector();
    Setup.WorldToLight = WorldToLight;
    // The translation is cleared because PreShadowTranslation already moves the light to the
    // origin, leaving only the rotation.
    Setup.WorldToLight.M[3][0] = Setup.WorldToLight.M[3][1] = Setup.WorldToLight.M[3][2] = 0.0f;
    Setup.Scales = FVector(1.0f, 1.0f, 1.0f);
    Setup.FaceDirection = FVector(0.0f, 0.0f, 1.0f);
    Setup.SubjectBounds = FBoxSphereBounds(FVector(), FVector(Radius, Radius, Radius), Radius);
    Setup.WAxis = FVector4(0.0f, 0.0f, 1.0f, 0.0f);
    Setup.MinLightW = 0.1f;
    Setup.MaxDistanceToCastInLightW = Radius;
    Setup.bOnePassPointLightShadow = true;
    // Ray-traced distance-field shadows need both the component flag and a supporting platform.
    Setup.bRayTracedDistanceField = HasFlag(Flag_UseRayTracedDistanceFieldShadows) && LightSceneProxyShared::IsDistanceFieldShadowPlatform(FeatureLevel);
    return true;
}

bool FPointLightSceneProxy::GetPerObjectShadowSetup(const FBoxSphereBounds& SubjectBounds, FShadowSetup& OutSetup) const {
    FVector LightPosition = Position.ToVector();
    const FVector ToSubject = SubjectBounds.Origin - LightPosition;
    float Distance = ToSubject.Size();
    const float SubjectRadius = SubjectBounds.SphereRadius;
    // Spread is the tangent of the half-angle the subject's sphere covers as seen from the light:
    // r / sqrt(d²-r²). For example, radius 30 at distance 50 gives 30/40 = 0.75, so Y and Z are
    // scaled by about 1.33. Spread is capped at 1, which is 45 degrees.
    float Spread = SubjectRadius < Distance
                       ? FMath::Min(1.0f, SubjectRadius / FMath::Sqrt((Distance - SubjectRadius) * (Distance + SubjectRadius)))
                       : 1.0f;
    // A light inside (or nearly inside) the subject looks at it from just outside instead.
    if (Distance <= 1.1f * SubjectRadius) {
        // The light is moved back along the light-to-subject line to 1.1 radii from the subject's
        // centre. For example, a subject of radius 100 with the light 50 away gets the light at
        // distance 110, with a 45-degree spread.
        LightPosition = SubjectBounds.Origin - ToSubject.SafeNormal() * (1.1f * SubjectRadius);
        Distance = 1.1f * SubjectRadius;
        Spread = 1.0f;
    }
    OutSetup.PreShadowTranslation = -LightPosition;
    OutSetup.WorldToLight = LightSceneProxyShared::WorldToLightAlong((SubjectBounds.Origin - LightPosition) / Distance);
    OutSetup.Scales = FVector(1.0f, 1.0f / Spread, 1.0f / Spread);
    OutSetup.FaceDirection = FVector(1.0f, 0.0f, 0.0f);
    // The bounds are expressed relative to the possibly moved light, matching
    // PreShadowTranslation.
    OutSetup.SubjectBounds = FBoxSphereBounds(SubjectBounds.Origin - LightPosition, SubjectBounds.BoxExtent, SubjectRadius);
    OutSetup.WAxis = FVector4(0.0f, 0.0f, 1.0f, 0.0f);
    OutSetup.MinLightW = 0.1f;
    OutSetup.MaxDistanceToCastInLightW = Radius;
    return true;
}

// ---- FSpotLightSceneProxy ----

FSpotLightSceneProxy::FSpotLightSceneProxy(const USpotLightComponent& Component) : FPointLightSceneProxy(Component) {
    const float Inner = Component.GetClampedInnerConeAngle();
    OuterAngle = Component.GetClampedOuterConeAngle();
    const float Shaft = Component.GetClampedLightShaftConeAngle();
    InnerConeCos = FMath::Cos(Inner);
    OuterConeCos = FMath::Cos(OuterAngle);
    // This maps the cosine of an angle lying between the outer and inner cones onto 0..1. For
    // example, inner 0° and outer 60° give cosines 1 and 0.5, so the inverse is 2.
    ConeCosRangeInverse = 1.0f / (InnerConeCos - OuterConeCos);
    OuterConeSin = FMath::Sin(OuterAngle);
    // Scaling Y and Z by 1/tan(outer) maps the cone edge to ±1. For example, an outer angle of 45°
    // gives 1.
    OuterConeTanInverse = 1.0f / std::tan(OuterAngle);
    ShaftConeCos = FMath::Cos(Shaft);
    // The shaft falloff runs from half the shaft angle out to the full shaft angle.
    ShaftCosRangeInverse = 1.0f / (FMath::Cos(Shaft * 0.5f) - ShaftConeCos);
}

bool FSpotLightSceneProxy::AffectsBounds(const FBoxSphereBounds& Bounds) const {
    // The cheap sphere test runs first; the cone test runs only for bounds within the radius.
    if (!FPointLightSceneProxy::AffectsBounds(Bounds)) return false;
    return SpotConeAffectsSphere(Position.ToVector(), GetDirection(), OuterAngle, Bounds.Origin, Bounds.SphereRadius);
}

// The sphere is fitted around the cone rather than the whole radius, so narrow spots get tighter
// bounds.
FSphere FSpotLightSceneProxy::GetBoundingSphere() const { return SpotConeBoundingSphere(Position.ToVector(), GetDirection(), Radius, OuterAngle); }

void FSpotLightSceneProxy::GetParameters(FParameters& Out) const {
    FPointLightSceneProxy::GetParameters(Out);
    // The point light's (-2,1) is replaced with the real cone cosine and range, so the cone
    // falloff takes effect.
    Out.SpotAngles = FVector2D(OuterConeCos, ConeCosRangeInverse);
}

// Unlike the point light, there is no feature-level or r.AllowPointLightCubemapShadows check: a
// setup is always added.
bool FSpotLightSceneProxy::GetWholeSceneShadowSetup(int32 FeatureLevel, TArray<FWholeSceneShadowSetup>& OutSetups) const {
    FWholeSceneShadowSetup& Setup = OutSetups[OutSetups.AddDefaulted()];
    Setup.PreShadowTranslation = -Position.ToVector();
    Setup.WorldToLight = LightSceneProxyShared::WorldToLightAlong(GetDirection());
    Setup.Scales = FVector(1.0f, OuterConeTanInverse, OuterConeTanInverse);
    Setup.FaceDirection = FVector(1.0f, 0.0f, 0.0f);
    Setup.SubjectBounds = FBoxSphereBounds(FVector(), FVector(Radius, Radius, Radius), Radius);
    Setup.WAxis = FVector4(0.0f, 0.0f, 0.0f, 1.0f);
    Setup.MinLightW = 0.1f;
    Setup.MaxDistanceToCastInLightW = Radius;
    Setup.bRayTracedDistanceField = HasFlag(Flag_UseRayTracedDistanceFieldShadows) && LightSceneProxyShared::IsDistanceFieldShadowPlatform(FeatureLevel);
    return true;
}
