// UVehicleWheel: one wheel of a wheeled vehicle. A wheel class's default object holds the
// wheel's shape, mass, steering, brake, tire and suspension settings (read when the vehicle is
// built); at run time one wheel object per wheel follows the chassis shape that stands for it
// and offers script queries. Game thread only.
#pragma once

#include "Math/Vector.h"
#include "UObject/Object.h"

namespace physx {
class PxShape;
} // namespace physx

class UTireType;
class UWheeledVehicleMovementComponent;

// What the tire model is given for one wheel and one sub-step.
struct FTireForceInput {
    float TireFriction = 0.0f;
    float LongSlip = 0.0f;
    float LatSlip = 0.0f;
    float WheelOmega = 0.0f;
    float WheelRadius = 0.0f;
    float RecipWheelRadius = 0.0f;
    float RestTireLoad = 0.0f;
    float TireLoad = 0.0f;
    float NormalizedTireLoad = 0.0f;
    float Gravity = 0.0f;
    float RecipGravity = 0.0f;
};

struct FTireForceOutput {
    float WheelTorque = 0.0f;
    float LongForce = 0.0f;
    float LatForce = 0.0f;
};

// The tire's stiffness record the model reads (the physics engine's tire data).
struct FTireModelData {
    float LatStiffX = 0.0f;
    float LatStiffY = 0.0f;
    float LongitudinalStiffnessPerUnitGravity = 0.0f;
    float CamberStiffnessPerUnitGravity = 0.0f;
};

// The engine's tire model: wheel torque and longitudinal and lateral forces from the slips and
// loads. Zero slips and camber give zero forces.
FTireForceOutput ComputeTireModelForces(const FTireModelData& Tire, const FTireForceInput& Input, float Camber);

class UVehicleWheel : public UObject {
    DECLARE_OBJECT_CLASS(UVehicleWheel, UObject)
public:
    explicit UVehicleWheel(const FObjectInitializer& Initializer);

    virtual void Init(UWheeledVehicleMovementComponent* InVehicleSim, int32 InWheelIndex);
    virtual void Shutdown() { LibraryShape = nullptr; }
    // Location, OldLocation and Velocity from the wheel shape's position.
    virtual void Tick(float DeltaTime);
    // World position of the wheel's chassis shape; zero without one.
    FVector GetShapeWorldLocation() const;

    // ---- Script-callable queries ----
    // Degrees, negated; 0 without a physics-engine vehicle.
    float GetRotationAngle() const;
    // Degrees / cm from the wheel's latest query result; 0 when its vehicle is not registered.
    float GetSteerAngle() const;
    float GetSuspensionOffset() const;

    // The tire-force function the physics engine calls for each wheel; ShaderData is the wheel.
    static void TireForceCallback(const void* ShaderData, float TireFriction, float LongSlip, float LatSlip, float Camber, float WheelOmega,
                                  float WheelRadius, float RecipWheelRadius, float RestTireLoad, float NormalisedTireLoad, float TireLoad,
                                  float Gravity, float RecipGravity, float& WheelTorque, float& TireLongForceMag, float& TireLatForceMag,
                                  float& TireAlignMoment);

    // ---- Settings (of the class default object) ----
    UObject* CollisionMesh = nullptr;  // a static mesh; shapes come from its body setup
    bool bDontCreateShape = false;
    bool bAutoAdjustCollisionSize = true;
    FVector Offset = FVector(0, 0, 0);  // cm
    float ShapeRadius = 30.0f;          // cm
    float ShapeWidth = 10.0f;           // cm
    float Mass = 20.0f;                 // kg
    float DampingRate = 0.25f;          // kg·m²/s
    float SteerAngle = 70.0f;           // degrees
    bool bAffectedByHandbrake = true;
    UTireType* TireType = nullptr;      // null: the engine's default tire type
    float LatStiffMaxLoad = 2.0f;
    float LatStiffValue = 17.0f;
    float LongStiffValue = 1000.0f;
    float SuspensionForceOffset = 0.0f;  // cm above the wheel centre
    float SuspensionMaxRaise = 10.0f;    // cm
    float SuspensionMaxDrop = 10.0f;     // cm
    float SuspensionNaturalFrequency = 7.0f;
    float SuspensionDampingRatio = 1.0f;
    float MaxBrakeTorque = 1500.0f;      // N·m
    float MaxHandBrakeTorque = 3000.0f;  // N·m

    // ---- State ----
    UWheeledVehicleMovementComponent* VehicleSim = nullptr;
    int32 WheelIndex = 0;
    float DebugLongSlip = 0.0f;
    float DebugLatSlip = 0.0f;
    float DebugNormalizedTireLoad = 0.0f;
    float DebugWheelTorque = 0.0f;
    float DebugLongForce = 0.0f;
    float DebugLatForce = 0.0f;
    FVector Location = FVector(0, 0, 0);
    FVector OldLocation = FVector(0, 0, 0);
    FVector Velocity = FVector(0, 0, 0);
    physx::PxShape* LibraryShape = nullptr;
};
