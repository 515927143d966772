// Engine hits to hit results: owner fields, time, location, normals and face index.
#include "CollisionConversion.h"

#include "Actors/Actor.h"
#include "Components/PrimitiveComponent.h"
#include "HAL/ThreadingBase.h"
#include "Physics/BodyInstance.h"
#include "Physics/BodySetup.h"
#include "Physics/PhysicalMaterial.h"

using namespace physx;

namespace {

// userData is read as an FPhysicsUserData record, and the payload is cast only when the record's
// Kind marks a physical material; otherwise the result is null.
UPhysicalMaterial* PhysicalMaterialOf(const PxMaterial* Material) {
    const auto* Record = Material ? static_cast<const FPhysicsUserData*>(Material->userData) : nullptr;
    return Record && Record->Kind == FPhysicsUserData::PhysicalMaterial ? static_cast<UPhysicalMaterial*>(Record->Payload) : nullptr;
}

// The engine material of the struck face: a triangle's own material on meshes and height
// fields, the shape's first material elsewhere.
const PxMaterial* FaceMaterial(const PxShape& Shape, PxU32 FaceIndex) {
    const PxGeometry& Geometry = Shape.getGeometry();
    // Slot 0 is the fallback for other shapes and for out-of-range faces. On a height field each
    // material entry covers two consecutive faces, so faces 6 and 7 both read Materials[3].
    PxU32 Slot = 0;
    if (Geometry.getType() == PxGeometryType::eTRIANGLEMESH && Geometry.TriangleMesh && FaceIndex < Geometry.TriangleMesh->getNbTriangles())
        Slot = Geometry.TriangleMesh->getTriangleMaterialIndex(FaceIndex);
    else if (Geometry.getType() == PxGeometryType::eHEIGHTFIELD && Geometry.HeightField && FaceIndex / 2 < Geometry.HeightField->Materials.size())
        Slot = Geometry.HeightField->Materials[FaceIndex / 2];
    return Shape.getMaterial(Slot);
}

// The reversed, unit direction of travel.
FVector AgainstTravel(const FVector& Start, const FVector& End) { return (Start - End).SafeNormal(); }

bool IsFinite(const PxVec3& V) { return V.isFinite(); }

} // namespace

// The shape's userData is checked first, and the actor's only when the shape yields no body.
FBodyInstance* BodyOfHit(const PxShape* Shape, const PxRigidActor* Actor) {
    if (FBodyInstance* Body = Shape ? FPhysicsUserData::GetBodyInstance(Shape->userData) : nullptr) return Body;
    return Actor ? FPhysicsUserData::GetBodyInstance(Actor->userData) : nullptr;
}

// Returns -1 when there is no body, no owning component, or bMultiBodyOverlap is off.
int32 MultiBodyOverlapIndex(const PxQueryHit& Hit) {
    const FBodyInstance* Body = BodyOfHit(Hit.shape, Hit.actor);
    const UPrimitiveComponent* Component = Body ? Body->OwningComponent : nullptr;
    return Component && Component->bMultiBodyOverlap ? Body->BodyIndex : -1;
}

// PhysMaterial is cleared first so no stale value survives. Actor and Component are written only
// when a component is found. The face material is looked up only on the game thread.
void FillHitOwnerFields(const PxQueryHit& Hit, FHitResult& OutHit, bool bWantPhysicalMaterial) {
    const FBodyInstance* Body = BodyOfHit(Hit.shape, Hit.actor);
    UPrimitiveComponent* Component = Body ? Body->OwningComponent : nullptr;
    OutHit.PhysMaterial.Reset();
    if (Component) {
        OutHit.Actor = Component->GetOwner();
        OutHit.Component = Component;
        if (bWantPhysicalMaterial && IsOnGameThread() && Hit.shape)
            OutHit.PhysMaterial = PhysicalMaterialOf(FaceMaterial(*Hit.shape, Hit.faceIndex));
    }
    if (Body) {
        OutHit.Item = Body->BodyIndex;
        const UBodySetup* Setup = Body->GetBodySetup();
        OutHit.BoneName = Setup ? Setup->BoneName : FName();
    } else {
        OutHit.Item = -1;
        OutHit.BoneName = FName();
    }
}

