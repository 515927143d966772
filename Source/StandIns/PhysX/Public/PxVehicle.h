// Physics-engine stand-in: wheeled vehicles. A vehicle is a rigid dynamic chassis plus per-wheel
// wheel, tire and suspension records and, for a four-wheel drive, engine, clutch, gearbox and
// differential records. Each step the caller casts the suspension rays of all vehicles in one
// batch (PxVehicleSuspensionRaycasts), then updates them (PxVehicleUpdates): the update turns
// suspension compression, tire slip (through the caller's tire-force function) and the drive
// train into velocity changes of the chassis. Lengths are the caller's (cm for the engine);
// torques and inertias use the same length unit. Game thread: raycasts under the scene's read
// lock, updates under its write lock.
#pragma once

#include "PxBatchQuery.h"

#include <vector>

namespace physx {

class PxMaterial;
class PxRigidDynamic;

// Chassis axes the vehicles use (process-wide): up and forward, in the chassis frame.
void PxVehicleSetBasisVectors(const PxVec3& Up, const PxVec3& Forward);

// Up to 8 (x, y) points, y read by linear interpolation in x (clamped at both ends).
struct PxFixedSizeLookupTable8 {
    PxReal mDataPairs[16] = {};
    PxU32 mNbDataPairs = 0;
    void clear() { mNbDataPairs = 0; }
    // Ignored once the table is full.
    void addPair(PxReal X, PxReal Y);
    PxU32 getNbDataPairs() const { return mNbDataPairs; }
    PxReal getX(PxU32 Index) const { return mDataPairs[2 * Index]; }
    PxReal getY(PxU32 Index) const { return mDataPairs[2 * Index + 1]; }
    // 0 for an empty table.
    PxReal getYVal(PxReal X) const;
};

struct PxVehicleWheelData {
    PxReal mRadius = 0, mWidth = 0, mMass = 20, mMOI = 0, mDampingRate = 0.25f;
    PxReal mMaxBrakeTorque = 1500, mMaxHandBrakeTorque = 0, mMaxSteer = 0, mToeAngle = 0;  // radians
};

struct PxVehicleTireData {
    PxReal mLatStiffX = 2, mLatStiffY = 0.3125f * 57.2957795f;
    PxReal mLongitudinalStiffnessPerUnitGravity = 1000;
    PxReal mCamberStiffnessPerUnitGravity = 0.1f * 57.2957795f;
    PxReal mFrictionVsSlipGraph[3][2] = {{0, 1}, {0.1f, 1}, {1, 1}};
    PxU32 mType = 0;
    PxReal getRecipLongitudinalStiffnessPerUnitGravity() const { return 1.0f / mLongitudinalStiffnessPerUnitGravity; }
};

struct PxVehicleSuspensionData {
    PxReal mSpringStrength = 0, mSpringDamperRate = 0, mMaxCompression = 0, mMaxDroop = 0, mSprungMass = 0;
    PxReal mCamberAtRest = 0, mCamberAtMaxCompression = 0, mCamberAtMaxDroop = 0;
};

// Normalised tire loads (load / rest load) below mMinNormalisedLoad read as
// mMinFilteredNormalisedLoad, above mMaxNormalisedLoad as mMaxFilteredNormalisedLoad, linear between.
struct PxVehicleTireLoadFilterData {
    PxReal mMinNormalisedLoad = 0, mMinFilteredNormalisedLoad = 0.2308f, mMaxNormalisedLoad = 3, mMaxFilteredNormalisedLoad = 3;
};

// The caller's tire model: forces for one wheel from its slips and loads. ShaderData is the
// wheel's shader data; AlignMoment may be left alone.
using PxVehicleComputeTireForce = void (*)(const void* ShaderData, PxReal TireFriction, PxReal LongSlip, PxReal LatSlip, PxReal Camber,
                                           PxReal WheelOmega, PxReal WheelRadius, PxReal RecipWheelRadius, PxReal RestTireLoad,
                                           PxReal NormalisedTireLoad, PxReal TireLoad, PxReal Gravity, PxReal RecipGravity,
                                           PxReal& WheelTorque, PxReal& TireLongForceMag, PxReal& TireLatForceMag, PxReal& TireAlignMoment);

// Per-wheel data of a vehicle; offsets are from the chassis mass centre, in the chassis frame.
class PxVehicleWheelsSimData {
public:
    // Null for zero wheels. Freed with free().
    static PxVehicleWheelsSimData* allocate(PxU32 NbWheels);
    void free();
    PxU32 getNbWheels() const { return PxU32(Wheels.size()); }

