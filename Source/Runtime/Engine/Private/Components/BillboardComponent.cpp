#include "Components/BillboardComponent.h"

#include "UObject/BoolProperty.h"
#include "UObject/NativeClass.h"
#include "UObject/NumericProperty.h"

IMPLEMENT_OBJECT_CLASS(UBillboardComponent, u"/Script/Engine", CLF_None) {
    Builder.Property(u"bIsScreenSizeScaled", FW_BIT_FIELD(UBillboardComponent, bIsScreenSizeScaled));
    Builder.Property(u"ScreenSize", &UBillboardComponent::ScreenSize);
    Builder.Property(u"U", &UBillboardComponent::U);
    Builder.Property(u"UL", &UBillboardComponent::UL);
    Builder.Property(u"V", &UBillboardComponent::V);
    Builder.Property(u"VL", &UBillboardComponent::VL);
}

namespace {
// The larger side of the sprite's texture in texels. Textures carry no size data in this build
// yet, which counts as a texture not yet loaded.
float SpriteTexelSize(const UTexture2D* Sprite) { return Sprite ? 0.0f : 1.0f; }
} // namespace

// The default sprite, the engine's actor marker texture, is loaded with the engine's content; a
// component made before that has none.
UBillboardComponent::UBillboardComponent(const FObjectInitializer& Initializer) : UPrimitiveComponent(Initializer) {
    bHiddenInGame = true;
    bAbsoluteScale = true;
    SetCollisionProfileName(FName(u"NoCollision"));
    bGenerateOverlapEvents = false;
    bUseEditorCompositing = true;
}

void UBillboardComponent::SetSprite(UTexture2D* NewSprite) {
    Sprite = NewSprite;
    FlagRenderStateDirty();
}

void UBillboardComponent::SetUV(float NewU, float NewUL, float NewV, float NewVL) {
    U = NewU;
    UL = NewUL;
    V = NewV;
    VL = NewVL;
    FlagRenderStateDirty();
}

void UBillboardComponent::SetSpriteAndUV(UTexture2D* NewSprite, float NewU, float NewUL, float NewV, float NewVL) {
    U = NewU;
    UL = NewUL;
    V = NewV;
    VL = NewVL;
    SetSprite(NewSprite);
}

FBoxSphereBounds UBillboardComponent::ComputeBounds(const FTransform& LocalToWorld) const {
    const FVector Scale = LocalToWorld.GetScale3D();
    const float Size = FMath::Max3(Scale.X, Scale.Y, Scale.Z) * SpriteTexelSize(Sprite);
    return FBoxSphereBounds(LocalToWorld.GetTranslation(), FVector(Size, Size, Size), FMath::Sqrt(3.0f * Size * Size));
}
