// UWheeledVehicleMovementComponent: the engine's side of a physics-engine wheeled vehicle. It
// holds the vehicle's settings, builds the physics-engine vehicle on the chassis body (its
// updated primitive) when its physics state is created and gives it up when that state goes,
// turns the script's driving requests into smoothed inputs each physics step and answers speed,
// gear and engine queries. The class is abstract: UWheeledVehicleMovementComponent4W builds the
// drive train. All per-step work is driven by the scene's vehicle manager, not by a tick. Game
// thread only; the physics-engine vehicle is read under its scene's read lock and changed under
// its write lock.
#pragma once

#include "Components/PawnMovementComponent.h"
#include "Curves/RuntimeFloatCurve.h"

namespace physx {
class PxVehicleDrive;
class PxVehicleWheels;
class PxVehicleWheelsSimData;
class PxRigidDynamic;
class PxScene;
} // namespace physx

class FPhysXVehicleManager;
class UCanvas;
class UVehicleWheel;
struct FTireForceInput;
struct FTireForceOutput;

struct FWheelSetup {
    // Class whose default object holds the wheel's settings; UVehicleWheel when left null.
    UClass* WheelClass = nullptr;
    FName BoneName;                 // chassis bone the wheel follows
    FVector AdditionalOffset = FVector(0, 0, 0);  // cm, added to the wheel's rest position
};

// Units per second at which a smoothed input may move away from zero (rise) or back (fall).
struct FVehicleInputRate {
    float RiseRate = 5.0f;
    float FallRate = 5.0f;
};

// The inputs the controlling client sends and everybody else applies. Gears: -1 reverse,
// 0 neutral, 1 and up forward.
struct FReplicatedVehicleState {
    float SteeringInput = 0.0f;
    float ThrottleInput = 0.0f;
    float BrakeInput = 0.0f;
    float HandbrakeInput = 0.0f;
    int32 CurrentGear = 0;
};

// The 32-bit group mask of the avoidance system (bit n = group n).
struct FNavAvoidanceMask {
    uint32 Packed = 0;
};

class UWheeledVehicleMovementComponent : public UPawnMovementComponent {
    DECLARE_OBJECT_CLASS(UWheeledVehicleMovementComponent, UPawnMovementComponent)
public:
    explicit UWheeledVehicleMovementComponent(const FObjectInitializer& Initializer);

    // ---- Physics state ----
    // Builds the vehicle in a game world whose physics scene has a vehicle manager.
    void CreatePhysicsState() override;
    // Gives the vehicle up and has the chassis rebuild its body (dropping the wheel shapes).
    void DestroyPhysicsState() override;
    bool ShouldCreatePhysicsState() const override;
    bool HasPhysicsVehicle() const { return PhysicsVehicle != nullptr; }
    // The manager of the world's synchronous scene, or null.
    FPhysXVehicleManager* GetVehicleManager() const;

    // ---- Script-callable driving requests (take effect at the next physics step) ----
    void SetThrottleInput(float Throttle);   // clamped to -1..1; NaN reads as -1
    void SetSteeringInput(float Steering);   // clamped to -1..1; NaN reads as -1
    void SetHandbrakeInput(bool bNewHandbrake);
    void SetGearUp(bool bNewGearUp);         // only without the automatic box
    void SetGearDown(bool bNewGearDown);
    // Gear -1 reverse, 0 neutral, 1.. forward (capped at the box's 30th); with bImmediate the
    // change takes no time. Nothing without a drive.
    void SetTargetGear(int32 GearNum, bool bImmediate);
    void SetUseAutoGears(bool bUseAuto);
    bool GetUseAutoGears() const;             // false without a drive
    int32 GetCurrentGear() const;             // 0 without a drive
    int32 GetTargetGear() const;              // 0 without a drive
    float GetForwardSpeed() const;            // cm/s along the chassis forward axis; 0 without a vehicle
    // Revolutions per minute of the engine; without a drive, the wheels' mean rotation speed
    // (rad/s); 0 without a vehicle.
    float GetEngineRotationSpeed() const;
    float GetEngineMaxRotationSpeed() const { return MaxEngineRPM; }
    void SetAvoidanceEnabled(bool bEnable);
    void SetAvoidanceGroup(int32 GroupFlags) { AvoidanceGroup.Packed = uint32(GroupFlags); }
    void SetGroupsToAvoid(int32 GroupFlags) { GroupsToAvoid.Packed = uint32(GroupFlags); }
    void SetGroupsToIgnore(int32 GroupFlags) { GroupsToIgnore.Packed = uint32(GroupFlags); }

