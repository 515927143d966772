// What the query functions and the hit conversions share inside the collision layer: the filter
// callback the physics engine runs per shape, the response rule, and the conversions of engine
// hits into hit results.
#pragma once

#include "Collision/HitResult.h"
#include "Collision/CollisionQueryParams.h"
#include "Math/Quat.h"
#include "PxScene.h"
// The vector and pose conversions are the physics glue's, so that a unity batch holding files
// of both areas sees one definition of each.
#include "Physics/PhysXConversions.h"

class FPhysScene;
struct FBodyInstance;

inline physx::PxQuat ToPx(const FQuat& Q) { return physx::PxQuat(Q.X, Q.Y, Q.Z, Q.W); }

// The response a query has to a shape, as the physics engine's hit type (same numbers as
// ECollisionResponse): the weaker of the two sides for channel queries; for object-type
// queries Block when the shape's channel is wanted (a touch in multi queries, so that every
// wanted object is reported).
physx::PxQueryHitType::Enum QueryResponseToShape(const physx::PxFilterData& Query, const physx::PxFilterData& Shape);

// Whether a hit or overlap of that shape blocks: a wanted object type, or Block from both sides
// of a channel query (never on the overlap-everything channel).
bool IsBlockingResponse(const physx::PxFilterData& Query, const physx::PxFilterData& Shape);

// One per query, on its stack: the ignore list and what to drop.
class FTraceFilterCallback final : public physx::PxQueryHitFilterCallback {
public:
    explicit FTraceFilterCallback(const FIgnoredComponentIds& Ignored) : IgnoredComponentIds(Ignored) {}
    physx::PxQueryHitType::Enum preFilter(const physx::PxFilterData& QueryData, const physx::PxShape* Shape,
                                          const physx::PxRigidActor* Actor) override;
    // A hit the query starts in never blocks: it is a touch, or dropped on request.
    physx::PxQueryHitType::Enum postFilter(const physx::PxFilterData& QueryData, const physx::PxQueryHit& Hit) override;

    const FIgnoredComponentIds& IgnoredComponentIds;
    physx::PxQueryHitType::Enum LastPreFilterResult = physx::PxQueryHitType::eNONE;
    bool bDropTouches = false;
    bool bDropInitialOverlaps = false;
};

// The body behind a hit's shape (else its physics actor), or null.
FBodyInstance* BodyOfHit(const physx::PxShape* Shape, const physx::PxRigidActor* Actor);

// The body index an overlap reports: the body's index when its component reports each body on
// its own (bMultiBodyOverlap), else -1.
int32 MultiBodyOverlapIndex(const physx::PxQueryHit& Hit);

// Owner fields of a hit: Actor, Component, Item, BoneName and, when wanted on the game thread,
// the struck face's physical material.
void FillHitOwnerFields(const physx::PxQueryHit& Hit, FHitResult& OutHit, bool bWantPhysicalMaterial);

// One engine hit of a ray (QueryGeometry null) or a sweep into OutHit. QueryPose is the start
// with the query rotation.
void ConvertLocationHitToHitResult(const physx::PxQueryHit& Hit, FHitResult& OutHit, float QueryLength, const physx::PxFilterData& QueryFilter,
                                   const FVector& Start, const FVector& End, const physx::PxGeometry* QueryGeometry,
                                   const physx::PxTransform& QueryPose, bool bWantFaceIndex, bool bWantPhysicalMaterial);

// A sweep hit at distance 0 or less: the push-out direction and depth; returns bBlockingHit.
bool ConvertOverlappedShapeToImpactHit(const physx::PxQueryHit& Hit, const FVector& Start, const FVector& End, FHitResult& OutHit,
                                       const physx::PxGeometry& QueryGeometry, const physx::PxTransform& QueryPose,
                                       const physx::PxFilterData& QueryFilter, bool bWantPhysicalMaterial);

// After a sphere or capsule sweep: the struck face's own normal in place of ImpactNormal. True
// when it was replaced.
bool FindOpposingSurfaceNormal(physx::PxGeometryType::Enum QueryKind, const physx::PxQueryHit& Hit, const FVector& TraceDirection,
                               FVector& InOutImpactNormal);
