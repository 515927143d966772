// UArrowComponent: a coloured arrow along the component's X axis that shows a direction in tools;
// it never collides and is hidden in game. Game thread only.
#pragma once

#include "Components/PrimitiveComponent.h"
#include "Math/Color.h"

class UArrowComponent : public UPrimitiveComponent {
    DECLARE_OBJECT_CLASS(UArrowComponent, UPrimitiveComponent)
public:
    explicit UArrowComponent(const FObjectInitializer& Initializer);

    // Stored as 8-bit sRGB.
    void SetArrowColor_New(const FLinearColor& NewColor);
    void SetArrowColor_DEPRECATED(const FColor& NewColor);

    // The box of an arrow of length ArrowSize x 80 and head width 80 around its shaft.
    FBoxSphereBounds ComputeBounds(const FTransform& LocalToWorld) const override;

    FColor ArrowColor = FColor(255, 0, 0, 255);
    float ArrowSize = 1.0f;
    uint32 bIsScreenSizeScaled : 1 = 0;
    float ScreenSize = 0.0025f;
    uint32 bTreatAsASprite : 1 = 0;
};
