// A primitive component with one box of collision (its own body setup) and box bounds, for tests
// that need real bodies in a world's physics scene.
#pragma once

#include "Components/PrimitiveComponent.h"
#include "Physics/BodySetup.h"
#include "UObject/NativeClass.h"
#include "UObject/ObjectInitializer.h"

class UBoxBodyTestComponent : public UPrimitiveComponent {
    DECLARE_OBJECT_CLASS(UBoxBodyTestComponent, UPrimitiveComponent)
public:
    explicit UBoxBodyTestComponent(const FObjectInitializer& Initializer) : UPrimitiveComponent(Initializer) {}
    UBodySetup* GetBodySetup() override {
        if (!Setup) {
            Setup = NewObject<UBodySetup>(this, UBodySetup::StaticClass());
            FKBoxElem Box;
            Box.X = 2.0f * HalfExtent.X;
            Box.Y = 2.0f * HalfExtent.Y;
            Box.Z = 2.0f * HalfExtent.Z;
            Setup->AggGeom.BoxElems.Add(Box);
        }
        return Setup;
    }
    FBoxSphereBounds ComputeBounds(const FTransform& LocalToWorld) const override {
        const FVector Extent = HalfExtent * LocalToWorld.GetScale3D();
        return FBoxSphereBounds(LocalToWorld.GetTranslation(), Extent, Extent.Size());
    }
    // Set before the component registers: the setup is built once.
    FVector HalfExtent = FVector(50.0f, 50.0f, 50.0f);
    UBodySetup* Setup = nullptr;
};
