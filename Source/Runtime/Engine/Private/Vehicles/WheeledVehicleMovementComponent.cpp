/*
 * Drives a PhysX wheeled vehicle on behalf of a pawn movement component. It registers its settings
 * and script functions, builds the library vehicle from WheelSetups when physics state is created,
 * and tears it down again. Construction follows a fixed path: ComputeDerivedSettings, the
 * subclass's BuildDriveVehicle (which uses AddWheelShapes, ApplyChassisMass and FillWheelSimData),
 * FinishVehicleBuild, registration with the vehicle manager, then SpawnWheelObjects. PrepareStep
 * turns raw requests into processed steering, throttle, brake and handbrake values. Those values
 * come either from local input, with optional avoidance and automatic reverse/first selection, or
 * from ReplicatedState for remote drivers. StepVehicle then hands them to the subclass's
 * PushInputsToDrive, ticks the wheel objects and applies air drag; PhysicsVehicle and PhysicsDrive
 * are the shared state the queries test, and library data is read or written under locks on the
 * chassis actor's scene.
 */
#include "Vehicles/WheeledVehicleMovementComponent.h"

#include "Actors/Pawn.h"
#include "Components/PrimitiveComponent.h"
#include "Physics/PhysScene.h"
#include "Physics/PhysicsEngine.h"
#include "PxVehicle.h"
#include "Registrations/EngineClasses.h"
#include "UObject/ArrayProperty.h"
#include "UObject/BoolProperty.h"
#include "UObject/NativeClass.h"
#include "UObject/NumericProperty.h"
#include "UObject/ObjectInitializer.h"
#include "UObject/ObjectProperty.h"
#include "UObject/StructProperty.h"
#include "Vehicles/PhysXVehicleManager.h"
#include "Vehicles/TireType.h"
#include "Vehicles/VehicleWheel.h"
#include "World/World.h"

#include <cmath>

// Exposes tuning fields, avoidance settings and raw and processed inputs to the object system by
// name, and registers the script-callable setters and getters with their parameter names; the
// class itself is flagged abstract.
IMPLEMENT_OBJECT_CLASS(UWheeledVehicleMovementComponent, u"/Script/Engine", CLF_Abstract) {
    Builder.Property(u"Mass", &UWheeledVehicleMovementComponent::Mass);
    Builder.Property(u"DragCoefficient", &UWheeledVehicleMovementComponent::DragCoefficient);
    Builder.Property(u"ChassisWidth", &UWheeledVehicleMovementComponent::ChassisWidth);
    Builder.Property(u"ChassisHeight", &UWheeledVehicleMovementComponent::ChassisHeight);
    Builder.Property(u"DragArea", &UWheeledVehicleMovementComponent::DragArea);
    Builder.Property(u"EstimatedMaxEngineSpeed", &UWheeledVehicleMovementComponent::EstimatedMaxEngineSpeed);
    Builder.Property(u"MaxEngineRPM", &UWheeledVehicleMovementComponent::MaxEngineRPM);
    Builder.Property(u"DebugDragMagnitude", &UWheeledVehicleMovementComponent::DebugDragMagnitude);
    Builder.Property(u"InertiaTensorScale", &UWheeledVehicleMovementComponent::InertiaTensorScale);
    Builder.Property(u"MinNormalizedTireLoad", &UWheeledVehicleMovementComponent::MinNormalizedTireLoad);
    Builder.Property(u"MinNormalizedTireLoadFiltered", &UWheeledVehicleMovementComponent::MinNormalizedTireLoadFiltered);
    Builder.Property(u"MaxNormalizedTireLoad", &UWheeledVehicleMovementComponent::MaxNormalizedTireLoad);
    Builder.Property(u"MaxNormalizedTireLoadFiltered", &UWheeledVehicleMovementComponent::MaxNormalizedTireLoadFiltered);
    Builder.Property(u"ThresholdLongitudinalSpeed", &UWheeledVehicleMovementComponent::ThresholdLongitudinalSpeed);
    Builder.Property(u"LowForwardSpeedSubStepCount", &UWheeledVehicleMovementComponent::LowForwardSpeedSubStepCount);
    Builder.Property(u"HighForwardSpeedSubStepCount", &UWheeledVehicleMovementComponent::HighForwardSpeedSubStepCount);
    Builder.Property(u"Wheels", &UWheeledVehicleMovementComponent::Wheels);
    Builder.Property(u"bUseRVOAvoidance", &UWheeledVehicleMovementComponent::bUseRVOAvoidance);
    Builder.Property(u"RVOAvoidanceRadius", &UWheeledVehicleMovementComponent::RVOAvoidanceRadius);
    Builder.Property(u"RVOAvoidanceHeight", &UWheeledVehicleMovementComponent::RVOAvoidanceHeight);
    Builder.Property(u"AvoidanceConsiderationRadius", &UWheeledVehicleMovementComponent::AvoidanceConsiderationRadius);
    Builder.Property(u"RVOSteeringStep", &UWheeledVehicleMovementComponent::RVOSteeringStep);
    Builder.Property(u"RVOThrottleStep", &UWheeledVehicleMovementComponent::RVOThrottleStep);
    Builder.Property(u"AvoidanceUID", &UWheeledVehicleMovementComponent::AvoidanceUID);
    Builder.Property(u"AvoidanceWeight", &UWheeledVehicleMovementComponent::AvoidanceWeight);
    Builder.Property(u"PendingLaunchVelocity", &UWheeledVehicleMovementComponent::PendingLaunchVelocity);
    Builder.Property(u"RawSteeringInput", &UWheeledVehicleMovementComponent::RawSteeringInput);
    Builder.Property(u"RawThrottleInput", &UWheeledVehicleMovementComponent::RawThrottleInput);
    // The three raw button inputs are bit fields, and a pointer to a bit-field member cannot be
    // formed, so they are registered through FW_BIT_FIELD instead.
    Builder.Property(u"bRawHandbrakeInput", FW_BIT_FIELD(UWheeledVehicleMovementComponent, bRawHandbrakeInput));
    Builder.Property(u"bRawGearUpInput", FW_BIT_FIELD(UWheeledVehicleMovementComponent, bRawGearUpInput));
    Builder.Property(u"bRawGearDownInput", FW_BIT_FIELD(UWheeledVehicleMovementComponent, bRawGearDownInput));
    Builder.Property(u"SteeringInput", &UWheeledVehicleMovementComponent::SteeringInput);
    Builder.Property(u"ThrottleInput", &UWheeledVehicleMovementComponent::ThrottleInput);
    Builder.Property(u"BrakeInput", &UWheeledVehicleMovementComponent::BrakeInput);
    Builder.Property(u"HandbrakeInput", &UWheeledVehicleMovementComponent::HandbrakeInput);
    Builder.Property(u"IdleBrakeInput", &UWheeledVehicleMovementComponent::IdleBrakeInput);
    Builder.Property(u"StopThreshold", &UWheeledVehicleMovementComponent::StopThreshold);
    Builder.Property(u"WrongDirectionThreshold", &UWheeledVehicleMovementComponent::WrongDirectionThreshold);
    // Every function registered below is both callable from script and public.
    constexpr uint32 Flags = FNF_ScriptCallable | FNF_Public;
    using ThisClass = UWheeledVehicleMovementComponent;
    Builder.Function<&ThisClass::SetThrottleInput>(u"SetThrottleInput", Flags, u"Throttle");
    Builder.Function<&ThisClass::SetSteeringInput>(u"SetSteeringInput", Flags, u"Steering");
    Builder.Function<&ThisClass::SetHandbrakeInput>(u"SetHandbrakeInput", Flags, u"bNewHandbrake");
    Builder.Function<&ThisClass::SetGearUp>(u"SetGearUp", Flags, u"bNewGearUp");
    Builder.Function<&ThisClass::SetGearDown>(u"SetGearDown", Flags, u"bNewGearDown");
    Builder.Function<&ThisClass::SetTargetGear>(u"SetTargetGear", Flags, u"GearNum", u"bImmediate");
    Builder.Function<&ThisClass::SetUseAutoGears>(u"SetUseAutoGears", Flags, u"bUseAuto");
    Builder.Function<&ThisClass::GetUseAutoGears>(u"GetUseAutoGears", Flags);
    Builder.Function<&ThisClass::GetCurrentGear>(u"GetCurrentGear", Flags);
    Builder.Function<&ThisClass::GetTargetGear>(u"GetTargetGear", Flags);
    Builder.Function<&ThisClass::GetForwardSpeed>(u"GetForwardSpeed", Flags);
    Builder.Function<&ThisClass::GetEngineRotationSpeed>(u"GetEngineRotationSpeed", Flags);
    Builder.Function<&ThisClass::GetEngineMaxRotationSpeed>(u"GetEngineMaxRotationSpeed", Flags);
    Builder.Function<&ThisClass::SetAvoidanceEnabled>(u"SetAvoidanceEnabled", Flags, u"bEnable");
    Builder.Function<&ThisClass::SetAvoidanceGroup>(u"SetAvoidanceGroup", Flags, u"GroupFlags");
    Builder.Function<&ThisClass::SetGroupsToAvoid>(u"SetGroupsToAvoid", Flags, u"GroupFlags");
    Builder.Function<&ThisClass::SetGroupsToIgnore>(u"SetGroupsToIgnore", Flags, u"GroupFlags");
}

