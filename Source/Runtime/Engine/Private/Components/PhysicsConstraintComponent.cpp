/*
 * Joins two primitive components with a joint whose settings live in ConstraintInstance. On
 * start-up each side is found (an override component, a named object property of an actor, or the
 * actor's root), both reference frames are computed from this component's transform relative to
 * each side, and the instance is asked to make the joint. The joint is released in BeginDestroy,
 * and in OnUnregister only when the owner is being killed. PostLoad upgrades older packages by
 * copying template settings and mass-scaling soft limits. Script reads give joint angles in
 * degrees, and target setters refuse non-finite values.
 */
#include "Components/PhysicsConstraintComponent.h"

#include "Actors/Actor.h"
#include "Components/PrimitiveComponent.h"
#include "Logging/LogMacros.h"
#include "Math/MathUtility.h"
#include "Physics/PhysicsConstraintTemplate.h"
#include "Physics/PhysXConversions.h"
#include "PxD6Joint.h"
#include "UObject/Class.h"
#include "UObject/NativeClass.h"
#include "UObject/ObjectProperty.h"
#include "UObject/Property.h"

#include <cmath>

DEFINE_LOG_CATEGORY_STATIC(LogConstraintComponent, Log, All);

// Only the two actors and the template are exposed. Override components and component names are
// not in this list.
IMPLEMENT_OBJECT_CLASS(UPhysicsConstraintComponent, u"/Script/Engine", CLF_None) {
    Builder.Property(u"ConstraintActor1", &UPhysicsConstraintComponent::ConstraintActor1);
    Builder.Property(u"ConstraintActor2", &UPhysicsConstraintComponent::ConstraintActor2);
    Builder.Property(u"ConstraintSetup", &UPhysicsConstraintComponent::ConstraintSetup);
}

namespace {

// Constraint settings moved from the template into the component's own instance.
constexpr int32 VersionConstraintInstanceInComponent = 246;
// Soft limits are multiplied by the bodies' mean mass when the joint is made from this on.
constexpr int32 VersionSoftLimitsScaledByMass = 349;
constexpr float RadiansToDegrees = 57.295776f;

// L expressed in Frame, the frame's scale undone safely (a vanishing scale gives 0).
FVector PositionInFrame(const FTransform& Frame, const FVector& L) {
    // Subtracts the frame's translation, undoes its rotation, then divides by its scale per axis.
    const FVector Local = Frame.GetRotation().Inverse().RotateVector(L - Frame.GetTranslation());
    const FVector S = Frame.GetScale3D();
    // For a scale of (2,0,1) and a local point of (4,3,5), this gives (2,0,5): the vanishing Y
    // scale yields 0 instead of a division by zero.
    const auto SafeDivide = [](float V, float Scale) { return FMath::Abs(Scale) <= 1e-8f ? 0.0f : V / Scale; };
    return FVector(SafeDivide(Local.X, S.X), SafeDivide(Local.Y, S.Y), SafeDivide(Local.Z, S.Z));
}

// A frame needs two axes that span a plane.
bool IsFrameDegenerate(const FVector& PriAxis, const FVector& SecAxis) {
    // Parallel axes fail the test, for example (1,0,0) with (2,0,0), whose cross product is zero.
    // So do axes near zero length and any NaN or infinite component.
    return !IsFinite(PriAxis) || !IsFinite(SecAxis) || FVector::CrossProduct(PriAxis, SecAxis).SizeSquared() < 1e-8f;
}

} // namespace

UPhysicsConstraintComponent::UPhysicsConstraintComponent(const FObjectInitializer& Initializer) : USceneComponent(Initializer) {
    // Needed for ComponentStartUp to run, and ComponentStartUp is where the joint is first built.
    bWantsStartUp = true;
}

void UPhysicsConstraintComponent::ComponentStartUp() {
    // The base start-up runs first, so this component's transform is settled before the frames are
    // computed from it.
    USceneComponent::ComponentStartUp();
    CreateComponentJoint();
}

