/*
 * Point light component with script-facing setters. AttenuationRadius is its reach, and it drives
 * the influence test, the bounds and the render proxy's radius. A radius change reaches the
 * renderer by one of two paths. An unshadowed light has its existing proxy patched in place. A
 * shadow-casting light has its render state flagged dirty, so the proxy is rebuilt. When older
 * packages load, legacy fields are copied forward into the current ones. Every location query goes
 * through GetLightLocation, which can substitute an override location.
 */
#include "Components/PointLightComponent.h"

#include "Actors/Actor.h"
#include "Rendering/LightSceneProxy.h"
#include "UObject/BoolProperty.h"
#include "UObject/NativeClass.h"
#include "UObject/NumericProperty.h"

IMPLEMENT_OBJECT_CLASS(UPointLightComponent, u"/Script/Engine", CLF_None) {
    Builder.Property(u"Radius", &UPointLightComponent::Radius);
    Builder.Property(u"AttenuationRadius", &UPointLightComponent::AttenuationRadius);
    Builder.Property(u"bUseInverseSquaredFalloff", FW_BIT_FIELD(UPointLightComponent, bUseInverseSquaredFalloff));
    Builder.Property(u"LightFalloffExponent", &UPointLightComponent::LightFalloffExponent);
    Builder.Property(u"SourceRadius", &UPointLightComponent::SourceRadius);
    Builder.Property(u"SourceLength", &UPointLightComponent::SourceLength);
    Builder.Function<&UPointLightComponent::SetAttenuationRadius>(u"SetAttenuationRadius", FNF_ScriptCallable, u"NewRadius");
    Builder.Function<&UPointLightComponent::SetLightFalloffExponent>(u"SetLightFalloffExponent", FNF_ScriptCallable, u"NewLightFalloffExponent");
    Builder.Function<&UPointLightComponent::SetSourceRadius>(u"SetSourceRadius", FNF_ScriptCallable, u"NewValue");
    Builder.Function<&UPointLightComponent::SetSourceLength>(u"SetSourceLength", FNF_ScriptCallable, u"NewValue");
}

namespace PointLightDetail {
// Package versions below which PostLoadFixups copies the older fields into the current ones.
constexpr int32 VersionAttenuationRadiusWasRadius = 340;
constexpr int32 VersionSourceRadiusOnLight = 300;
} // namespace PointLightDetail

// A point light starts brighter than the base light class's default intensity.
UPointLightComponent::UPointLightComponent(const FObjectInitializer& Initializer) : ULightComponent(Initializer) { Intensity = 5000.0f; }

FVector UPointLightComponent::GetLightLocation() const {
    // Bounds, the influence test and the position all read this location, so an override location
    // moves all of them together.
    return bRequiresCustomLocation ? GetOverrideLocation() : ComponentToWorld.GetTranslation();
}

void UPointLightComponent::PushRadiusToProxy() {
    const float NewRadius = AttenuationRadius;
    // The radius is captured by value, so the patch does not read the component later. The cast
    // relies on the proxy being the FPointLightSceneProxy that CreateSceneProxy makes.
    PatchSceneProxy([NewRadius](FLightSceneProxy& Proxy) { static_cast<FPointLightSceneProxy&>(Proxy).SetRadius(NewRadius); });
}

void UPointLightComponent::SendRenderTransform() {
    // The radius goes to the proxy before the base class sends the transform.
    PushRadiusToProxy();
    ULightComponent::SendRenderTransform();
}

void UPointLightComponent::OnInterpolatedPropertyChanged(FName PropertyName) {
    const bool bRadius = PropertyName == FName(u"Radius");
    if (bRadius || PropertyName == FName(u"AttenuationRadius")) {
        // Changing Radius overwrites AttenuationRadius, so the two stay equal for interpolated
        // edits.
        if (bRadius) AttenuationRadius = Radius;
        // A shadow's depth range follows the radius: only an unshadowed light can be patched.
        if (CastShadows) {
            FlagRenderStateDirty();
        } else {
            PushRadiusToProxy();
        }
        return;
    }
    if (PropertyName == FName(u"LightFalloffExponent")) {
        FlagRenderStateDirty();
        return;
    }
    ULightComponent::OnInterpolatedPropertyChanged(PropertyName);
}

void UPointLightComponent::PostLoadFixups(int32 PackageFileVersion) {
    ULightComponent::PostLoadFixups(PackageFileVersion);
    if (PackageFileVersion < PointLightDetail::VersionAttenuationRadiusWasRadius) {
        // In these older packages, the falloff flag came from the legacy InverseSquaredFalloff
        // field and the reach came from Radius.
        bUseInverseSquaredFalloff = InverseSquaredFalloff;
        AttenuationRadius = Radius;
    }
    // The base class's SourceRadius value is copied into this class's own field of the same name.
    if (PackageFileVersion < PointLightDetail::VersionSourceRadiusOnLight) SourceRadius = ULightComponent::SourceRadius;
}

bool UPointLightComponent::AffectsBounds(const FBoxSphereBounds& InBounds) const {
    // Two-sphere overlap test, compared in squared distance. For example, attenuation 500 and a
    // bounds radius of 100 give a reach of 600, so the light affects the bounds when the squared
    // distance is at most 360000.
    const float Reach = AttenuationRadius + InBounds.SphereRadius;
    return FVector::DistSquared(GetLightLocation(), InBounds.Origin) <= Reach * Reach;
}

FBox UPointLightComponent::GetBoundingBox() const {
    const FVector Location = GetLightLocation();
    // A cube whose half-size equals the attenuation radius encloses the light's reach.
    const FVector Extent(AttenuationRadius, AttenuationRadius, AttenuationRadius);
    return FBox(Location - Extent, Location + Extent);
}

FSphere UPointLightComponent::GetBoundingSphere() const { return FSphere(GetLightLocation(), AttenuationRadius); }

// A w of 1 marks the result as a position rather than a direction.
FVector4 UPointLightComponent::GetPosition() const { return FVector4(GetLightLocation(), 1.0f); }

FLightSceneProxy* UPointLightComponent::CreateSceneProxy() const { return new FPointLightSceneProxy(*this); }

void UPointLightComponent::SetAttenuationRadius(float NewRadius) {
    // A stationary light's radius is baked into its shadow map channel assignment.
    const bool bGated = IsRegistered() && !(Owner && Owner->bInUserConstructionScript);
    // Once the light is registered, only a Movable light takes a new radius. The exception is the
    // owner's construction script, which may still set it.
    if (bGated && Mobility != EComponentMobility::Movable) return;
    // An unchanged value returns early, so no render update or rebuild is triggered.
    if (IsSameFloat(NewRadius, AttenuationRadius)) return;
    AttenuationRadius = NewRadius;
    if (CastShadows) {
        FlagRenderStateDirty();
    } else {
        PushRadiusToProxy();
    }
}

void UPointLightComponent::SetLightFalloffExponent(float NewLightFalloffExponent) {
    // Render state is flagged dirty only when StoreGatedFloat returns true.
    if (StoreGatedFloat(LightFalloffExponent, NewLightFalloffExponent)) FlagRenderStateDirty();
}

void UPointLightComponent::SetSourceRadius(float NewValue) {
    if (StoreGatedFloat(SourceRadius, NewValue)) FlagRenderStateDirty();
}

void UPointLightComponent::SetSourceLength(float NewValue) {
    if (StoreGatedFloat(SourceLength, NewValue)) FlagRenderStateDirty();
}