    void setWheelData(PxU32 Id, const PxVehicleWheelData& Data) { Wheels[Id].Wheel = Data; }
    void setTireData(PxU32 Id, const PxVehicleTireData& Data) { Wheels[Id].Tire = Data; }
    void setSuspensionData(PxU32 Id, const PxVehicleSuspensionData& Data) { Wheels[Id].Suspension = Data; }
    void setSuspTravelDirection(PxU32 Id, const PxVec3& Dir) { Wheels[Id].TravelDirection = Dir; }
    void setWheelCentreOffset(PxU32 Id, const PxVec3& Offset) { Wheels[Id].CentreOffset = Offset; }
    void setSuspForceAppPointOffset(PxU32 Id, const PxVec3& Offset) { Wheels[Id].SuspForceOffset = Offset; }
    void setTireForceAppPointOffset(PxU32 Id, const PxVec3& Offset) { Wheels[Id].TireForceOffset = Offset; }
    // Index of the chassis shape that shows the wheel (-1: none).
    void setWheelShapeMapping(PxU32 Id, PxI32 ShapeIndex) { Wheels[Id].ShapeIndex = ShapeIndex; }
    // Filter data of the wheel's suspension ray (handed to the batch's pre-filter).
    void setSceneQueryFilterData(PxU32 Id, const PxFilterData& Data) { Wheels[Id].QueryFilter = Data; }
    void setTireForceShaderData(PxU32 Id, const void* Data) { Wheels[Id].ShaderData = Data; }
    void setTireForceShaderFunction(PxVehicleComputeTireForce Function) { TireForceFunction = Function; }
    void setTireLoadFilterData(const PxVehicleTireLoadFilterData& Data) { LoadFilter = Data; }
    // Below ThresholdLongitudinalSpeed (forward speed) an update runs LowCount sub-steps, else HighCount.
    void setSubStepCount(PxReal ThresholdLongitudinalSpeed, PxU32 LowCount, PxU32 HighCount);
    // Smallest speed slips are divided by, so that slips stay bounded near standstill.
    void setMinLongSlipDenominator(PxReal Speed) { MinLongSlipDenominator = Speed; }

    const PxVehicleWheelData& getWheelData(PxU32 Id) const { return Wheels[Id].Wheel; }
    const PxVehicleTireData& getTireData(PxU32 Id) const { return Wheels[Id].Tire; }
    const PxVehicleSuspensionData& getSuspensionData(PxU32 Id) const { return Wheels[Id].Suspension; }
    const PxVec3& getSuspTravelDirection(PxU32 Id) const { return Wheels[Id].TravelDirection; }
    const PxVec3& getWheelCentreOffset(PxU32 Id) const { return Wheels[Id].CentreOffset; }
    const PxVec3& getSuspForceAppPointOffset(PxU32 Id) const { return Wheels[Id].SuspForceOffset; }
    const PxVec3& getTireForceAppPointOffset(PxU32 Id) const { return Wheels[Id].TireForceOffset; }
    PxI32 getWheelShapeMapping(PxU32 Id) const { return Wheels[Id].ShapeIndex; }
    const PxFilterData& getSceneQueryFilterData(PxU32 Id) const { return Wheels[Id].QueryFilter; }
    const void* getTireForceShaderData(PxU32 Id) const { return Wheels[Id].ShaderData; }
    PxVehicleComputeTireForce getTireForceShaderFunction() const { return TireForceFunction; }
    const PxVehicleTireLoadFilterData& getTireLoadFilterData() const { return LoadFilter; }
    PxReal getMinLongSlipDenominator() const { return MinLongSlipDenominator; }
    PxReal getSubStepThreshold() const { return SubStepThreshold; }
    PxU32 getLowSubStepCount() const { return LowSubSteps; }
    PxU32 getHighSubStepCount() const { return HighSubSteps; }

