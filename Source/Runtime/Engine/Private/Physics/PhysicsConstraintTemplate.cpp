/*
 * Constraint template object whose registered fields include the joint name, both bones, the
 * linear limit size and the break thresholds. When a package older than
 * VersionConstraintInstanceInTemplate is loaded, SerializeToArchive copies the flat per-template
 * settings into DefaultInstance once the base class has read them. Old and new assets then both
 * carry their settings in DefaultInstance, which is what the physics asset's constraint lookup
 * reads.
 */
#include "Physics/PhysicsConstraintTemplate.h"

#include "Serialization/Archive.h"
#include "UObject/StrProperty.h"
#include "UObject/NativeClass.h"
#include "UObject/NumericProperty.h"

IMPLEMENT_OBJECT_CLASS(UPhysicsConstraintTemplate, u"/Script/Engine", CLF_None) {
    Builder.Property(u"JointName", &UPhysicsConstraintTemplate::JointName);
    Builder.Property(u"ConstraintBone1", &UPhysicsConstraintTemplate::ConstraintBone1);
    Builder.Property(u"ConstraintBone2", &UPhysicsConstraintTemplate::ConstraintBone2);
    Builder.Property(u"LinearLimitSize", &UPhysicsConstraintTemplate::LinearLimitSize);
    Builder.Property(u"LinearBreakThreshold", &UPhysicsConstraintTemplate::LinearBreakThreshold);
    Builder.Property(u"AngularBreakThreshold", &UPhysicsConstraintTemplate::AngularBreakThreshold);
}

namespace {
// Engine version from which constraint settings live in the template's instance.
constexpr int32 VersionConstraintInstanceInTemplate = 246;
} // namespace

UPhysicsConstraintTemplate::UPhysicsConstraintTemplate(const FObjectInitializer& Initializer) : UObject(Initializer) {}

void UPhysicsConstraintTemplate::SerializeToArchive(FArchive& Ar) {
    UObject::SerializeToArchive(Ar);
    // The copy must come after the base call, because only then do the flat fields hold the loaded
    // values. A package at version 245 is copied; 246 and later keep the instance as loaded.
    if (Ar.IsLoading() && Ar.GetPackageFileVersion() < VersionConstraintInstanceInTemplate) CopyOldSettingsIntoInstance();
}

// Copies field for field with no conversion, so anything in DefaultInstance not listed here keeps
// the value it already had. Called on a newer asset, it would overwrite the instance with the flat
// fields' values.
void UPhysicsConstraintTemplate::CopyOldSettingsIntoInstance() {
    FConstraintInstance& I = DefaultInstance;
    I.JointName = JointName;
    I.ConstraintBone1 = ConstraintBone1;
    I.ConstraintBone2 = ConstraintBone2;
    I.Pos1 = Pos1;
    I.PriAxis1 = PriAxis1;
    I.SecAxis1 = SecAxis1;
    I.Pos2 = Pos2;
    I.PriAxis2 = PriAxis2;
    I.SecAxis2 = SecAxis2;
    I.bEnableProjection = bEnableProjection;
    I.ProjectionLinearTolerance = ProjectionLinearTolerance;
    I.ProjectionAngularTolerance = ProjectionAngularTolerance;
    I.LinearXMotion = LinearXMotion;
    I.LinearYMotion = LinearYMotion;
    I.LinearZMotion = LinearZMotion;
    I.LinearLimitSize = LinearLimitSize;
    I.bLinearLimitSoft = bLinearLimitSoft;
    I.LinearLimitStiffness = LinearLimitStiffness;
    I.LinearLimitDamping = LinearLimitDamping;
    I.bLinearBreakable = bLinearBreakable;
    I.LinearBreakThreshold = LinearBreakThreshold;
    I.AngularSwing1Motion = AngularSwing1Motion;
    I.AngularSwing2Motion = AngularSwing2Motion;
    I.AngularTwistMotion = AngularTwistMotion;
    I.bSwingLimitSoft = bSwingLimitSoft;
    I.bTwistLimitSoft = bTwistLimitSoft;
    I.Swing1LimitAngle = Swing1LimitAngle;
    I.Swing2LimitAngle = Swing2LimitAngle;
    I.TwistLimitAngle = TwistLimitAngle;
    I.SwingLimitStiffness = SwingLimitStiffness;
    I.SwingLimitDamping = SwingLimitDamping;
    I.TwistLimitStiffness = TwistLimitStiffness;
    I.TwistLimitDamping = TwistLimitDamping;
    I.bAngularBreakable = bAngularBreakable;
    I.AngularBreakThreshold = AngularBreakThreshold;
}
