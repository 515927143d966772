// The world's collision entry points: each picks the physics-level query for its shape and
// passes the shared defaults for the records it does not take.
#include "Collision/WorldCollision.h"

#include "Components/PrimitiveComponent.h"
#include "Physics/PhysScene.h"
#include "PxScene.h"
#include "World/World.h"

namespace {
// Channel passed by the ...ForObjects entry points and by OverlapMulti, which take no channel of
// their own; they also pass default response params and the caller's object params.
constexpr uint8 DefaultChannel = ECC_WorldStatic;

// Copies the engine position and quaternion into a PhysX pose component by component, keeping the
// x, y, z, w order that both quaternion types share.
physx::PxTransform PoseOf(const FVector& Position, const FQuat& Rotation) {
    return physx::PxTransform(physx::PxVec3(Position.X, Position.Y, Position.Z), physx::PxQuat(Rotation.X, Rotation.Y, Rotation.Z, Rotation.W));
}

// A nearly zero shape becomes a raycast with the same params, and Rotation is then unused.
// Otherwise the sweep uses the rotation that MakePhysicsGeometry writes into GeometryRotation, not
// the caller's Rotation.
bool SweepSingleOf(const UWorld* World, FHitResult& OutHit, const FVector& Start, const FVector& End, const FQuat& Rotation, uint8 Channel,
                   const FTraceShape& Shape, const FTraceQueryParams& Params, const FTraceResponseParams& ResponseParams,
                   const FTraceObjectParams& ObjectParams) {
    if (Shape.IsNearlyZero()) return RaycastSingle(World, OutHit, Start, End, Channel, Params, ResponseParams, ObjectParams);
    FQuat GeometryRotation;
    const physx::PxGeometry Geometry = MakePhysicsGeometry(Shape, Rotation, GeometryRotation);
    return GeomSweepSingle(World, Geometry, GeometryRotation, OutHit, Start, End, Channel, Params, ResponseParams, ObjectParams);
}

// Same as SweepSingleOf, but gathers every hit into OutHits: a nearly zero shape becomes
// RaycastMulti, and any other shape becomes a geometry sweep along the rotation that
// MakePhysicsGeometry returns.
bool SweepMultiOf(const UWorld* World, TArray<FHitResult>& OutHits, const FVector& Start, const FVector& End, const FQuat& Rotation, uint8 Channel,
                  const FTraceShape& Shape, const FTraceQueryParams& Params, const FTraceResponseParams& ResponseParams,
                  const FTraceObjectParams& ObjectParams) {
    if (Shape.IsNearlyZero()) return RaycastMulti(World, OutHits, Start, End, Channel, Params, ResponseParams, ObjectParams);
    FQuat GeometryRotation;
    const physx::PxGeometry Geometry = MakePhysicsGeometry(Shape, Rotation, GeometryRotation);
    return GeomSweepMulti(World, Geometry, GeometryRotation, OutHits, Start, End, Channel, Params, ResponseParams, ObjectParams);
}

// OutOverlaps is reset first, so callers see only this query's results. Unlike the sweeps, a
// nearly zero shape is not turned into a ray; the pose combines Position with the rotation that
// MakePhysicsGeometry returns.
bool OverlapMultiOf(const UWorld* World, TArray<FOverlapResult>& OutOverlaps, const FVector& Position, const FQuat& Rotation, uint8 Channel,
                    const FTraceShape& Shape, const FTraceQueryParams& Params, const FTraceResponseParams& ResponseParams,
                    const FTraceObjectParams& ObjectParams) {
    OutOverlaps.Reset();
    FQuat GeometryRotation;
    const physx::PxGeometry Geometry = MakePhysicsGeometry(Shape, Rotation, GeometryRotation);
    return GeomOverlapMulti(World, Geometry, PoseOf(Position, GeometryRotation), OutOverlaps, Channel, Params, ResponseParams, ObjectParams);
}
// Only sphere, box, capsule and convex-mesh shapes pass this filter; other PhysX geometry, such as
// planes, triangle meshes and height fields, is never handed to a query.
bool IsQueryGeometry(physx::PxGeometryType::Enum Type) {
    return Type == physx::PxGeometryType::eSPHERE || Type == physx::PxGeometryType::eBOX || Type == physx::PxGeometryType::eCAPSULE ||
           Type == physx::PxGeometryType::eCONVEXMESH;
}

// Runs Visit(shape) for each shape of the body's actor, in the actor's order, under the read lock
// of the body's scene (the asynchronous one when the body lives there).
template <typename TVisit>
void ForEachBodyShape(const FBodyInstance& Body, TVisit Visit) {
    // A body with no sync actor is read from its async actor; when both are null, nothing is
    // visited.
    const bool bAsync = Body.SyncActor == nullptr;
    physx::PxRigidActor* const Actor = bAsync ? Body.AsyncActor : Body.SyncActor;
    if (Actor == nullptr) return;
    // A scene index of 0 skips the scene lookup, and the shapes are then read without taking any
    // lock.
    const uint32 SceneIndex = bAsync ? Body.AsyncSceneIndex : Body.SyncSceneIndex;
    physx::PxScene* const Scene = SceneIndex != 0 ? FPhysScene::FindPhysicsEngineSceneByIndex(int32(SceneIndex)) : nullptr;
    if (Scene != nullptr) Scene->lockRead();
    TArray<physx::PxShape*> Shapes;
    // The array is sized to the actor's shape count and filled in one call; null entries and
    // non-query geometry are skipped in the loop below.
    Shapes.SetNumUninitialized(int32(Actor->getNbShapes()));
    Actor->getShapes(Shapes.GetData(), physx::PxU32(Shapes.Num()));
    for (physx::PxShape* Shape : Shapes)
        if (Shape != nullptr && IsQueryGeometry(Shape->getGeometryType())) Visit(*Shape);
    // Releases the lock taken above, only after every Visit call has run, so each visitor runs
    // while the read lock is held.
    if (Scene != nullptr) Scene->unlockRead();
}

// Componentwise conversions from PhysX back to engine vectors and quaternions, used to apply a
// shape's local pose.
FVector ToVector(const physx::PxVec3& V) { return FVector(V.x, V.y, V.z); }
FQuat ToQuat(const physx::PxQuat& Q) { return FQuat(Q.x, Q.y, Q.z, Q.w); }
} // namespace