UWheeledVehicleMovementComponent::UWheeledVehicleMovementComponent(const FObjectInitializer& Initializer)
    : UPawnMovementComponent(Initializer) {}

namespace {
// Clamps a requested axis value into [-1, 1]: 1.7 becomes 1, -3 becomes -1, and 0.25 passes
// through unchanged.
float ClampUnit(float Value) {
    // A NaN request is no request: it must not slip through the comparisons into the drive.
    if (!(Value == Value)) return 0.0f;
    return Value >= 1.0f ? 1.0f : (Value > -1.0f ? Value : -1.0f);
}

// Copies a library vector into an engine vector component by component, with no unit or axis
// change.
FVector ToEngine(const physx::PxVec3& V) { return FVector(V.x, V.y, V.z); }
} // namespace

// ---- Physics state ----

FPhysXVehicleManager* UWheeledVehicleMovementComponent::GetVehicleManager() const {
    // Returns null when there is no world or the world has no physics scene; the build path and
    // DestroyPhysicsState both rely on this to skip manager work.
    UWorld* World = GetWorld();
    return World && World->PhysicsScene ? World->PhysicsScene->GetVehicleManager() : nullptr;
}

// Physics state is wanted only in a game world with a vehicle manager and only when
// CanBuildPhysicsVehicle agrees; that method is not const, hence the cast.
bool UWheeledVehicleMovementComponent::ShouldCreatePhysicsState() const {
    UWorld* World = GetWorld();
    if (!World || !World->IsGameWorld() || !GetVehicleManager()) return false;
    return const_cast<UWheeledVehicleMovementComponent*>(this)->CanBuildPhysicsVehicle();
}

void UWheeledVehicleMovementComponent::CreatePhysicsState() {
    // The base physics state is created first; the vehicle is then built only under the same
    // game-world and manager conditions that ShouldCreatePhysicsState checks.
    UPawnMovementComponent::CreatePhysicsState();
    UWorld* World = GetWorld();
    FPhysXVehicleManager* Manager = GetVehicleManager();
    if (!World || !World->IsGameWorld() || !Manager) return;
    // Wheel bones of a skeletal chassis become kinematic once skeletal mesh components exist.
    BuildPhysicsVehicle();
    // If the subclass built no vehicle, nothing is registered and no wheel objects are created.
    if (!PhysicsVehicle) return;
    // Wheel objects are spawned only once PhysicsVehicle exists, because each one is bound as
    // tire-force data to its library wheel.
    Manager->RegisterVehicle(this);
    SpawnWheelObjects();
    if (physx::PxScene* Scene = GetChassisScene()) {
        physx::PxSceneWriteLock Lock(*Scene);
        // Wakes the chassis actor under the scene write lock so it simulates with its new wheels
        // straight away.
        PhysicsVehicle->getRigidDynamicActor()->wakeUp();
    }
}