    struct FWheel {
        PxVehicleWheelData Wheel;
        PxVehicleTireData Tire;
        PxVehicleSuspensionData Suspension;
        PxVec3 TravelDirection{0, 0, -1}, CentreOffset, SuspForceOffset, TireForceOffset;
        PxI32 ShapeIndex = -1;
        PxFilterData QueryFilter;
        const void* ShaderData = nullptr;
    };
    std::vector<FWheel> Wheels;
    PxVehicleComputeTireForce TireForceFunction = nullptr;
    PxVehicleTireLoadFilterData LoadFilter;
    PxReal MinLongSlipDenominator = 400, SubStepThreshold = 500;
    PxU32 LowSubSteps = 3, HighSubSteps = 1;
};

// Sprung mass of each wheel so that the masses sum to TotalMass and balance about MassCentre in
// the plane across GravityAxis (0 X, 1 Y, 2 Z). Four wheels (front left, front right, rear left,
// rear right) are balanced per axle; any other count shares the mass equally.
void PxVehicleComputeSprungMasses(PxU32 NbWheels, const PxVec3* WheelCentreOffsets, const PxVec3& MassCentre, PxReal TotalMass,
                                  PxU32 GravityAxis, PxReal* SprungMasses);

struct PxVehicleEngineData {
    PxFixedSizeLookupTable8 mTorqueCurve;  // x: engine speed / mMaxOmega; y: fraction of mPeakTorque
    PxReal mMOI = 1, mPeakTorque = 500, mMaxOmega = 600;  // rad/s
    PxReal mDampingRateFullThrottle = 0.15f, mDampingRateZeroThrottleClutchEngaged = 2, mDampingRateZeroThrottleClutchDisengaged = 0.35f;
    PxVehicleEngineData() {
        mTorqueCurve.addPair(0, 0.8f);
        mTorqueCurve.addPair(0.33f, 1);
        mTorqueCurve.addPair(1, 0.8f);
    }
};

// Gear indices: 0 reverse, 1 neutral, 2 first gear and up.
struct PxVehicleGearsData {
    enum : PxU32 { eREVERSE = 0, eNEUTRAL = 1, eFIRST = 2, eGEARSRATIO_COUNT = 32 };
    PxReal mRatios[eGEARSRATIO_COUNT] = {-4, 0, 4, 2, 1.5f, 1.1f, 1};
    PxReal mFinalRatio = 4;
    PxU32 mNbRatios = 7;
    PxReal mSwitchTime = 0.5f;  // seconds in neutral while a gear change runs
};

struct PxVehicleClutchData {
    PxReal mStrength = 10;
    PxU32 mAccuracyMode = 1, mEstimateIterations = 5;
};

// Automatic box: shift up above mUpRatios[gear] x maximum engine speed, down below
// mDownRatios[gear] x it, at most once per latency (kept in mDownRatios[0]).
struct PxVehicleAutoBoxData {
    PxReal mUpRatios[PxVehicleGearsData::eGEARSRATIO_COUNT];
    PxReal mDownRatios[PxVehicleGearsData::eGEARSRATIO_COUNT];
    PxVehicleAutoBoxData() {
        for (PxU32 Index = 0; Index < PxVehicleGearsData::eGEARSRATIO_COUNT; ++Index) { mUpRatios[Index] = 0.65f; mDownRatios[Index] = 0.5f; }
        mUpRatios[PxVehicleGearsData::eNEUTRAL] = 0.15f;
        mDownRatios[PxVehicleGearsData::eREVERSE] = 2.0f;
    }
    void setLatency(PxReal Seconds) { mDownRatios[PxVehicleGearsData::eREVERSE] = Seconds; }
    PxReal getLatency() const { return mDownRatios[PxVehicleGearsData::eREVERSE]; }
};

struct PxVehicleDifferential4WData {
    enum Type : PxU32 { eDIFF_TYPE_LS_4WD, eDIFF_TYPE_LS_FRONTWD, eDIFF_TYPE_LS_REARWD, eDIFF_TYPE_OPEN_4WD, eDIFF_TYPE_OPEN_FRONTWD,
                        eDIFF_TYPE_OPEN_REARWD, eMAX_NB_DIFF_TYPES };
    PxReal mFrontRearSplit = 0.45f, mFrontLeftRightSplit = 0.5f, mRearLeftRightSplit = 0.5f;
    PxReal mCentreBias = 1.3f, mFrontBias = 1.3f, mRearBias = 1.3f;
    Type mType = eDIFF_TYPE_LS_4WD;
};

struct PxVehicleAckermannGeometryData {
    PxReal mAccuracy = 1, mFrontWidth = 0, mRearWidth = 0, mAxleSeparation = 0;
};

class PxVehicleDriveSimData4W {
public:
    void setEngineData(const PxVehicleEngineData& Data) { Engine = Data; }
    void setGearsData(const PxVehicleGearsData& Data) { Gears = Data; }
    void setClutchData(const PxVehicleClutchData& Data) { Clutch = Data; }
    void setAutoBoxData(const PxVehicleAutoBoxData& Data) { AutoBox = Data; }
    void setDiffData(const PxVehicleDifferential4WData& Data) { Diff = Data; }
    void setAckermannGeometryData(const PxVehicleAckermannGeometryData& Data) { Ackermann = Data; }
    const PxVehicleEngineData& getEngineData() const { return Engine; }
    const PxVehicleGearsData& getGearsData() const { return Gears; }
    const PxVehicleClutchData& getClutchData() const { return Clutch; }
    const PxVehicleAutoBoxData& getAutoBoxData() const { return AutoBox; }
    const PxVehicleDifferential4WData& getDiffData() const { return Diff; }
    const PxVehicleAckermannGeometryData& getAckermannGeometryData() const { return Ackermann; }

