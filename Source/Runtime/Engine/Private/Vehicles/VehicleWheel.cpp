/*
 * Each wheel describes one wheel of a four-wheel vehicle and reads that wheel's live state from
 * its vehicle's library vehicle and the manager's per-wheel query results. Init binds it to the
 * owning movement component and wheel index and caches the chassis shape for that wheel. Tick
 * turns successive shape positions into a velocity. The library calls TireForceCallback during
 * each update with this wheel as its data pointer; the callback forwards the tire inputs to the
 * owning component and keeps them as debug values. ComputeTireModelForces turns slips, load and
 * friction into longitudinal force, lateral force and wheel torque.
 */
#include "Vehicles/VehicleWheel.h"

#include "PxScene.h"
#include "PxVehicle.h"
#include "UObject/BoolProperty.h"
#include "UObject/NativeClass.h"
#include "UObject/NumericProperty.h"
#include "UObject/ObjectProperty.h"
#include "UObject/StructProperty.h"
#include "Vehicles/PhysXVehicleManager.h"
#include "Vehicles/TireType.h"
#include "Vehicles/WheeledVehicleMovementComponent.h"

#include <cmath>

// Exposes the tuning and debug fields to reflection, and exposes the three angle and offset
// readers as public script-callable functions.
IMPLEMENT_OBJECT_CLASS(UVehicleWheel, u"/Script/Engine", CLF_None) {
    Builder.Property(u"CollisionMesh", &UVehicleWheel::CollisionMesh);
    Builder.Property(u"bDontCreateShape", &UVehicleWheel::bDontCreateShape);
    Builder.Property(u"bAutoAdjustCollisionSize", &UVehicleWheel::bAutoAdjustCollisionSize);
    Builder.Property(u"Offset", &UVehicleWheel::Offset);
    Builder.Property(u"ShapeRadius", &UVehicleWheel::ShapeRadius);
    Builder.Property(u"ShapeWidth", &UVehicleWheel::ShapeWidth);
    Builder.Property(u"Mass", &UVehicleWheel::Mass);
    Builder.Property(u"DampingRate", &UVehicleWheel::DampingRate);
    Builder.Property(u"SteerAngle", &UVehicleWheel::SteerAngle);
    Builder.Property(u"bAffectedByHandbrake", &UVehicleWheel::bAffectedByHandbrake);
    Builder.Property(u"TireType", &UVehicleWheel::TireType);
    Builder.Property(u"LatStiffMaxLoad", &UVehicleWheel::LatStiffMaxLoad);
    Builder.Property(u"LatStiffValue", &UVehicleWheel::LatStiffValue);
    Builder.Property(u"LongStiffValue", &UVehicleWheel::LongStiffValue);
    Builder.Property(u"SuspensionForceOffset", &UVehicleWheel::SuspensionForceOffset);
    Builder.Property(u"SuspensionMaxRaise", &UVehicleWheel::SuspensionMaxRaise);
    Builder.Property(u"SuspensionMaxDrop", &UVehicleWheel::SuspensionMaxDrop);
    Builder.Property(u"SuspensionNaturalFrequency", &UVehicleWheel::SuspensionNaturalFrequency);
    Builder.Property(u"SuspensionDampingRatio", &UVehicleWheel::SuspensionDampingRatio);
    Builder.Property(u"MaxBrakeTorque", &UVehicleWheel::MaxBrakeTorque);
    Builder.Property(u"MaxHandBrakeTorque", &UVehicleWheel::MaxHandBrakeTorque);
    Builder.Property(u"VehicleSim", &UVehicleWheel::VehicleSim);
    Builder.Property(u"WheelIndex", &UVehicleWheel::WheelIndex);
    Builder.Property(u"DebugLongSlip", &UVehicleWheel::DebugLongSlip);
    Builder.Property(u"DebugLatSlip", &UVehicleWheel::DebugLatSlip);
    Builder.Property(u"DebugNormalizedTireLoad", &UVehicleWheel::DebugNormalizedTireLoad);
    Builder.Property(u"DebugWheelTorque", &UVehicleWheel::DebugWheelTorque);
    Builder.Property(u"DebugLongForce", &UVehicleWheel::DebugLongForce);
    Builder.Property(u"DebugLatForce", &UVehicleWheel::DebugLatForce);
    Builder.Property(u"Location", &UVehicleWheel::Location);
    Builder.Property(u"OldLocation", &UVehicleWheel::OldLocation);
    Builder.Property(u"Velocity", &UVehicleWheel::Velocity);
    constexpr uint32 Flags = FNF_ScriptCallable | FNF_Public;
    Builder.Function<&UVehicleWheel::GetRotationAngle>(u"GetRotationAngle", Flags);
    Builder.Function<&UVehicleWheel::GetSteerAngle>(u"GetSteerAngle", Flags);
    Builder.Function<&UVehicleWheel::GetSuspensionOffset>(u"GetSuspensionOffset", Flags);
}