void UWheeledVehicleMovementComponent::DestroyPhysicsState() {
    // After the base teardown this acts only when a vehicle was built: wheel objects are shut down
    // first, then the manager drops the component, then both library pointers are cleared so the
    // getters fall back to zero.
    UPawnMovementComponent::DestroyPhysicsState();
    if (!PhysicsVehicle) return;
    ReleaseWheelObjects();
    if (FPhysXVehicleManager* Manager = GetVehicleManager()) Manager->UnregisterVehicle(this);
    PhysicsVehicle = nullptr;
    PhysicsDrive = nullptr;
    // Has the updated component rebuild its own physics state once the vehicle is gone.
    if (UpdatedComponent) UpdatedComponent->RecreatePhysicsState();
}

void UWheeledVehicleMovementComponent::BuildPhysicsVehicle() {
    // Derived settings are refreshed on every call, even when a vehicle already exists or cannot
    // be built.
    ComputeDerivedSettings();
    // Guards against building twice; BuildDriveVehicle is the subclass step that sets
    // PhysicsVehicle and PhysicsDrive.
    if (PhysicsVehicle || !CanBuildPhysicsVehicle() || !UpdatedPrimitive) return;
    BuildDriveVehicle();
    // FinishVehicleBuild runs only when the subclass actually produced a vehicle.
    if (PhysicsVehicle) FinishVehicleBuild();
}

UClass* UWheeledVehicleMovementComponent::WheelClassOf(const FWheelSetup& Setup) {
    // A setup with no wheel class falls back to UVehicleWheel itself.
    return Setup.WheelClass ? Setup.WheelClass : UVehicleWheel::StaticClass();
}

UVehicleWheel* UWheeledVehicleMovementComponent::WheelDefaultsOf(const FWheelSetup& Setup) {
    // Build-time wheel tuning comes from the class default object, not from the spawned wheel
    // objects.
    return WheelClassOf(Setup)->GetDefaultObject<UVehicleWheel>();
}

bool UWheeledVehicleMovementComponent::CanBuildPhysicsVehicle() {
    // A vehicle needs an updated primitive with a physics body, and every setup's wheel class must
    // derive from UVehicleWheel; an empty WheelSetups passes this check.
    if (!UpdatedComponent || !UpdatedPrimitive || !UpdatedPrimitive->BodyInstance.HasPhysicsBody()) return false;
    for (const FWheelSetup& Setup : WheelSetups)
        if (!WheelClassOf(Setup)->IsChildOf(UVehicleWheel::StaticClass())) return false;
    return true;
}

void UWheeledVehicleMovementComponent::ComputeDerivedSettings() {
    // DragArea is width times height, so 180 by 140 gives 25200; the base sets MaxEngineRPM to a
    // fixed 5000, which a subclass can replace after calling this.
    DragArea = ChassisWidth * ChassisHeight;
    MaxEngineRPM = 5000.0f;
}

physx::PxRigidDynamic* UWheeledVehicleMovementComponent::GetChassisActor() const {
    if (!UpdatedPrimitive) return nullptr;
    const FBodyInstance& Body = UpdatedPrimitive->BodyInstance;
    // Prefers the body's sync actor and falls back to its async actor; an actor that is not rigid
    // dynamic yields null, which makes the locked accessors below return early.
    physx::PxRigidActor* Actor = Body.SyncActor ? Body.SyncActor : Body.AsyncActor;
    return Actor ? Actor->isRigidDynamic() : nullptr;
}

physx::PxScene* UWheeledVehicleMovementComponent::GetChassisScene() const {
    physx::PxRigidDynamic* Actor = GetChassisActor();
    // All scene locks in this component use the chassis actor's own scene; this is null whenever
    // there is no chassis actor.
    return Actor ? Actor->getScene() : nullptr;
}

bool UWheeledVehicleMovementComponent::IsOwnedByPawn(bool bLocallyControlled) const {
    // Returns false with no updated component, no owner, or an owner that is not a pawn; with
    // bLocallyControlled set, the pawn must also be locally controlled, which is how ProcessInputs
    // tells local drivers from remote ones.
    AActor* Owner = UpdatedComponent ? UpdatedComponent->GetOwner() : nullptr;
    if (!Owner || !Owner->IsA<APawn>()) return false;
    return !bLocallyControlled || static_cast<APawn*>(Owner)->IsLocallyControlled();
}

// ---- Script requests and queries ----

void UWheeledVehicleMovementComponent::SetThrottleInput(float Throttle) { RawThrottleInput = ClampUnit(Throttle); }
// Raw steering and throttle are clamped on entry; the boolean requests are stored as given and
// read later by ProcessInputs and PushInputsToDrive.
void UWheeledVehicleMovementComponent::SetSteeringInput(float Steering) { RawSteeringInput = ClampUnit(Steering); }
void UWheeledVehicleMovementComponent::SetHandbrakeInput(bool bNewHandbrake) { bRawHandbrakeInput = bNewHandbrake; }
void UWheeledVehicleMovementComponent::SetGearUp(bool bNewGearUp) { bRawGearUpInput = bNewGearUp; }
void UWheeledVehicleMovementComponent::SetGearDown(bool bNewGearDown) { bRawGearDownInput = bNewGearDown; }

void UWheeledVehicleMovementComponent::SetTargetGear(int32 GearNum, bool bImmediate) {
    // Translates the engine gear number into library numbering first; it does nothing without a
    // drive or when that gear is already the target, and bImmediate also makes it the current gear
    // instead of waiting for the shift.
    const uint32 Gear = EngineGearToLibrary(GearNum);
    if (!PhysicsDrive || Gear == PhysicsDrive->mDriveDynData.getTargetGear()) return;
    PhysicsDrive->mDriveDynData.setTargetGear(Gear);
    if (bImmediate) PhysicsDrive->mDriveDynData.setCurrentGear(Gear);
}

