/*
 * Turns the stored constraint description (frames, motions, limits, drives and break thresholds)
 * into a physics-engine D6 joint between the actors of two bodies, and answers questions about
 * that joint later. InitConstraint finds the one scene the bodies share and holds its write lock
 * while it picks actors, creates the joint, records the scene index and applies the description.
 * Every later access finds the scene again through that index, locking it with LockJointScene and
 * UnlockJointScene in matched pairs. ReleaseJoint drops the joint, and InitConstraint calls it
 * first so one instance does not hold two joints.
 */
#include "Physics/ConstraintInstance.h"

#include "Math/Matrix.h"
#include "Physics/PhysScene.h"
#include "Physics/PhysicsEngine.h"
#include "UObject/Object.h"
#include "PhysXConversions.h"
#include "PhysicsConsoleValues.h"
#include "PxD6Joint.h"
#include "PxScene.h"

#include <algorithm>

namespace {

constexpr float RadiansPerDegree = 0.017453292f;

// Any value other than limited or locked, including out-of-range values, means free motion.
physx::PxD6Motion::Enum ToMotion(uint8 Motion) {
    switch (Motion) {
        case LCM_Limited: return physx::PxD6Motion::eLIMITED;
        case LCM_Locked: return physx::PxD6Motion::eLOCKED;
        default: return physx::PxD6Motion::eFREE;
    }
}

// A spring the soft limit of the given stiffness and damping becomes; a hard limit keeps 0, 0.
void SetLimitSoftness(physx::PxJointLimitParameters& Limit, bool bSoft, float AverageMass, float Stiffness, float Damping) {
    if (!bSoft) return;
    // The spring grows with mass; e.g. AverageMass 10 and Stiffness 50 with the default scale
    // 100000 give 5e7.
    Limit.stiffness = AverageMass * Stiffness * PhysicsConsoleFloat(u"p.ConstraintStiffnessScale", 100000.0f);
    Limit.damping = AverageMass * Damping * PhysicsConsoleFloat(u"p.ConstraintDampingScale", 100000.0f);
}

// A limit of zero or less means unlimited force.
physx::PxReal ForceLimitOf(float ForceLimit) { return ForceLimit > 0.0f ? ForceLimit : physx::PX_MAX_F32; }

// The actor a body takes part in joints with (synchronous first), or null.
physx::PxRigidActor* ActorOf(const FBodyInstance* Body) {
    if (Body == nullptr) return nullptr;
    return Body->SyncActor != nullptr ? Body->SyncActor : Body->AsyncActor;
}

bool IsRigidBody(physx::PxRigidActor* Actor) { return Actor != nullptr && Actor->isRigidDynamic() != nullptr; }

// Each actor that is a rigid body counts with its mass.
float AverageBodyMass(physx::PxRigidActor* Actor1, physx::PxRigidActor* Actor2) {
    float Total = 0.0f;
    int32 Count = 0;
    for (physx::PxRigidActor* Actor : {Actor1, Actor2}) {
        if (!IsRigidBody(Actor)) continue;
        Total += Actor->isRigidDynamic()->getMass();
        ++Count;
    }
    // Returns 0 when neither actor is a rigid dynamic; a dynamic of mass 10 joined to a static
    // actor gives 10.
    return Count > 0 ? Total / float(Count) : 0.0f;
}

bool IsAsleep(physx::PxRigidActor* Actor) {
    physx::PxRigidDynamic* Dynamic = Actor != nullptr ? Actor->isRigidDynamic() : nullptr;
    // Null and non-dynamic actors count as asleep, so the dynamic side alone decides.
    return Dynamic == nullptr || Dynamic->isSleeping();
}

// Making a joint wakes its bodies; bodies that were all asleep (or not simulated) before it was
// made go back to sleep. bWereAsleep is that state, read before the joint woke them.
void KeepSleepingActorsAsleep(physx::PxRigidActor* Actor1, physx::PxRigidActor* Actor2, bool bWereAsleep) {
    if (!bWereAsleep) return;
    for (physx::PxRigidActor* Actor : {Actor1, Actor2}) {
        physx::PxRigidDynamic* Dynamic = Actor != nullptr ? Actor->isRigidDynamic() : nullptr;
        // Kinematic bodies are left as they are.
        if (Dynamic != nullptr && !(Dynamic->getRigidBodyFlags() & physx::PxRigidBodyFlag::eKINEMATIC)) Dynamic->putToSleep();
    }
}

// Picks the two actors to join; false when no rigid body is among them. A static side is taken
// from the scene of the other side's actor.
bool PickRigidActors(const FBodyInstance* Body1, const FBodyInstance* Body2, physx::PxRigidActor*& Actor1, physx::PxRigidActor*& Actor2) {
    Actor1 = ActorOf(Body1);
    Actor2 = ActorOf(Body2);
    // Two non-dynamic sides give no joint.
    if (!IsRigidBody(Actor1) && !IsRigidBody(Actor2)) return false;
    if (Actor1 != nullptr && Actor2 != nullptr) {
        if (!IsRigidBody(Actor1)) Actor1 = Body2->SyncActor != nullptr ? Body1->SyncActor : Body1->AsyncActor;
        else if (!IsRigidBody(Actor2)) Actor2 = Body1->SyncActor != nullptr ? Body2->SyncActor : Body2->AsyncActor;
    }
    return true;
}

int32 SceneIndexOf(const FBodyInstance* Body) {
    if (Body == nullptr) return -1;
    // The index is that of the actor ActorOf picks, sync first.
    return int32(Body->SyncActor != nullptr ? Body->SyncSceneIndex : Body->AsyncSceneIndex);
}

} // namespace