UVehicleWheel::UVehicleWheel(const FObjectInitializer& Initializer) : UObject(Initializer) {
    // The engine's cylinder mesh and default tire type are content assets; until content
    // provides them the wheel gets its sphere shape and the engine's default tire type.
}

namespace {
physx::PxScene* SceneOfWheel(const UVehicleWheel& Wheel) {
    // Null when the wheel has no owning component or the component has no manager.
    FPhysXVehicleManager* Manager = Wheel.VehicleSim ? Wheel.VehicleSim->GetVehicleManager() : nullptr;
    return Manager ? Manager->GetScene() : nullptr;
}

const physx::PxWheelQueryResult* QueryResultOf(const UVehicleWheel& Wheel) {
    FPhysXVehicleManager* Manager = Wheel.VehicleSim ? Wheel.VehicleSim->GetVehicleManager() : nullptr;
    const physx::PxWheelQueryResult* Results = Manager ? Manager->GetWheelQueryResults(Wheel.VehicleSim) : nullptr;
    // Checks the index against the library's wheel count, because the result array has exactly
    // that many entries.
    if (!Results || !Wheel.VehicleSim->PhysicsVehicle || Wheel.WheelIndex < 0 ||
        uint32(Wheel.WheelIndex) >= Wheel.VehicleSim->PhysicsVehicle->getNbWheels())
        return nullptr;
    return &Results[Wheel.WheelIndex];
}
} // namespace

void UVehicleWheel::Init(UWheeledVehicleMovementComponent* InVehicleSim, int32 InWheelIndex) {
    VehicleSim = InVehicleSim;
    WheelIndex = InWheelIndex;
    LibraryShape = nullptr;
    physx::PxScene* Scene = SceneOfWheel(*this);
    physx::PxRigidDynamic* Chassis = VehicleSim && VehicleSim->PhysicsVehicle ? VehicleSim->PhysicsVehicle->getRigidDynamicActor() : nullptr;
    if (Scene && Chassis) {
        physx::PxSceneReadLock Lock(*Scene);
        // Maps the wheel to its chassis shape index; a negative index means the wheel has no
        // shape, and LibraryShape stays null.
        const physx::PxI32 ShapeIndex = VehicleSim->PhysicsVehicle->mWheelsSimData.getWheelShapeMapping(uint32(WheelIndex));
        physx::PxShape* Shape = nullptr;
        if (ShapeIndex >= 0 && Chassis->getShapes(&Shape, 1, uint32(ShapeIndex)) == 1) LibraryShape = Shape;
    }
    // Seeding both positions means the first Tick measures motion since Init, not motion from the
    // origin.
    Location = OldLocation = GetShapeWorldLocation();
}

FVector UVehicleWheel::GetShapeWorldLocation() const {
    physx::PxScene* Scene = SceneOfWheel(*this);
    physx::PxRigidActor* Chassis = LibraryShape ? LibraryShape->getActor() : nullptr;
    // Without a shape the wheel reports the origin.
    if (!LibraryShape || !Scene || !Chassis) return FVector(0, 0, 0);
    physx::PxSceneReadLock Lock(*Scene);
    // The shape's local offset is carried into world space through the chassis pose.
    const physx::PxVec3 World = Chassis->getGlobalPose().transform(LibraryShape->getLocalPose().p);
    return FVector(World.x, World.y, World.z);
}

void UVehicleWheel::Tick(float DeltaTime) {
    OldLocation = Location;
    Location = GetShapeWorldLocation();
    // A zero or negative delta gives zero velocity instead of a division by zero; a move of 10
    // units in 0.5 gives 20 per unit time.
    Velocity = DeltaTime > 0.0f ? (Location - OldLocation) / DeltaTime : FVector(0, 0, 0);
}

float UVehicleWheel::GetRotationAngle() const {
    physx::PxScene* Scene = SceneOfWheel(*this);
    // A null VehicleSim gives a null scene, so that check comes first; a negative WheelIndex cast
    // to uint32 becomes very large and fails the bound check.
    if (!Scene || !VehicleSim->PhysicsVehicle || uint32(WheelIndex) >= VehicleSim->PhysicsVehicle->getNbWheels()) return 0.0f;
    physx::PxSceneReadLock Lock(*Scene);
    // Converts the library's radians to degrees and reverses the sign.
    return VehicleSim->PhysicsVehicle->mWheelsDynData.getWheelRotationAngle(uint32(WheelIndex)) * 57.295776f * -1.0f;
}

float UVehicleWheel::GetSteerAngle() const {
    const physx::PxWheelQueryResult* Result = QueryResultOf(*this);
    if (!Result) return 0.0f;
    physx::PxSceneReadLock Lock(*SceneOfWheel(*this));
    // Degrees, from the steer angle the last update stored.
    return Result->steerAngle * 57.295776f;
}

