// Moving a body: poses, velocities, forces and impulses, sleep, gravity and the switch between
// simulated and kinematic. Reads run under the scene read lock and writes under the write lock,
// through the body's lock routines. Engine units: centimetres, kilograms, degrees.
#include "Physics/BodyInstance.h"

#include "Math/MathUtility.h"
#include "Physics/PhysScene.h"
#include "Physics/PhysSubstepping.h"
#include "Physics/PhysicsSettings.h"
#include "PhysXConversions.h"
#include "PxPhysics.h"
#include "PxScene.h"

#include <cmath>

namespace {

// Engine angular velocities are in degrees per second and the physics engine's are in radians per
// second; these convert between the two.
constexpr float BodyDegreesToRadians = 0.017453292f;
constexpr float BodyRadiansToDegrees = 57.295779513f;

bool IsKinematicBody(const physx::PxRigidDynamic& Body) { return (Body.getRigidBodyFlags() & physx::PxRigidBodyFlag::eKINEMATIC) != 0; }

// A pose the physics engine accepts: finite, with a rotation of unit length.
bool IsValidEnginePose(const physx::PxTransform& Pose) {
    if (!Pose.p.isFinite()) return false;
    const physx::PxQuat& Q = Pose.q;
    if (!std::isfinite(Q.x) || !std::isfinite(Q.y) || !std::isfinite(Q.z) || !std::isfinite(Q.w)) return false;
    // The rotation's length must lie within 0.0001 of 1: (0,0,0,1.00005) passes and (0,0,0,0.999)
    // is rejected.
    const float Length = std::sqrt(Q.x * Q.x + Q.y * Q.y + Q.z * Q.z + Q.w * Q.w);
    return std::fabs(Length - 1.0f) < 0.0001f;
}

// Only NaN is detected here; infinite translation or rotation is rejected after conversion by
// IsValidEnginePose.
bool ContainsNaN(const FTransform& Transform) {
    const FVector T = Transform.GetTranslation(), S = Transform.GetScale3D();
    const FQuat Q = Transform.GetRotation();
    for (float Value : {T.X, T.Y, T.Z, S.X, S.Y, S.Z, Q.X, Q.Y, Q.Z, Q.W})
        if (std::isnan(Value)) return true;
    return false;
}

// The physics scene a body's synchronous (else asynchronous) actor lives in.
FPhysScene* PhysSceneOf(const FBodyInstance& Body) {
    // A scene index of 0 means no scene and yields null; otherwise the FPhysScene is recovered
    // from the engine scene's userData.
    const uint32 Index = Body.SyncActor != nullptr ? Body.SyncSceneIndex : Body.AsyncSceneIndex;
    physx::PxScene* Scene = Index != 0 ? FPhysScene::FindPhysicsEngineSceneByIndex(int32(Index)) : nullptr;
    return Scene != nullptr ? static_cast<FPhysScene*>(Scene->userData) : nullptr;
}

} // namespace

// ---- Transforms ----

FTransform FBodyInstance::GetWorldTransform() const {
    FTransform Result;
    RunUnderSceneReadLock([&] { Result = GetWorldTransform_AssumesLocked(); });
    return Result;
}

// Prefers the synchronous actor; with neither actor, a default-constructed transform is returned.
FTransform FBodyInstance::GetWorldTransform_AssumesLocked() const {
    const physx::PxRigidActor* Actor = SyncActor != nullptr ? SyncActor : AsyncActor;
    return Actor != nullptr ? ToEngine(Actor->getGlobalPose()) : FTransform();
}

void FBodyInstance::SetBodyTransform(const FTransform& NewTransform, bool bTeleport) {
    // A transform with NaN, or one that converts to an invalid pose, is dropped silently and
    // nothing moves.
    if (ContainsNaN(NewTransform)) return;
    physx::PxRigidActor* Actor = SyncActor != nullptr ? SyncActor : AsyncActor;
    if (Actor == nullptr) return;
    const physx::PxTransform Pose = ToPx(NewTransform);
    if (!IsValidEnginePose(Pose)) return;
    physx::PxRigidDynamic* Dynamic = Actor->isRigidDynamic();
    if (Dynamic != nullptr && IsKinematicBody(*Dynamic) && !bTeleport) {
        // A kinematic move sweeps the body to its target during the next step, so it pushes what
        // it meets; the scene buffers it for sub-steps when it sub-steps.
        if (FPhysScene* PhysScene = PhysSceneOf(*this)) PhysScene->SetBodyKinematicTarget(*this, NewTransform, true);
        return;
    }
    // Static bodies, simulating bodies and teleports have their pose set directly. Both actors are
    // set under the write locks so the synchronous and asynchronous copies stay in the same place.
    RunUnderSceneWriteLocks([&] {
        for (physx::PxRigidActor* Each : {SyncActor, AsyncActor})
            if (Each != nullptr) Each->setGlobalPose(Pose);
    });
}

