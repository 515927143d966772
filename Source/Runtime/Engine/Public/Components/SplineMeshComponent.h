// USplineMeshComponent: a static mesh bent along one cubic Hermite segment (start and end
// position and tangent, in component space), with roll, 2D scale and 2D offset interpolated
// along it. The mesh's forward axis is mapped onto the curve: a vertex's coordinate on that axis
// picks the place along the curve, and its other two coordinates are laid into the cross-section
// ("slice") there. The vertex shader bends the drawn mesh; bounds and collision triangles are
// bent here with the same slice transform. Every setter stores and flags the render state dirty.
// Game thread only.
#pragma once

#include "Components/StaticMeshComponent.h"
#include "Math/Vector2D.h"
#include "Physics/PhysXCookedData.h"
#include "UObject/NativeClassMacros.h"

class UBodySetup;
class USplineMeshComponent;

enum class ESplineMeshAxis : uint8 { X = 0, Y = 1, Z = 2, ESplineMeshAxis_MAX = 3 };
DECLARE_SCRIPT_ENUM(ESplineMeshAxis)

// The segment, in component space; roll in radians.
struct FSplineMeshParams {
    FVector StartPos = FVector(0.0f, 0.0f, 0.0f);
    FVector StartTangent = FVector(100.0f, 0.0f, 0.0f);
    FVector2D StartScale = FVector2D(1.0f, 1.0f);
    float StartRoll = 0.0f;
    FVector2D StartOffset = FVector2D(0.0f, 0.0f);
    FVector EndPos = FVector(100.0f, 0.0f, 0.0f);
    FVector EndTangent = FVector(100.0f, 0.0f, 0.0f);
    FVector2D EndScale = FVector2D(1.0f, 1.0f);
    float EndRoll = 0.0f;
    FVector2D EndOffset = FVector2D(0.0f, 0.0f);
};
DECLARE_SCRIPT_STRUCT(FSplineMeshParams)

// What the physics cooking asks the component for: the mesh's triangles, bent.
class FSplineMeshCollisionData : public ICollisionDataProvider {
public:
    explicit FSplineMeshCollisionData(const USplineMeshComponent& InOwner) : Owner(InOwner) {}
    // Answered by the mesh; false without one.
    bool ContainsPhysicsTriMeshData(bool bUseAllTriangles) const override;
    // The mesh's triangles with every vertex bent; true whenever a mesh is set, even if the mesh
    // had none to give.
    bool GetPhysicsTriMeshData(FTriMeshData& Out, bool bUseAllTriangles) const override;
    bool WantsNegXTriMesh() const override { return false; }
    // The mesh's identity with the bend appended (AppendCollisionCacheKey).
    FString GetMeshId() const override;

private:
    const USplineMeshComponent& Owner;
};

class USplineMeshComponent : public UStaticMeshComponent {
    DECLARE_OBJECT_CLASS(USplineMeshComponent, UStaticMeshComponent)
public:
    // Static, no collision profile, custom navigable geometry.
    explicit USplineMeshComponent(const FObjectInitializer& Initializer);

    // ---- Script setters and getters ----
    void SetStartAndEnd(const FVector& StartPos, const FVector& StartTangent, const FVector& EndPos, const FVector& EndTangent);
    void SetStartPosition(const FVector& Value);
    void SetStartTangent(const FVector& Value);
    void SetEndPosition(const FVector& Value);
    void SetEndTangent(const FVector& Value);
    void SetStartScale(const FVector2D& Value);
    void SetEndScale(const FVector2D& Value);
    void SetStartOffset(const FVector2D& Value);
    void SetEndOffset(const FVector2D& Value);
    void SetStartRoll(float Radians);
    void SetEndRoll(float Radians);
    // Stored normalised; a vector too short to normalise is stored as zero.
    void SetSplineUpDir(const FVector& Value);
    void SetForwardAxis(ESplineMeshAxis Axis);
    void SetBoundaryMin(float Value);
    void SetBoundaryMax(float Value);
    FVector GetStartPosition() const { return SplineParams.StartPos; }
    FVector GetStartTangent() const { return SplineParams.StartTangent; }
    FVector GetEndPosition() const { return SplineParams.EndPos; }
    FVector GetEndTangent() const { return SplineParams.EndTangent; }
    FVector2D GetStartScale() const { return SplineParams.StartScale; }
    FVector2D GetEndScale() const { return SplineParams.EndScale; }
    FVector2D GetStartOffset() const { return SplineParams.StartOffset; }
    FVector2D GetEndOffset() const { return SplineParams.EndOffset; }
    float GetStartRoll() const { return SplineParams.StartRoll; }
    float GetEndRoll() const { return SplineParams.EndRoll; }
    FVector GetSplineUpDir() const { return SplineUpDir; }
    ESplineMeshAxis GetForwardAxis() const { return ForwardAxis; }
    float GetBoundaryMin() const { return SplineBoundaryMin; }
    float GetBoundaryMax() const { return SplineBoundaryMax; }

    // ---- The bend ----
    FVector SplineMeshHermitePosition(float Alpha) const;
    // Unit length, or zero where the curve stops.
    FVector SplineMeshHermiteDirection(float Alpha) const;
    // The slice at Alpha: rotation from the curve's direction, up direction and roll, translation
    // at the (offset) curve point, scale across the curve; forward scale 1. A tangent parallel to
    // the up direction gives zero cross axes: not repaired.
    FTransform ComputeSliceTransform(float Alpha) const;
    // The slice for a mesh coordinate on the forward axis: the boundaries map onto [0, 1] when
    // they differ (by 1e-8 or more), else the mesh's own extent does; needs a mesh then.
    FTransform ComputeSliceTransformAtDistance(float Distance) const;
    // A mesh vertex in component space after bending.
    FVector BendMeshVertex(const FVector& Vertex) const;

    FBoxSphereBounds ComputeBounds(const FTransform& LocalToWorld) const override;
    // BodySetup when it holds cooked triangles or a simple shape; else none.
    UBodySetup* GetBodySetup() override;
    // A mesh-less component has nothing to build its own collision from: the body setup goes.
    void CreatePhysicsState() override;
    // Appends the bend to a mesh's identity, so bent collision is cached per bend; only while
    // BodySetup was made from the mesh's current body setup (CachedMeshBodySetupGuid).
    void AppendCollisionCacheKey(FString& InOutMeshId) const;
    const ICollisionDataProvider& GetCollisionDataProvider() const { return CollisionData; }

    // ---- Record ----
    FSplineMeshParams SplineParams;
    FVector SplineUpDir = FVector(0.0f, 0.0f, 1.0f);
    uint32 bAllowSplineEditingPerInstance : 1 = false;
    uint32 bSmoothInterpRollScale : 1 = false;
    ESplineMeshAxis ForwardAxis = ESplineMeshAxis::X;
    float SplineBoundaryMin = 0.0f;
    float SplineBoundaryMax = 0.0f;
    UBodySetup* BodySetup = nullptr;
    FGuid CachedMeshBodySetupGuid;

private:
    // The forward mapping of a mesh coordinate to Alpha.
    float AlphaAtDistance(float Distance) const;
    // The [MinT, MaxT] range of the mesh along the segment, for bounds.
    void MeshAlphaRange(float& OutMinT, float& OutMaxT) const;

    FSplineMeshCollisionData CollisionData{*this};
};
