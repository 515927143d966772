/*
 * Simulates wheeled vehicles on top of a rigid dynamic actor. Callers first run
 * PxVehicleSuspensionRaycasts, which casts one suspension ray per wheel through a PxBatchQuery and
 * stores each hit in the wheel's dynamic state; PxVehicleUpdates then re-meets that stored contact
 * plane in every sub-step. Each sub-step derives spring, damper and tire forces per wheel, solves
 * engine and clutch against the driven wheels, spins and brakes the wheels, and applies the summed
 * force as impulses to the actor. Controller input reaches the drive state through the smoothing
 * function. The friction table maps hit materials to surface types and friction, and the optional
 * wheel query result is filled from the last sub-step.
 */
#include "PxInternal.h"
#include "PxVehicle.h"

#include <algorithm>

namespace physx {

namespace {
// Axes in the actor's local frame, Z up and X forward until PxVehicleSetBasisVectors replaces
// them; in this file they are read only by computeForwardSpeed and computeSidewaysSpeed.
PxVec3 GUpAxis(0, 0, 1);
PxVec3 GForwardAxis(1, 0, 0);

// Expects Low <= High. A NaN Value comes back as NaN, because both std::max and std::min return
// their first argument when the comparison is false.
PxReal Clamp(PxReal Value, PxReal Low, PxReal High) { return std::min(std::max(Value, Low), High); }

// Shapes a ray of the batch sees, as the batch's pre-filter decides.
struct FBatchFilter : PxQueryFilterCallback {
    // Copied from the batch descriptor for each cast; the callback is passed to the scene only
    // when this is set.
    PxBatchQueryPreFilterShader Shader;
    // A shape counts for the ray only when the shader answers eBLOCK; any other answer leaves it
    // out. The shader gets no constant block (null, size 0), and the hit flags it writes are
    // dropped.
    bool preFilter(const PxFilterData& QueryData, const PxShape* Shape, const PxRigidActor*) override {
        PxU32 HitFlags = 0;
        return Shader(QueryData, Shape->getQueryFilterData(), nullptr, 0, HitFlags) == PxQueryHitType::eBLOCK;
    }
};
} // namespace

// Changes shared state for every vehicle at once. Steering and suspension geometry in the update
// do not read these axes.
void PxVehicleSetBasisVectors(const PxVec3& Up, const PxVec3& Forward) {
    GUpAxis = Up;
    GForwardAxis = Forward;
}

// --- Batched ray casts -----------------------------------------------------------------------

PxBatchQuery* PxCreateBatchQuery(PxScene& Scene, const PxBatchQueryDesc& Desc) {
    // A batch that may cast rays needs somewhere to write them. With maxRaycasts 0, no buffer is
    // accepted, and every raycast call then returns at once.
    if (!Desc.queryMemory.userRaycastResultBuffer && Desc.maxRaycasts > 0) {
        FW_PX_ERROR(eINVALID_PARAMETER, "createBatchQuery: no ray-cast result buffer");
        return nullptr;
    }
    // Owned by the caller until release. The descriptor is copied, but the result buffer it points
    // to is not, so that buffer must outlive the batch.
    auto* Batch = new PxBatchQuery;
    Batch->Scene = &Scene;
    Batch->Desc = Desc;
    return Batch;
}

// Only valid for batches made with new by PxCreateBatchQuery; the pointer must not be used
// afterwards.
void PxBatchQuery::release() { delete this; }

void PxBatchQuery::raycast(PxU32 Index, const PxVec3& Origin, const PxVec3& UnitDir, PxReal Distance, const PxFilterData& FilterData) {
    // An Index at or past maxRaycasts leaves every slot untouched, so the caller reads whatever
    // that slot held before.
    if (Index >= Desc.maxRaycasts) return;
    PxRaycastQueryResult& Result = Desc.queryMemory.userRaycastResultBuffer[Index];
    // Cleared first so a miss does not keep the previous call's hit; touches stay empty, since
    // only the blocking hit is written.
    Result = PxRaycastQueryResult();
    PxQueryFilterData Filter;
    Filter.data = FilterData;
    FBatchFilter Call;
    Call.Shader = Desc.preFilterShader;
    if (Call.Shader) Filter.flags |= PxQueryFlag::ePREFILTER;
    // The cast runs synchronously, so the stack-held callback outlives every use of it; hasBlock
    // is the scene's return value, and block is filled by the same call.
    Result.hasBlock = Scene->raycast(Origin, UnitDir, Distance, Result.block, Filter, Call.Shader ? &Call : nullptr);
}

// --- Records ---------------------------------------------------------------------------------

void PxFixedSizeLookupTable8::addPair(PxReal X, PxReal Y) {
    // Room for eight pairs, stored interleaved as X0,Y0,X1,Y1…; later pairs are dropped without
    // notice. getYVal expects them added in ascending X.
    if (mNbDataPairs >= 8) return;
    mDataPairs[2 * mNbDataPairs] = X;
    mDataPairs[2 * mNbDataPairs + 1] = Y;
    ++mNbDataPairs;
}

// Piecewise linear, held flat beyond both ends; an empty table gives 0. Example with pairs (0,1)
// and (10,0.5): X=4 gives Alpha 0.4 and 1 − 0.5·0.4 = 0.8; X=−2 gives 1; X=20 gives 0.5.
PxReal PxFixedSizeLookupTable8::getYVal(PxReal X) const {
    if (mNbDataPairs == 0) return 0;
    if (X <= getX(0)) return getY(0);
    for (PxU32 Index = 1; Index < mNbDataPairs; ++Index) {
        if (X < getX(Index)) {
            const PxReal X0 = getX(Index - 1), X1 = getX(Index);
            // When pairs are not ascending, X1 can be at or below X0; Alpha is then 1 and the
            // upper pair's Y is returned.
            const PxReal Alpha = X1 > X0 ? (X - X0) / (X1 - X0) : 1.0f;
            return getY(Index - 1) + (getY(Index) - getY(Index - 1)) * Alpha;
        }
    }
    return getY(mNbDataPairs - 1);
}

PxVehicleWheelsSimData* PxVehicleWheelsSimData::allocate(PxU32 NbWheels) {
    // Zero wheels yields null; otherwise each wheel's data is default-constructed.
    if (NbWheels == 0) return nullptr;
    auto* Data = new PxVehicleWheelsSimData;
    Data->Wheels.resize(NbWheels);
    return Data;
}

void PxVehicleWheelsSimData::free() { delete this; }

// Both counts are floored to 1, so the update never divides its timestep by zero. A vehicle whose
// absolute forward speed is below the threshold uses LowCount.
void PxVehicleWheelsSimData::setSubStepCount(PxReal ThresholdLongitudinalSpeed, PxU32 LowCount, PxU32 HighCount) {
    SubStepThreshold = ThresholdLongitudinalSpeed;
    LowSubSteps = std::max<PxU32>(LowCount, 1);
    HighSubSteps = std::max<PxU32>(HighCount, 1);
}

// Offsets and MassCentre must share one frame. With exactly four wheels, 0 and 1 form the front
// axle and 2 and 3 the rear, each listed left then right. Any other wheel count gets an equal
// split of TotalMass.
void PxVehicleComputeSprungMasses(PxU32 NbWheels, const PxVec3* Offsets, const PxVec3& MassCentre, PxReal TotalMass, PxU32 GravityAxis,
                                  PxReal* SprungMasses) {
    auto Coordinate = [](const PxVec3& V, PxU32 Axis) { return Axis == 0 ? V.x : Axis == 1 ? V.y : V.z; };
    if (NbWheels != 4) {
        for (PxU32 Index = 0; Index < NbWheels; ++Index) SprungMasses[Index] = TotalMass / PxReal(NbWheels);
        return;
    }
    // The two axes across gravity: the first runs along the vehicle (front/rear axles), the
    // second across it (left/right wheels of an axle).
    const PxU32 Along = GravityAxis == 0 ? 1 : 0;
    // The pairs come out as gravity 0: along 1, across 2; gravity 1: along 0, across 2; gravity 2:
    // along 0, across 1.
    const PxU32 Across = GravityAxis == 2 ? 1 : 2;
    const PxReal Front = 0.5f * (Coordinate(Offsets[0], Along) + Coordinate(Offsets[1], Along));
    const PxReal Rear = 0.5f * (Coordinate(Offsets[2], Along) + Coordinate(Offsets[3], Along));
    // Example: front axle at 1.5, rear at −1.5, mass centre at 0.5 gives (0.5 + 1.5) / 3 ≈ 0.667.
    // A 1500 kg body then puts 1000 kg on the front and 500 kg on the rear. Coincident axles split
    // the mass in half.
    const PxReal FrontShare = Front != Rear ? Clamp((Coordinate(MassCentre, Along) - Rear) / (Front - Rear), 0, 1) : 0.5f;
    const PxReal AxleMass[2] = {TotalMass * FrontShare, TotalMass * (1 - FrontShare)};
    for (PxU32 Axle = 0; Axle < 2; ++Axle) {
        const PxReal Left = Coordinate(Offsets[2 * Axle], Across), Right = Coordinate(Offsets[2 * Axle + 1], Across);
        // The left wheel's share grows as the centre moves towards it. Example: Left −0.8, Right
        // 0.8, centre 0.2 gives 0.6 / 1.6 = 0.375, so a 1000 kg axle puts 375 kg left and 625 kg
        // right.
        const PxReal LeftShare = Left != Right ? Clamp((Right - Coordinate(MassCentre, Across)) / (Right - Left), 0, 1) : 0.5f;
        SprungMasses[2 * Axle] = AxleMass[Axle] * LeftShare;
        SprungMasses[2 * Axle + 1] = AxleMass[Axle] * (1 - LeftShare);
    }
}

void PxVehicleDriveDynData::setToRestState() {
    // Resets to neutral with no pending switch; bUseAutoGears is left as it was.
    CurrentGear = TargetGear = PxVehicleGearsData::eNEUTRAL;
    EngineOmega = GearSwitchTime = AutoBoxSwitchTime = 0;
    bGearUp = bGearDown = false;
    for (PxReal& Input : AnalogInputs) Input = 0;
}

void PxVehicleWheelsDynData::setToRestState() {
    // Resets each wheel's state, including contact data and spin; the wheel count is kept.
    for (FWheelState& Wheel : Wheels) Wheel = FWheelState();
}

PxReal PxVehicleWheels::computeForwardSpeed() const {
    if (!Actor || !Actor->getScene()) return 0;
    // Returns 0 without an actor or outside a scene. Otherwise it projects the actor's linear
    // velocity onto the forward axis rotated into world space, so the value is positive when
    // moving forward and negative in reverse.
    return Actor->getLinearVelocity().dot(Actor->getGlobalPose().q.rotate(GForwardAxis));
}

PxReal PxVehicleWheels::computeSidewaysSpeed() const {
    if (!Actor || !Actor->getScene()) return 0;
    // The sideways axis is Up × Forward; with the default axes Z × X = Y, so motion towards local
    // +Y is positive.
    return Actor->getLinearVelocity().dot(Actor->getGlobalPose().q.rotate(GUpAxis.cross(GForwardAxis)));
}

PxVehicleDrive4W* PxVehicleDrive4W::allocate(PxU32 NbWheels) {
    if (NbWheels == 0) return nullptr;
    auto* Vehicle = new PxVehicleDrive4W;
    // The type tag is how UpdateVehicle recognises a drive vehicle and enables engine, gears and
    // steering.
    Vehicle->Type = PxVehicleTypes::eDRIVE4W;
    Vehicle->mWheelsSimData.Wheels.resize(NbWheels);
    Vehicle->mWheelsDynData.Wheels.resize(NbWheels);
    return Vehicle;
}

void PxVehicleDrive4W::free() { delete this; }

// The physics pointer and the last argument are not used. The chassis is referenced, not owned.
// The wheel data is copied, and the per-wheel dynamic state is rebuilt to its wheel count, which
// discards earlier wheel motion but leaves the drive state as it was.
void PxVehicleDrive4W::setup(PxPhysics*, PxRigidDynamic* Chassis, const PxVehicleWheelsSimData& WheelsData, const PxVehicleDriveSimData4W& DriveData,
                             PxU32) {
    Actor = Chassis;
    mWheelsSimData = WheelsData;
    mDriveSimData = DriveData;
    mWheelsDynData.Wheels.assign(WheelsData.getNbWheels(), PxVehicleWheelsDynData::FWheelState());
}

void PxVehicleDrive4W::setToRestState() {
    mDriveDynData.setToRestState();
    mWheelsDynData.setToRestState();
}

// The unnamed bool is ignored. Rates are per second and scaled by Timestep; the results go into
// the drive state that the next PxVehicleUpdates reads.
void PxVehicleDrive4WSmoothAnalogRawInputsAndSetAnalogInputs(const PxVehiclePadSmoothingData& Pad, const PxFixedSizeLookupTable8& SteerVsForwardSpeed,
                                                             const PxVehicleDrive4WRawInputData& Raw, PxReal Timestep, bool,
                                                             PxVehicleDrive4W& Vehicle) {
    PxVehicleDriveDynData& Dyn = Vehicle.mDriveDynData;
    auto Smooth = [&](PxU32 Type, PxReal Target, PxReal Current) {
        const PxReal Delta = Target - Current;
        // Moving away from zero rises, moving back falls.
        const bool bRising = std::fabs(Target) > std::fabs(Current) && (Target >= 0) == (Current >= 0);
        const PxReal Max = (bRising ? Pad.mRiseRates[Type] : Pad.mFallRates[Type]) * Timestep;
        return Current + Clamp(Delta, -Max, Max);
    };
    for (PxU32 Type : {PxVehicleDrive4WControl::eANALOG_INPUT_ACCEL, PxVehicleDrive4WControl::eANALOG_INPUT_BRAKE,
                       PxVehicleDrive4WControl::eANALOG_INPUT_HANDBRAKE})
        Dyn.AnalogInputs[Type] = Clamp(Smooth(Type, Raw.getAnalogInput(Type), Dyn.AnalogInputs[Type]), 0, 1);

    // Keyed by absolute forward speed, so reversing uses the same curve; an empty table leaves
    // full steering. Example: pairs (0,1) and (30,0.3) at 15 m/s scale full lock to 0.65.
    const PxReal SpeedScale = SteerVsForwardSpeed.getNbDataPairs() > 0 ? SteerVsForwardSpeed.getYVal(std::fabs(Vehicle.computeForwardSpeed())) : 1.0f;
    const PxReal TargetSteer = Clamp(Raw.getAnalogSteer(), -1, 1) * SpeedScale;
    // Steering is kept as one signed value in the right slot; the left slot mirrors it.
    const PxReal Current = Dyn.AnalogInputs[PxVehicleDrive4WControl::eANALOG_INPUT_STEER_RIGHT];
    // Steering towards negative values uses the left slot's rise and fall rates, and steering
    // towards positive values uses the right slot's.
    const PxU32 RateSlot = TargetSteer >= 0 ? PxVehicleDrive4WControl::eANALOG_INPUT_STEER_RIGHT : PxVehicleDrive4WControl::eANALOG_INPUT_STEER_LEFT;
    const PxReal Steer = Clamp(Smooth(RateSlot, TargetSteer, Current), -1, 1);
    Dyn.AnalogInputs[PxVehicleDrive4WControl::eANALOG_INPUT_STEER_RIGHT] = Steer;
    Dyn.AnalogInputs[PxVehicleDrive4WControl::eANALOG_INPUT_STEER_LEFT] = -Steer;
    // Gear requests are copied raw on each call; UpdateGears acts on them for as long as they stay
    // set.
    Dyn.bGearUp = Raw.getGearUp();
    Dyn.bGearDown = Raw.getGearDown();
}

// --- Friction table --------------------------------------------------------------------------

PxVehicleDrivableSurfaceToTireFrictionPairs* PxVehicleDrivableSurfaceToTireFrictionPairs::allocate(PxU32 MaxNbTireTypes, PxU32 MaxNbSurfaceTypes) {
    // The table starts empty; setup must run before the lookups return anything but 1 and the
    // not-found value.
    auto* Table = new PxVehicleDrivableSurfaceToTireFrictionPairs;
    Table->MaxTireTypes = MaxNbTireTypes;
    Table->MaxSurfaceTypes = MaxNbSurfaceTypes;
    return Table;
}

void PxVehicleDrivableSurfaceToTireFrictionPairs::setup(PxU32 InNbTireTypes, PxU32 InNbSurfaceTypes, const PxMaterial** InMaterials,
                                                        const PxVehicleDrivableSurfaceType* InSurfaceTypes) {
    // Counts above the capacities from allocate are cut to them. The two input arrays are then
    // read for exactly NbSurfaceTypes entries, and every pair starts at friction 1.
    NbTireTypes = std::min(InNbTireTypes, MaxTireTypes);
    NbSurfaceTypes = std::min(InNbSurfaceTypes, MaxSurfaceTypes);
    Materials.assign(InMaterials, InMaterials + NbSurfaceTypes);
    SurfaceTypes.resize(NbSurfaceTypes);
    for (PxU32 Index = 0; Index < NbSurfaceTypes; ++Index) SurfaceTypes[Index] = InSurfaceTypes[Index].mType;
    // One row per surface type and one column per tire type: with 3 tire types, surface 2 and tire
    // 1 sit at 2·3 + 1 = 7.
    Pairs.assign(size_t(NbTireTypes) * NbSurfaceTypes, 1.0f);
}

void PxVehicleDrivableSurfaceToTireFrictionPairs::release() { delete this; }

void PxVehicleDrivableSurfaceToTireFrictionPairs::setTypePairFriction(PxU32 SurfaceType, PxU32 TireType, PxReal Friction) {
    // Out-of-range types are ignored.
    if (SurfaceType < NbSurfaceTypes && TireType < NbTireTypes) Pairs[size_t(SurfaceType) * NbTireTypes + TireType] = Friction;
}

PxReal PxVehicleDrivableSurfaceToTireFrictionPairs::getTypePairFriction(PxU32 SurfaceType, PxU32 TireType) const {
    // Out-of-range types read as friction 1. This includes the not-found value from
    // getSurfaceType, so materials that are not listed drive at friction 1.
    return SurfaceType < NbSurfaceTypes && TireType < NbTireTypes ? Pairs[size_t(SurfaceType) * NbTireTypes + TireType] : 1.0f;
}

// A linear search in which the first matching entry wins for duplicate materials.
PxU32 PxVehicleDrivableSurfaceToTireFrictionPairs::getSurfaceType(const PxMaterial* Material) const {
    for (PxU32 Index = 0; Index < Materials.size(); ++Index)
        if (Materials[Index] == Material) return SurfaceTypes[Index];
    return 0xFFFFFFFFu;
}

// --- Suspension ray casts --------------------------------------------------------------------

namespace {
// Where a wheel's suspension ray starts: its centre at full compression.
PxVec3 SuspensionRayStart(const PxVehicleWheels& Vehicle, PxU32 Wheel, const PxTransform& Pose, const PxVec3& MassCentre) {
    const PxVehicleWheelsSimData& Sim = Vehicle.mWheelsSimData;
    // Wheel centre offsets are relative to the centre of mass, not the actor origin. The start is
    // the rest centre moved back along the travel direction by the full compression, then taken to
    // world space.
    const PxVec3 Rest = MassCentre + Sim.getWheelCentreOffset(Wheel);
    return Pose.transform(Rest - Sim.getSuspTravelDirection(Wheel) * Sim.getSuspensionData(Wheel).mMaxCompression);
}

PxReal SuspensionRayLength(const PxVehicleWheels& Vehicle, PxU32 Wheel) {
    const PxVehicleSuspensionData& Susp = Vehicle.mWheelsSimData.getSuspensionData(Wheel);
    // Full travel plus the radius, so the ray reaches ground lying under the tire even at full
    // droop.
    return Susp.mMaxCompression + Susp.mMaxDroop + Vehicle.mWheelsSimData.getWheelData(Wheel).mRadius;
}
} // namespace

// Wheels take consecutive result slots across all vehicles. Each wheel's hit is read from
// Results[Slot] right after the batch writes its own buffer at that slot, so Results must be that
// buffer.
void PxVehicleSuspensionRaycasts(PxBatchQuery* Batch, PxU32 NbVehicles, PxVehicleWheels** Vehicles, PxU32 NbResults, PxRaycastQueryResult* Results) {
    PxU32 Slot = 0;
    for (PxU32 VehicleIndex = 0; VehicleIndex < NbVehicles; ++VehicleIndex) {
        PxVehicleWheels& Vehicle = *Vehicles[VehicleIndex];
        const PxU32 Count = Vehicle.getNbWheels();
        // The actor is used without a check here, so each vehicle passed in needs one.
        const PxTransform Pose = Vehicle.Actor->getGlobalPose();
        const PxVec3 MassCentre = Vehicle.Actor->getCMassLocalPose().p;
        for (PxU32 Wheel = 0; Wheel < Count; ++Wheel, ++Slot) {
            PxVehicleWheelsDynData::FWheelState& State = Vehicle.mWheelsDynData.Wheels[Wheel];
            State.RayStart = SuspensionRayStart(Vehicle, Wheel, Pose, MassCentre);
            State.RayDir = Pose.q.rotate(Vehicle.mWheelsSimData.getSuspTravelDirection(Wheel)).getNormalized();
            State.RayLength = SuspensionRayLength(Vehicle, Wheel);
            // Contact is cleared before casting, so wheels without a batch or past NbResults count
            // as in the air; Slot still advances, and later vehicles keep their slots.
            State.bHasContact = false;
            State.HitActor = nullptr;
            State.HitShape = nullptr;
            State.HitMaterial = nullptr;
            if (Slot >= NbResults || !Batch) continue;
            Batch->raycast(Slot, State.RayStart, State.RayDir, State.RayLength, Vehicle.mWheelsSimData.getSceneQueryFilterData(Wheel));
            const PxRaycastQueryResult& Result = Results[Slot];
            if (!Result.hasBlock) continue;
            State.bHasContact = true;
            State.HitPoint = Result.block.position;
            State.HitNormal = Result.block.normal;
            State.HitActor = Result.block.actor;
            State.HitShape = Result.block.shape;
            // Only the hit shape's first material feeds the friction lookup.
            State.HitMaterial = Result.block.shape ? Result.block.shape->getMaterial(0) : nullptr;
        }
    }
}

// --- Update ----------------------------------------------------------------------------------

namespace {

// Per-wheel scratch, rebuilt every sub-step. The drive train and wheel spin read it, and the query
// result takes the values left by the last sub-step.
struct FWheelStep {
    bool bInContact = false;
    PxReal Jounce = 0, SpringForce = 0, Steer = 0, LongSlip = 0, LatSlip = 0, Friction = 0, TireTorque = 0;
    PxReal TireStiffness = 0;  // how steeply the tire torque resists a change of wheel speed
    PxVec3 LongDir, LatDir, ContactPoint;
    // Starts at the same value getSurfaceType returns for an unknown material.
    PxU32 SurfaceType = 0xFFFFFFFFu;
};

// Share of the drive torque that reaches each wheel.
void DriveShares(const PxVehicleDifferential4WData& Diff, PxU32 NbWheels, PxReal (&Shares)[4]) {
    for (PxReal& Share : Shares) Share = 0;
    if (NbWheels < 4) return;
    PxReal Front = 0;
    switch (Diff.mType) {
        case PxVehicleDifferential4WData::eDIFF_TYPE_LS_FRONTWD:
        case PxVehicleDifferential4WData::eDIFF_TYPE_OPEN_FRONTWD: Front = 1; break;
        case PxVehicleDifferential4WData::eDIFF_TYPE_LS_REARWD:
        case PxVehicleDifferential4WData::eDIFF_TYPE_OPEN_REARWD: Front = 0; break;
        // Every other differential type uses the front/rear split.
        default: Front = Clamp(Diff.mFrontRearSplit, 0, 1); break;
    }
    const PxReal FrontLeft = Clamp(Diff.mFrontLeftRightSplit, 0, 1), RearLeft = Clamp(Diff.mRearLeftRightSplit, 0, 1);
    Shares[0] = Front * FrontLeft;
    Shares[1] = Front * (1 - FrontLeft);
    Shares[2] = (1 - Front) * RearLeft;
    Shares[3] = (1 - Front) * (1 - RearLeft);
}

// Called once per sub-step with the sub-step time. While a switch is pending it only counts down
// the switch time; otherwise it either takes one manual step or, after the box latency, one
// automatic step.
void UpdateGears(PxVehicleDrive4W& Vehicle, PxReal Dt) {
    PxVehicleDriveDynData& Dyn = Vehicle.mDriveDynData;
    const PxVehicleGearsData& Gears = Vehicle.mDriveSimData.getGearsData();
    // Gear 0 is the top gear too when no ratios are given.
    const PxU32 TopGear = Gears.mNbRatios > 0 ? Gears.mNbRatios - 1 : 0;
    if (Dyn.CurrentGear != Dyn.TargetGear) {
        Dyn.GearSwitchTime += Dt;
        if (Dyn.GearSwitchTime >= Gears.mSwitchTime) {
            Dyn.CurrentGear = Dyn.TargetGear;
            Dyn.GearSwitchTime = 0;
        }
        return;
    }
    if (!Dyn.bUseAutoGears) {
        // A request still held after a switch completes starts the next step, so a held request
        // walks through gears one switch at a time, between 0 and TopGear.
        if (Dyn.bGearUp && Dyn.CurrentGear < TopGear) Dyn.TargetGear = Dyn.CurrentGear + 1;
        else if (Dyn.bGearDown && Dyn.CurrentGear > 0) Dyn.TargetGear = Dyn.CurrentGear - 1;
        return;
    }
    const PxVehicleAutoBoxData& Box = Vehicle.mDriveSimData.getAutoBoxData();
    Dyn.AutoBoxSwitchTime += Dt;
    // The latency timer grows only while no switch is pending, and it is reset only when the box
    // picks a new target.
    if (Dyn.AutoBoxSwitchTime < Box.getLatency()) return;
    const PxReal MaxOmega = Vehicle.mDriveSimData.getEngineData().mMaxOmega;
    // Engine speed as a fraction of its maximum, compared with the current gear's thresholds.
    // Example: 450 of 600 rad/s gives 0.75.
    const PxReal Ratio = MaxOmega > 0 ? Dyn.EngineOmega / MaxOmega : 0;
    const PxU32 Gear = Dyn.CurrentGear;
    PxU32 Target = Gear;
    if (Gear == PxVehicleGearsData::eNEUTRAL) {
        // Leaving neutral needs throttle as well as engine speed above neutral's up ratio. A gear
        // below eFIRST that is not neutral is never changed here.
        if (Dyn.AnalogInputs[PxVehicleDrive4WControl::eANALOG_INPUT_ACCEL] > 0 && Ratio > Box.mUpRatios[Gear]) Target = PxVehicleGearsData::eFIRST;
    } else if (Gear >= PxVehicleGearsData::eFIRST) {
        if (Ratio > Box.mUpRatios[Gear] && Gear < TopGear) Target = Gear + 1;
        else if (Ratio < Box.mDownRatios[Gear] && Gear > PxVehicleGearsData::eFIRST) Target = Gear - 1;
    }
    if (Target != Gear) {
        Dyn.TargetGear = Target;
        Dyn.AutoBoxSwitchTime = 0;
    }
}

// Takes contact only from the last suspension ray cast, so PxVehicleSuspensionRaycasts should run
// before each update.
void UpdateVehicle(PxVehicleWheels& Vehicle, PxReal Timestep, const PxVec3& Gravity, const PxVehicleDrivableSurfaceToTireFrictionPairs* FrictionPairs,
                   PxVehicleWheelQueryResult* Query) {
    PxRigidDynamic* Actor = Vehicle.Actor;
    // !(Timestep > 0) also turns away a NaN timestep.
    if (!Actor || !Actor->getScene() || !(Timestep > 0)) return;
    const PxVehicleWheelsSimData& Sim = Vehicle.mWheelsSimData;
    const PxU32 NbWheels = Sim.getNbWheels();
    auto* Drive = Vehicle.getVehicleType() == PxVehicleTypes::eDRIVE4W ? static_cast<PxVehicleDrive4W*>(&Vehicle) : nullptr;
    const PxReal G = Gravity.magnitude();
    const PxReal RecipG = G > 0 ? 1.0f / G : 0.0f;
    // The sub-step count is chosen once per update from the speed at its start. Example: a 1/60 s
    // step with 3 sub-steps gives Dt ≈ 0.00556 s.
    const PxU32 SubSteps = std::fabs(Vehicle.computeForwardSpeed()) < Sim.getSubStepThreshold() ? Sim.getLowSubStepCount() : Sim.getHighSubStepCount();
    const PxReal Dt = Timestep / PxReal(std::max<PxU32>(SubSteps, 1));
    // Floored at 0.001, so slip never divides by a speed of zero.
    const PxReal MinDenominator = std::max(Sim.getMinLongSlipDenominator(), 1e-3f);
    std::vector<FWheelStep> Steps(NbWheels);
    // The damper reads each wheel's jounce speed once per update: the scene applies gravity once
    // per step but the suspension in every sub-step, so the velocity seen between sub-steps swings
    // upwards each step and a damper following it would let the springs sag.
    std::vector<PxReal> JounceSpeeds(NbWheels, 0.0f);
    PxReal Shares[4];
    // Shares are read only on paths where Drive is set.
    if (Drive) DriveShares(Drive->mDriveSimData.getDiffData(), NbWheels, Shares);
    // Inputs are read once per update; only the smoothing function changes them.
    const PxReal Accel = Drive ? Drive->mDriveDynData.AnalogInputs[PxVehicleDrive4WControl::eANALOG_INPUT_ACCEL] : 0;
    const PxReal Brake = Drive ? Drive->mDriveDynData.AnalogInputs[PxVehicleDrive4WControl::eANALOG_INPUT_BRAKE] : 0;
    const PxReal Handbrake = Drive ? Drive->mDriveDynData.AnalogInputs[PxVehicleDrive4WControl::eANALOG_INPUT_HANDBRAKE] : 0;
    const PxReal Steer = Drive ? Drive->mDriveDynData.AnalogInputs[PxVehicleDrive4WControl::eANALOG_INPUT_STEER_RIGHT] : 0;

    for (PxU32 SubStep = 0; SubStep < std::max<PxU32>(SubSteps, 1); ++SubStep) {
        const PxTransform Pose = Actor->getGlobalPose();
        const PxTransform MassFrame = Pose.transform(Actor->getCMassLocalPose());
        const PxVec3 MassCentre = Actor->getCMassLocalPose().p;
        PxVec3 Impulse, AngularImpulse;
        for (PxU32 Wheel = 0; Wheel < NbWheels; ++Wheel) {
            const PxVehicleWheelData& WheelData = Sim.getWheelData(Wheel);
            const PxVehicleSuspensionData& Susp = Sim.getSuspensionData(Wheel);
            PxVehicleWheelsDynData::FWheelState& State = Vehicle.mWheelsDynData.Wheels[Wheel];
            FWheelStep& Step = Steps[Wheel];
            Step = FWheelStep();
            // Only the first two (front) wheels steer; a positive input turns towards +Y.
            Step.Steer = Wheel < 2 && Drive ? Steer * WheelData.mMaxSteer : 0.0f;
            const PxVec3 Dir = Pose.q.rotate(Sim.getSuspTravelDirection(Wheel)).getNormalized();
            const PxVec3 Start = SuspensionRayStart(Vehicle, Wheel, Pose, MassCentre);
            // The contact plane of the step's ray cast, met again from where the wheel is now.
            PxReal Jounce = -Susp.mMaxDroop;
            // Without contact the wheel hangs at full droop. Along must be clearly negative,
            // meaning the ray runs into the surface; near-parallel planes are treated as no
            // contact.
            if (State.bHasContact) {
                const PxReal Along = Dir.dot(State.HitNormal);
                if (Along < -1e-4f) {
                    // Distance along the ray from Start to the hit plane. Example: max compression
                    // 0.1, radius 0.35 and distance 0.45 give jounce 0.1 − 0.1 = 0, the rest
                    // position; distance 0.3 gives 0.15, held at 0.1.
                    const PxReal Distance = (State.HitPoint - Start).dot(State.HitNormal) / Along;
                    const PxReal Candidate = Susp.mMaxCompression - (Distance - WheelData.mRadius);
                    // Ground farther than full droop drops the contact for this sub-step.
                    if (Candidate >= -Susp.mMaxDroop) {
                        Step.bInContact = true;
                        Jounce = std::min(Candidate, Susp.mMaxCompression);
                    }
                }
            }
            Step.Jounce = Jounce;
            // Jounce equal to max compression puts the centre at the ray start; full droop puts it
            // max compression + max droop further down the ray.
            const PxVec3 Centre = Start + Dir * (Susp.mMaxCompression - Jounce);
            // Steering turns the longitudinal axis about local Z within the local XY plane, and
            // the lateral axis is that vector turned a quarter turn further.
            const PxVec3 LocalLong(std::cos(Step.Steer), std::sin(Step.Steer), 0);
            Step.LongDir = Pose.q.rotate(LocalLong);
            Step.LatDir = Pose.q.rotate(PxVec3(-LocalLong.y, LocalLong.x, 0));
            Step.ContactPoint = Centre + Dir * WheelData.mRadius;
            if (!Step.bInContact) continue;

            const PxVec3 Normal = State.HitNormal;
            // Both tire axes are projected into the contact plane, so that tire forces lie along
            // the ground.
            Step.LongDir = (Step.LongDir - Normal * Step.LongDir.dot(Normal)).getNormalized();
            Step.LatDir = (Step.LatDir - Normal * Step.LatDir.dot(Normal)).getNormalized();
            const PxVec3 Velocity = PxRigidBodyExt::getVelocityAtPos(*Actor, Step.ContactPoint);
            // Suspension: the sprung mass's weight at rest, plus spring and damper about it.
            if (SubStep == 0) JounceSpeeds[Wheel] = Velocity.dot(Dir);
            const PxReal JounceSpeed = JounceSpeeds[Wheel];
            const PxReal RestLoad = Susp.mSprungMass * G;
            // Floored at zero, so the suspension only pushes. Example: 375 kg sprung mass × 9.81 =
            // 3679 N; strength 35000 × jounce 0.02 adds 700, and damping 4500 × speed 0.1 adds
            // 450, for 4829 N.
            Step.SpringForce = std::max(0.0f, RestLoad + Susp.mSpringStrength * Jounce + Susp.mSpringDamperRate * JounceSpeed);
            // Tire: loads normalised by the rest load and filtered.
            const PxVehicleTireLoadFilterData& Filter = Sim.getTireLoadFilterData();
            const PxReal Normalised = RestLoad > 0 ? Step.SpringForce / RestLoad : 0.0f;
            PxReal Filtered = Filter.mMaxFilteredNormalisedLoad;
            // Piecewise linear and held flat outside the normalised range. The middle branch only
            // runs when Normalised lies strictly between the limits, so equal limits never divide
            // by zero. Example: limits 0..2 mapped to 0.2..2.5 turn a load of 1 into 1.35.
            if (Normalised <= Filter.mMinNormalisedLoad) Filtered = Filter.mMinFilteredNormalisedLoad;
            else if (Normalised < Filter.mMaxNormalisedLoad)
                Filtered = Filter.mMinFilteredNormalisedLoad + (Normalised - Filter.mMinNormalisedLoad) /
                                                                   (Filter.mMaxNormalisedLoad - Filter.mMinNormalisedLoad) *
                                                                   (Filter.mMaxFilteredNormalisedLoad - Filter.mMinFilteredNormalisedLoad);
            const PxReal TireLoad = Filtered * RestLoad;
            Step.SurfaceType = FrictionPairs ? FrictionPairs->getSurfaceType(State.HitMaterial) : 0xFFFFFFFFu;
            // An unknown material or a missing table gives friction 1.
            Step.Friction = FrictionPairs ? FrictionPairs->getTypePairFriction(Step.SurfaceType, Sim.getTireData(Wheel).mType) : 1.0f;
            const PxReal LongSpeed = Velocity.dot(Step.LongDir), LatSpeed = Velocity.dot(Step.LatDir);
            // Slips over a speed never below the smallest denominator, so that they stay bounded
            // (and the forces smooth) when the vehicle stands still.
            const PxReal Denominator = std::max(std::fabs(LongSpeed), MinDenominator);
            // Positive when the rim runs faster than the ground, as when spinning up. Example:
            // Omega 30 and radius 0.35 give 10.5 m/s; at 10 m/s the slip is 0.5 / 10 = 0.05.
            Step.LongSlip = (State.Omega * WheelData.mRadius - LongSpeed) / Denominator;
            // A slip angle in radians, kept within ±π/2 by atan.
            Step.LatSlip = std::atan(LatSpeed / Denominator);
            PxReal WheelTorque = 0, LongForce = 0, LatForce = 0, Align = 0;
            // Without a tire shader every tire output stays zero, so the wheel gets only
            // suspension force. Camber is passed as 0.
            if (PxVehicleComputeTireForce Function = Sim.getTireForceShaderFunction())
                Function(Sim.getTireForceShaderData(Wheel), Step.Friction, Step.LongSlip, Step.LatSlip, 0.0f, State.Omega, WheelData.mRadius,
                         WheelData.mRadius > 0 ? 1.0f / WheelData.mRadius : 0.0f, RestLoad, Filtered, TireLoad, G, RecipG, WheelTorque, LongForce,
                         LatForce, Align);
            Step.TireTorque = WheelTorque;
            // The tire's resistance to a change of wheel speed, per unit wheel speed; both spin
            // updates add Dt times this to the inertia.
            Step.TireStiffness = G * Sim.getTireData(Wheel).mLongitudinalStiffnessPerUnitGravity * WheelData.mRadius * WheelData.mRadius / Denominator;
            // The spring pushes against the travel direction, and the tire forces act along the
            // projected axes.
            const PxVec3 Force = -Dir * Step.SpringForce + Step.LongDir * LongForce + Step.LatDir * LatForce;
            // Forces act at the configured application point relative to the centre of mass, not
            // at the computed contact point.
            const PxVec3 AppPoint = Pose.transform(MassCentre + Sim.getTireForceAppPointOffset(Wheel));
            Impulse += Force * Dt;
            // The torque is taken about the world centre of mass, so the impulse and the angular
            // impulse together move the body as the force would at AppPoint.
            AngularImpulse += (AppPoint - MassFrame.p).cross(Force * Dt);
        }

        // Drive train: engine and clutch against the driven wheels, solved implicitly so that
        // the stiff clutch and tire couplings stay stable at any step.
        PxReal DriveTorque = 0;
        if (Drive && NbWheels >= 4) {
            UpdateGears(*Drive, Dt);
            PxVehicleDriveDynData& Dyn = Drive->mDriveDynData;
            const PxVehicleEngineData& Engine = Drive->mDriveSimData.getEngineData();
            const PxVehicleGearsData& Gears = Drive->mDriveSimData.getGearsData();
            const bool bSwitching = Dyn.CurrentGear != Dyn.TargetGear;
            // The ratio is zero during a switch or for a gear index past the ratios, and a zero
            // ratio also drops the clutch strength to zero, which decouples the engine.
            const PxReal Ratio = bSwitching || Dyn.CurrentGear >= Gears.mNbRatios ? 0.0f : Gears.mRatios[Dyn.CurrentGear] * Gears.mFinalRatio;
            const PxReal Ie = std::max(Engine.mMOI, 1e-3f);
            // The torque curve is keyed by normalised engine speed and scaled by throttle, so no
            // throttle gives no engine torque.
            const PxReal EngineTorque = Accel * Engine.mPeakTorque * Engine.mTorqueCurve.getYVal(Engine.mMaxOmega > 0 ? Dyn.EngineOmega / Engine.mMaxOmega : 0);
            const PxReal De = Accel > 0 ? Engine.mDampingRateFullThrottle
                                        : (Ratio != 0 ? Engine.mDampingRateZeroThrottleClutchEngaged : Engine.mDampingRateZeroThrottleClutchDisengaged);
            const PxReal C = Ratio != 0 ? Drive->mDriveSimData.getClutchData().mStrength : 0.0f;
            PxReal Iw = 0, Tw = 0, Dw = 0, Ww = 0, ShareSum = 0;
            // The driven wheels act as one lumped wheel: inertias, tire torques and damping are
            // summed, and speed is the share-weighted average.
            for (PxU32 Wheel = 0; Wheel < 4; ++Wheel) {
                if (Shares[Wheel] <= 0) continue;
                const PxVehicleWheelData& WheelData = Sim.getWheelData(Wheel);
                Iw += WheelData.mMOI + Dt * Steps[Wheel].TireStiffness;
                Tw += Steps[Wheel].TireTorque;
                Dw += WheelData.mDampingRate;
                Ww += Shares[Wheel] * Vehicle.mWheelsDynData.Wheels[Wheel].Omega;
                ShareSum += Shares[Wheel];
            }
            if (ShareSum > 0) Ww /= ShareSum;
            // Ie (e' - e) = Dt (Te - De e' - C (e' - R w'))
            // Iw (w' - w) = Dt (Tw - Dw w' + R C (e' - R w'))
            const PxReal A11 = Ie + Dt * (De + C), A12 = -Dt * C * Ratio, B1 = Ie * Dyn.EngineOmega + Dt * EngineTorque;
            const PxReal A21 = -Dt * Ratio * C, A22 = std::max(Iw, 1e-3f) + Dt * (Dw + C * Ratio * Ratio), B2 = std::max(Iw, 1e-3f) * Ww + Dt * Tw;
            const PxReal Det = A11 * A22 - A12 * A21;
            const PxReal NewEngine = Det != 0 ? (B1 * A22 - A12 * B2) / Det : Dyn.EngineOmega;
            const PxReal NewWheels = Det != 0 ? (A11 * B2 - A21 * B1) / Det : Ww;
            // Engine speed is kept within [0, max]; the clutch torque below uses the unclamped
            // result.
            Dyn.EngineOmega = Clamp(NewEngine, 0.0f, Engine.mMaxOmega);
            // The clutch torque at the wheels, which each driven wheel takes by its share.
            DriveTorque = Ratio * C * (NewEngine - Ratio * NewWheels);
        }

        for (PxU32 Wheel = 0; Wheel < NbWheels; ++Wheel) {
            const PxVehicleWheelData& WheelData = Sim.getWheelData(Wheel);
            PxVehicleWheelsDynData::FWheelState& State = Vehicle.mWheelsDynData.Wheels[Wheel];
            const FWheelStep& Step = Steps[Wheel];
            // Wheels past the fourth and wheels of non-drive vehicles get no drive torque.
            const PxReal Share = Wheel < 4 && Drive ? Shares[Wheel] : 0.0f;
            // Linearly implicit in the tire's resistance, which is what keeps a wheel from
            // overshooting the road speed within one step.
            const PxReal Inertia = std::max(WheelData.mMOI, 1e-3f) + Dt * Step.TireStiffness;
            // Example: Omega 10, Dt 0.01, no drive or tire torque, damping 0.25, inertia 1 gives
            // 10 − 0.025 / 1.0025 ≈ 9.975.
            PxReal Omega = State.Omega + Dt * (Share * DriveTorque + Step.TireTorque - WheelData.mDampingRate * State.Omega) /
                                             (Inertia + Dt * WheelData.mDampingRate);
            const PxReal BrakeTorque = Brake * WheelData.mMaxBrakeTorque + Handbrake * WheelData.mMaxHandBrakeTorque;
            const PxReal BrakeChange = BrakeTorque * Dt / Inertia;
            // Braking brings a wheel to zero rather than reversing it. Example: Omega 2, brake
            // 1500 N·m, Dt 0.01, inertia 1 gives a change of 15, so the wheel stops.
            Omega = std::fabs(Omega) <= BrakeChange ? 0.0f : Omega - (Omega > 0 ? BrakeChange : -BrakeChange);
            State.Omega = Omega;
            // The angle accumulates without wrapping.
            State.Angle += Omega * Dt;
        }

        if (Impulse.magnitudeSquared() > 0 || AngularImpulse.magnitudeSquared() > 0) {
            Actor->addForce(Impulse, PxForceMode::eIMPULSE);
            Actor->addTorque(AngularImpulse, PxForceMode::eIMPULSE);
        }
    }

    // The query reflects the last sub-step and the actor pose after its impulses.
    if (!Query || !Query->wheelQueryResults) return;
    const PxTransform Pose = Actor->getGlobalPose();
    const PxVec3 MassCentre = Actor->getCMassLocalPose().p;
    // Fills only as many entries as both the vehicle and the caller's buffer have.
    for (PxU32 Wheel = 0; Wheel < std::min(NbWheels, Query->nbWheelQueryResults); ++Wheel) {
        const PxVehicleWheelsDynData::FWheelState& State = Vehicle.mWheelsDynData.Wheels[Wheel];
        const FWheelStep& Step = Steps[Wheel];
        PxWheelQueryResult& Result = Query->wheelQueryResults[Wheel];
        Result = PxWheelQueryResult();
        Result.suspLineStart = State.RayStart;
        Result.suspLineDir = State.RayDir;
        Result.suspLineLength = State.RayLength;
        Result.isInAir = !Step.bInContact;
        Result.suspJounce = Step.Jounce;
        Result.steerAngle = Step.Steer;
        Result.tireLongitudinalDir = Step.LongDir;
        Result.tireLateralDir = Step.LatDir;
        // Compression moves the wheel back against the travel direction from its rest offset.
        const PxVec3 LocalCentre = MassCentre + Sim.getWheelCentreOffset(Wheel) - Sim.getSuspTravelDirection(Wheel) * Step.Jounce;
        // Steering about local Z is applied after spin about local Y.
        Result.localPose = PxTransform(LocalCentre, PxQuat(Step.Steer, PxVec3(0, 0, 1)) * PxQuat(State.Angle, PxVec3(0, 1, 0)));
        if (!Step.bInContact) continue;
        Result.tireContactActor = State.HitActor;
        Result.tireContactShape = State.HitShape;
        Result.tireSurfaceMaterial = State.HitMaterial;
        Result.tireSurfaceType = Step.SurfaceType;
        // Uses the ray direction stored at ray-cast time, not one recomputed from the current
        // pose.
        Result.tireContactPoint = Pose.transform(LocalCentre) + State.RayDir * Sim.getWheelData(Wheel).mRadius;
        Result.tireContactNormal = State.HitNormal;
        Result.tireFriction = Step.Friction;
        Result.suspSpringForce = Step.SpringForce;
        Result.longitudinalSlip = Step.LongSlip;
        Result.lateralSlip = Step.LatSlip;
    }
}

} // namespace

// Every vehicle shares one gravity and one friction table; query result Index belongs to vehicle
// Index, and a null vehicle leaves its entry untouched.
void PxVehicleUpdates(PxReal Timestep, const PxVec3& Gravity, const PxVehicleDrivableSurfaceToTireFrictionPairs* FrictionPairs, PxU32 NbVehicles,
                      PxVehicleWheels** Vehicles, PxVehicleWheelQueryResult* WheelQueryResults) {
    for (PxU32 Index = 0; Index < NbVehicles; ++Index)
        if (Vehicles[Index]) UpdateVehicle(*Vehicles[Index], Timestep, Gravity, FrictionPairs, WheelQueryResults ? &WheelQueryResults[Index] : nullptr);
}

} // namespace physx
