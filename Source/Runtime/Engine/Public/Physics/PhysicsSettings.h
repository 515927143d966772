// The project's physics configuration ([/Script/Engine.PhysicsSettings] of the Engine ini). Only
// the class default object is used (UPhysicsSettings::Get); read on the game thread.
#pragma once

#include "Engine/DeveloperSettings.h"

// Older single-axis lock, moved into DefaultDegreesOfFreedom when the settings are made.
namespace ESettingsLockedAxis {
enum Type : uint8 { None = 0, X = 1, Y = 2, Z = 3, Invalid = 4 };
}
namespace ESettingsDOF {
enum Type : uint8 { Full3D = 0, YZPlane = 1, XZPlane = 2, XYPlane = 3 };
}

class UPhysicsSettings : public UDeveloperSettings {
    DECLARE_OBJECT_CLASS(UPhysicsSettings, UDeveloperSettings)
public:
    explicit UPhysicsSettings(const FObjectInitializer& Initializer);
    // The class default object, made (with its config loaded) on first use.
    static UPhysicsSettings* Get();
    void OnPropertiesInitialized() override;

    float DefaultGravityZ = -980.0f;
    float DefaultTerminalVelocity = 4000.0f;
    float DefaultFluidFriction = 0.3f;
    int32 RagdollAggregateThreshold = 4;
    float TriangleMeshTriangleMinAreaThreshold = 5.0f;
    bool bEnableAsyncScene = false;
    bool bEnableShapeSharing = false;
    bool bEnablePCM = false;
    bool bWarnMissingLocks = true;
    bool bEnable2DPhysics = false;
    uint8 LockedAxis = ESettingsLockedAxis::Invalid;
    uint8 DefaultDegreesOfFreedom = ESettingsDOF::Full3D;
    float BounceThresholdVelocity = 200.0f;
    uint8 FrictionCombineMode = 0;
    uint8 RestitutionCombineMode = 0;
    // Depenetration speed limit of bodies, 0 for none.
    float MaxDepenetrationVelocity = 0.0f;
    bool bSimulateSkeletalMeshOnDedicatedServer = true;
    // Largest step (seconds) a physics scene is given per frame.
    float MaxPhysicsDeltaTime = 1.0f / 30.0f;
    bool bSubstepping = false;
    bool bSubsteppingAsync = false;
    float MaxSubstepDeltaTime = 1.0f / 60.0f;
    int32 MaxSubsteps = 6;
    // Weight of the previous smoothed step length, 0..1.
    float SyncSceneSmoothingFactor = 0.0f;
    float AsyncSceneSmoothingFactor = 0.99f;
    // Starting value of the smoothed step length, seconds.
    float InitialAverageFrameRate = 1.0f / 60.0f;
};