// The user data points at this instance so that joint callbacks can find it.
FConstraintInstance::FConstraintInstance() { PhysicsUserData = FPhysicsUserData{FPhysicsUserData::ConstraintInstance, this}; }

// ---- Joint life cycle ----

void FConstraintInstance::InitConstraint(UObject* Owner, FBodyInstance* Body1, FBodyInstance* Body2, float Scale) {
    // Set again so the pointer names this instance even if it was copied from another one after
    // construction.
    PhysicsUserData = FPhysicsUserData{FPhysicsUserData::ConstraintInstance, this};
    OwnerComponent = Owner;
    if (ConstraintData != nullptr) ReleaseJoint();
    if (GPhysXSDK == nullptr) return;

    const int32 Index1 = SceneIndexOf(Body1);
    const int32 Index2 = SceneIndexOf(Body2);
    // Both bodies must be in one scene, or only one of them in any scene; e.g. indices 0 and -1
    // use scene 0, while 0 and 1, or -1 and -1, make no joint.
    if ((Index1 == -1 && Index2 == -1) || (Index1 != -1 && Index2 != -1 && Index1 != Index2)) return;
    physx::PxScene* Scene = FPhysScene::FindPhysicsEngineSceneByIndex(Index1 != -1 ? Index1 : Index2);
    if (Scene == nullptr) return;
    // The write lock lasts to the end of the function and covers creation and every setting below.
    physx::PxSceneWriteLock Lock(*Scene);

    physx::PxRigidActor* Actor1 = nullptr;
    physx::PxRigidActor* Actor2 = nullptr;
    if (!PickRigidActors(Body1, Body2, Actor1, Actor2)) return;

    FTransform Frame1 = GetRefFrame(EConstraintFrame::Frame1);
    FTransform Frame2 = GetRefFrame(EConstraintFrame::Frame2);
    // Only positions are scaled; e.g. Pos1 (10,0,0) with Scale 2 becomes (20,0,0), and the axes
    // are unchanged.
    Frame1.SetTranslation(Frame1.GetTranslation() * Scale);
    Frame2.SetTranslation(Frame2.GetTranslation() * Scale);
    // Read before the joint is created, because creating it wakes the bodies.
    const bool bWereAsleep = IsAsleep(Actor1) && IsAsleep(Actor2);
    // Actor2 and Frame2 become the joint's first actor and Actor1 its second; a null actor joins
    // to the world.
    physx::PxD6Joint* Joint = physx::PxD6JointCreate(*GPhysXSDK, Actor2, ToPx(Frame2), Actor1, ToPx(Frame1));
    if (Joint == nullptr) return;
    Joint->userData = &PhysicsUserData;
    // The joint's scene must be one of the slots of the physics scene it names, so that the
    // index finds it again for every later lock.
    physx::PxScene* JointScene = Joint->getScene();
    const FPhysScene* PhysScene = JointScene != nullptr ? static_cast<const FPhysScene*>(JointScene->userData) : nullptr;
    if (PhysScene != nullptr && JointScene == PhysScene->GetPhysicsEngineScene(PST_Sync)) SceneIndex = PhysScene->GetSceneIndex(PST_Sync);
    else if (PhysScene != nullptr && JointScene == PhysScene->GetPhysicsEngineScene(PST_Async)) SceneIndex = PhysScene->GetSceneIndex(PST_Async);
    else {
        Joint->release();
        return;
    }
    ConstraintData = Joint;

    // Must come before the limits, whose soft springs are scaled by AverageMass.
    AverageMass = AverageBodyMass(Actor1, Actor2);
    ApplyConstraintFlags(*Joint);
    ApplyAngularLimits(*Joint);
    ApplyLinearLimits(*Joint);
    // A direction that is not breakable gets the largest float as its threshold, so it does not
    // break.
    Joint->setBreakForce(bLinearBreakable ? LinearBreakThreshold : physx::PX_MAX_F32, bAngularBreakable ? AngularBreakThreshold : physx::PX_MAX_F32);
    SetLinearDriveParams(LinearDriveSpring, LinearDriveDamping, LinearDriveForceLimit);
    SetAngularDriveParams(AngularDriveSpring, AngularDriveDamping, AngularDriveForceLimit);
    ApplyDriveTargets(*Joint);
    KeepSleepingActorsAsleep(Actor1, Actor2, bWereAsleep);
}

