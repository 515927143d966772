// UStaticMeshComponent: places one static mesh asset in the world and keeps what belongs to this
// placement rather than to the asset: per-LOD baked lighting and painted vertex colours,
// light-map resolution overrides, streaming and wireframe settings. Bounds, materials, sockets
// and the collision body come from the mesh. Game thread only.
#pragma once

#include "Components/MeshComponent.h"
#include "Math/Color.h"
#include "Misc/Guid.h"
#include "Templates/SharedPointer.h"

class UStaticMesh;

// Baked lighting of one LOD of one placement, shared with the render side. The maps themselves
// belong to the lighting build; components only hold, drop and hand on the references.
class FLightMap {
public:
    virtual ~FLightMap() = default;
};
class FShadowMap {
public:
    virtual ~FShadowMap() = default;
};

// A vertex colour painted onto one placement, found again by position and normal.
struct FPaintedVertex {
    FVector Position;
    uint8 Normal[4] = {};  // packed X, Y, Z, W
    FColor Color;          // stored B, G, R, A
};

struct FStaticMeshComponentLODInfo {
    TSharedPtr<FLightMap> LightMap;
    TSharedPtr<FShadowMap> ShadowMap;
    TArray<FPaintedVertex> PaintedVertices;
};

// Static-lighting settings of one placement, read by the lighting export.
struct FGlowmillPrimitiveSettings {
    uint32 bUseTwoSidedLighting : 1 = false;
    uint32 bShadowIndirectOnly : 1 = false;
    uint32 bUseEmissiveForStaticLighting : 1 = false;
    float EmissiveLightFalloffExponent = 8.0f;
    float EmissiveLightExplicitInfluenceRadius = 0.0f;
    float EmissiveBoost = 1.0f;
    float DiffuseBoost = 1.0f;
    float FullyOccludedSamplesFraction = 1.0f;
};

class UStaticMeshComponent : public UMeshComponent {
    DECLARE_OBJECT_CLASS(UStaticMeshComponent, UMeshComponent)
public:
    // Collision profile "BlockAllDynamic", custom navigable geometry, automatic welding.
    explicit UStaticMeshComponent(const FObjectInitializer& Initializer);

    // The same mesh again: false. A registered static component of an actor outside its
    // construction script refuses (warning on the "PIE" log) and returns false. Otherwise the
    // mesh is stored, render and physics state follow, bounds are recomputed; true.
    bool SetStaticMesh(UStaticMesh* NewMesh);
    // After replication changed StaticMesh: runs the setter's side effects for a new mesh.
    void OnRep_StaticMesh(UStaticMesh* OldStaticMesh);
    void SetForcedLodModel(int32 NewForcedLodModel);
    // The mesh's local box; outputs unchanged without a mesh.
    void GetLocalBounds(FVector& Min, FVector& Max) const;
    // Width and height of this placement's light map in texels: the override when set (and
    // non-zero), else the mesh's resolution; 0 from either falls back to the static-lighting
    // configuration's default. Both 0 without a mesh.
    void ComputeLightMapSize(int32& InOutWidth, int32& InOutHeight) const;

    void PostLoad() override;
    // Baked lighting made for another LOD count no longer fits and is dropped.
    void OnRegister() override;
    FBoxSphereBounds ComputeBounds(const FTransform& LocalToWorld) const override;
    // The override of that slot when set, else the mesh's material; null without a mesh.
    UMaterialInterface* GetMaterial(int32 ElementIndex) const override;
    int32 GetNumMaterials() const override;
    UBodySetup* GetBodySetup() override;
    // The body setup has a simple shape, or uses its complex shape as simple.
    bool HasUsableCollisionBody() const;
    FTransform GetSocketTransform(FName InSocketName, ERelativeTransformSpace TransformSpace = RTS_World) const override;
    bool DoesSocketExist(FName InSocketName) const override;
    bool HasSockets() const override;
    void ListSupportedSockets(TArray<FComponentSocketDescription>& OutSockets) const override;

    // ---- Record ----
    int32 ForcedLodModel = 0;  // 0: no forced LOD; else LOD ForcedLodModel - 1
    int32 PreviousLODLevel = 0;
    uint32 bOverrideMinLOD : 1 = false;
    int32 MinLOD = 0;
    UStaticMesh* StaticMesh = nullptr;
    uint32 bOverrideWireframeColor : 1 = false;
    FColor WireframeColorOverride = FColor(255, 255, 255, 255);
    uint32 bIgnoreInstanceForTextureStreaming : 1 = false;
    uint32 bOverrideLightMapRes : 1 = false;
    int32 OverriddenLightMapRes = 64;
    float StreamingDistanceMultiplier = 1.0f;
    int32 SubDivisionStepSize = 32;
    uint32 bUseSubDivisions : 1 = true;
    TArray<FGuid> IrrelevantLights;
    TArray<FStaticMeshComponentLODInfo> LODData;
    FGlowmillPrimitiveSettings GlowmillSettings;
};
