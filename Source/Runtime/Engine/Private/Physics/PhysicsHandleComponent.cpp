/*
 * Drags a simulated body with a spring. GrabComponent puts an invisible kinematic actor at the
 * grab point and ties it to the body with a six-axis joint whose axes are all free but driven
 * toward the handle. Callers set a target transform; each tick eases CurrentTransform toward it
 * and moves the kinematic actor there, and the drives pull the body after it. The stiffness and
 * damping setters push new values into a live joint at once. SceneIndex, found at grab time, is
 * how every later lock finds the scene again, and ReleaseComponent or OnUnregister removes the
 * actor and joint.
 */
#include "Physics/PhysicsHandleComponent.h"

#include "Components/PrimitiveComponent.h"
#include "Math/MathUtility.h"
#include "Physics/PhysScene.h"
#include "Physics/PhysicsEngine.h"
#include "PhysXConversions.h"
#include "PxD6Joint.h"
#include "PxScene.h"
#include "UObject/NativeClass.h"
#include "UObject/NumericProperty.h"
#include "UObject/ObjectProperty.h"

#include <cmath>
#include <limits>

IMPLEMENT_OBJECT_CLASS(UPhysicsHandleComponent, u"/Script/Engine", CLF_None) {
    Builder.Property(u"GrabbedComponent", &UPhysicsHandleComponent::GrabbedComponent);
    Builder.Property(u"LinearDamping", &UPhysicsHandleComponent::LinearDamping);
    Builder.Property(u"LinearStiffness", &UPhysicsHandleComponent::LinearStiffness);
    Builder.Property(u"AngularDamping", &UPhysicsHandleComponent::AngularDamping);
    Builder.Property(u"AngularStiffness", &UPhysicsHandleComponent::AngularStiffness);
    Builder.Property(u"InterpolationSpeed", &UPhysicsHandleComponent::InterpolationSpeed);
}

namespace {

// A rotation of (nearly) no length carries no direction: it becomes the identity.
FQuat HandleRotationNormalized(const FQuat& Q) {
    const float SizeSquared = Q.SizeSquared();
    // For example, (0, 0, 0, 2) has squared size 4 and is scaled by 0.5 to (0, 0, 0, 1).
    if (SizeSquared < 1e-8f) return FQuat::Identity;
    return Q * (1.0f / std::sqrt(SizeSquared));
}

// Plain 4D dot product; its sign tells whether two rotations lie in the same hemisphere.
float HandleRotationDot(const FQuat& A, const FQuat& B) { return A.X * B.X + A.Y * B.Y + A.Z * B.Z + A.W * B.W; }

physx::PxQuat HandleRotationToPx(const FQuat& Q) { return physx::PxQuat(Q.X, Q.Y, Q.Z, Q.W); }

} // namespace

UPhysicsHandleComponent::UPhysicsHandleComponent(const FObjectInitializer& Initializer) : UActorComponent(Initializer) {
    // Ticking in the pre-physics group puts the kinematic target moved in a tick in place before
    // that frame's simulation.
    PrimaryComponentTick.TickGroup = TG_PrePhysics;
    PrimaryComponentTick.bCanEverTick = true;
    bAutoActivate = true;
}

// ---- Grabbing and releasing ----

void UPhysicsHandleComponent::GrabComponent(UPrimitiveComponent* Component, FName InBoneName, const FVector& GrabLocation,
                                            bool bConstrainRotation) {
    // Any earlier grab is dropped first, so a failed new grab leaves nothing held.
    if (GrabbedComponent != nullptr) ReleaseComponent();
    if (Component == nullptr) return;
    FBodyInstance* Body = Component->GetBodyForBone(InBoneName);
    if (Body == nullptr) return;
    // The sync actor is used when both exist.
    physx::PxRigidActor* Actor = Body->SyncActor != nullptr ? Body->SyncActor : Body->AsyncActor;
    if (Actor != nullptr && Actor->getScene() != nullptr && GPhysXSDK != nullptr) {
        physx::PxSceneWriteLock Lock(*Actor->getScene());
        // Static and kinematic bodies get no joint, yet the component is still recorded as grabbed
        // below.
        if (physx::PxRigidDynamic* Dynamic = Actor->isRigidDynamic()) CreateGrabJoint(GrabLocation, *Body, *Dynamic, bConstrainRotation);
    }
    GrabbedComponent = Component;
    GrabbedBoneName = InBoneName;
}

