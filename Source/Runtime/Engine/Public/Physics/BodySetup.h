// UBodySetup: the collision description of one rigid body (a static mesh's, a brush's, a shape
// component's or one bone's): simple collision as an aggregate of spheres, boxes, capsules and
// convex hulls, the complex-collision settings its outer supplies, the default body instance,
// and the physics-engine meshes made from its cooked data. Game thread only. The setup owns its
// meshes; they go to the deferred-release lists (PhysicsEngine.h), never straight back to the
// physics engine, because a running step may still use them.
#pragma once

#include "Containers/Array.h"
#include "Containers/Map.h"
#include "Math/Box.h"
#include "Math/BoxSphereBounds.h"
#include "Math/Matrix.h"
#include "Math/Quat.h"
#include "Math/Transform.h"
#include "Math/Vector.h"
#include "Misc/Guid.h"
#include "Physics/BodyInstance.h"
#include "UObject/Object.h"

namespace physx {
class PxConvexMesh;
class PxMaterial;
class PxRigidActor;
class PxShape;
class PxTriangleMesh;
} // namespace physx
class UPrimitiveComponent;
struct FCookedDataReader;

enum EPhysicsType : uint8 { PhysType_Default = 0, PhysType_Kinematic = 1, PhysType_Simulated = 2 };
// CTF_UseSimpleAsComplex: no triangle mesh is used. CTF_UseComplexAsSimple: no simple elements;
// the triangle mesh serves simulation too.
enum ECollisionTraceFlag : uint8 { CTF_UseDefault = 0, CTF_UseSimpleAsComplex = 1, CTF_UseComplexAsSimple = 2 };
enum EBodyCollisionResponse : uint8 { BodyCollision_Enabled = 0, BodyCollision_Disabled = 1 };

// Every primitive element keeps the matrix older packages stored its placement in; it is read
// only when upgrading them.
struct FKSphereElem {
    FMatrix TM = FMatrix::Identity;
    FVector Center = FVector(0, 0, 0);
    float Radius = 1.0f;

    // World box under BoneTM (unit scale) with every size multiplied by Scale.
    FBox CalcAABB(const FTransform& BoneTM, float Scale) const;
};
DECLARE_SCRIPT_STRUCT(FKSphereElem)

struct FKBoxElem {
    FMatrix TM = FMatrix::Identity;
    FVector Center = FVector(0, 0, 0);
    FQuat Orientation = FQuat::Identity;
    float X = 1.0f, Y = 1.0f, Z = 1.0f;  // full extents along the box's own axes

    FBox CalcAABB(const FTransform& BoneTM, float Scale) const;
};
DECLARE_SCRIPT_STRUCT(FKBoxElem)

// A capsule along its own Z axis; Length is the cylinder between the caps.
struct FKSphylElem {
    FMatrix TM = FMatrix::Identity;
    FVector Center = FVector(0, 0, 0);
    FQuat Orientation = FQuat::Identity;
    float Radius = 1.0f;
    float Length = 1.0f;

    FBox CalcAABB(const FTransform& BoneTM, float Scale) const;
};
DECLARE_SCRIPT_STRUCT(FKSphylElem)

struct FKConvexElem {
    TArray<FVector> VertexData;  // hull points
    FBox ElemBox;
    FTransform Transform;
    // Cooked from VertexData, and from it with X negated, by LoadPhysicsMeshes. A copy of an
    // element does not own them (see UBodySetup::CopyPhysicsPropertiesFrom).
    physx::PxConvexMesh* ConvexMesh = nullptr;
    physx::PxConvexMesh* MirroredConvexMesh = nullptr;

    // Hulls are the only elements that honour a non-uniform scale.
    FBox CalcAABB(const FTransform& BoneTM, const FVector& Scale3D) const;
    // ElemBox from VertexData, after VertexData was filled; invalid at the origin without points.
    void UpdateElemBox();
};
DECLARE_SCRIPT_STRUCT(FKConvexElem)

struct FKAggregateGeom {
    TArray<FKSphereElem> SphereElems;
    TArray<FKBoxElem> BoxElems;
    TArray<FKSphylElem> SphylElems;
    TArray<FKConvexElem> ConvexElems;
    // Cached solid draw buffers of the convex elements; belongs to this aggregate only.
    void* RenderData = nullptr;

    int32 GetElementCount() const { return SphereElems.Num() + BoxElems.Num() + SphylElems.Num() + ConvexElems.Num(); }
    // Volume under a 3D scale: primitives scale by the smallest component, hulls by all three.
    float GetVolume(const FVector& Scale) const;
    void FreeRenderInfo() { RenderData = nullptr; }

