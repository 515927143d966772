// UStaticMesh: a rigid mesh asset. This is the part of it the mesh components read: bounds,
// LOD count, materials, sockets, the collision body setup and light-map settings. Its render
// data, build and streaming are the static mesh rendering's and grow here as that arrives.
// Game thread only.
#pragma once

#include "Math/BoxSphereBounds.h"
#include "Math/Rotator.h"
#include "Math/Transform.h"
#include "Physics/PhysXCookedData.h"
#include "UObject/Object.h"

class UBodySetup;
class UMaterialInterface;
class UStaticMeshComponent;

// A named place on a static mesh, relative to the mesh's origin.
class UStaticMeshSocket : public UObject {
    DECLARE_OBJECT_CLASS(UStaticMeshSocket, UObject)
public:
    explicit UStaticMeshSocket(const FObjectInitializer& Initializer) : UObject(Initializer) {}

    // The socket placed on the component in world space; false (OutTransform untouched) without
    // a component.
    bool GetSocketTransform(FTransform& OutTransform, const UStaticMeshComponent* MeshComponent) const;

    FName SocketName;
    FVector RelativeLocation;
    FRotator RelativeRotation;
    FVector RelativeScale = FVector(1.0f, 1.0f, 1.0f);
};

class UStaticMesh : public UObject, public ICollisionDataProvider {
    DECLARE_OBJECT_CLASS(UStaticMesh, UObject)
public:
    explicit UStaticMesh(const FObjectInitializer& Initializer) : UObject(Initializer) {}

    // ---- Complex collision: the triangles in CollisionTriangles ----
    bool ContainsPhysicsTriMeshData(bool bUseAllTriangles) const override { return CollisionTriangles.Indices.Num() > 0; }
    // Copies CollisionTriangles; false when there are none.
    bool GetPhysicsTriMeshData(FTriMeshData& Out, bool bUseAllTriangles) const override;
    bool WantsNegXTriMesh() const override { return true; }
    FString GetMeshId() const override { return GetPathString(); }

    // Origin, extent and radius of the mesh in its own space; zero without render data.
    FBoxSphereBounds GetBounds() const { return bHasRenderData ? ExtendedBounds : FBoxSphereBounds(); }
    // 0 without render data.
    int32 GetNumLODs() const { return bHasRenderData ? NumLODs : 0; }
    // Null for an index outside the list.
    UMaterialInterface* GetMaterial(int32 MaterialIndex) const {
        return Materials.IsValidIndex(MaterialIndex) ? Materials[MaterialIndex] : nullptr;
    }
    // The first socket of that name; null when none.
    UStaticMeshSocket* FindSocket(FName InSocketName) const;

    TArray<UMaterialInterface*> Materials;
    TArray<UStaticMeshSocket*> Sockets;
    UBodySetup* BodySetup = nullptr;
    int32 LightMapResolution = 4;
    int32 LightMapCoordinateIndex = 0;

    // ---- Render data (what of it the components read) ----
    bool bHasRenderData = false;
    FBoxSphereBounds ExtendedBounds;
    int32 NumLODs = 0;
    // Texture coordinates of LOD 0's vertices.
    int32 NumTexCoordsLOD0 = 0;
    // All LODs share one set of baked lighting, so a changed LOD count keeps it valid.
    bool bLODsShareStaticLighting = false;
    FTriMeshData CollisionTriangles;
};