// Each line trace forwards to the matching Raycast query with default object params; the
// ForObjects forms instead take object params and use DefaultChannel with default responses.
bool UWorld::LineTraceTest(const FVector& Start, const FVector& End, ECollisionChannel Channel, const FTraceQueryParams& Params,
                           const FTraceResponseParams& ResponseParams) const {
    return RaycastTest(this, Start, End, Channel, Params, ResponseParams, FTraceObjectParams::Default());
}

bool UWorld::LineTraceSingle(FHitResult& OutHit, const FVector& Start, const FVector& End, ECollisionChannel Channel,
                             const FTraceQueryParams& Params, const FTraceResponseParams& ResponseParams) const {
    return RaycastSingle(this, OutHit, Start, End, Channel, Params, ResponseParams, FTraceObjectParams::Default());
}

bool UWorld::LineTraceSingleForObjects(FHitResult& OutHit, const FVector& Start, const FVector& End, const FTraceQueryParams& Params,
                                       const FTraceObjectParams& ObjectParams) const {
    return RaycastSingle(this, OutHit, Start, End, DefaultChannel, Params, FTraceResponseParams::Default(), ObjectParams);
}

bool UWorld::LineTraceMulti(TArray<FHitResult>& OutHits, const FVector& Start, const FVector& End, ECollisionChannel Channel,
                            const FTraceQueryParams& Params, const FTraceResponseParams& ResponseParams) const {
    return RaycastMulti(this, OutHits, Start, End, Channel, Params, ResponseParams, FTraceObjectParams::Default());
}

// Returns whether any hit was gathered, not RaycastMulti's own result: one hit in OutHits gives
// true whatever RaycastMulti returned.
bool UWorld::LineTraceMultiForObjects(TArray<FHitResult>& OutHits, const FVector& Start, const FVector& End, const FTraceQueryParams& Params,
                                      const FTraceObjectParams& ObjectParams) const {
    RaycastMulti(this, OutHits, Start, End, DefaultChannel, Params, FTraceResponseParams::Default(), ObjectParams);
    return OutHits.Num() > 0;
}

