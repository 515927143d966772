// The physics-level collision queries behind UWorld's traces, sweeps and overlaps: each builds
// the query filter data, asks the world's physics-engine scenes (the synchronous one, and the
// asynchronous one on request) under their read locks and converts the engine's hits into
// FHitResult / FOverlapResult. No state between queries; any thread (asynchronous batches run
// them on workers), but physical materials are looked up only on the game thread.
#pragma once

#include "Collision/CollisionQueryParams.h"
#include "Collision/HitResult.h"
#include "Containers/Array.h"
#include "CoreTypes.h"
#include "Math/Quat.h"
#include "Math/Vector.h"
#include "PxPhysics.h"

class UWorld;

// Query filter data: word 0 1 for channel queries (0 for object types); word 1 the block mask
// (or the object types); word 2 the overlap mask; word 3 the channel (or the multi flag) in bits
// 24-31 and simple (1) or complex (2) in bits 0-23.
physx::PxFilterData CreateQueryFilterData(uint8 Channel, bool bTraceComplex, const FCollisionResponseContainer& Responses,
                                          const FTraceObjectParams& ObjectParams, bool bMultiTrace);

// The physics geometry of a shape and the rotation to pose it with. Capsules lie along the
// engine's X axis, so a capsule's rotation gains a quarter turn about Y; a nearly zero shape is
// a sphere of radius 0.
physx::PxGeometry MakePhysicsGeometry(const FTraceShape& Shape, const FQuat& Rotation, FQuat& OutRotation);

// Line queries. False (and no hit) without a physics scene or for a segment not longer than
// 1e-4. Single: OutHit is reset and given TraceStart and TraceEnd first. Multi: OutHits is
// emptied first, then holds the touches and the block that ends them, sorted by time; true when
// a block ends the list.
bool RaycastTest(const UWorld* World, const FVector& Start, const FVector& End, uint8 Channel, const FTraceQueryParams& Params,
                 const FTraceResponseParams& ResponseParams, const FTraceObjectParams& ObjectParams);
bool RaycastSingle(const UWorld* World, FHitResult& OutHit, const FVector& Start, const FVector& End, uint8 Channel,
                   const FTraceQueryParams& Params, const FTraceResponseParams& ResponseParams, const FTraceObjectParams& ObjectParams);
bool RaycastMulti(const UWorld* World, TArray<FHitResult>& OutHits, const FVector& Start, const FVector& End, uint8 Channel,
                  const FTraceQueryParams& Params, const FTraceResponseParams& ResponseParams, const FTraceObjectParams& ObjectParams);

// Sweeps of a physics geometry (sphere, box, capsule or convex) with a rotation; as the line
// queries otherwise. A sweep that starts inside a shape reports it at Time 0 with the push-out
// direction and depth (unless Params.bReportInitialOverlaps is false).
bool GeomSweepTest(const UWorld* World, const physx::PxGeometry& Geometry, const FQuat& Rotation, const FVector& Start, const FVector& End,
                   uint8 Channel, const FTraceQueryParams& Params, const FTraceResponseParams& ResponseParams,
                   const FTraceObjectParams& ObjectParams);
bool GeomSweepSingle(const UWorld* World, const physx::PxGeometry& Geometry, const FQuat& Rotation, FHitResult& OutHit, const FVector& Start,
                     const FVector& End, uint8 Channel, const FTraceQueryParams& Params, const FTraceResponseParams& ResponseParams,
                     const FTraceObjectParams& ObjectParams);
bool GeomSweepMulti(const UWorld* World, const physx::PxGeometry& Geometry, const FQuat& Rotation, TArray<FHitResult>& OutHits,
                    const FVector& Start, const FVector& End, uint8 Channel, const FTraceQueryParams& Params,
                    const FTraceResponseParams& ResponseParams, const FTraceObjectParams& ObjectParams);

// Overlaps of a sphere, capsule, box or convex at a pose (false for any other geometry). The
// multi form empties OutOverlaps, merges entries of one component and body (blocking wins) and
// returns whether any overlap blocks.
bool GeomOverlapTest(const UWorld* World, const physx::PxGeometry& Geometry, const physx::PxTransform& Pose, uint8 Channel,
                     const FTraceQueryParams& Params, const FTraceResponseParams& ResponseParams, const FTraceObjectParams& ObjectParams);
bool GeomOverlapMulti(const UWorld* World, const physx::PxGeometry& Geometry, const physx::PxTransform& Pose,
                      TArray<FOverlapResult>& OutOverlaps, uint8 Channel, const FTraceQueryParams& Params,
                      const FTraceResponseParams& ResponseParams, const FTraceObjectParams& ObjectParams);