    PxVehicleEngineData Engine;
    PxVehicleGearsData Gears;
    PxVehicleClutchData Clutch;
    PxVehicleAutoBoxData AutoBox;
    PxVehicleDifferential4WData Diff;
    PxVehicleAckermannGeometryData Ackermann;
};

// Analog inputs of a drive: accelerator, brake, handbrake, steering left and right.
struct PxVehicleDrive4WControl {
    enum Enum : PxU32 { eANALOG_INPUT_ACCEL = 0, eANALOG_INPUT_BRAKE, eANALOG_INPUT_HANDBRAKE, eANALOG_INPUT_STEER_LEFT, eANALOG_INPUT_STEER_RIGHT,
                        eMAX_NB_DRIVE4W_ANALOG_INPUTS };
};

// The drive's changing state: gears (library numbering), engine speed and the smoothed inputs.
class PxVehicleDriveDynData {
public:
    void setUseAutoGears(bool bUse) { bUseAutoGears = bUse; }
    bool getUseAutoGears() const { return bUseAutoGears; }
    PxU32 getCurrentGear() const { return CurrentGear; }
    PxU32 getTargetGear() const { return TargetGear; }
    void setCurrentGear(PxU32 Gear) { CurrentGear = Gear; }
    // A target that differs from the current gear starts a change taking the gears' switch time.
    void setTargetGear(PxU32 Gear) { TargetGear = Gear; }
    // Both gears at once: the change takes no time.
    void forceGearChange(PxU32 Gear) { CurrentGear = TargetGear = Gear; GearSwitchTime = 0; }
    void setGearUp(bool bPressed) { bGearUp = bPressed; }
    void setGearDown(bool bPressed) { bGearDown = bPressed; }
    PxReal getEngineRotationSpeed() const { return EngineOmega; }  // rad/s
    void setEngineRotationSpeed(PxReal Omega) { EngineOmega = Omega; }
    void setAnalogInput(PxU32 Type, PxReal Value) { AnalogInputs[Type] = Value; }
    PxReal getAnalogInput(PxU32 Type) const { return AnalogInputs[Type]; }
    void setToRestState();

    bool bUseAutoGears = false, bGearUp = false, bGearDown = false;
    PxU32 CurrentGear = PxVehicleGearsData::eNEUTRAL, TargetGear = PxVehicleGearsData::eNEUTRAL;
    PxReal EngineOmega = 0;
    PxReal GearSwitchTime = 0;     // seconds the running change has taken
    PxReal AutoBoxSwitchTime = 0;  // seconds since the automatic box last shifted
    PxReal AnalogInputs[PxVehicleDrive4WControl::eMAX_NB_DRIVE4W_ANALOG_INPUTS] = {};
};

// The wheels' changing state, and the contact each one found in the last suspension raycasts.
class PxVehicleWheelsDynData {
public:
    PxReal getWheelRotationSpeed(PxU32 Id) const { return Wheels[Id].Omega; }  // rad/s
    PxReal getWheelRotationAngle(PxU32 Id) const { return Wheels[Id].Angle; }  // rad
    void setToRestState();

