/*
 * Registers UArrowComponent's size, screen-size scaling and sprite switches for reflection and
 * sets up an arrow primitive that is hidden in game, has no collision and raises no overlap
 * events. The colour setters store the colour and flag the render state for rebuilding, and
 * ComputeBounds sizes a box from ArrowSize.
 */
#include "Components/ArrowComponent.h"

#include "UObject/BoolProperty.h"
#include "UObject/NativeClass.h"
#include "UObject/NumericProperty.h"

IMPLEMENT_OBJECT_CLASS(UArrowComponent, u"/Script/Engine", CLF_None) {
    Builder.Property(u"ArrowSize", &UArrowComponent::ArrowSize);
    Builder.Property(u"bIsScreenSizeScaled", FW_BIT_FIELD(UArrowComponent, bIsScreenSizeScaled));
    Builder.Property(u"ScreenSize", &UArrowComponent::ScreenSize);
    Builder.Property(u"bTreatAsASprite", FW_BIT_FIELD(UArrowComponent, bTreatAsASprite));
}

namespace {
// The arrow proxy draws a shaft of ArrowSize x this length and a head this wide.
constexpr float ArrowUnitLength = 80.0f;
} // namespace

UArrowComponent::UArrowComponent(const FObjectInitializer& Initializer) : UPrimitiveComponent(Initializer) {
    bHiddenInGame = true;
    SetCollisionProfileName(FName(u"NoCollision"));
    bGenerateOverlapEvents = false;
    bUseEditorCompositing = true;
}

void UArrowComponent::SetArrowColor_New(const FLinearColor& NewColor) {
    // Converted through ToFColor(true); the render state is flagged because the colour is part of
    // what it holds.
    ArrowColor = NewColor.ToFColor(true);
    FlagRenderStateDirty();
}

void UArrowComponent::SetArrowColor_DEPRECATED(const FColor& NewColor) {
    // Stores the colour unconverted and then flags the render state, like SetArrowColor_New.
    ArrowColor = NewColor;
    FlagRenderStateDirty();
}

FBoxSphereBounds UArrowComponent::ComputeBounds(const FTransform& LocalToWorld) const {
    // For ArrowSize 1: Length is 80, the box is centred at (120,0,0) with extent (120,80,80),
    // covering X from 0 to 240, and its sphere radius is sqrt(27200), about 164.9, before
    // LocalToWorld is applied.
    const float Length = ArrowSize * ArrowUnitLength;
    const FVector Extent(1.5f * Length, ArrowUnitLength, ArrowUnitLength);
    return FBoxSphereBounds(FVector(1.5f * Length, 0, 0), Extent, Extent.Size()).TransformBy(LocalToWorld);
}