void UPhysicsConstraintComponent::OnUnregister() {
    USceneComponent::OnUnregister();
    AActor* Owner = GetOwner();
    // When the owner is not being killed the joint is kept across unregistering. BeginDestroy
    // still releases it later.
    if (Owner != nullptr && Owner->IsPendingKillPending()) ReleaseComponentJoint();
}

void UPhysicsConstraintComponent::BeginDestroy() {
    USceneComponent::BeginDestroy();
    ReleaseComponentJoint();
}

void UPhysicsConstraintComponent::OnConstraintBrokenByPhysics(int32 ConstraintIndex) {
    struct {
        int32 ConstraintIndex;
    } Params{ConstraintIndex};
    // Passes the broken constraint's index to every bound handler as a one-field parameter block.
    OnConstraintBroken.InvokeAll(&Params);
}

void UPhysicsConstraintComponent::PostLoad() {
    USceneComponent::PostLoad();
    const int32 Version = GetPackageFileVersion();
    // Packages older than this kept their settings only in the template. They are copied into the
    // instance, and the template is dropped so the copy is not made again.
    if (Version < VersionConstraintInstanceInComponent && ConstraintSetup != nullptr) {
        ConstraintInstance.CopyFrom(ConstraintSetup->DefaultInstance);
        ConstraintSetup = nullptr;
    }
    // Older packages get their soft-limit stiffness and damping divided by the mean mass of the
    // sides that simulate physics. With masses 10 and 30 the mean is 20, so a stiffness of 100
    // becomes 5. If no side simulates, or the summed mass is not positive, the values stay
    // unchanged.
    if (Version >= VersionSoftLimitsScaledByMass) return;
    float MassSum = 0.0f;
    int32 Counted = 0;
    for (EConstraintFrame Frame : {EConstraintFrame::Frame1, EConstraintFrame::Frame2}) {
        UPrimitiveComponent* Component = FindConstrainedComponent(Frame);
        const FName Bone = Frame == EConstraintFrame::Frame1 ? ConstraintInstance.ConstraintBone1 : ConstraintInstance.ConstraintBone2;
        if (Component == nullptr || !Component->IsSimulatingPhysics(Bone)) continue;
        MassSum += Component->GetMass(Bone);
        ++Counted;
    }
    if (Counted == 0 || MassSum <= 0.0f) return;
    const float Scale = 1.0f / (MassSum / float(Counted));
    FConstraintInstance& I = ConstraintInstance;
    for (float* Value : {&I.LinearLimitStiffness, &I.LinearLimitDamping, &I.SwingLimitStiffness, &I.SwingLimitDamping, &I.TwistLimitStiffness,
                         &I.TwistLimitDamping})
        *Value *= Scale;
}

// ---- Sides ----

UPrimitiveComponent* UPhysicsConstraintComponent::FindConstrainedComponent(EConstraintFrame Frame) const {
    const bool bFirst = Frame == EConstraintFrame::Frame1;
    const FWeakObjectPtr& Override = bFirst ? OverrideComponent1 : OverrideComponent2;
    // A component set through SetConstrainedComponents wins over the actor and the component name.
    if (Override.IsValid()) return static_cast<UPrimitiveComponent*>(Override.Get());
    AActor* Actor = bFirst ? ConstraintActor1 : ConstraintActor2;
    const FName ComponentName = (bFirst ? ComponentName1 : ComponentName2).ComponentName;
    // With no actor and no name there is no side. With a name but no actor, the name is looked up
    // on the owner.
    if (Actor == nullptr) {
        if (ComponentName.IsNone()) return nullptr;
        Actor = GetOwner();
        if (Actor == nullptr) return nullptr;
    }
    USceneComponent* Found = nullptr;
    // Without a name, the side is the actor's root component.
    if (ComponentName.IsNone()) {
        Found = Actor->RootComponent;
    } else {
        // Only an object property of that name counts, not a component that merely has it.
        const UProperty* Property = Actor->GetClass()->FindPropertyNamed(ComponentName);
        // The property must be an object property holding a scene component; anything else gives
        // no side.
        if (Property == nullptr || !Property->IsA<UObjectPropertyBase>()) return nullptr;
        UObject* Value = static_cast<const UObjectPropertyBase*>(Property)->GetObjectValue(Property->ValueAddressIn(Actor));
        if (Value == nullptr || !Value->IsA<USceneComponent>()) return nullptr;
        Found = static_cast<USceneComponent*>(Value);
    }
    return UPrimitiveComponent::AsPrimitive(Found);
}