// There is no shared helper for the test form, so the nearly-zero-shape fallback to a raycast is
// repeated here.
bool UWorld::SweepTest(const FVector& Start, const FVector& End, const FQuat& Rotation, ECollisionChannel Channel, const FTraceShape& Shape,
                       const FTraceQueryParams& Params, const FTraceResponseParams& ResponseParams) const {
    if (Shape.IsNearlyZero()) return RaycastTest(this, Start, End, Channel, Params, ResponseParams, FTraceObjectParams::Default());
    FQuat GeometryRotation;
    const physx::PxGeometry Geometry = MakePhysicsGeometry(Shape, Rotation, GeometryRotation);
    return GeomSweepTest(this, Geometry, GeometryRotation, Start, End, Channel, Params, ResponseParams, FTraceObjectParams::Default());
}

bool UWorld::SweepSingle(FHitResult& OutHit, const FVector& Start, const FVector& End, const FQuat& Rotation, ECollisionChannel Channel,
                         const FTraceShape& Shape, const FTraceQueryParams& Params, const FTraceResponseParams& ResponseParams) const {
    return SweepSingleOf(this, OutHit, Start, End, Rotation, Channel, Shape, Params, ResponseParams, FTraceObjectParams::Default());
}

bool UWorld::SweepSingleForObjects(FHitResult& OutHit, const FVector& Start, const FVector& End, const FQuat& Rotation,
                                   const FTraceObjectParams& ObjectParams, const FTraceShape& Shape, const FTraceQueryParams& Params) const {
    return SweepSingleOf(this, OutHit, Start, End, Rotation, DefaultChannel, Shape, Params, FTraceResponseParams::Default(), ObjectParams);
}

bool UWorld::SweepMulti(TArray<FHitResult>& OutHits, const FVector& Start, const FVector& End, const FQuat& Rotation, ECollisionChannel Channel,
                        const FTraceShape& Shape, const FTraceQueryParams& Params, const FTraceResponseParams& ResponseParams) const {
    return SweepMultiOf(this, OutHits, Start, End, Rotation, Channel, Shape, Params, ResponseParams, FTraceObjectParams::Default());
}

// Like LineTraceMultiForObjects, this reports whether OutHits is non-empty rather than what the
// sweep returned.
bool UWorld::SweepMultiForObjects(TArray<FHitResult>& OutHits, const FVector& Start, const FVector& End, const FQuat& Rotation,
                                  const FTraceObjectParams& ObjectParams, const FTraceShape& Shape, const FTraceQueryParams& Params) const {
    SweepMultiOf(this, OutHits, Start, End, Rotation, DefaultChannel, Shape, Params, FTraceResponseParams::Default(), ObjectParams);
    return OutHits.Num() > 0;
}

// Overlaps have no nearly-zero fallback: even a zero shape goes through MakePhysicsGeometry and an
// overlap test at Position.
bool UWorld::OverlapTest(const FVector& Position, const FQuat& Rotation, ECollisionChannel Channel, const FTraceShape& Shape,
                         const FTraceQueryParams& Params, const FTraceResponseParams& ResponseParams) const {
    FQuat GeometryRotation;
    const physx::PxGeometry Geometry = MakePhysicsGeometry(Shape, Rotation, GeometryRotation);
    return GeomOverlapTest(this, Geometry, PoseOf(Position, GeometryRotation), Channel, Params, ResponseParams, FTraceObjectParams::Default());
}

bool UWorld::OverlapMultiChannel(TArray<FOverlapResult>& OutOverlaps, const FVector& Position, const FQuat& Rotation, ECollisionChannel Channel,
                                 const FTraceShape& Shape, const FTraceQueryParams& Params, const FTraceResponseParams& ResponseParams) const {
    return OverlapMultiOf(this, OutOverlaps, Position, Rotation, Channel, Shape, Params, ResponseParams, FTraceObjectParams::Default());
}

// The result is whether any overlap was found, which can differ from what OverlapMultiOf returned.
bool UWorld::OverlapMulti(TArray<FOverlapResult>& OutOverlaps, const FVector& Position, const FQuat& Rotation, const FTraceObjectParams& ObjectParams,
                          const FTraceShape& Shape, const FTraceQueryParams& Params) const {
    OverlapMultiOf(this, OutOverlaps, Position, Rotation, DefaultChannel, Shape, Params, FTraceResponseParams::Default(), ObjectParams);
    return OutOverlaps.Num() > 0;
}

