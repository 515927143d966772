// UBillboardComponent: a camera-facing sprite, a texel rectangle of a texture, that marks an actor
// in tools; it never collides and is hidden in game. Game thread only; the sprite is not owned.
#pragma once

#include "Components/PrimitiveComponent.h"

class UTexture2D;

class UBillboardComponent : public UPrimitiveComponent {
    DECLARE_OBJECT_CLASS(UBillboardComponent, UPrimitiveComponent)
public:
    explicit UBillboardComponent(const FObjectInitializer& Initializer);

    void SetSprite(UTexture2D* NewSprite);
    void SetUV(float NewU, float NewUL, float NewV, float NewVL);
    void SetSpriteAndUV(UTexture2D* NewSprite, float NewU, float NewUL, float NewV, float NewVL);

    // Built in world space: a cube around the location sized by the largest scale component
    // times the sprite's larger side in texels (1 without a sprite).
    FBoxSphereBounds ComputeBounds(const FTransform& LocalToWorld) const override;

    UTexture2D* Sprite = nullptr;
    uint32 bIsScreenSizeScaled : 1 = 0;
    float ScreenSize = 0.0025f;
    // Texel rectangle inside the texture; 0 for UL or VL means the full width or height.
    float U = 0.0f;
    float UL = 0.0f;
    float V = 0.0f;
    float VL = 0.0f;
};