void FConstraintInstance::ReleaseJoint() {
    if (ConstraintData == nullptr) return;
    // A scene that is gone took its joints with it: the joint is only forgotten then.
    if (physx::PxScene* Scene = FPhysScene::FindPhysicsEngineSceneByIndex(SceneIndex)) {
        // The lock is held only for the release.
        physx::PxSceneWriteLock Lock(*Scene);
        ConstraintData->release();
    }
    // Cleared either way, so a second call does nothing.
    ConstraintData = nullptr;
}

// Returns the locked scene, or null with nothing locked when there is no joint or its scene is
// gone. The caller must pass the result to UnlockJointScene with the same bWrite.
physx::PxScene* FConstraintInstance::LockJointScene(bool bWrite) const {
    if (ConstraintData == nullptr) return nullptr;
    physx::PxScene* Scene = FPhysScene::FindPhysicsEngineSceneByIndex(SceneIndex);
    if (Scene == nullptr) return nullptr;
    if (bWrite) Scene->lockWrite();
    else Scene->lockRead();
    return Scene;
}

void FConstraintInstance::UnlockJointScene(physx::PxScene* Scene, bool bWrite) {
    if (Scene == nullptr) return;
    if (bWrite) Scene->unlockWrite();
    else Scene->unlockRead();
}

// Reads the joint without locking; IsBroken wraps it in a read lock.
bool FConstraintInstance::IsJointIntact() const {
    return ConstraintData != nullptr && !(ConstraintData->getConstraintFlags() & physx::PxConstraintFlag::eBROKEN);
}

bool FConstraintInstance::IsBroken() const {
    physx::PxScene* Scene = LockJointScene(false);
    // With no joint or no scene, the joint is reported as not broken.
    const bool bBroken = Scene != nullptr && !IsJointIntact();
    UnlockJointScene(Scene, false);
    return bBroken;
}