void ConvertLocationHitToHitResult(const PxQueryHit& Hit, FHitResult& OutHit, float QueryLength, const PxFilterData& QueryFilter,
                                   const FVector& Start, const FVector& End, const PxGeometry* QueryGeometry, const PxTransform& QueryPose,
                                   bool bWantFaceIndex, bool bWantPhysicalMaterial) {
    // A sweep that starts inside a shape is handed off entirely. Rays have no geometry, so a ray
    // hit at distance 0 continues here.
    if (QueryGeometry && Hit.distance <= 0) {
        ConvertOverlappedShapeToImpactHit(Hit, Start, End, OutHit, *QueryGeometry, QueryPose, QueryFilter, bWantPhysicalMaterial);
        return;
    }
    FillHitOwnerFields(Hit, OutHit, bWantPhysicalMaterial);
    OutHit.bBlockingHit = IsBlockingResponse(QueryFilter, Hit.shape->getQueryFilterData());
    OutHit.bStartPenetrating = Hit.distance <= 0;
    // Time is the fraction of the trace: a distance of 25 on a length of 100 gives 0.25, and
    // Location a quarter of the way from Start to End.
    OutHit.Time = Hit.distance / QueryLength;
    OutHit.Location = Start + (End - Start) * OutHit.Time;
    OutHit.ImpactPoint = Hit.distance > 0 ? ToEngine(Hit.position) : Start;
    const bool bEngineNormal = Hit.distance > 0;
    const FVector Normal = bEngineNormal ? ToEngine(Hit.normal).SafeNormal(1e-8f) : AgainstTravel(Start, End);
    OutHit.Normal = Normal;
    OutHit.ImpactNormal = Normal;
    OutHit.TraceStart = Start;
    OutHit.TraceEnd = End;
    // If the normalized engine normal is not unit length within 0.01 of squared length, both
    // normals fall back to the reversed direction of travel.
    if (bEngineNormal && FMath::Abs(Normal.SizeSquared() - 1.0f) >= 0.01f) {
        OutHit.Normal = AgainstTravel(Start, End);
        OutHit.ImpactNormal = OutHit.Normal;
    }
    // Only sphere and capsule sweeps refine ImpactNormal; Normal keeps the engine's value.
    if (QueryGeometry && (QueryGeometry->getType() == PxGeometryType::eSPHERE || QueryGeometry->getType() == PxGeometryType::eCAPSULE)) {
        FVector ImpactNormal = OutHit.ImpactNormal;
        if (FindOpposingSurfaceNormal(QueryGeometry->getType(), Hit, End - Start, ImpactNormal)) OutHit.ImpactNormal = ImpactNormal;
    }
    const PxGeometry& Struck = Hit.shape->getGeometry();
    // Height fields return before the FaceIndex step, so FaceIndex keeps whatever value it had;
    // 0xFFFFFFFF means no face was reported.
    if (Struck.getType() == PxGeometryType::eHEIGHTFIELD) {
        // Height-field materials are per face and always wanted, on any thread.
        if (Hit.faceIndex != 0xFFFFFFFFu) OutHit.PhysMaterial = PhysicalMaterialOf(FaceMaterial(*Hit.shape, Hit.faceIndex));
        return;
    }
    // FaceIndex is -1 unless it was requested and the face is a valid triangle of the struck mesh.
    OutHit.FaceIndex = -1;
    if (bWantFaceIndex && Struck.getType() == PxGeometryType::eTRIANGLEMESH && Struck.TriangleMesh &&
        Hit.faceIndex < Struck.TriangleMesh->getNbTriangles())
        OutHit.FaceIndex = int32(Hit.faceIndex);  // cooking keeps the source triangle order
}
