/*
 * Turns a spot light's cone angles, stored in degrees, into clamped radians and uses them for the
 * light's culling test, its bounding sphere and its render proxy. The clamped getters build on one
 * another: the outer cone is held above the clamped inner cone, so every user of
 * GetClampedOuterConeAngle sees a cone strictly wider than the inner one. The setters store a
 * changed angle and mark render state dirty. They drop the change when the light is registered,
 * not movable and not inside its owner's construction script.
 */
#include "Components/SpotLightComponent.h"

#include "Actors/Actor.h"
#include "Rendering/LightSceneProxy.h"
#include "UObject/NativeClass.h"
#include "UObject/NumericProperty.h"

IMPLEMENT_OBJECT_CLASS(USpotLightComponent, u"/Script/Engine", CLF_None) {
    Builder.Property(u"InnerConeAngle", &USpotLightComponent::InnerConeAngle);
    Builder.Property(u"OuterConeAngle", &USpotLightComponent::OuterConeAngle);
    Builder.Property(u"LightShaftConeAngle", &USpotLightComponent::LightShaftConeAngle);
    Builder.Function<&USpotLightComponent::SetInnerConeAngle>(u"SetInnerConeAngle", FNF_ScriptCallable, u"NewInnerConeAngle");
    Builder.Function<&USpotLightComponent::SetOuterConeAngle>(u"SetOuterConeAngle", FNF_ScriptCallable, u"NewOuterConeAngle");
}

namespace SpotLightDetail {
// 89 degrees plus the smallest gap kept between the cones, in radians: the widest cone used.
constexpr float MaxOuterConeRadians = 1.5543431f;
constexpr float MinConeGapRadians = 0.001f;
} // namespace SpotLightDetail

USpotLightComponent::USpotLightComponent(const FObjectInitializer& Initializer) : UPointLightComponent(Initializer) {}

float USpotLightComponent::GetClampedInnerConeAngle() const {
    // Clamp passes a NaN through; the comparisons below turn it into 0.
    const float Degrees = InnerConeAngle > 0.0f ? FMath::Min(InnerConeAngle, 89.0f) : 0.0f;
    // Example: an InnerConeAngle of 120 is held to 89 degrees and returned as about 1.553 radians;
    // -10 returns 0.
    return Degrees * (PI / 180.0f);
}

float USpotLightComponent::GetClampedOuterConeAngle() const {
    using namespace SpotLightDetail;
    // Example: inner 30 and outer 20 degrees give max(0.349, 0.5236 + 0.001) = 0.5246 radians,
    // just outside the inner cone; an outer of 120 degrees is cut to MaxOuterConeRadians.
    const float Outer = FMath::Max(OuterConeAngle * (PI / 180.0f), GetClampedInnerConeAngle() + MinConeGapRadians);
    return FMath::Min(Outer, MaxOuterConeRadians);
}

float USpotLightComponent::GetClampedLightShaftConeAngle() const {
    using namespace SpotLightDetail;
    return FMath::Clamp(LightShaftConeAngle * (PI / 180.0f), MinConeGapRadians, MaxOuterConeRadians);
}

bool USpotLightComponent::AffectsBounds(const FBoxSphereBounds& InBounds) const {
    // The base point-light test runs first; only bounds that pass it get the cone test against the
    // clamped outer angle.
    if (!UPointLightComponent::AffectsBounds(InBounds)) return false;
    return SpotConeAffectsSphere(GetLightLocation(), GetForwardVector(), GetClampedOuterConeAngle(), InBounds.Origin, InBounds.SphereRadius);
}

FSphere USpotLightComponent::GetBoundingSphere() const {
    return SpotConeBoundingSphere(GetLightLocation(), GetForwardVector(), AttenuationRadius, GetClampedOuterConeAngle());
}

FLightSceneProxy* USpotLightComponent::CreateSceneProxy() const { return new FSpotLightSceneProxy(*this); }

bool USpotLightComponent::CanChangeConeNow() const {
    return (Owner && Owner->bInUserConstructionScript) || !IsRegistered() || Mobility == EComponentMobility::Movable;
}

void USpotLightComponent::SetInnerConeAngle(float NewInnerConeAngle) {
    // An unchanged angle returns early so no render-state rebuild is queued; a refused change is
    // dropped with no warning.
    if (!CanChangeConeNow() || IsSameFloat(NewInnerConeAngle, InnerConeAngle)) return;
    InnerConeAngle = NewInnerConeAngle;
    FlagRenderStateDirty();
}

void USpotLightComponent::SetOuterConeAngle(float NewOuterConeAngle) {
    if (!CanChangeConeNow() || IsSameFloat(NewOuterConeAngle, OuterConeAngle)) return;
    OuterConeAngle = NewOuterConeAngle;
    FlagRenderStateDirty();
}

// ---- Cone geometry shared with the proxy ----

bool SpotConeAffectsSphere(const FVector& Apex, const FVector& Direction, float OuterAngle, const FVector& Center, float Radius) {
    // Expects OuterAngle above zero, since the apex shift divides by its sine;
    // GetClampedOuterConeAngle never returns less than MinConeGapRadians.
    float Sin, Cos;
    FMath::SinCos(OuterAngle, Sin, Cos);
    // The apex moved back so that the cone grown by Radius passes through it.
    const FVector GrownApex = Apex - Direction * (Radius / Sin);
    const FVector ToCenter = Center - GrownApex;
    const float Along = FVector::DotProduct(ToCenter, Direction);
    // Rejects centres behind the grown apex or outside its cone by comparing squared cosines,
    // which needs Along > 0 to keep the sign.
    if (Along <= 0.0f || Along * Along < ToCenter.SizeSquared() * Cos * Cos) return false;
    // Behind the real apex the grown cone is too generous: there only the distance counts.
    const FVector FromApex = Center - Apex;
    const float Behind = -FVector::DotProduct(FromApex, Direction);
    if (Behind > 0.0f && Behind * Behind >= FromApex.SizeSquared() * Sin * Sin) return FromApex.SizeSquared() <= Radius * Radius;
    return true;
}

FSphere SpotConeBoundingSphere(const FVector& Apex, const FVector& Direction, float Radius, float OuterAngle) {
    const float Squared = Radius * Radius;
    // Centred halfway along the axis, with squared radius R²(1.25 − cos θ), the distance to the
    // rim circle at range R; this also covers the tip and the cap. Example: R 100 and θ 60 degrees
    // give sqrt(12500 − 5000) ≈ 86.6.
    return FSphere(Apex + Direction * (0.5f * Radius), FMath::Sqrt(1.25f * Squared - Squared * FMath::Cos(OuterAngle)));
}