// ---- Velocities ----

void FBodyInstance::SetLinearVelocity(const FVector& Velocity, bool bAddToCurrent) {
    // With bAddToCurrent the given velocity is added to the engine's current one. The true
    // argument wakes the body. Without a rigid body nothing happens.
    RunOnRigidBody(
        [&](physx::PxRigidDynamic& Body) {
            physx::PxVec3 NewVelocity = ToPx(Velocity);
            if (bAddToCurrent) NewVelocity = NewVelocity + Body.getLinearVelocity();
            Body.setLinearVelocity(NewVelocity, true);
        },
        true);
}

FVector FBodyInstance::GetLinearVelocity() const {
    FVector Velocity(0, 0, 0);
    RunOnRigidBody([&](physx::PxRigidDynamic& Body) { Velocity = ToEngine(Body.getLinearVelocity()); }, false);
    return Velocity;
}

void FBodyInstance::SetAngularVelocity(const FVector& DegreesPerSecond, bool bAddToCurrent) {
    RunOnRigidBody(
        [&](physx::PxRigidDynamic& Body) {
            // Degrees are converted before the addition because the current velocity is in
            // radians; 180 deg/s about Z becomes about 3.1416 rad/s.
            physx::PxVec3 NewVelocity = ToPx(DegreesPerSecond) * BodyDegreesToRadians;
            if (bAddToCurrent) NewVelocity = NewVelocity + Body.getAngularVelocity();
            Body.setAngularVelocity(NewVelocity, true);
        },
        true);
}

FVector FBodyInstance::GetAngularVelocity() const {
    FVector Velocity(0, 0, 0);
    RunUnderSceneReadLock([&] { Velocity = GetAngularVelocity_AssumesLocked(); });
    return Velocity;
}

FVector FBodyInstance::GetAngularVelocity_AssumesLocked() const {
    const physx::PxRigidDynamic* Body = GetRigidDynamic();
    // Converted back to degrees per second; zero when there is no rigid dynamic.
    return Body != nullptr ? ToEngine(Body->getAngularVelocity() * BodyRadiansToDegrees) : FVector(0, 0, 0);
}

FVector FBodyInstance::GetVelocityAtPoint_AssumesLocked(const FVector& Point) const {
    const physx::PxRigidDynamic* Body = GetRigidDynamic();
    // The result includes the rotational part, so a spinning body reports different velocities at
    // different points.
    return Body != nullptr ? ToEngine(physx::PxRigidBodyExt::getVelocityAtPos(*Body, ToPx(Point))) : FVector(0, 0, 0);
}

// ---- Forces and impulses ----
// Kinematic bodies ignore them: the physics engine would refuse each one with an error.

void FBodyInstance::AddForce(const FVector& Force, bool bAllowSubstepping, bool bAccelChange) {
    // Forces and torques are handed to the owning FPhysScene rather than applied here, with the
    // substepping and acceleration flags passed through. With no rigid dynamic, a kinematic body
    // or no scene, the call does nothing.
    physx::PxRigidDynamic* Body = GetRigidDynamic();
    FPhysScene* PhysScene = PhysSceneOf(*this);
    if (Body == nullptr || IsKinematicBody(*Body) || PhysScene == nullptr) return;
    PhysScene->AddForceToBody(*this, Force, nullptr, bAllowSubstepping, bAccelChange);
}

void FBodyInstance::AddForceAtPosition(const FVector& Force, const FVector& Position, bool bAllowSubstepping) {
    physx::PxRigidDynamic* Body = GetRigidDynamic();
    FPhysScene* PhysScene = PhysSceneOf(*this);
    if (Body == nullptr || IsKinematicBody(*Body) || PhysScene == nullptr) return;
    // Position-based forces never use acceleration mode; false is always passed for it.
    PhysScene->AddForceToBody(*this, Force, &Position, bAllowSubstepping, false);
}