    struct FWheelState {
        PxReal Omega = 0, Angle = 0;
        bool bHasContact = false;
        PxVec3 RayStart, RayDir, HitPoint, HitNormal;
        PxReal RayLength = 0;
        PxRigidActor* HitActor = nullptr;
        PxShape* HitShape = nullptr;
        PxMaterial* HitMaterial = nullptr;
    };
    std::vector<FWheelState> Wheels;
};

struct PxVehicleTypes {
    enum Enum : PxU32 { eDRIVE4W = 0, eDRIVENW, eDRIVETANK, eNODRIVE };
};

// A vehicle on a chassis actor; the data records are copies made by setup.
class PxVehicleWheels {
public:
    virtual ~PxVehicleWheels() = default;
    PxU32 getVehicleType() const { return Type; }
    PxRigidDynamic* getRigidDynamicActor() const { return Actor; }
    PxU32 getNbWheels() const { return mWheelsSimData.getNbWheels(); }
    // Chassis velocity along (across) the chassis forward axis.
    PxReal computeForwardSpeed() const;
    PxReal computeSidewaysSpeed() const;

    PxVehicleWheelsSimData mWheelsSimData;
    PxVehicleWheelsDynData mWheelsDynData;
    PxRigidDynamic* Actor = nullptr;
    PxU32 Type = PxVehicleTypes::eNODRIVE;
};

class PxVehicleDrive : public PxVehicleWheels {
public:
    PxVehicleDriveDynData mDriveDynData;
};

class PxVehicleDrive4W : public PxVehicleDrive {
public:
    // Null for zero wheels; freed with free().
    static PxVehicleDrive4W* allocate(PxU32 NbWheels);
    void free();
    // Copies the data records; the wheels beyond the first four are not driven.
    void setup(PxPhysics* Physics, PxRigidDynamic* Chassis, const PxVehicleWheelsSimData& WheelsData,
               const PxVehicleDriveSimData4W& DriveData, PxU32 NbNonDrivenWheels);
    // Wheels still, engine stopped, neutral gear, inputs released.
    void setToRestState();