FTransform UPhysicsConstraintComponent::GetConstrainedBodyTransform(EConstraintFrame Frame) const {
    // Bone frames come with skeletal meshes; every side is placed by its component for now.
    const UPrimitiveComponent* Component = FindConstrainedComponent(Frame);
    // A missing side yields the identity transform, so its frame is expressed in world space.
    return Component != nullptr ? Component->GetComponentTransform() : FTransform();
}

void UPhysicsConstraintComponent::ComputeConstraintFrames() {
    // The joint sits at this component's location. Its primary and secondary axes are this
    // component's X and Y axes, each expressed in every side's frame.
    const FTransform A1 = GetConstrainedBodyTransform(EConstraintFrame::Frame1);
    const FTransform A2 = GetConstrainedBodyTransform(EConstraintFrame::Frame2);
    const FTransform& T = GetComponentTransform();
    const FVector L = T.GetTranslation();
    const FQuat R = T.GetRotation();
    FConstraintInstance& I = ConstraintInstance;
    I.Pos1 = PositionInFrame(A1, L);
    // Side 1's axes take no scale and stay unit length.
    I.PriAxis1 = A1.GetRotation().Inverse().RotateVector(R.RotateVector(FVector(1, 0, 0)));
    I.SecAxis1 = A1.GetRotation().Inverse().RotateVector(R.RotateVector(FVector(0, 1, 0)));
    // Side 2's axes carry the rotation offset, so the joint starts turned by it.
    const FQuat Offset = I.AngularRotationOffset.Quaternion();
    const FVector S = T.GetScale3D();
    // Each axis of side 2 is turned by the offset, scaled per axis by this component's scale,
    // rotated by this component, then moved into side 2's frame. A scale of (1,0,1) turns the Y
    // axis into zero, and IsFrameDegenerate then rejects the frame.
    const auto AsDirection = [&](const FVector& V) {
        const FVector Turned = Offset.RotateVector(V);
        return A2.GetRotation().Inverse().RotateVector(R.RotateVector(FVector(Turned.X * S.X, Turned.Y * S.Y, Turned.Z * S.Z)));
    };
    I.Pos2 = PositionInFrame(A2, L);
    I.PriAxis2 = AsDirection(FVector(1, 0, 0));
    I.SecAxis2 = AsDirection(FVector(0, 1, 0));
}

void UPhysicsConstraintComponent::CreateComponentJoint() {
    // Frames are recomputed on every call, so the joint follows where this component and both
    // sides are at that moment.
    ComputeConstraintFrames();
    const FConstraintInstance& I = ConstraintInstance;
    // A degenerate frame logs a warning and releases any joint made earlier. No new joint is made,
    // so a bad frame leaves the component unconnected.
    if (IsFrameDegenerate(I.PriAxis1, I.SecAxis1) || IsFrameDegenerate(I.PriAxis2, I.SecAxis2)) {
        FW_LOG(LogConstraintComponent, Warning, u"Constraint %s has a degenerate reference frame (parallel or vanishing axes): no joint made",
               *GetPathString());
        ConstraintInstance.ReleaseJoint();
        return;
    }
    UPrimitiveComponent* Component1 = FindConstrainedComponent(EConstraintFrame::Frame1);
    UPrimitiveComponent* Component2 = FindConstrainedComponent(EConstraintFrame::Frame2);
    // A side without a component passes a null body to InitConstraint.
    FBodyInstance* Body1 = Component1 != nullptr ? Component1->GetBodyForBone(I.ConstraintBone1) : nullptr;
    FBodyInstance* Body2 = Component2 != nullptr ? Component2->GetBodyForBone(I.ConstraintBone2) : nullptr;
    ConstraintInstance.InitConstraint(this, Body1, Body2, 1.0f);
}