void UWheeledVehicleMovementComponent::ForceGearIfNotTarget(uint32 Gear) {
    // Forces a change only when the gear differs from the target, so resending the same replicated
    // gear each step does not restart the shift.
    if (PhysicsDrive && Gear != PhysicsDrive->mDriveDynData.getTargetGear()) PhysicsDrive->mDriveDynData.forceGearChange(Gear);
}

void UWheeledVehicleMovementComponent::SetUseAutoGears(bool bUseAuto) {
    // Without a drive the setting is dropped, not kept for a later build.
    if (PhysicsDrive) PhysicsDrive->mDriveDynData.setUseAutoGears(bUseAuto);
}

// Reports false when no drive exists.
bool UWheeledVehicleMovementComponent::GetUseAutoGears() const { return PhysicsDrive && PhysicsDrive->mDriveDynData.getUseAutoGears(); }

int32 UWheeledVehicleMovementComponent::GetCurrentGear() const {
    // The gear getters return 0 without a drive; otherwise they convert the library gear back to
    // engine numbering.
    return PhysicsDrive ? LibraryGearToEngine(PhysicsDrive->mDriveDynData.getCurrentGear()) : 0;
}

int32 UWheeledVehicleMovementComponent::GetTargetGear() const {
    return PhysicsDrive ? LibraryGearToEngine(PhysicsDrive->mDriveDynData.getTargetGear()) : 0;
}

float UWheeledVehicleMovementComponent::GetForwardSpeed() const {
    physx::PxScene* Scene = GetChassisScene();
    // Returns zero without a vehicle or chassis scene; otherwise it returns the library's forward
    // speed, read under the scene read lock.
    if (!PhysicsVehicle || !Scene) return 0.0f;
    physx::PxSceneReadLock Lock(*Scene);
    return PhysicsVehicle->computeForwardSpeed();
}

float UWheeledVehicleMovementComponent::GetEngineRotationSpeed() const {
    physx::PxScene* Scene = GetChassisScene();
    if (!Scene) return 0.0f;
    physx::PxSceneReadLock Lock(*Scene);
    // With a drive, reports the drive's engine rotation speed multiplied by 9.5493.
    if (PhysicsDrive) return float(double(PhysicsDrive->mDriveDynData.getEngineRotationSpeed()) * 9.5493);
    // Without a drive, it averages wheel rotation speeds: only wheels present both in WheelSetups
    // and in the library vehicle are summed, and the sum is divided by WheelSetups.Num(), so four
    // wheels each at 10 give 40 / 4 = 10.
    if (!PhysicsVehicle || WheelSetups.Num() == 0) return 0.0f;
    const int32 Count = std::min<int32>(WheelSetups.Num(), int32(PhysicsVehicle->getNbWheels()));
    float Sum = 0.0f;
    for (int32 Index = 0; Index < Count; ++Index) Sum += PhysicsVehicle->mWheelsDynData.getWheelRotationSpeed(uint32(Index));
    return Sum / float(WheelSetups.Num());
}

void UWheeledVehicleMovementComponent::SetAvoidanceEnabled(bool bEnable) {
    // Registration with the world's avoidance manager comes with the navigation system; until
    // then enabling only records the wish.
    bUseRVOAvoidance = bEnable;
}

// ---- Server call ----

void UWheeledVehicleMovementComponent::ServerUpdateState(float InSteeringInput, float InThrottleInput, float InBrakeInput, float InHandbrakeInput,
                                                         int32 CurrentGear) {
    // Sending to the server comes with the vehicle's net channel; alone or on the server the
    // call runs here.
    if (ServerUpdateState_Validate(InSteeringInput, InThrottleInput, InBrakeInput, InHandbrakeInput, CurrentGear))
        ServerUpdateState_Implementation(InSteeringInput, InThrottleInput, InBrakeInput, InHandbrakeInput, CurrentGear);
}

// Applies a driver's processed inputs on this machine and records them in ReplicatedState, which
// ProcessInputs copies for pawns that are not locally controlled.
void UWheeledVehicleMovementComponent::ServerUpdateState_Implementation(float InSteeringInput, float InThrottleInput, float InBrakeInput,
                                                                        float InHandbrakeInput, int32 CurrentGear) {
    SteeringInput = InSteeringInput;
    ThrottleInput = InThrottleInput;
    BrakeInput = InBrakeInput;
    HandbrakeInput = InHandbrakeInput;
    // The sent gear is forced only when there is no drive (where ForceGearIfNotTarget does
    // nothing) or when the drive shifts manually; with auto gears the drive keeps choosing.
    if (!PhysicsDrive || !PhysicsDrive->mDriveDynData.getUseAutoGears()) ForceGearIfNotTarget(EngineGearToLibrary(CurrentGear));
    ReplicatedState = FReplicatedVehicleState{InSteeringInput, InThrottleInput, InBrakeInput, InHandbrakeInput, CurrentGear};
}

// ---- Per-step work ----

void UWheeledVehicleMovementComponent::PrepareStep(float DeltaTime) {
    // Inputs are processed only when a vehicle exists and the owner is a pawn, whether or not that
    // pawn is locally controlled.
    if (PhysicsVehicle && IsOwnedByPawn(false)) ProcessInputs(DeltaTime);
}