    PxVehicleDriveSimData4W mDriveSimData;
};

// Inputs as read from a pad or keys, before smoothing.
class PxVehicleDrive4WRawInputData {
public:
    void setAnalogAccel(PxReal Value) { Analog[PxVehicleDrive4WControl::eANALOG_INPUT_ACCEL] = Value; }
    void setAnalogBrake(PxReal Value) { Analog[PxVehicleDrive4WControl::eANALOG_INPUT_BRAKE] = Value; }
    void setAnalogHandbrake(PxReal Value) { Analog[PxVehicleDrive4WControl::eANALOG_INPUT_HANDBRAKE] = Value; }
    // -1 full left .. 1 full right.
    void setAnalogSteer(PxReal Value) { Steer = Value; }
    void setDigitalAccel(bool bValue) { bDigitalAccel = bValue; }
    void setDigitalBrake(bool bValue) { bDigitalBrake = bValue; }
    void setDigitalHandbrake(bool bValue) { bDigitalHandbrake = bValue; }
    void setDigitalSteerLeft(bool bValue) { bDigitalSteerLeft = bValue; }
    void setDigitalSteerRight(bool bValue) { bDigitalSteerRight = bValue; }
    void setGearUp(bool bValue) { bGearUp = bValue; }
    void setGearDown(bool bValue) { bGearDown = bValue; }
    PxReal getAnalogInput(PxU32 Type) const { return Analog[Type]; }
    PxReal getAnalogSteer() const { return Steer; }
    bool getGearUp() const { return bGearUp; }
    bool getGearDown() const { return bGearDown; }

private:
    PxReal Analog[PxVehicleDrive4WControl::eMAX_NB_DRIVE4W_ANALOG_INPUTS] = {};
    PxReal Steer = 0;
    bool bDigitalAccel = false, bDigitalBrake = false, bDigitalHandbrake = false, bDigitalSteerLeft = false, bDigitalSteerRight = false;
    bool bGearUp = false, bGearDown = false;
};

// Rates (units per second) at which each smoothed input may rise towards and fall back from
// its raw value; indices as PxVehicleDrive4WControl.
struct PxVehiclePadSmoothingData {
    PxReal mRiseRates[16] = {};
    PxReal mFallRates[16] = {};
};

// Moves the drive's inputs towards the raw ones at the pad rates over Timestep; the steering is
// first scaled by SteerVsForwardSpeed at the current forward speed (1 when the table is empty).
void PxVehicleDrive4WSmoothAnalogRawInputsAndSetAnalogInputs(const PxVehiclePadSmoothingData& PadSmoothing,
                                                             const PxFixedSizeLookupTable8& SteerVsForwardSpeed,
                                                             const PxVehicleDrive4WRawInputData& RawInput, PxReal Timestep,
                                                             bool bIsVehicleInAir, PxVehicleDrive4W& Vehicle);

// What a wheel found and felt in the last update.
struct PxWheelQueryResult {
    PxVec3 suspLineStart, suspLineDir;
    PxReal suspLineLength = 0;
    bool isInAir = true;
    PxRigidActor* tireContactActor = nullptr;
    PxShape* tireContactShape = nullptr;
    const PxMaterial* tireSurfaceMaterial = nullptr;
    PxU32 tireSurfaceType = 0xFFFFFFFFu;
    PxVec3 tireContactPoint, tireContactNormal;
    PxReal tireFriction = 0, suspJounce = 0, suspSpringForce = 0;
    PxVec3 tireLongitudinalDir, tireLateralDir;
    PxReal longitudinalSlip = 0, lateralSlip = 0, steerAngle = 0;
    PxTransform localPose;
};

struct PxVehicleWheelQueryResult {
    PxWheelQueryResult* wheelQueryResults = nullptr;
    PxU32 nbWheelQueryResults = 0;
};

struct PxVehicleDrivableSurfaceType {
    PxU32 mType = 0;
};

// Friction of each (surface type, tire type) pair; surface types come from the materials the
// table was set up with.
class PxVehicleDrivableSurfaceToTireFrictionPairs {
public:
    static PxVehicleDrivableSurfaceToTireFrictionPairs* allocate(PxU32 MaxNbTireTypes, PxU32 MaxNbSurfaceTypes);
    void setup(PxU32 NbTireTypes, PxU32 NbSurfaceTypes, const PxMaterial** Materials, const PxVehicleDrivableSurfaceType* SurfaceTypes);
    void release();
    // Out-of-range pairs are ignored (set) or read as 1 (get).
    void setTypePairFriction(PxU32 SurfaceType, PxU32 TireType, PxReal Friction);
    PxReal getTypePairFriction(PxU32 SurfaceType, PxU32 TireType) const;
    // The surface type of a material, or 0xFFFFFFFF when it is not in the table.
    PxU32 getSurfaceType(const PxMaterial* Material) const;
    PxU32 getNbTireTypes() const { return NbTireTypes; }
    PxU32 getNbSurfaceTypes() const { return NbSurfaceTypes; }

private:
    PxU32 MaxTireTypes = 0, MaxSurfaceTypes = 0, NbTireTypes = 0, NbSurfaceTypes = 0;
    std::vector<const PxMaterial*> Materials;
    std::vector<PxU32> SurfaceTypes;
    std::vector<PxReal> Pairs;  // surface-major
};

// One suspension ray per wheel of every vehicle, in vehicle order, through the batch (whose
// pre-filter decides what the rays see). Results has room for NbResults rays; vehicles whose
// rays do not fit get none and keep no contact.
void PxVehicleSuspensionRaycasts(PxBatchQuery* Batch, PxU32 NbVehicles, PxVehicleWheels** Vehicles, PxU32 NbResults,
                                 PxRaycastQueryResult* Results);

// Advances every vehicle by Timestep: suspension, tires (through each vehicle's tire-force
// function), wheels, drive train and the chassis velocity changes. WheelQueryResults (optional,
// one record per vehicle) receive what each wheel found. FrictionPairs null: friction 1.
void PxVehicleUpdates(PxReal Timestep, const PxVec3& Gravity, const PxVehicleDrivableSurfaceToTireFrictionPairs* FrictionPairs,
                      PxU32 NbVehicles, PxVehicleWheels** Vehicles, PxVehicleWheelQueryResult* WheelQueryResults);

} // namespace physx