void FBodyInstance::AddTorque(const FVector& Torque, bool bAllowSubstepping, bool bAccelChange) {
    physx::PxRigidDynamic* Body = GetRigidDynamic();
    FPhysScene* PhysScene = PhysSceneOf(*this);
    if (Body == nullptr || IsKinematicBody(*Body) || PhysScene == nullptr) return;
    PhysScene->AddTorqueToBody(*this, Torque, bAllowSubstepping, bAccelChange);
}

void FBodyInstance::AddRadialForce(const FVector& Origin, float Radius, float Strength, ERadialImpulseFalloff Falloff, bool bAccelChange,
                                   bool bAllowSubstepping) {
    physx::PxRigidDynamic* Body = GetRigidDynamic();
    FPhysScene* PhysScene = PhysSceneOf(*this);
    if (Body == nullptr || IsKinematicBody(*Body) || PhysScene == nullptr) return;
    PhysScene->AddRadialForceToBody(*this, Origin, Radius, Strength, Falloff, bAccelChange, bAllowSubstepping);
}

void FBodyInstance::AddImpulse(const FVector& Impulse, bool bVelChange) {
    // Unlike forces, impulses go straight onto the body under the write lock. Non-finite input is
    // rejected before locking, and bVelChange makes the change ignore mass.
    if (!IsFinite(Impulse)) return;
    RunOnRigidBody(
        [&](physx::PxRigidDynamic& Body) {
            if (IsKinematicBody(Body)) return;
            Body.addForce(ToPx(Impulse), bVelChange ? physx::PxForceMode::eVELOCITY_CHANGE : physx::PxForceMode::eIMPULSE, true);
        },
        true);
}

void FBodyInstance::AddImpulseAtPosition(const FVector& Impulse, const FVector& Position) {
    if (!IsFinite(Impulse) || !IsFinite(Position)) return;
    RunOnRigidBody(
        [&](physx::PxRigidDynamic& Body) {
            if (IsKinematicBody(Body)) return;
            // The world-space centre of mass is the lever-arm origin: torque = (Position - centre)
            // × impulse. An impulse (0,0,10) applied 100 cm along X from the centre gives torque
            // (0,-1000,0).
            const physx::PxVec3 CenterOfMass = Body.getGlobalPose().transform(Body.getCMassLocalPose().p);
            Body.addForce(ToPx(Impulse), physx::PxForceMode::eIMPULSE, true);
            Body.addTorque((ToPx(Position) - CenterOfMass).cross(ToPx(Impulse)), physx::PxForceMode::eIMPULSE, true);
        },
        true);
}

void FBodyInstance::AddAngularImpulse(const FVector& AngularImpulse, bool bVelChange) {
    if (!IsFinite(AngularImpulse)) return;
    RunOnRigidBody(
        [&](physx::PxRigidDynamic& Body) {
            if (IsKinematicBody(Body)) return;
            Body.addTorque(ToPx(AngularImpulse), bVelChange ? physx::PxForceMode::eVELOCITY_CHANGE : physx::PxForceMode::eIMPULSE, true);
        },
        true);
}

void FBodyInstance::AddRadialImpulse(const FVector& Origin, float Radius, float Strength, ERadialImpulseFalloff Falloff, bool bVelChange) {
    // Non-finite origin, radius or strength is rejected; falloff and distance handling are left to
    // AddRadialImpulseToPxRigidBody.
    if (!IsFinite(Origin) || !std::isfinite(Radius) || !std::isfinite(Strength)) return;
    RunOnRigidBody(
        [&](physx::PxRigidDynamic& Body) { AddRadialImpulseToPxRigidBody(Body, Origin, Radius, Strength, Falloff, bVelChange); }, true);
}

// ---- Sleep, gravity and simulation ----

void FBodyInstance::Wake() {
    RunOnRigidBody(
        [](physx::PxRigidDynamic& Body) {
            // Kinematic bodies are never woken or put to sleep by this method or by PutToSleep.
            if (!IsKinematicBody(Body)) Body.wakeUp();
        },
        true);
}