// The overlaps are gathered into a local array and thrown away; only OverlapMultiOf's return value
// is reported.
bool UWorld::OverlapBlockingTest(const FVector& Position, const FQuat& Rotation, ECollisionChannel Channel, const FTraceShape& Shape,
                                 const FTraceQueryParams& Params, const FTraceResponseParams& ResponseParams) const {
    TArray<FOverlapResult> Overlaps;
    return OverlapMultiOf(this, Overlaps, Position, Rotation, Channel, Shape, Params, ResponseParams, FTraceObjectParams::Default());
}

// Sweeps each query shape of the component's body on its own. It uses the component's object type
// as the channel and the component's own channel responses, and appends the hits in shape order,
// so one object can appear once per shape that reaches it.
bool UWorld::ComponentSweepMulti(TArray<FHitResult>& OutHits, UPrimitiveComponent* Component, const FVector& Start, const FVector& End,
                                 const FQuat& Rotation, const FTraceQueryParams& Params) const {
    OutHits.Reset();
    // With no physics scene, no component or no physics body, the result is false and OutHits
    // stays empty.
    if (PhysicsScene == nullptr || Component == nullptr || !Component->BodyInstance.HasPhysicsBody()) return false;
    const uint8 Channel = Component->GetCollisionObjectType();
    const FTraceResponseParams Responses(Component->GetCollisionResponseToChannels());
    // Becomes true if the sweep of any single shape returns true.
    bool bBlocking = false;
    TArray<FHitResult> ShapeHits;
    ForEachBodyShape(Component->BodyInstance, [&](physx::PxShape& Shape) {
        // The shape's local offset is rotated into the sweep's frame and added to both ends. For
        // example, a shape at local (10,0,0) under a 90-degree yaw sweeps from Start + (0,10,0) to
        // End + (0,10,0).
        const physx::PxTransform Local = Shape.getLocalPose();
        const FVector Offset = Rotation.RotateVector(ToVector(Local.p));
        const FQuat ShapeRotation = Rotation * ToQuat(Local.q);
        if (GeomSweepMulti(this, Shape.getGeometry(), ShapeRotation, ShapeHits, Start + Offset, End + Offset, Channel, Params, Responses,
                           FTraceObjectParams::Default()))
            bBlocking = true;
        OutHits.Append(ShapeHits);
    });
    return bBlocking;
}

bool UWorld::ComponentOverlapMulti(TArray<FOverlapResult>& OutOverlaps, const UPrimitiveComponent* Component, const FVector& Position,
                                   const FQuat& Rotation, ECollisionChannel Channel, const FTraceQueryParams& Params,
                                   const FTraceObjectParams& ObjectParams) const {
    OutOverlaps.Reset();
    if (Component == nullptr || !Component->BodyInstance.HasPhysicsBody()) return false;
    // A copy, so that adding the component to the ignore list does not change the caller's params
    // and the component cannot report overlaps with itself.
    FTraceQueryParams OwnParams = Params;
    OwnParams.AddIgnoredComponent(Component);
    const FTraceResponseParams Responses(Component->GetCollisionResponseToChannels());
    // Each shape's query pose is this pose composed with the shape's local pose, so multi-shape
    // bodies keep their layout.
    const physx::PxTransform Pose = PoseOf(Position, Rotation);
    bool bBlocking = false;
    TArray<FOverlapResult> ShapeOverlaps;
    ForEachBodyShape(Component->BodyInstance, [&](physx::PxShape& Shape) {
        if (GeomOverlapMulti(this, Shape.getGeometry(), Pose.transform(Shape.getLocalPose()), ShapeOverlaps, Channel, OwnParams, Responses,
                             ObjectParams))
            bBlocking = true;
        OutOverlaps.Append(ShapeOverlaps);
    });
    return bBlocking;
}

bool UWorld::ComponentOverlapMultiOwnChannel(TArray<FOverlapResult>& OutOverlaps, const UPrimitiveComponent* Component, const FVector& Position,
                                             const FQuat& Rotation, const FTraceQueryParams& Params, const FTraceObjectParams& ObjectParams) const {
    // The component is dereferenced for its channel before ComponentOverlapMulti's own null check
    // could run, so a null component must be caught here.
    if (Component == nullptr) return false;
    // Reports any overlap at all, not the blocking result that ComponentOverlapMulti returns.
    ComponentOverlapMulti(OutOverlaps, Component, Position, Rotation, Component->GetCollisionObjectType(), Params, ObjectParams);
    return OutOverlaps.Num() > 0;
}
