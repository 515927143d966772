/*
 * Registers the physics settings object with the reflection system and gives every caller one
 * shared copy of it. Each listed field is a config property of a config class. Get returns the
 * class default object, so readers such as the world's physics frame see the values loaded into
 * that object. Once properties are initialised, a LockedAxis value is carried over into
 * DefaultDegreesOfFreedom and LockedAxis is left at Invalid.
 */
#include "Physics/PhysicsSettings.h"

#include "UObject/BoolProperty.h"
#include "UObject/Class.h"
#include "UObject/NativeClass.h"
#include "UObject/NumericProperty.h"

// Each row registers a member under its quoted name with CPF_Config, so a new config field needs
// its own row here to be read from configuration.
IMPLEMENT_OBJECT_CLASS(UPhysicsSettings, u"/Script/Engine", CLF_Config | CLF_DefaultConfig) {
    Builder.Property(u"DefaultGravityZ", &UPhysicsSettings::DefaultGravityZ, CPF_Config);
    Builder.Property(u"DefaultTerminalVelocity", &UPhysicsSettings::DefaultTerminalVelocity, CPF_Config);
    Builder.Property(u"DefaultFluidFriction", &UPhysicsSettings::DefaultFluidFriction, CPF_Config);
    Builder.Property(u"RagdollAggregateThreshold", &UPhysicsSettings::RagdollAggregateThreshold, CPF_Config);
    Builder.Property(u"TriangleMeshTriangleMinAreaThreshold", &UPhysicsSettings::TriangleMeshTriangleMinAreaThreshold, CPF_Config);
    Builder.Property(u"bEnableAsyncScene", &UPhysicsSettings::bEnableAsyncScene, CPF_Config);
    Builder.Property(u"bEnableShapeSharing", &UPhysicsSettings::bEnableShapeSharing, CPF_Config);
    Builder.Property(u"bEnablePCM", &UPhysicsSettings::bEnablePCM, CPF_Config);
    Builder.Property(u"bWarnMissingLocks", &UPhysicsSettings::bWarnMissingLocks, CPF_Config);
    Builder.Property(u"bEnable2DPhysics", &UPhysicsSettings::bEnable2DPhysics, CPF_Config);
    Builder.Property(u"LockedAxis", &UPhysicsSettings::LockedAxis, CPF_Config);
    Builder.Property(u"DefaultDegreesOfFreedom", &UPhysicsSettings::DefaultDegreesOfFreedom, CPF_Config);
    Builder.Property(u"BounceThresholdVelocity", &UPhysicsSettings::BounceThresholdVelocity, CPF_Config);
    Builder.Property(u"FrictionCombineMode", &UPhysicsSettings::FrictionCombineMode, CPF_Config);
    Builder.Property(u"RestitutionCombineMode", &UPhysicsSettings::RestitutionCombineMode, CPF_Config);
    Builder.Property(u"MaxDepenetrationVelocity", &UPhysicsSettings::MaxDepenetrationVelocity, CPF_Config);
    Builder.Property(u"bSimulateSkeletalMeshOnDedicatedServer", &UPhysicsSettings::bSimulateSkeletalMeshOnDedicatedServer, CPF_Config);
    Builder.Property(u"MaxPhysicsDeltaTime", &UPhysicsSettings::MaxPhysicsDeltaTime, CPF_Config);
    Builder.Property(u"bSubstepping", &UPhysicsSettings::bSubstepping, CPF_Config);
    Builder.Property(u"bSubsteppingAsync", &UPhysicsSettings::bSubsteppingAsync, CPF_Config);
    Builder.Property(u"MaxSubstepDeltaTime", &UPhysicsSettings::MaxSubstepDeltaTime, CPF_Config);
    Builder.Property(u"MaxSubsteps", &UPhysicsSettings::MaxSubsteps, CPF_Config);
    Builder.Property(u"SyncSceneSmoothingFactor", &UPhysicsSettings::SyncSceneSmoothingFactor, CPF_Config);
    Builder.Property(u"AsyncSceneSmoothingFactor", &UPhysicsSettings::AsyncSceneSmoothingFactor, CPF_Config);
    Builder.Property(u"InitialAverageFrameRate", &UPhysicsSettings::InitialAverageFrameRate, CPF_Config);
}

UPhysicsSettings::UPhysicsSettings(const FObjectInitializer& Initializer) : UDeveloperSettings(Initializer) {
    // This runs for every instance, the class default object included, which is the one Get
    // returns.
    SettingsSection = FName(u"Physics");
}

// No new instance is made. Every caller gets the same default object and sees any change made to
// it.
UPhysicsSettings* UPhysicsSettings::Get() { return StaticClass()->GetDefaultObject<UPhysicsSettings>(); }

void UPhysicsSettings::OnPropertiesInitialized() {
    Super::OnPropertiesInitialized();
    // The values below Invalid are None, X, Y and Z, in the same order as Full3D, YZPlane, XZPlane
    // and XYPlane. For example, Y is the third value and becomes XZPlane.
    if (LockedAxis < ESettingsLockedAxis::Invalid) {
        // A locked X axis leaves the YZ plane, and so on: the enumerations line up one to one.
        DefaultDegreesOfFreedom = LockedAxis;
        LockedAxis = ESettingsLockedAxis::Invalid;
    } else if (LockedAxis > ESettingsLockedAxis::Invalid) {
        // A value past Invalid names no axis. It is reset without changing
        // DefaultDegreesOfFreedom.
        LockedAxis = ESettingsLockedAxis::Invalid;
    }
}
