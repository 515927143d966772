// Physics-engine stand-in: queries against one geometry at a pose, outside any scene (no lock
// needed, any thread). Poses and lengths are in the caller's units (the SDK's tolerance scale
// converts them, so the SDK must exist).
#pragma once

#include "PxScene.h"

namespace physx {

// What a hit should carry. The stand-in always fills position, normal and distance; eMTD
// makes a sweep that starts in overlap report the penetration (see sweep).
struct PxHitFlag {
    enum Enum : PxU32 { ePOSITION = 1, eNORMAL = 2, eDISTANCE = 4, eMTD = 1u << 9, eDEFAULT = ePOSITION | eNORMAL | eDISTANCE };
};
using PxHitFlags = PxU32;

using PxRaycastHit = PxQueryHit;
using PxSweepHit = PxQueryHit;

struct PxGeometryQuery {
    // The first hit of the ray on Geometry at Pose within MaxDistance, written to Hits[0];
    // returns the number of hits (0 or 1). A ray starting inside a solid shape hits at
    // distance 0.
    static PxU32 raycast(const PxVec3& Origin, const PxVec3& UnitDir, const PxGeometry& Geometry, const PxTransform& Pose,
                         PxReal MaxDistance, PxHitFlags Flags, PxU32 MaxHits, PxRaycastHit* Hits);
    // Moves Geometry0 (sphere, box, capsule or convex) from Pose0 along UnitDir up to Distance
    // against Geometry1 at Pose1; true with the first contact in Hit. When they overlap at the
    // start the hit has distance 0 and the normal against the direction, or with eMTD the
    // negated penetration depth as distance and the direction that separates them as normal.
    static bool sweep(const PxVec3& UnitDir, PxReal Distance, const PxGeometry& Geometry0, const PxTransform& Pose0,
                      const PxGeometry& Geometry1, const PxTransform& Pose1, PxSweepHit& Hit, PxHitFlags Flags = PxHitFlag::eDEFAULT,
                      PxReal Inflation = 0);
    // Whether Geometry0 (sphere, box, capsule or convex) and Geometry1 overlap.
    static bool overlap(const PxGeometry& Geometry0, const PxTransform& Pose0, const PxGeometry& Geometry1, const PxTransform& Pose1);
    // When Geometry0 (sphere, box, capsule or convex) and Geometry1 overlap: true, with the unit
    // Direction and the Depth to move Geometry0 by so that they only touch. Against a mesh or a
    // height field the deepest triangle decides.
    static bool computePenetration(PxVec3& Direction, PxReal& Depth, const PxGeometry& Geometry0, const PxTransform& Pose0,
                                   const PxGeometry& Geometry1, const PxTransform& Pose1);
    // Squared distance from Point to a sphere, box, capsule or convex at Pose, 0 when the point
    // is inside; ClosestPoint (optional) gets the nearest point of the geometry (the point
    // itself when inside). -1 (with an error) for other geometry.
    static PxReal pointDistance(const PxVec3& Point, const PxGeometry& Geometry, const PxTransform& Pose, PxVec3* ClosestPoint = nullptr);
    // World bounds of Geometry at Pose, grown about their centre by Inflation.
    static PxBounds3 getWorldBounds(const PxGeometry& Geometry, const PxTransform& Pose, PxReal Inflation = 1.01f);
};

} // namespace physx