void UPhysicsConstraintComponent::SetConstrainedComponents(UPrimitiveComponent* Component1, FName BoneName1, UPrimitiveComponent* Component2,
                                                           FName BoneName2) {
    // A null argument leaves that side's override and bone as they were. The joint is rebuilt
    // either way.
    if (Component1 != nullptr) {
        OverrideComponent1 = Component1;
        ConstraintInstance.ConstraintBone1 = BoneName1;
    }
    if (Component2 != nullptr) {
        OverrideComponent2 = Component2;
        ConstraintInstance.ConstraintBone2 = BoneName2;
    }
    CreateComponentJoint();
}

// ---- Script reads and targets ----

void UPhysicsConstraintComponent::GetConstraintForce(FVector& OutLinearForce, FVector& OutAngularForce) const {
    // Both outputs are zeroed first, so the caller gets zero vectors for anything the instance
    // does not write.
    OutLinearForce = FVector(0, 0, 0);
    OutAngularForce = FVector(0, 0, 0);
    ConstraintInstance.GetConstraintForce(OutLinearForce, OutAngularForce);
}

float UPhysicsConstraintComponent::GetCurrentSwing1() const {
    float Angle = 0.0f;
    // The angle stays 0 unless the read runs on the joint. The joint's radians are converted, so
    // 0.5 becomes about 28.65 degrees.
    ConstraintInstance.RunOnIntactJointRead([&](physx::PxD6Joint& Joint) { Angle = Joint.getSwingZAngle() * RadiansToDegrees; });
    return Angle;
}

float UPhysicsConstraintComponent::GetCurrentSwing2() const {
    float Angle = 0.0f;
    // Same read as GetCurrentSwing1, but about the swing Y axis, in degrees.
    ConstraintInstance.RunOnIntactJointRead([&](physx::PxD6Joint& Joint) { Angle = Joint.getSwingYAngle() * RadiansToDegrees; });
    return Angle;
}

float UPhysicsConstraintComponent::GetCurrentTwist() const {
    float Angle = 0.0f;
    // Twist angle in degrees, or 0 when the read does not run.
    ConstraintInstance.RunOnIntactJointRead([&](physx::PxD6Joint& Joint) { Angle = Joint.getTwist() * RadiansToDegrees; });
    return Angle;
}

void UPhysicsConstraintComponent::SetLinearPositionTarget(const FVector& InPosTarget) {
    // A non-finite target is logged and refused, and the previous target stays in effect.
    if (!IsFinite(InPosTarget)) {
        FW_LOG(LogConstraintComponent, Warning, u"SetLinearPositionTarget on %s refused: the target is not finite", *GetPathString());
        return;
    }
    ConstraintInstance.SetLinearPositionTarget(InPosTarget);
}

void UPhysicsConstraintComponent::SetLinearVelocityTarget(const FVector& InVelTarget) {
    if (!IsFinite(InVelTarget)) {
        FW_LOG(LogConstraintComponent, Warning, u"SetLinearVelocityTarget on %s refused: the target is not finite", *GetPathString());
        return;
    }
    ConstraintInstance.SetLinearVelocityTarget(InVelTarget);
}

void UPhysicsConstraintComponent::SetAngularOrientationTarget(const FRotator& InPosTarget) {
    // The rotator is checked field by field before it is turned into the quaternion the instance
    // takes.
    if (!std::isfinite(InPosTarget.Pitch) || !std::isfinite(InPosTarget.Yaw) || !std::isfinite(InPosTarget.Roll)) {
        FW_LOG(LogConstraintComponent, Warning, u"SetAngularOrientationTarget on %s refused: the target is not finite", *GetPathString());
        return;
    }
    ConstraintInstance.SetAngularOrientationTarget(InPosTarget.Quaternion());
}

void UPhysicsConstraintComponent::SetAngularVelocityTarget(const FVector& InVelTarget) {
    // Non-finite velocity targets are refused, just as in the linear setters.
    if (!IsFinite(InVelTarget)) {
        FW_LOG(LogConstraintComponent, Warning, u"SetAngularVelocityTarget on %s refused: the target is not finite", *GetPathString());
        return;
    }
    ConstraintInstance.SetAngularVelocityTarget(InVelTarget);
}