void UWheeledVehicleMovementComponent::ProcessInputs(float DeltaTime) {
    // A pawn that is not locally controlled takes its processed inputs from ReplicatedState and
    // skips all the local steps below.
    if (!IsOwnedByPawn(true)) {
        // Somebody else drives: show what they sent.
        SteeringInput = ReplicatedState.SteeringInput;
        ThrottleInput = ReplicatedState.ThrottleInput;
        BrakeInput = ReplicatedState.BrakeInput;
        HandbrakeInput = ReplicatedState.HandbrakeInput;
        if (PhysicsDrive) ForceGearIfNotTarget(EngineGearToLibrary(ReplicatedState.CurrentGear));
        return;
    }
    const float Speed = GetForwardSpeed();
    // Near standstill, meaning |speed| below WrongDirectionThreshold, the throttle sign picks the
    // direction; with a threshold of 100 and a speed of 20, throttle -0.5 while in first forces
    // reverse.
    if (PhysicsDrive && std::fabs(Speed) < WrongDirectionThreshold) {
        const physx::PxVehicleDriveDynData& Dyn = PhysicsDrive->mDriveDynData;
        const uint32 Current = Dyn.getCurrentGear(), Target = Dyn.getTargetGear();
        constexpr uint32 Reverse = physx::PxVehicleGearsData::eREVERSE, Neutral = physx::PxVehicleGearsData::eNEUTRAL;
        // A negative request forces reverse unless reverse is current or targeted; a positive
        // request forces first only when both current and target are at or below neutral, which
        // covers reverse and neutral because forward gears are numbered after them
        // (FillDriveSimData places them from slot 2).
        if (RawThrottleInput < 0.0f && Current != Reverse && Target != Reverse) PhysicsDrive->mDriveDynData.forceGearChange(Reverse);
        else if (RawThrottleInput > 0.0f && Current <= Neutral && Target <= Neutral)
            PhysicsDrive->mDriveDynData.forceGearChange(physx::PxVehicleGearsData::eFIRST);
    }
    // Avoidance runs before the targets are computed because the steering and throttle targets
    // read SuggestedAvoidanceVelocity.
    if (bUseRVOAvoidance) ComputeAvoidanceVelocity(DeltaTime);
    // Each processed input moves toward its target by at most its own rate per step; the handbrake
    // target is 1 or 0 from the raw button.
    SteeringInput = StepInputTowards(SteeringInputRate, DeltaTime, SteeringInput, ComputeSteeringTarget());
    ThrottleInput = StepInputTowards(ThrottleInputRate, DeltaTime, ThrottleInput, ComputeThrottleTarget());
    BrakeInput = StepInputTowards(BrakeInputRate, DeltaTime, BrakeInput, ComputeBrakeTarget());
    HandbrakeInput = StepInputTowards(HandbrakeInputRate, DeltaTime, HandbrakeInput, bRawHandbrakeInput ? 1.0f : 0.0f);
    // The result goes through ServerUpdateState, which also refreshes ReplicatedState with the
    // current gear.
    ServerUpdateState(SteeringInput, ThrottleInput, BrakeInput, HandbrakeInput, GetCurrentGear());
}

// Moves Current toward Target by at most the rate times DeltaTime; for a nonzero Current, RiseRate
// applies when the step shares Current's sign and FallRate otherwise. With RiseRate 2 and
// DeltaTime 0.1, 0.5 toward 1 gives 0.7; 0.3 toward 0 with FallRate 5 allows 0.5 but the clamp
// stops exactly at 0.
float UWheeledVehicleMovementComponent::StepInputTowards(const FVehicleInputRate& Rate, float DeltaTime, float Current, float Target) {
    const float Delta = Target - Current;
    const bool bRising = (Delta > 0.0f) == (Current > 0.0f);
    const float MaxDelta = (bRising ? Rate.RiseRate : Rate.FallRate) * DeltaTime;
    return Current + FMath::Clamp(Delta, -MaxDelta, MaxDelta);
}

float UWheeledVehicleMovementComponent::ComputeSteeringTarget() {
    // Without avoidance, the raw steering request is the target unchanged.
    if (!bUseRVOAvoidance) return RawSteeringInput;
    // Heading gives a vector's XY angle from the X axis in radians, negative when Y is negative; a
    // near-zero vector becomes (0, 0), whose acos(0) reads as a heading of pi/2.
    auto Heading = [](const FVector& V) {
        float X = V.X, Y = V.Y;
        const float SizeSquared = X * X + Y * Y;
        if (SizeSquared < 1e-8f) X = Y = 0.0f;
        else if (SizeSquared != 1.0f) {
            const float Scale = 1.0f / std::sqrt(SizeSquared);
            X *= Scale;
            Y *= Scale;
        }
        const float Angle = std::acos(FMath::Clamp(X, -1.0f, 1.0f));
        return Y < 0.0f ? -Angle : Angle;
    };
    const FVector Current = UpdatedComponent ? UpdatedComponent->GetComponentVelocity() : FVector(0, 0, 0);
    const float Difference = Heading(SuggestedAvoidanceVelocity) - Heading(Current);
    // Steers one RVOSteeringStep toward the suggested heading and writes the result back into
    // RawSteeringInput, so it accumulates across steps; the clamp keeps it on the turning side, so
    // -0.4 with step 0.1 and a positive difference becomes 0, not -0.3.
    if (Difference > 0.0f) RawSteeringInput = FMath::Clamp(RawSteeringInput + RVOSteeringStep, 0.0f, 1.0f);
    else if (Difference < 0.0f) RawSteeringInput = FMath::Clamp(RawSteeringInput - RVOSteeringStep, -1.0f, 0.0f);
    return RawSteeringInput;
}

