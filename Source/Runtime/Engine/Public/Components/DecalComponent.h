// UDecalComponent: a material projected into the scene (a deferred decal). The render scene
// keeps a record of it (FDeferredDecalProxy) while it is in the scene; every change rebuilds
// the record. Game thread only.
#pragma once

#include "Components/SceneComponent.h"
#include "Tick/TimerManager.h"

class UMaterialInterface;
class UDecalComponent;

// The scene's copy of a decal.
struct FDeferredDecalProxy {
    explicit FDeferredDecalProxy(const UDecalComponent& InComponent);

    const UDecalComponent* Component = nullptr;
    // The material drawn (not owned).
    UMaterialInterface* DecalMaterial = nullptr;
    FTransform ComponentTrans;
    bool DrawInGame = false;
    bool bOwnerSelected = false;
    int32 SortOrder = 0;
};

class UDecalComponent : public USceneComponent {
    DECLARE_OBJECT_CLASS(UDecalComponent, USceneComponent)
public:
    void CreateRenderState_Concurrent() override;
    void SendRenderTransform() override;
    void DestroyRenderState_Concurrent() override;
    // Zero bounds at the decal's location.
    FBoxSphereBounds ComputeBounds(const FTransform& LocalToWorld) const override;

    // Owned by the scene that asked.
    FDeferredDecalProxy* CreateSceneProxy() const { return new FDeferredDecalProxy(*this); }
    int32 GetNumMaterials() const { return 1; }
    UMaterialInterface* GetMaterial(int32 ElementIndex) const { return ElementIndex == 0 ? DecalMaterial : nullptr; }
    // Element 0 only.
    void SetMaterial(int32 ElementIndex, UMaterialInterface* Material);
    // Appends DecalMaterial, also when null.
    void GetUsedMaterials(TArray<UMaterialInterface*>& OutMaterials) const { OutMaterials.Add(DecalMaterial); }

    // Store and rebuild, without comparing.
    void SetDecalMaterial(UMaterialInterface* NewDecalMaterial);
    UMaterialInterface* GetDecalMaterial() const { return DecalMaterial; }
    void SetSortOrder(int32 Value);
    // Destroys the component after LifeSpan seconds, replacing a pending life span; 0 or less
    // cancels it. Nothing without a world.
    void SetLifeSpan(float LifeSpan);

    // Not owned (an asset).
    UMaterialInterface* DecalMaterial = nullptr;
    int32 SortOrder = 0;
    // Written by the scene while the decal is in it.
    FDeferredDecalProxy* SceneProxy = nullptr;
    FTimerHandle TimerHandle_DestroyDecalComponent;

private:
    void LifeSpanCallback();
};
