// UWheeledVehicleMovementComponent4W: a four-wheel drive (wheels front left, front right, rear
// left, rear right) with engine, clutch, gearbox, automatic box, differential and steering
// settings, built as a physics-engine four-wheel drive. Settings are in engine units (N·m,
// kg·m², revolutions per minute, km/h); the build converts them. Game thread only.
#pragma once

#include "Vehicles/WheeledVehicleMovementComponent.h"

class FArchive;

namespace physx {
struct PxVehicleEngineData;
class PxVehicleDriveSimData4W;
} // namespace physx

// Torque curve: revolutions per minute -> N·m.
struct FVehicleEngineData {
    FRuntimeFloatCurve TorqueCurve;
    float MaxRPM = 0.0f;
    float MOI = 0.0f;                                    // kg·m²
    float DampingRateFullThrottle = 0.0f;                // kg·m²/s
    float DampingRateZeroThrottleClutchEngaged = 0.0f;
    float DampingRateZeroThrottleClutchDisengaged = 0.0f;
};

// Shift thresholds are fractions of the maximum engine speed.
struct FVehicleGearData {
    float Ratio = 0.0f;
    float DownRatio = 0.0f;
    float UpRatio = 0.0f;
};

struct FVehicleTransmissionData {
    bool bUseGearAutoBox = false;
    float GearSwitchTime = 0.0f;      // seconds
    float GearAutoBoxLatency = 0.0f;  // seconds
    float FinalRatio = 0.0f;
    TArray<FVehicleGearData> ForwardGears;  // first gear first
    float ReverseGearRatio = 0.0f;
    float NeutralGearUpRatio = 0.0f;
    float ClutchStrength = 0.0f;      // kg·m²/s
};

enum EVehicleDifferential4W : uint8 {
    LimitedSlip_4W = 0,
    LimitedSlip_FrontDrive = 1,
    LimitedSlip_RearDrive = 2,
    Open_4W = 3,
    Open_FrontDrive = 4,
    Open_RearDrive = 5,
    EVehicleDifferential4W_MAX = 6,
};

struct FVehicleDifferential4WData {
    uint8 DifferentialType = LimitedSlip_4W;
    float FrontRearSplit = 0.0f;
    float FrontLeftRightSplit = 0.0f;
    float RearLeftRightSplit = 0.0f;
    float CentreBias = 0.0f;
    float FrontBias = 0.0f;
    float RearBias = 0.0f;
};

class UWheeledVehicleMovementComponent4W : public UWheeledVehicleMovementComponent {
    DECLARE_OBJECT_CLASS(UWheeledVehicleMovementComponent4W, UWheeledVehicleMovementComponent)
public:
    explicit UWheeledVehicleMovementComponent4W(const FObjectInitializer& Initializer);

    void ComputeDerivedSettings() override;
    void PushInputsToDrive(float DeltaTime) override;
    // Needs exactly four wheel setups, each with a bone name; else builds nothing.
    void BuildDriveVehicle() override;
    // Loading data of older package versions converts the engine speed (saved in rad/s) and the
    // engine and clutch rates (saved in the library's scale).
    void SerializeToArchive(FArchive& Ar) override;
    // The saved-data upgrade on its own, for data of the given package version.
    void UpgradeSavedSettings(int32 PackageVersion);

    void FillDriveSimData(physx::PxVehicleDriveSimData4W& DriveData);
    // The physics-engine engine record of EngineSetup.
    physx::PxVehicleEngineData MakeLibraryEngineData() const;

    FVehicleEngineData EngineSetup;
    FVehicleDifferential4WData DifferentialSetup;
    FVehicleTransmissionData TransmissionSetup;
    FRuntimeFloatCurve SteeringCurve;  // km/h -> fraction of the full steering angle
    float AckermannAccuracy = 1.0f;
};