float UWheeledVehicleMovementComponent::ComputeThrottleTarget() {
    if (bUseRVOAvoidance) {
        // Compares squared speeds, so only magnitudes matter: a faster suggestion raises
        // RawThrottleInput by RVOThrottleStep and a slower one lowers it, each clamped to [-1, 1]
        // and kept for the next step.
        const float Suggested = SuggestedAvoidanceVelocity.SizeSquared();
        const float Current = UpdatedComponent ? UpdatedComponent->GetComponentVelocity().SizeSquared() : 0.0f;
        if (Suggested > Current) RawThrottleInput = FMath::Clamp(RawThrottleInput + RVOThrottleStep, -1.0f, 1.0f);
        else if (Suggested < Current) RawThrottleInput = FMath::Clamp(RawThrottleInput - RVOThrottleStep, -1.0f, 1.0f);
    }
    if (PhysicsDrive) {
        // A throttle request against the target gear's direction yields 0 until ProcessInputs has
        // forced the matching gear.
        const uint32 Target = PhysicsDrive->mDriveDynData.getTargetGear();
        // The driver has to change direction before the throttle acts.
        if ((RawThrottleInput > 0.0f && Target == physx::PxVehicleGearsData::eREVERSE) ||
            (RawThrottleInput < 0.0f && Target >= physx::PxVehicleGearsData::eFIRST))
            return 0.0f;
    }
    // The drive takes throttle as a magnitude and the gear supplies the direction, so -0.6 in
    // reverse yields 0.6.
    return std::fabs(RawThrottleInput);
}

float UWheeledVehicleMovementComponent::ComputeBrakeTarget() {
    // Full brake applies when throttle points forward while rolling backward faster than
    // WrongDirectionThreshold, or the opposite; with no throttle, a speed inside (-StopThreshold,
    // StopThreshold) also brakes fully to hold the vehicle, and otherwise IdleBrakeInput is used,
    // clamped to [0, 1]. With a threshold of 100, throttle 0.5 at speed -150 brakes fully, but at
    // -50 it does not brake.
    const float Speed = GetForwardSpeed();
    if (RawThrottleInput > 0.0f) return Speed < -WrongDirectionThreshold ? 1.0f : 0.0f;
    if (RawThrottleInput < 0.0f) return Speed > WrongDirectionThreshold ? 1.0f : 0.0f;
    if (Speed > -StopThreshold && Speed < StopThreshold) return 1.0f;
    return FMath::Clamp(IdleBrakeInput, 0.0f, 1.0f);
}

void UWheeledVehicleMovementComponent::ResetProcessedInputs() {
    // Clears only the processed inputs; the raw requests stay as they were set.
    SteeringInput = ThrottleInput = BrakeInput = HandbrakeInput = 0.0f;
}

void UWheeledVehicleMovementComponent::StepVehicle(float DeltaTime) {
    // The avoidance lock timer counts down by each step's time only while it is positive.
    if (AvoidanceLockTimeLeft > 0.0f) AvoidanceLockTimeLeft -= DeltaTime;
    // Inputs are pushed to the subclass under the same pawn-owner rule as PrepareStep; wheel ticks
    // and drag do not check the owner.
    if (PhysicsVehicle && IsOwnedByPawn(false)) PushInputsToDrive(DeltaTime);
    for (UVehicleWheel* Wheel : Wheels)
        if (Wheel) Wheel->Tick(DeltaTime);
    ApplyAirDrag(DeltaTime);
}

void UWheeledVehicleMovementComponent::ApplyAirDrag(float DeltaTime) {
    if (!PhysicsVehicle || !UpdatedPrimitive) return;
    const float Speed = GetForwardSpeed();
    // Speeds of 1 or less in either direction add no drag.
    if (std::fabs(Speed) <= 1.0f) return;
    // Drag grows with the square of speed: a speed of 2000 with DragCoefficient 0.3 and a 180 by
    // 140 chassis gives 4e6 * 6.25e-7 * 0.3 * 25200 = 18900.
    const float Magnitude = Speed * Speed * 6.25e-7f * DragCoefficient * ChassisHeight * ChassisWidth;
    DebugDragMagnitude = Magnitude;
    // The force acts along the negative chassis forward vector, and its magnitude is kept in
    // DebugDragMagnitude for display.
    UpdatedPrimitive->BodyInstance.AddForce(UpdatedComponent->GetForwardVector() * -Magnitude, false, false);
}

void UWheeledVehicleMovementComponent::ComputeTireForces(UVehicleWheel* Wheel, const FTireForceInput& Input, FTireForceOutput& Output) {
    // Leaves Output untouched when the wheel or vehicle is missing or the wheel index lies outside
    // the library's wheel range.
    if (!Wheel || !PhysicsVehicle || Wheel->WheelIndex < 0 || uint32(Wheel->WheelIndex) >= PhysicsVehicle->getNbWheels()) return;
    const physx::PxVehicleTireData& Tire = PhysicsVehicle->mWheelsSimData.getTireData(uint32(Wheel->WheelIndex));
    // Feeds this wheel's library tire stiffness values to the tire model.
    Output = ComputeTireModelForces({Tire.mLatStiffX, Tire.mLatStiffY, Tire.mLongitudinalStiffnessPerUnitGravity, Tire.mCamberStiffnessPerUnitGravity},
                                    Input, 0.0f);
}

void UWheeledVehicleMovementComponent::DrawDebugText(UCanvas* Canvas, float& YL, float& YPos) {
    // The vehicle's debug block comes with the canvas's vehicle page; nothing is drawn yet.
}

// ---- Vehicle construction ----

FVector UWheeledVehicleMovementComponent::GetWheelRestOffset(const FWheelSetup& Setup) const {
    // A skeletal chassis adds the bone's reference position once skinned meshes exist.
    return WheelDefaultsOf(Setup)->Offset + Setup.AdditionalOffset;
}

FVector UWheeledVehicleMovementComponent::GetLocalMassCentre() const {
    // Returns the chassis centre of mass in actor space, or the zero vector when there is no actor
    // or scene.
    physx::PxRigidDynamic* Actor = GetChassisActor();
    physx::PxScene* Scene = GetChassisScene();
    if (!Actor || !Scene) return FVector(0, 0, 0);
    physx::PxSceneReadLock Lock(*Scene);
    return ToEngine(Actor->getCMassLocalPose().p);
}

namespace {
// All wheel shapes of all vehicles share one frictionless material: the tires, not the shapes,
// touch the road.
physx::PxMaterial* WheelMaterial() {
    // The material is created once, on the first call; if the SDK pointer was null at that moment,
    // null is kept for every later call and AddWheelShapes adds nothing.
    static physx::PxMaterial* Material = GPhysXSDK ? GPhysXSDK->createMaterial(0.0f, 0.0f, 0.0f) : nullptr;
    return Material;
}
} // namespace