void UPhysicsHandleComponent::CreateGrabJoint(const FVector& GrabLocation, const FBodyInstance& Body, physx::PxRigidDynamic& Actor,
                                              bool bConstrainRotation) {
    const physx::PxTransform ActorPose = Actor.getGlobalPose();
    // The handle starts at the grab point with the body's current rotation, so the joint starts at
    // rest with no pull.
    const physx::PxTransform HandlePose(ToPx(GrabLocation), ActorPose.q);
    TargetTransform = ToEngine(HandlePose);
    // Current equals target, so the first tick has nothing to ease.
    CurrentTransform = TargetTransform;
    // An existing joint is kept; only the target is reset.
    if (HandleJoint != nullptr) return;

    physx::PxScene& Scene = *Actor.getScene();
    // The scene names its physics scene, whose index finds it again for every later lock (also
    // for a handle actor left without a joint).
    if (const auto* PhysScene = static_cast<const FPhysScene*>(Scene.userData))
        SceneIndex = PhysScene->GetSceneIndex(Body.bUseAsyncScene && PhysScene->HasAsyncScene() ? PST_Async : PST_Sync);
    HandleActor = GPhysXSDK->createRigidDynamic(HandlePose);
    // Being kinematic, the handle moves only by setKinematicTarget and is not pushed back by the
    // body.
    HandleActor->setRigidBodyFlag(physx::PxRigidBodyFlag::eKINEMATIC, true);
    HandleActor->setMass(1.0f);
    HandleActor->setMassSpaceInertiaTensor(physx::PxVec3(1, 1, 1));
    HandleActor->userData = nullptr;
    Scene.addActor(*HandleActor);

    // The grab point in the body's frame. A body at (100, 0, 0) with no rotation, grabbed at (110,
    // 0, 0), gives (10, 0, 0), and the joint binds that point to the handle's origin.
    const physx::PxVec3 LocalGrab = ActorPose.getInverse().transform(ToPx(GrabLocation));
    HandleJoint = physx::PxD6JointCreate(*GPhysXSDK, HandleActor, physx::PxTransform(), &Actor, physx::PxTransform(LocalGrab));
    if (HandleJoint == nullptr) return;
    HandleJoint->userData = nullptr;
    // All axes are left free; the drives, not limits, hold the body to the handle, so a strong
    // pull can stretch the link.
    for (physx::PxD6Axis::Enum Axis : {physx::PxD6Axis::eX, physx::PxD6Axis::eY, physx::PxD6Axis::eZ})
        HandleJoint->setMotion(Axis, physx::PxD6Motion::eFREE);
    // The drive target is the handle's own frame, so the drives pull the grab point onto the
    // handle's origin.
    HandleJoint->setDrivePosition(physx::PxTransform());
    for (physx::PxD6Axis::Enum Axis : {physx::PxD6Axis::eTWIST, physx::PxD6Axis::eSWING1, physx::PxD6Axis::eSWING2})
        HandleJoint->setMotion(Axis, physx::PxD6Motion::eFREE);
    // Must be set before ApplyDriveSettings, which reads it to decide on the rotation drive.
    bRotationConstrained = bConstrainRotation;
    ApplyDriveSettings();
}

void UPhysicsHandleComponent::ReleaseComponent() {
    if (GrabbedComponent == nullptr) return;
    ReleaseHandleObjects();
    bRotationConstrained = false;
    GrabbedComponent = nullptr;
    GrabbedBoneName = FName();
}

void UPhysicsHandleComponent::ReleaseHandleObjects() {
    // A handle actor left without a joint (its creation failed) goes too: nothing else would
    // ever take it out of the scene.
    if (HandleJoint == nullptr && HandleActor == nullptr) return;
    // Releasing needs the scene's write lock; if the scene cannot be found, the pointers are only
    // cleared.
    if (physx::PxScene* Scene = GetHandleScene()) {
        physx::PxSceneWriteLock Lock(*Scene);
        if (HandleJoint != nullptr) HandleJoint->release();
        if (HandleActor != nullptr) HandleActor->release();
    }
    HandleJoint = nullptr;
    HandleActor = nullptr;
}

void UPhysicsHandleComponent::OnUnregister() {
    ReleaseComponent();
    // ReleaseComponent does nothing when no component is held, so any handle objects are removed
    // here directly as well.
    ReleaseHandleObjects();
    UActorComponent::OnUnregister();
}

physx::PxScene* UPhysicsHandleComponent::GetHandleScene() const { return FPhysScene::FindPhysicsEngineSceneByIndex(SceneIndex); }

// ---- Drives ----

void UPhysicsHandleComponent::ApplyDriveSettings() {
    // Before a grab the values are only stored; CreateGrabJoint applies them.
    if (HandleJoint == nullptr) return;
    physx::PxScene* Scene = GetHandleScene();
    if (Scene == nullptr) return;
    physx::PxSceneWriteLock Lock(*Scene);
    constexpr float Unlimited = std::numeric_limits<float>::max();
    // The force limit is unlimited, and the last argument makes stiffness and damping act as
    // acceleration, so bodies of any mass follow alike.
    const physx::PxD6JointDrive Linear(LinearStiffness, LinearDamping, Unlimited, true);
    for (physx::PxD6Drive::Enum Drive : {physx::PxD6Drive::eX, physx::PxD6Drive::eY, physx::PxD6Drive::eZ}) HandleJoint->setDrive(Drive, Linear);
    // Without a constrained rotation the body turns freely about the grab point.
    if (bRotationConstrained) HandleJoint->setDrive(physx::PxD6Drive::eSLERP, physx::PxD6JointDrive(AngularStiffness, AngularDamping, Unlimited, true));
}

void UPhysicsHandleComponent::SetLinearDamping(float NewLinearDamping) {
    LinearDamping = NewLinearDamping;
    ApplyDriveSettings();
}

