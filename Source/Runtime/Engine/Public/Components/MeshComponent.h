// UMeshComponent: a primitive drawn from a mesh asset, with per-slot material overrides.
// Game thread only.
#pragma once

#include "Components/PrimitiveComponent.h"

class UMeshComponent : public UPrimitiveComponent {
    DECLARE_OBJECT_CLASS(UMeshComponent, UPrimitiveComponent)
public:
    explicit UMeshComponent(const FObjectInitializer& Initializer) : UPrimitiveComponent(Initializer) {}

    // The override of slot ElementIndex, or null.
    UMaterialInterface* GetMaterial(int32 ElementIndex) const override;
    // Grows the override list as needed and marks the render state dirty.
    void SetMaterial(int32 ElementIndex, UMaterialInterface* Material) override;
    int32 GetNumMaterials() const override { return OverrideMaterials.Num(); }

    TArray<UMaterialInterface*> OverrideMaterials;
};