// Attaches one sphere per wheel to the chassis; FillWheelSimData later maps wheel i to shape
// (shape count - wheel count + i), which relies on these being the last shapes attached, in
// WheelSetups order.
void UWheeledVehicleMovementComponent::AddWheelShapes() {
    physx::PxRigidDynamic* Actor = GetChassisActor();
    physx::PxScene* Scene = GetChassisScene();
    physx::PxMaterial* Material = WheelMaterial();
    if (!Actor || !Scene || !Material) return;
    physx::PxSceneWriteLock Lock(*Scene);
    for (const FWheelSetup& Setup : WheelSetups) {
        const UVehicleWheel* Wheel = WheelDefaultsOf(Setup);
        // A wheel flagged bDontCreateShape gets no shape at all.
        if (Wheel->bDontCreateShape) continue;
        // Collision meshes come with static mesh assets; every wheel is a sphere until then.
        physx::PxShape* Shape = GPhysXSDK->createShape(physx::PxSphereGeometry(Wheel->ShapeRadius), &Material, 1, true,
                                                       physx::PxShapeFlag::eSIMULATION_SHAPE | physx::PxShapeFlag::eSCENE_QUERY_SHAPE |
                                                           physx::PxShapeFlag::eVISUALIZATION);
        if (!Shape) continue;
        const FVector Offset = GetWheelRestOffset(Setup);
        // Each sphere sits at its wheel's rest offset in the chassis frame.
        Shape->setLocalPose(physx::PxTransform(physx::PxVec3(Offset.X, Offset.Y, Offset.Z)));
        // The shape blocks and touches nothing; word 0 lets the suspension rays skip the
        // vehicle's own shapes.
        Shape->setQueryFilterData(physx::PxFilterData(uint32(UpdatedComponent->GetUniqueID()), 0, 0, uint32(ECC_Vehicle) << 24));
        Actor->attachShape(*Shape);
        // Drops this code's reference once the actor holds the shape.
        Shape->release();
    }
}

void UWheeledVehicleMovementComponent::ApplyChassisMass() {
    physx::PxRigidDynamic* Actor = GetChassisActor();
    physx::PxScene* Scene = GetChassisScene();
    if (!Actor || !Scene) return;
    physx::PxSceneWriteLock Lock(*Scene);
    // Scales the inertia by the ratio of new to old mass and then per axis by InertiaTensorScale,
    // so actor mass 1000, Mass 1500 and an X scale of 1 turn an inertia of 200 into 300; a
    // non-positive Mass or actor mass leaves the ratio at 1.
    const float Ratio = Mass > 0.0f && Actor->getMass() > 0.0f ? Mass / Actor->getMass() : 1.0f;
    const physx::PxVec3 Inertia = Actor->getMassSpaceInertiaTensor();
    Actor->setMassSpaceInertiaTensor(physx::PxVec3(Inertia.x * Ratio * InertiaTensorScale.X, Inertia.y * Ratio * InertiaTensorScale.Y,
                                                   Inertia.z * Ratio * InertiaTensorScale.Z));
    Actor->setMass(Mass);
    // Writes the centre of mass back at its current position with an identity rotation.
    const FVector Centre = GetLocalMassCentre();
    Actor->setCMassLocalPose(physx::PxTransform(physx::PxVec3(Centre.X, Centre.Y, Centre.Z)));
}