void UPhysicsHandleComponent::SetLinearStiffness(float NewLinearStiffness) {
    LinearStiffness = NewLinearStiffness;
    ApplyDriveSettings();
}

void UPhysicsHandleComponent::SetAngularDamping(float NewAngularDamping) {
    AngularDamping = NewAngularDamping;
    ApplyDriveSettings();
}

void UPhysicsHandleComponent::SetAngularStiffness(float NewAngularStiffness) {
    AngularStiffness = NewAngularStiffness;
    ApplyDriveSettings();
}

// ---- Target ----

void UPhysicsHandleComponent::SetTargetLocation(const FVector& NewLocation) { TargetTransform.SetTranslation(NewLocation); }

// Only the rotation changes; translation and scale stay as they were.
void UPhysicsHandleComponent::SetTargetRotation(const FRotator& NewRotation) { TargetTransform.SetRotation(NewRotation.Quaternion()); }

void UPhysicsHandleComponent::SetTargetLocationAndRotation(const FVector& NewLocation, const FRotator& NewRotation) {
    TargetTransform = FTransform(NewRotation.Quaternion(), NewLocation);
}

void UPhysicsHandleComponent::GetTargetLocationAndRotation(FVector& TargetLocation, FRotator& TargetRotation) const {
    TargetLocation = TargetTransform.GetTranslation();
    TargetRotation = TargetTransform.GetRotation().Rotator();
}

// ---- Each frame ----

void UPhysicsHandleComponent::TickComponent(float DeltaSeconds, ELevelTick TickType, FActorComponentTickFunction& ThisTickFunction) {
    UActorComponent::TickComponent(DeltaSeconds, TickType, ThisTickFunction);
    // The fraction of the remaining gap closed this tick. 0.016 s at speed 50 gives 0.8; at speed
    // 100 it clamps to 1 and the handle snaps to the target; speed 0 gives 0 and the handle stays
    // put.
    const float Alpha = FMath::Clamp(DeltaSeconds * InterpolationSpeed, 0.0f, 1.0f);
    const FQuat Target = HandleRotationNormalized(TargetTransform.GetRotation());
    FQuat Current = HandleRotationNormalized(CurrentTransform.GetRotation());
    if (std::fabs(Alpha - 1.0f) <= 0.00001f) {
        CurrentTransform = FTransform(Target, TargetTransform.GetTranslation(), TargetTransform.GetScale3D());
    } else if (std::fabs(Alpha) > 0.00001f) {
        const FVector Translation = CurrentTransform.GetTranslation() + (TargetTransform.GetTranslation() - CurrentTransform.GetTranslation()) * Alpha;
        const FVector Scale = CurrentTransform.GetScale3D() + (TargetTransform.GetScale3D() - CurrentTransform.GetScale3D()) * Alpha;
        // The shorter way round: q and -q are the same rotation.
        if (HandleRotationDot(Current, Target) < 0.0f) Current = -Current;
        // Normalized linear blend: alpha 0.5 between the identity and a 90-degree turn gives
        // exactly 45 degrees once normalized.
        CurrentTransform = FTransform(HandleRotationNormalized(Current * (1.0f - Alpha) + Target * Alpha), Translation, Scale);
    } else {
        // With no step, the rotation is only renormalized.
        CurrentTransform.SetRotation(Current);
    }
    // Runs every tick and returns at once while there is no handle actor.
    MoveKinematicHandle(CurrentTransform);
}

void UPhysicsHandleComponent::MoveKinematicHandle(const FTransform& Transform) {
    if (HandleActor == nullptr) return;
    physx::PxScene* Scene = GetHandleScene();
    if (Scene == nullptr) return;
    physx::PxSceneWriteLock Lock(*Scene);
    const physx::PxTransform Pose = HandleActor->getGlobalPose();
    physx::PxTransform NewPose = Pose;
    // A resting handle costs the physics engine nothing: tiny moves and turns are not sent.
    const physx::PxVec3 NewPosition = ToPx(Transform.GetTranslation());
    // The squared threshold is 0.0001, so moves shorter than 0.01 units are not sent.
    const bool bMoved = (NewPosition - Pose.p).magnitudeSquared() > 0.0001f;
    if (bMoved) NewPose.p = NewPosition;
    const physx::PxQuat NewRotation = HandleRotationToPx(Transform.GetRotation());
    const float Cosine = NewRotation.x * Pose.q.x + NewRotation.y * Pose.q.y + NewRotation.z * Pose.q.z + NewRotation.w * Pose.q.w;
    // The quaternion dot is the cosine of half the angle between the rotations. A dot of 0.9999 is
    // about 0.8 degrees of half angle, so turns under about 1.6 degrees are not sent, and the
    // absolute value treats q and -q alike.
    const bool bTurned = std::fabs(Cosine) < 0.9999f;
    if (bTurned) NewPose.q = NewRotation;
    // A part below its threshold keeps the current pose's value, so a small turn is dropped even
    // when the body also moves.
    if (bMoved || bTurned) HandleActor->setKinematicTarget(NewPose);
}
