#include "Components/MeshComponent.h"

#include "UObject/NativeClass.h"

// The material classes are not native yet, so the override list is not reflected.
IMPLEMENT_OBJECT_CLASS(UMeshComponent, u"/Script/Engine", CLF_None) {}

UMaterialInterface* UMeshComponent::GetMaterial(int32 ElementIndex) const {
    return OverrideMaterials.IsValidIndex(ElementIndex) ? OverrideMaterials[ElementIndex] : nullptr;
}

void UMeshComponent::SetMaterial(int32 ElementIndex, UMaterialInterface* Material) {
    if (ElementIndex < 0) return;
    if (OverrideMaterials.Num() <= ElementIndex) OverrideMaterials.SetNumZeroed(ElementIndex + 1);
    if (OverrideMaterials[ElementIndex] == Material) return;
    OverrideMaterials[ElementIndex] = Material;
    FlagRenderStateDirty();
}
