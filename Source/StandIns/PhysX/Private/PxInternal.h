// Shared internals of the physics stand-in: Bullet, unit and pose conversions, error reports
// and the per-scene Bullet world.
#pragma once

#include "PxCooking.h"
#include "PxD6Joint.h"
#include "PxScene.h"

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <map>
#include <utility>

namespace physx {

// Reports through the foundation's error callback (standard error when there is none).
void PxReportError(PxErrorCode::Enum Code, const char* File, int Line, const char* Format, ...)
    __attribute__((format(printf, 4, 5)));
#define FW_PX_ERROR(Code, ...) ::physx::PxReportError(::physx::PxErrorCode::Code, __FILE__, __LINE__, __VA_ARGS__)

// Refuses a non-finite argument: reports it and returns true when the caller must stop.
#define FW_PX_REFUSE_NONFINITE(Condition, What)                                                 \
    (!(Condition) ? (FW_PX_ERROR(eINVALID_PARAMETER, "%s: %s is not finite", __func__, What), true) : false)

// The simulation works in caller lengths times Scale (see PxTolerancesScale).
inline btVector3 ToBt(const PxVec3& V, PxReal Scale) { return btVector3(V.x * Scale, V.y * Scale, V.z * Scale); }
inline btVector3 ToBtDir(const PxVec3& V) { return btVector3(V.x, V.y, V.z); }
inline PxVec3 FromBt(const btVector3& V, PxReal Scale) { const PxReal Inv = 1.0f / Scale; return PxVec3(V.x() * Inv, V.y() * Inv, V.z() * Inv); }
inline PxVec3 FromBtDir(const btVector3& V) { return PxVec3(V.x(), V.y(), V.z()); }
inline btQuaternion ToBt(const PxQuat& Q) { return btQuaternion(Q.x, Q.y, Q.z, Q.w); }
inline PxQuat FromBt(const btQuaternion& Q) { return PxQuat(Q.x(), Q.y(), Q.z(), Q.w()); }
inline btTransform ToBt(const PxTransform& T, PxReal Scale) { return btTransform(ToBt(T.q), ToBt(T.p, Scale)); }
inline PxTransform FromBt(const btTransform& T, PxReal Scale) { return PxTransform(FromBt(T.getOrigin(), Scale), FromBt(T.getRotation())); }

inline bool IsUnitDirection(const PxVec3& Dir) { return Dir.isFinite() && std::fabs(Dir.magnitudeSquared() - 1) < 1e-3f; }

// Frame of the actor (not of its centre of mass) in simulation units.
btTransform ActorFrameBt(const PxRigidActor& Actor);
// World pose of a shape's Bullet geometry in simulation units.
btTransform ShapeWorldBt(const PxRigidActor& Actor, const PxShape& Shape);
// Filter attributes of an actor as the filter shader sees them.
PxFilterObjectAttributes ActorAttributes(const PxRigidActor& Actor);
// The attached shape that a contact or hit index names on an actor's collision object.
PxShape* ShapeOfPart(const PxRigidActor& Actor, int ChildIndex);
// Builds the Bullet shape of a geometry (simulation units); false for unsupported geometry.
bool BuildBulletShape(PxShape& Shape);
void DestroyBulletShape(PxShape& Shape);
// Installs the process-wide Bullet hooks (material combination, per-shape filtering).
void InstallBulletHooks();
// Simulation units per caller unit of the process's SDK (1 without one).
PxReal SdkLengthScale();

// A geometry as a Bullet shape in a temporary record (no actor), for queries.
struct FQueryShape {
    PxShape Shape;
    FQueryShape(const PxGeometry& Geometry, PxReal LengthScale) {
        Shape.Geometry = Geometry;
        Shape.LengthScale = LengthScale;
        BuildBulletShape(Shape);
    }
    ~FQueryShape() { DestroyBulletShape(Shape); }
    FQueryShape(const FQueryShape&) = delete;
    FQueryShape& operator=(const FQueryShape&) = delete;
    bool IsConvex() const { return Shape.BulletShape && Shape.BulletShape->isConvex(); }
    // World pose of the Bullet shape for the geometry at Pose.
    btTransform At(const PxTransform& Pose) const {
        const btTransform World = ToBt(Pose, Shape.LengthScale);
        return Shape.BulletOffset ? World * *Shape.BulletOffset : World;
    }
};

// Whether convex A at PoseA overlaps B (any kind) at PoseB, in simulation units, without a
// collision world (so any number of threads may ask at once). When they overlap, Direction
// (optional) gets the unit direction to move A out of B and Depth how far; against a concave
// shape the deepest of its triangles decides.
bool ConvexPenetration(const btConvexShape& A, const btTransform& PoseA, const btCollisionShape& B, const btTransform& PoseB,
                       btVector3* Direction = nullptr, btScalar* Depth = nullptr);

// A ray callback is also the box callback Bullet asks for area tests.
struct FPxCandidates : btBroadphaseRayCallback {
    std::vector<PxRigidActor*> Actors;
    bool process(const btBroadphaseProxy* Proxy) override {
        auto* Object = static_cast<btCollisionObject*>(Proxy->m_clientObject);
        if (auto* Actor = static_cast<PxRigidActor*>(Object->getUserPointer())) Actors.push_back(Actor);
        return true;
    }
};

struct FPxTouch {
    PxU32 LastStep = 0;
    PxPairFlags Flags = 0;
    PxRigidActor* Actors[2] = {nullptr, nullptr};
};

struct FPxTriggerTouch {
    PxU32 LastStep = 0;
    PxPairFlags Flags = 0;
    PxRigidActor* TriggerActor = nullptr;
    PxRigidActor* OtherActor = nullptr;
};

struct FPxSceneWorld {
    btDefaultCollisionConfiguration Configuration;
    btCollisionDispatcher Dispatcher{&Configuration};
    btDbvtBroadphase Broadphase;
    btSequentialImpulseConstraintSolver Solver;
    btDiscreteDynamicsWorld World{&Dispatcher, &Broadphase, &Solver, &Configuration};
    std::unique_ptr<btOverlapFilterCallback> Filter;
    // Shape pairs touching after the last step, for touch found/persists/lost reports.
    std::map<std::pair<PxShape*, PxShape*>, FPxTouch> Touches;
    PxU32 StepNumber = 0;
    // Events of the last step, delivered by fetchResults.
    std::vector<PxContactPairPoint> Points;
    struct FPendingPair { PxContactPairHeader Header; PxContactPair Pair; PxU32 FirstPoint; };
    std::vector<FPendingPair> Pairs;
    std::vector<PxRigidActor*> Woken, Slept;
    std::vector<PxConstraintInfo> Broken;
    // (trigger shape, other shape) pairs overlapping after the last step, and the step's
    // enter and leave reports.
    std::map<std::pair<PxShape*, PxShape*>, FPxTriggerTouch> TriggerTouches;
    std::vector<PxTriggerPair> TriggerPairs;
    // Poses of the simulated bodies before the step, to fall back on should the step produce a
    // non-finite one.
    std::vector<btTransform> PosesBefore;
};

} // namespace physx