    // Library gears (0 reverse, 1 neutral, 2 first) to the engine's and back.
    static int32 LibraryGearToEngine(uint32 Gear) { return Gear == 0 ? -1 : int32(Gear) - 1; }
    static uint32 EngineGearToLibrary(int32 Gear) { return Gear < 0 ? 0u : uint32(Gear >= 30 ? 31 : Gear + 1); }

    // ---- Server call: the controlling client's inputs (runs at once on a server or alone) ----
    bool ServerUpdateState_Validate(float, float, float, float, int32) { return true; }
    virtual void ServerUpdateState_Implementation(float InSteeringInput, float InThrottleInput, float InBrakeInput, float InHandbrakeInput,
                                                  int32 CurrentGear);
    void ServerUpdateState(float InSteeringInput, float InThrottleInput, float InBrakeInput, float InHandbrakeInput, int32 CurrentGear);

    // ---- Per-step work (the vehicle manager calls these) ----
    virtual void ComputeDerivedSettings();
    // The tire model for one wheel (camber 0) with the wheel's physics-engine tire data.
    virtual void ComputeTireForces(UVehicleWheel* Wheel, const FTireForceInput& Input, FTireForceOutput& Output);
    virtual bool CanBuildPhysicsVehicle();
    virtual void BuildPhysicsVehicle();
    virtual void StepVehicle(float DeltaTime);
    virtual void PrepareStep(float DeltaTime);
    virtual void ApplyAirDrag(float DeltaTime);
    // The vehicle's text lines on Canvas from YPos (which advances); null canvas draws nothing.
    virtual void DrawDebugText(UCanvas* Canvas, float& YL, float& YPos);
    virtual void ComputeAvoidanceVelocity(float DeltaTime) {}
    virtual float ComputeThrottleTarget();
    virtual void ResetProcessedInputs();
    virtual void PushInputsToDrive(float DeltaTime) {}
    virtual void BuildDriveVehicle() {}
    virtual void FinishVehicleBuild() {}

    // ---- Input processing ----
    void ProcessInputs(float DeltaTime);
    float ComputeSteeringTarget();
    float ComputeBrakeTarget();
    // Current moved towards Target by at most the rate's rise (away from zero on the positive
    // side, or towards more negative values at or below zero) or fall rate times DeltaTime.
    static float StepInputTowards(const FVehicleInputRate& Rate, float DeltaTime, float Current, float Target);

    // ---- Vehicle construction (shared by the drive classes) ----
    // Adds one collision shape per wheel to the chassis actor (skipping bDontCreateShape wheels).
    void AddWheelShapes();
    // Chassis mass and inertia from Mass and InertiaTensorScale.
    void ApplyChassisMass();
    // Wheel, tire and suspension data of every wheel.
    void FillWheelSimData(physx::PxVehicleWheelsSimData& WheelsData);
    void SpawnWheelObjects();
    void ReleaseWheelObjects();
    // Wheel position relative to the chassis body, cm.
    FVector GetWheelRestOffset(const FWheelSetup& Setup) const;
    // Mass centre of the chassis actor in its own frame; zero without a rigid dynamic chassis.
    FVector GetLocalMassCentre() const;
    // The chassis actor and its scene, or null.
    physx::PxRigidDynamic* GetChassisActor() const;
    // The class of a setup's wheel (UVehicleWheel for a null class).
    static UClass* WheelClassOf(const FWheelSetup& Setup);
    static UVehicleWheel* WheelDefaultsOf(const FWheelSetup& Setup);

