// UPhysicsConstraintTemplate: where a physics asset keeps one constraint's default instance.
// Data saved before engine version 246 kept the settings in the flat block below; loading such
// data moves them into DefaultInstance. Game thread only.
#pragma once

#include "Physics/ConstraintInstance.h"
#include "UObject/Object.h"

class UPhysicsConstraintTemplate : public UObject {
    DECLARE_OBJECT_CLASS(UPhysicsConstraintTemplate, UObject)
public:
    explicit UPhysicsConstraintTemplate(const FObjectInitializer& Initializer);

    void SerializeToArchive(FArchive& Ar) override;

    // ---- Settings of older data (read only when loading it) ----
    FName JointName;
    FName ConstraintBone1;
    FName ConstraintBone2;
    FVector Pos1 = FVector(0, 0, 0);
    FVector PriAxis1 = FVector(1, 0, 0);
    FVector SecAxis1 = FVector(0, 1, 0);
    FVector Pos2 = FVector(0, 0, 0);
    FVector PriAxis2 = FVector(1, 0, 0);
    FVector SecAxis2 = FVector(0, 1, 0);
    bool bEnableProjection = false;
    float ProjectionLinearTolerance = 0.5f;
    float ProjectionAngularTolerance = 10.0f;
    uint8 LinearXMotion = LCM_Locked;
    uint8 LinearYMotion = LCM_Locked;
    uint8 LinearZMotion = LCM_Locked;
    float LinearLimitSize = 0.0f;
    bool bLinearLimitSoft = false;
    float LinearLimitStiffness = 0.0f;
    float LinearLimitDamping = 0.0f;
    bool bLinearBreakable = false;
    float LinearBreakThreshold = 300.0f;
    uint8 AngularSwing1Motion = ACM_Locked;
    uint8 AngularSwing2Motion = ACM_Locked;
    uint8 AngularTwistMotion = ACM_Locked;
    bool bSwingLimitSoft = false;
    bool bTwistLimitSoft = false;
    float Swing1LimitAngle = 0.0f;
    float Swing2LimitAngle = 0.0f;
    float TwistLimitAngle = 0.0f;
    float SwingLimitStiffness = 0.0f;
    float SwingLimitDamping = 0.0f;
    float TwistLimitStiffness = 0.0f;
    float TwistLimitDamping = 0.0f;
    bool bAngularBreakable = false;
    float AngularBreakThreshold = 500.0f;

    FConstraintInstance DefaultInstance;

    // Moves the older block's settings into DefaultInstance (drives and collision are not
    // part of it).
    void CopyOldSettingsIntoInstance();
};