FTransform FConstraintInstance::GetRefFrame(EConstraintFrame Frame) const {
    const bool bFirst = Frame == EConstraintFrame::Frame1;
    const FVector& Pri = bFirst ? PriAxis1 : PriAxis2;
    const FVector& Sec = bFirst ? SecAxis1 : SecAxis2;
    // The primary axis becomes X, the secondary Y and their cross product Z, with the position as
    // origin. The axes are used as given, so they must be unit length and perpendicular for a
    // rigid frame.
    return FTransform(FMatrix(Pri, Sec, FVector::CrossProduct(Pri, Sec), bFirst ? Pos1 : Pos2));
}

void FConstraintInstance::NotifyBroken() {
    // Owners without the listener interface are not told.
    if (auto* Listener = dynamic_cast<IConstraintBrokenListener*>(OwnerComponent)) Listener->OnConstraintBrokenByPhysics(ConstraintIndex);
}

void FConstraintInstance::GetConstraintForce(FVector& OutLinearForce, FVector& OutAngularForce) const {
    // The zeros stay when the lambda does not run.
    OutLinearForce = FVector(0, 0, 0);
    OutAngularForce = FVector(0, 0, 0);
    RunOnIntactJointRead([&](physx::PxD6Joint& Joint) {
        physx::PxVec3 Force, Torque;
        Joint.getConstraintForce(Force, Torque);
        OutLinearForce = ToEngine(Force);
        OutAngularForce = ToEngine(Torque);
    });
}

// ---- What the description makes of the joint ----

void FConstraintInstance::ApplyConstraintFlags(physx::PxD6Joint& Joint) const {
    // Flags are rebuilt from nothing, so collision or projection set earlier is cleared when the
    // settings turn it off.
    physx::PxU32 Flags = bDisableCollision ? 0 : physx::PxU32(physx::PxConstraintFlag::eCOLLISION_ENABLED);
    if (bEnableProjection) {
        Joint.setProjectionLinearTolerance(ProjectionLinearTolerance);
        Joint.setProjectionAngularTolerance(ProjectionAngularTolerance * RadiansPerDegree);
        Flags |= physx::PxConstraintFlag::ePROJECT_TO_ACTOR0 | physx::PxConstraintFlag::ePROJECT_TO_ACTOR1;
    }
    Joint.setConstraintFlags(Flags);
}

void FConstraintInstance::ApplyAngularLimits(physx::PxD6Joint& Joint) const {
    if (AngularTwistMotion == ACM_Limited) {
        // A symmetric twist range with a one-degree contact distance; e.g. 45 degrees gives ±0.785
        // radians.
        physx::PxJointAngularLimitPair Limit(-TwistLimitAngle * RadiansPerDegree, TwistLimitAngle * RadiansPerDegree, RadiansPerDegree);
        Limit.bounceThreshold = 0.5f;
        SetLimitSoftness(Limit, bTwistLimitSoft, AverageMass, TwistLimitStiffness, TwistLimitDamping);
        Joint.setTwistLimit(Limit);
    }
    // Motion is set on every call; the limit is replaced only when twist is limited.
    Joint.setMotion(physx::PxD6Axis::eTWIST, ToMotion(AngularTwistMotion));
    if (AngularSwing1Motion == ACM_Limited || AngularSwing2Motion == ACM_Limited) {
        // Swing 2 turns about the joint's Y axis, swing 1 about its Z axis.
        const auto Clamped = [](float Degrees) { return std::clamp(Degrees, 0.0001f, 179.9999f) * RadiansPerDegree; };
        physx::PxJointLimitCone Cone(Clamped(Swing2LimitAngle), Clamped(Swing1LimitAngle), RadiansPerDegree);
        Cone.bounceThreshold = 0.5f;
        SetLimitSoftness(Cone, bSwingLimitSoft, AverageMass, SwingLimitStiffness, SwingLimitDamping);
        Joint.setSwingLimit(Cone);
    }
    // Each swing motion goes to the engine axis whose cone angle it was given above.
    Joint.setMotion(physx::PxD6Axis::eSWING2, ToMotion(AngularSwing1Motion));
    Joint.setMotion(physx::PxD6Axis::eSWING1, ToMotion(AngularSwing2Motion));
}