void FBodyInstance::PutToSleep() {
    RunOnRigidBody(
        [](physx::PxRigidDynamic& Body) {
            if (!IsKinematicBody(Body)) Body.putToSleep();
        },
        true);
}

bool FBodyInstance::IsAwake() const {
    bool bAwake = false;
    // Reports false when there is no rigid dynamic.
    RunOnRigidDynamic([&](physx::PxRigidDynamic& Body) { bAwake = !Body.isSleeping(); }, false);
    return bAwake;
}

bool FBodyInstance::IsDynamic() const {
    bool bDynamic = false;
    // True whenever a rigid dynamic exists, whether kinematic or simulated.
    RunUnderSceneReadLock([&] { bDynamic = GetRigidDynamic() != nullptr; });
    return bDynamic;
}

void FBodyInstance::SetGravityEnabled(bool bEnabled) {
    // Repeating the current value returns early and skips the wake. The stored flag changes even
    // when there is no body.
    if (bool(bEnableGravity) == bEnabled) return;
    bEnableGravity = bEnabled;
    RunOnRigidBody(
        [&](physx::PxRigidDynamic& Body) {
            Body.setGravityDisabled(!bEnabled);
            // Turning gravity on wakes a non-kinematic body so that a sleeping body at rest starts
            // to fall.
            if (bEnabled && !IsKinematicBody(Body)) Body.wakeUp();
        },
        true);
}

void FBodyInstance::SetBodySimulatePhysics(bool bSimulate, bool bMaintainBlendWeight) {
    bSimulatePhysics = bSimulate;
    // Unless asked to keep it, the blend weight snaps to 1 when simulating and 0 when not.
    if (!bMaintainBlendWeight) PhysicsBlendWeight = bSimulate ? 1.0f : 0.0f;
    ApplySimulationState();
}

void FBodyInstance::ApplySimulationState() {
    // The state applied comes from IsSimulatingPhysics, not directly from bSimulatePhysics.
    const bool bSimulate = IsSimulatingPhysics();
    const bool bApplied = RunOnRigidDynamic(
        [&](physx::PxRigidDynamic& Body) {
            Body.setRigidBodyFlag(physx::PxRigidBodyFlag::eKINEMATIC, !bSimulate);
            // Continuous collision detection is enabled only for a simulated body with bUseCCD
            // set.
            Body.setRigidBodyFlag(physx::PxRigidBodyFlag::eENABLE_CCD, bSimulate && bUseCCD);
            if (bSimulatePhysics && bStartAwake) Body.wakeUp();
        },
        true);
    // Without a rigid dynamic the stored state is left alone. Otherwise blend weight and
    // bSimulatePhysics are set to the applied state, which replaces any weight that
    // SetBodySimulatePhysics kept.
    if (!bApplied) return;
    PhysicsBlendWeight = bSimulate ? 1.0f : 0.0f;
    bSimulatePhysics = bSimulate;
}

// ---- Degrees of freedom ----

EDOFMode FBodyInstance::GetEffectiveDOFMode(EDOFMode Mode) const {
    // Only Default is resolved, through the project setting; an unrecognised setting leaves
    // Default.
    if (Mode != EDOFMode::Default) return Mode;
    switch (UPhysicsSettings::Get()->DefaultDegreesOfFreedom) {
        case ESettingsDOF::Full3D: return EDOFMode::SixDOF;
        case ESettingsDOF::YZPlane: return EDOFMode::YZPlane;
        case ESettingsDOF::XZPlane: return EDOFMode::XZPlane;
        case ESettingsDOF::XYPlane: return EDOFMode::XYPlane;
        default: return EDOFMode::Default;
    }
}

FVector FBodyInstance::GetLockedPlaneNormal() const {
    // The normal is the axis locked out of the plane, so YZPlane gives X. A zero vector means no
    // locked plane, as for six degrees of freedom or an unresolved default.
    switch (GetEffectiveDOFMode(EDOFMode(DOFMode))) {
        case EDOFMode::YZPlane: return FVector(1, 0, 0);
        case EDOFMode::XZPlane: return FVector(0, 1, 0);
        case EDOFMode::XYPlane: return FVector(0, 0, 1);
        case EDOFMode::CustomPlane: return CustomDOFPlaneNormal;
        default: return FVector(0, 0, 0);
    }
}