    // ---- Settings ----
    TArray<FWheelSetup> WheelSetups;
    float Mass = 1500.0f;               // kg
    float DragCoefficient = 0.3f;
    float ChassisWidth = 180.0f;        // cm
    float ChassisHeight = 140.0f;       // cm
    float DragArea = 0.0f;
    float EstimatedMaxEngineSpeed = 0.0f;
    float MaxEngineRPM = 0.0f;
    float DebugDragMagnitude = 0.0f;
    FVector InertiaTensorScale = FVector(1, 1, 1);
    float MinNormalizedTireLoad = 0.0f;
    float MinNormalizedTireLoadFiltered = 0.2308f;
    float MaxNormalizedTireLoad = 3.0f;
    float MaxNormalizedTireLoadFiltered = 3.0f;
    float ThresholdLongitudinalSpeed = 5.0f;  // m/s
    int32 LowForwardSpeedSubStepCount = 3;
    int32 HighForwardSpeedSubStepCount = 1;
    TArray<UVehicleWheel*> Wheels;
    // The physics-engine vehicle and the same object as a drive; both set or both null. Freed by
    // the vehicle manager.
    physx::PxVehicleWheels* PhysicsVehicle = nullptr;
    physx::PxVehicleDrive* PhysicsDrive = nullptr;
    bool bUseRVOAvoidance = false;
    float RVOAvoidanceRadius = 400.0f;
    float RVOAvoidanceHeight = 200.0f;
    float AvoidanceConsiderationRadius = 2000.0f;
    float RVOSteeringStep = 0.5f;
    float RVOThrottleStep = 0.25f;
    int32 AvoidanceUID = 0;
    FNavAvoidanceMask AvoidanceGroup{1u};
    FNavAvoidanceMask GroupsToAvoid{0xFFFFFFFFu};
    FNavAvoidanceMask GroupsToIgnore{0u};
    float AvoidanceWeight = 0.0f;
    FVector PendingLaunchVelocity = FVector(0, 0, 0);
    FReplicatedVehicleState ReplicatedState;
    float RawSteeringInput = 0.0f;
    float RawThrottleInput = 0.0f;
    uint32 bRawHandbrakeInput : 1 = 0;
    uint32 bRawGearUpInput : 1 = 0;
    uint32 bRawGearDownInput : 1 = 0;
    float SteeringInput = 0.0f;
    float ThrottleInput = 0.0f;
    float BrakeInput = 0.0f;
    float HandbrakeInput = 0.0f;
    float IdleBrakeInput = 0.0f;
    float StopThreshold = 10.0f;             // cm/s
    float WrongDirectionThreshold = 100.0f;  // cm/s
    FVehicleInputRate ThrottleInputRate{6.0f, 10.0f};
    FVehicleInputRate BrakeInputRate{6.0f, 10.0f};
    FVehicleInputRate HandbrakeInputRate{12.0f, 12.0f};
    FVehicleInputRate SteeringInputRate{2.5f, 5.0f};
    uint32 bWasAvoidanceUpdated : 1 = 0;
    FVector SuggestedAvoidanceVelocity = FVector(0, 0, 0);
    FVector LockedAvoidanceVelocity = FVector(0, 0, 0);
    float AvoidanceLockTimeLeft = 0.0f;

protected:
    // The scene that holds the chassis actor (synchronous when the body has an actor there).
    physx::PxScene* GetChassisScene() const;
    // Whether the updated component's owner is a pawn (and, for bLocallyControlled, a locally
    // controlled one).
    bool IsOwnedByPawn(bool bLocallyControlled) const;
    // Sets both gears of the drive when Gear differs from its target gear.
    void ForceGearIfNotTarget(uint32 Gear);
};