void FConstraintInstance::ApplyLinearLimits(physx::PxD6Joint& Joint) const {
    // A limit narrower than 0.1 cannot be simulated as a range: the axis locks instead.
    const auto MotionOf = [this](uint8 Motion) {
        // e.g. LinearLimitSize 0.05 on a limited axis locks it; free and locked axes map as usual.
        return Motion == LCM_Limited && LinearLimitSize < 0.1f ? physx::PxD6Motion::eLOCKED : ToMotion(Motion);
    };
    Joint.setMotion(physx::PxD6Axis::eX, MotionOf(LinearXMotion));
    Joint.setMotion(physx::PxD6Axis::eY, MotionOf(LinearYMotion));
    Joint.setMotion(physx::PxD6Axis::eZ, MotionOf(LinearZMotion));
    // With all three axes free, no linear limit is set.
    if (LinearXMotion == LCM_Free && LinearYMotion == LCM_Free && LinearZMotion == LCM_Free) return;
    const float LengthTolerance = GPhysXSDK != nullptr ? GPhysXSDK->getTolerancesScale().length : 1.0f;
    // The extent is at least 0.1, and the contact distance is 5% of the SDK's length tolerance, or
    // 0.05 without an SDK.
    physx::PxJointLinearLimit Limit(std::max(LinearLimitSize, 0.1f), 0.05f * LengthTolerance);
    SetLimitSoftness(Limit, bLinearLimitSoft, AverageMass, LinearLimitStiffness, LinearLimitDamping);
    Joint.setLinearLimit(Limit);
}

void FConstraintInstance::ApplyLinearDrives(physx::PxD6Joint& Joint, float Spring, float Damping, float ForceLimit) const {
    const bool bPositionBits[3] = {bLinearXPositionDrive != 0, bLinearYPositionDrive != 0, bLinearZPositionDrive != 0};
    for (int32 Axis = 0; Axis < 3; ++Axis) {
        // Position stiffness needs both the global position drive and that axis's bit.
        const float Stiffness = bLinearPositionDrive && bPositionBits[Axis] ? Spring : 0.0f;
        // Velocity damping applies only on axes whose velocity target is non-zero.
        const float AxisDamping = bLinearVelocityDrive && LinearVelocityTarget[Axis] != 0.0f ? Damping : 0.0f;
        // eX + Axis steps through the X, Y and Z linear drives in order.
        Joint.setDrive(physx::PxD6Drive::Enum(physx::PxD6Drive::eX + Axis),
                       physx::PxD6JointDrive(Stiffness, AxisDamping, ForceLimitOf(ForceLimit), true));
    }
}

void FConstraintInstance::ApplyAngularDrives(physx::PxD6Joint& Joint, float Spring, float Damping, float ForceLimit) const {
    const physx::PxD6JointDrive Driven(bAngularOrientationDrive ? Spring : 0.0f, bAngularVelocityDrive ? Damping : 0.0f,
                                       ForceLimitOf(ForceLimit), true);
    const physx::PxD6JointDrive Neutral;
    // TwistAndSwing drives twist and swing separately, and any other mode uses the slerp drive.
    // The drives not in use get a default-constructed description with no stiffness or damping.
    const bool bSeparate = AngularDriveMode == EAngularDriveMode::TwistAndSwing;
    Joint.setDrive(physx::PxD6Drive::eTWIST, bSeparate ? Driven : Neutral);
    Joint.setDrive(physx::PxD6Drive::eSWING, bSeparate ? Driven : Neutral);
    Joint.setDrive(physx::PxD6Drive::eSLERP, bSeparate ? Neutral : Driven);
}

void FConstraintInstance::ApplyDriveTargets(physx::PxD6Joint& Joint) const {
    // One target pose: the angular target is its rotation and the linear position target its
    // translation.
    Joint.setDrivePosition(ToPx(FTransform(AngularOrientationTarget.Quaternion(), LinearPositionTarget)));
    // The angular velocity target is in revolutions and is converted to radians; the linear
    // velocity is passed as it is.
    Joint.setDriveVelocity(ToPx(LinearVelocityTarget), ToPx(AngularVelocityTarget * RevolutionsToRadians));
}