    // The world box of every element under Transform. Spheres, boxes and capsules scale by the
    // scale component of smallest magnitude (sign kept), so they keep their shape; invalid
    // without elements.
    FBox CalcAABB(const FTransform& Transform) const;
    // Bounds around CalcAABB; the sphere is tight for a lone sphere and for hulls alone.
    FBoxSphereBounds CalcBoxSphereBounds(const FTransform& Transform) const;
};
DECLARE_SCRIPT_STRUCT(FKAggregateGeom)

class UBodySetup : public UObject {
    DECLARE_OBJECT_CLASS(UBodySetup, UObject)
public:
    explicit UBodySetup(const FObjectInitializer& Initializer);

    FKAggregateGeom AggGeom;
    FName BoneName;
    uint8 PhysicsType = PhysType_Default;  // EPhysicsType
    // The seven bits share one word in this order (bit 0 first).
    uint32 bAlwaysFullAnimWeight_DEPRECATED : 1 = false;
    uint32 bConsiderForBounds : 1 = true;
    uint32 bMeshCollideAll : 1 = false;
    uint32 bDoubleSidedGeometry : 1 = false;
    uint32 bGenerateNonMirroredCollision : 1 = true;
    uint32 bSharedCookedData : 1 = false;  // the cooked bytes belong to another setup
    uint32 bGenerateMirroredCollision : 1 = true;
    UPhysicalMaterial* PhysMaterial = nullptr;
    uint8 CollisionReponse = BodyCollision_Enabled;  // EBodyCollisionResponse
    uint8 CollisionTraceFlag = CTF_UseDefault;       // ECollisionTraceFlag
    FBodyInstance DefaultInstance;
    FWalkableSlopeOverride WalkableSlopeOverride;
    float BuildScale_DEPRECATED = 1.0f;
    FVector BuildScale3D = FVector(1, 1, 1);

    FGuid SetupGuid;  // identity of the geometry, part of the cooked data's key
    // Cooked physics data by physics format name.
    TMap<FName, TArray<uint8>> CookedData;
    TMap<FName, TArray<uint8>>* CookedDataOverride = nullptr;  // used instead of CookedData when set
    physx::PxTriangleMesh* TriangleMesh = nullptr;
    physx::PxTriangleMesh* MirroredTriangleMesh = nullptr;
    bool bPhysicsMeshesCreated = false;
    bool bHasCookedData = true;

    void OnPropertiesInitialized() override;
    void PostLoad() override;
    void BeginDestroy() override;
    void FinishDestroy() override;
    void SerializeToArchive(FArchive& Ar) override;
    int64 GetResourceSizeBytes(int32 SizeMode) override;

    // Creates the convex and triangle meshes from the cooked data (once; again after
    // ReleasePhysicsMeshes). Damaged cooked data is reported naming this setup, and the setup
    // then has no meshes.
    virtual void LoadPhysicsMeshes();
    virtual float ComputeVolume(const FVector& Scale) const;
    // Kilograms, never negative. Component null: unit scale and DefaultInstance.
    virtual float ComputeMass(UPrimitiveComponent* Component) const;
    virtual void ResetCookedData();

    // Hands every mesh to the deferred-release lists and clears the pointers.
    void ReleasePhysicsMeshes();
    // Elements, default instance, material, physics type and double-sidedness; the copied
    // convex elements own no meshes.
    void CopyPhysicsPropertiesFrom(const UBodySetup* Source);
    // One position per mesh vertex, in order; nothing when there is no triangle mesh.
    void UpdateTriangleMeshVertices(const TArray<FVector>& NewPositions);

    // One shape per simple element and one for the triangle mesh on Actor (scene type 0
    // synchronous, else asynchronous), built at BodyScale inside RelativeTM. Elements with
    // degenerate or non-finite sizes, scales or poses are skipped. The caller keeps any step
    // away from Actor meanwhile; no lock is taken. NewShapes, when given, receives the shapes.
    void AttachShapesToActor(FBodyInstance* Body, physx::PxRigidActor& Actor, int32 SceneType, const FVector& BodyScale,
                             physx::PxMaterial* SimpleMaterial, const TArray<UPhysicalMaterial*>& ComplexMaterials,
                             const FShapeCreationData& ShapeData, const FTransform& RelativeTM, TArray<physx::PxShape*>* NewShapes,
                             bool bShapeSharing);

    // The cooked bytes of a physics format, cooking them on demand; null when there are none.
    const TArray<uint8>* FindOrBuildCookedData(FName Format);
    // Whether the setup, or one of its outers, is a class default object or an archetype.
    bool IsTemplateOrInTemplate() const;

private:
    void ReleaseUnclaimedMeshes(const FCookedDataReader& Reader);
    void SerializeCookedData(FArchive& Ar);
    // Packages of file version 270 and older placed elements only through their matrices.
    void UpgradeElementsFromMatrices();
};