void UWheeledVehicleMovementComponent::FillWheelSimData(physx::PxVehicleWheelsSimData& WheelsData) {
    physx::PxRigidDynamic* Actor = GetChassisActor();
    physx::PxScene* Scene = GetChassisScene();
    if (!Actor || !Scene) return;
    // The threshold speed is multiplied by 100 before it reaches the library; the low sub-step
    // count applies below that speed and the high count above it.
    WheelsData.setSubStepCount(ThresholdLongitudinalSpeed * 100.0f, uint32(LowForwardSpeedSubStepCount), uint32(HighForwardSpeedSubStepCount));
    WheelsData.setMinLongSlipDenominator(400.0f);
    const int32 Count = WheelSetups.Num();
    // Offsets hold every wheel's chassis-frame rest position, indexed the same way as WheelSetups.
    TArray<physx::PxVec3> Offsets;
    for (const FWheelSetup& Setup : WheelSetups) {
        const FVector Offset = GetWheelRestOffset(Setup);
        Offsets.Add(physx::PxVec3(Offset.X, Offset.Y, Offset.Z));
    }
    const FVector Centre = GetLocalMassCentre();
    const physx::PxVec3 MassCentre(Centre.X, Centre.Y, Centre.Z);
    TArray<float> SprungMasses;
    SprungMasses.SetNum(Count);
    {
        physx::PxSceneReadLock Lock(*Scene);
        // Splits the actor's mass among the wheels, taking axis index 2 (Z) as the gravity
        // direction; the result drives each suspension's sprung mass and spring constants below.
        physx::PxVehicleComputeSprungMasses(uint32(Count), Offsets.GetData(), MassCentre, Actor->getMass(), 2, SprungMasses.GetData());
    }
    for (int32 Index = 0; Index < Count; ++Index) {
        const UVehicleWheel* Wheel = WheelDefaultsOf(WheelSetups[Index]);
        const physx::PxVec3 FromCentre = Offsets[Index] - MassCentre;
        physx::PxVehicleWheelData WheelData;
        WheelData.mRadius = Wheel->ShapeRadius;
        WheelData.mWidth = Wheel->ShapeWidth;
        WheelData.mMass = Wheel->Mass;
        // Uses the moment of inertia of a solid disc: mass 20 and radius 35 give 0.5 * 20 * 1225 =
        // 12250.
        WheelData.mMOI = 0.5f * Wheel->Mass * Wheel->ShapeRadius * Wheel->ShapeRadius;
        // The damping rate and brake torques are scaled by 100 * 100; wheels not affected by the
        // handbrake get zero handbrake torque.
        WheelData.mDampingRate = Wheel->DampingRate * 100.0f * 100.0f;
        WheelData.mMaxBrakeTorque = Wheel->MaxBrakeTorque * 100.0f * 100.0f;
        WheelData.mMaxHandBrakeTorque = Wheel->bAffectedByHandbrake ? Wheel->MaxHandBrakeTorque * 100.0f * 100.0f : 0.0f;
        // SteerAngle in degrees becomes radians, so 70 gives about 1.2217.
        WheelData.mMaxSteer = Wheel->SteerAngle * 0.017453292f;
        WheelData.mToeAngle = 0.0f;
        physx::PxVehicleTireData Tire;
        Tire.mLatStiffX = Wheel->LatStiffMaxLoad;
        Tire.mLatStiffY = Wheel->LatStiffValue;
        Tire.mLongitudinalStiffnessPerUnitGravity = Wheel->LongStiffValue;
        const UTireType* TireType = Wheel->TireType ? Wheel->TireType : UTireType::GetDefaultTireType();
        // A negative tire type id is clamped to 0.
        Tire.mType = uint32(std::max(TireType->TireTypeID, 0));
        physx::PxVehicleSuspensionData Suspension;
        Suspension.mSprungMass = SprungMasses[Index];
        Suspension.mMaxCompression = Wheel->SuspensionMaxRaise;
        Suspension.mMaxDroop = Wheel->SuspensionMaxDrop;
        // Spring strength is frequency squared times sprung mass, and the damper rate is ratio * 2
        // * sqrt(k * m); frequency 7, sprung mass 375 and ratio 1 give k = 18375 and a damper rate
        // of 2 * 2625 = 5250.
        Suspension.mSpringStrength = Wheel->SuspensionNaturalFrequency * Wheel->SuspensionNaturalFrequency * SprungMasses[Index];
        Suspension.mSpringDamperRate = Wheel->SuspensionDampingRatio * 2.0f * std::sqrt(Suspension.mSpringStrength * SprungMasses[Index]);
        WheelsData.setWheelData(uint32(Index), WheelData);
        WheelsData.setTireData(uint32(Index), Tire);
        WheelsData.setSuspensionData(uint32(Index), Suspension);
        // Suspension travels along -Z; the wheel centre and both force points are offsets from the
        // mass centre, and the force points take the wheel's X and Y with SuspensionForceOffset as
        // Z.
        WheelsData.setSuspTravelDirection(uint32(Index), physx::PxVec3(0, 0, -1));
        WheelsData.setWheelCentreOffset(uint32(Index), FromCentre);
        WheelsData.setSuspForceAppPointOffset(uint32(Index), physx::PxVec3(FromCentre.x, FromCentre.y, Wheel->SuspensionForceOffset));
        WheelsData.setTireForceAppPointOffset(uint32(Index), physx::PxVec3(FromCentre.x, FromCentre.y, Wheel->SuspensionForceOffset));
    }
    // The wheel shapes were added last, in wheel order; a chassis with fewer shapes than wheels
    // leaves the wheels it cannot map without a shape.
    physx::PxSceneReadLock Lock(*Scene);
    const int32 ShapeCount = int32(Actor->getNbShapes());
    for (int32 Index = 0; Index < Count; ++Index) {
        // With 6 chassis shapes and 4 wheels, wheels 0 to 3 map to shapes 2 to 5; a negative index
        // maps to -1, and that wheel copies no query filter.
        const int32 ShapeIndex = ShapeCount - Count + Index;
        WheelsData.setWheelShapeMapping(uint32(Index), ShapeIndex >= 0 ? ShapeIndex : -1);
        physx::PxShape* Shape = nullptr;
        if (ShapeIndex >= 0 && Actor->getShapes(&Shape, 1, uint32(ShapeIndex)) == 1)
            WheelsData.setSceneQueryFilterData(uint32(Index), Shape->getQueryFilterData());
    }
    // The normalised tire load limits come straight from the component's four settings.
    physx::PxVehicleTireLoadFilterData Filter;
    Filter.mMinNormalisedLoad = MinNormalizedTireLoad;
    Filter.mMinFilteredNormalisedLoad = MinNormalizedTireLoadFiltered;
    Filter.mMaxNormalisedLoad = MaxNormalizedTireLoad;
    Filter.mMaxFilteredNormalisedLoad = MaxNormalizedTireLoadFiltered;
    WheelsData.setTireLoadFilterData(Filter);
}

void UWheeledVehicleMovementComponent::SpawnWheelObjects() {
    // Wheels is emptied first, so without a vehicle the component ends up with no wheel objects.
    Wheels.Empty();
    if (!PhysicsVehicle) return;
    // One callback serves every wheel; each wheel object is passed as its own wheel's shader data
    // so the callback can reach it.
    PhysicsVehicle->mWheelsSimData.setTireForceShaderFunction(&UVehicleWheel::TireForceCallback);
    // Creates one wheel object per setup, of that setup's class, with this component as outer.
    for (const FWheelSetup& Setup : WheelSetups) Wheels.Add(static_cast<UVehicleWheel*>(StaticNewObject(WheelClassOf(Setup), this)));
    for (int32 Index = 0; Index < Wheels.Num(); ++Index) {
        // Only indices inside the library's wheel count receive shader data, but every wheel
        // object is initialised with its index.
        if (uint32(Index) < PhysicsVehicle->getNbWheels()) PhysicsVehicle->mWheelsSimData.setTireForceShaderData(uint32(Index), Wheels[Index]);
        Wheels[Index]->Init(this, Index);
    }
}

void UWheeledVehicleMovementComponent::ReleaseWheelObjects() {
    // Shuts down each non-null wheel object before the array is emptied.
    for (UVehicleWheel* Wheel : Wheels)
        if (Wheel) Wheel->Shutdown();
    Wheels.Empty();
}