float UVehicleWheel::GetSuspensionOffset() const {
    const physx::PxWheelQueryResult* Result = QueryResultOf(*this);
    if (!Result) return 0.0f;
    physx::PxSceneReadLock Lock(*SceneOfWheel(*this));
    // Returned in the library's units, unconverted.
    return Result->suspJounce;
}

void UVehicleWheel::TireForceCallback(const void* ShaderData, float TireFriction, float LongSlip, float LatSlip, float, float WheelOmega,
                                      float WheelRadius, float RecipWheelRadius, float RestTireLoad, float NormalisedTireLoad, float TireLoad,
                                      float Gravity, float RecipGravity, float& WheelTorque, float& TireLongForceMag, float& TireLatForceMag,
                                      float&) {
    // The library passes its shader data as const; here it is this wheel.
    auto* Wheel = static_cast<UVehicleWheel*>(const_cast<void*>(ShaderData));
    const FTireForceInput Input{TireFriction, LongSlip, LatSlip, WheelOmega, WheelRadius, RecipWheelRadius, RestTireLoad, TireLoad,
                                NormalisedTireLoad, Gravity, RecipGravity};
    FTireForceOutput Output;
    // Without a wheel or owning component the outputs stay at FTireForceOutput's defaults.
    if (Wheel && Wheel->VehicleSim) Wheel->VehicleSim->ComputeTireForces(Wheel, Input, Output);
    WheelTorque = Output.WheelTorque;
    TireLongForceMag = Output.LongForce;
    TireLatForceMag = Output.LatForce;
    if (!Wheel) return;
    // The debug fields keep the last callback's inputs and outputs for inspection.
    Wheel->DebugLongSlip = LongSlip;
    Wheel->DebugLatSlip = LatSlip;
    Wheel->DebugNormalizedTireLoad = NormalisedTireLoad;
    Wheel->DebugWheelTorque = Output.WheelTorque;
    Wheel->DebugLongForce = Output.LongForce;
    Wheel->DebugLatForce = Output.LatForce;
}

// The single-precision constants 0.33333 and 0.037037 stand for 1/3 and 1/27 exactly as the
// tuned data expects; using the exact fractions would shift every force slightly.
FTireForceOutput ComputeTireModelForces(const FTireModelData& Tire, const FTireForceInput& Input, float Camber) {
    FTireForceOutput Output;
    // Zero slip and zero camber produce no force, so the defaults are returned.
    if (std::fabs(Input.LatSlip) < 1e-8f && std::fabs(Input.LongSlip) < 1e-8f && std::fabs(Camber) < 1e-8f) return Output;
    // A frictionless or unloaded tire grips nothing; dividing by its zero grip below would turn
    // every force into NaN and poison the chassis.
    if (!(Input.TireFriction * Input.TireLoad > 0.0f)) return Output;
    // The cubic is 1 at X equal to 3 and capped at 1 above; NormalizedTireLoad 1 with LatStiffX 2
    // gives X 1.5, S about 0.875, and lateral stiffness 0.875 times RestTireLoad times LatStiffY.
    const float X = Input.NormalizedTireLoad * 3.0f / Tire.LatStiffX;
    const float S = std::min(1.0f, X - 0.33333f * X * X + 0.037037f * X * X * X);
    const float LatStiff = Input.RestTireLoad * Tire.LatStiffY * S;
    const float LongStiff = Input.Gravity * Tire.LongitudinalStiffnessPerUnitGravity;
    const float CamberStiff = Input.Gravity * Tire.CamberStiffnessPerUnitGravity;
    const float InvLongStiff = Input.RecipGravity * (1.0f / Tire.LongitudinalStiffnessPerUnitGravity);
    // Camber shifts the lateral slip by its share of the lateral stiffness before the tangent is
    // taken.
    const float TEff = std::tan(Input.LatSlip - Camber * CamberStiff / LatStiff);
    // K is the combined slip stiffness divided by the friction limit; FBar saturates it the same
    // way as S.
    const float K = std::sqrt(LatStiff * LatStiff * TEff * TEff + LongStiff * LongStiff * Input.LongSlip * Input.LongSlip) /
                    (Input.TireFriction * Input.TireLoad);
    const float FBar = std::min(1.0f, K - 0.33333f * K * K + 0.037037f * K * K * K);
    float M = 1.0f;
    // At the threshold cos(0.5K) is -1, so M is exactly 1, the value used above the threshold.
    if (K <= 6.2831855f) {
        const float Ratio = LatStiff * InvLongStiff;
        M = 0.5f * ((1.0f + Ratio) - std::cos(0.5f * K) * (1.0f - Ratio));
    }
    const float F = Input.TireFriction * Input.TireLoad / std::sqrt((M * TEff) * (M * TEff) + Input.LongSlip * Input.LongSlip);
    Output.LongForce = FBar * Input.LongSlip * F;
    // The wheel torque opposes the longitudinal force at the contact radius.
    Output.WheelTorque = -Output.LongForce * Input.WheelRadius;
    Output.LatForce = -(M * TEff * FBar * F);
    return Output;
}
