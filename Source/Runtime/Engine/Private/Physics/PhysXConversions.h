// Engine values to physics-engine values and back, component by component (same order and
// units; a physics-engine pose becomes a transform with scale 1), and the finiteness tests the
// scene applies before anything reaches the physics engine.
#pragma once

#include "Math/Quat.h"
#include "Math/Transform.h"
#include "Math/Vector.h"
#include "PxStandIn.h"

#include <cmath>

inline physx::PxVec3 ToPx(const FVector& V) { return {V.X, V.Y, V.Z}; }
inline FVector ToEngine(const physx::PxVec3& V) { return FVector(V.x, V.y, V.z); }
inline physx::PxTransform ToPx(const FTransform& T) {
    const FQuat Q = T.GetRotation();
    return physx::PxTransform(ToPx(T.GetTranslation()), physx::PxQuat(Q.X, Q.Y, Q.Z, Q.W));
}
inline FTransform ToEngine(const physx::PxTransform& T) { return FTransform(FQuat(T.q.x, T.q.y, T.q.z, T.q.w), ToEngine(T.p)); }

inline bool IsFinite(const FVector& V) { return std::isfinite(V.X) && std::isfinite(V.Y) && std::isfinite(V.Z); }
inline bool IsFinite(const FTransform& T) {
    const FQuat Q = T.GetRotation();
    return IsFinite(T.GetTranslation()) && std::isfinite(Q.X) && std::isfinite(Q.Y) && std::isfinite(Q.Z) && std::isfinite(Q.W);
}
inline bool IsFiniteWithScale(const FTransform& T) { return IsFinite(T) && IsFinite(T.GetScale3D()); }
