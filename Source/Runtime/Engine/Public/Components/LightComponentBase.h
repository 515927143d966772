// ULightComponentBase: what every light shares, the analytic lights and the sky light alike:
// identity for precomputed lighting, colour, intensity and the shadow switches. Game thread only.
#pragma once

#include "Components/SceneComponent.h"
#include "Math/Color.h"
#include "Misc/Guid.h"

class ULightComponentBase : public USceneComponent {
    DECLARE_OBJECT_CLASS(ULightComponentBase, USceneComponent)
public:
    explicit ULightComponentBase(const FObjectInitializer& Initializer);

    // Below file version 340 the intensity was stored as Brightness.
    void ApplyLoadFixups(int32 PackageFileVersion);
    // A copy that is not a play-in-editor copy gets a new identity.
    void AfterDuplicate(bool bDuplicateForPIE) override;
    // A new LightGuid from the platform generator; analytic lights also drop their shadow-map
    // channel.
    virtual void RegenerateLightGuid();

    // LightColor as linear colour (gamma-2.2 table).
    FLinearColor GetLightColor() const { return FLinearColor(LightColor); }
    // Gated like the analytic lights' setters (see ULightComponent::CanChangeRenderDataNow);
    // a change recreates the light's render state.
    void SetCastShadows(bool bNewValue);

    // Not static, not registered, or the owner runs its user construction script: what a setter
    // must see before it may change what the renderer shows.
    bool CanChangeRenderDataNow() const;

    // Lights check for collision where they are placed; their own bounds are a fixed small box.
    bool CollidesWhenPlacing() const override { return true; }
    FBoxSphereBounds ComputeBounds(const FTransform& LocalToWorld) const override;

    // ---- Record ----
    FGuid LightGuid;
    // Older name of the intensity, kept for old data.
    float Brightness = 3.1415927f;
    float Intensity = 3.1415927f;
    // Filter colour, gamma-encoded.
    FColor LightColor = FColor(255, 255, 255, 255);
    uint32 bAffectsWorld : 1 = 1;
    uint32 CastShadows : 1 = 1;
    uint32 CastStaticShadows : 1 = 1;
    uint32 CastDynamicShadows : 1 = 1;
    uint32 bAffectTranslucentLighting : 1 = 0;
    uint32 bPrecomputedLightingIsValid : 1 = 1;
    float IndirectLightingIntensity = 0.0f;

protected:
    // Setters store only a real change: floats compare neither less nor greater, so a NaN is no
    // change.
    static bool IsSameFloat(float A, float B) { return !(A < B) && !(A > B); }
    // Stores NewValue in Field when CanChangeRenderDataNow allows and it is a real change; true
    // when it stored.
    bool StoreGatedFloat(float& Field, float NewValue) {
        if (!CanChangeRenderDataNow() || IsSameFloat(Field, NewValue)) return false;
        Field = NewValue;
        return true;
    }
};
