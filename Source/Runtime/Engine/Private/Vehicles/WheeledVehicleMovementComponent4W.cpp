/*
 * Specialises the wheeled vehicle for exactly four wheels driven through a PhysX four-wheel drive.
 * The constructor seeds engine, differential, transmission and steering settings from the
 * library's default records, converted into engine units, and sizes WheelSetups to four. Loading
 * an older package rescales the saved engine settings after the base class has read them.
 * BuildDriveVehicle adds wheel shapes, applies chassis mass, fills wheel data through the base
 * class and drive data through FillDriveSimData, then creates the drive and sets PhysicsVehicle
 * and PhysicsDrive. Each step, PushInputsToDrive passes the processed inputs through the library's
 * smoothing and a steer-versus-speed table.
 */
#include "Vehicles/WheeledVehicleMovementComponent4W.h"

#include "Components/PrimitiveComponent.h"
#include "Physics/PhysicsEngine.h"
#include "PxVehicle.h"
#include "Serialization/Archive.h"
#include "UObject/NativeClass.h"
#include "UObject/NumericProperty.h"
#include "UObject/ObjectInitializer.h"

#include <cmath>

// Only AckermannAccuracy is registered by this class.
IMPLEMENT_OBJECT_CLASS(UWheeledVehicleMovementComponent4W, u"/Script/Engine", CLF_None) {
    Builder.Property(u"AckermannAccuracy", &UWheeledVehicleMovementComponent4W::AckermannAccuracy);
}

namespace {
// Package versions whose saved engine settings need converting.
constexpr int32 VersionEngineSpeedInRPM = 356;
// Packages older than these versions get the conversions in UpgradeSavedSettings; a saved MaxRPM
// equal to DefaultMaxRPM is left as it is.
constexpr int32 VersionEngineRatesInEngineUnits = 360;
constexpr float DefaultMaxRPM = 5729.5776f;
// Torques, inertias and rates go to the library in centimetre units.
constexpr float LibraryScale = 100.0f * 100.0f;
} // namespace

UWheeledVehicleMovementComponent4W::UWheeledVehicleMovementComponent4W(const FObjectInitializer& Initializer)
    : UWheeledVehicleMovementComponent(Initializer) {
    // The library's own default records, converted to engine units.
    const physx::PxVehicleEngineData Engine;
    // The library's maximum engine speed is converted by 30 / pi, so 100 becomes about 954.93;
    // MakeLibraryEngineData applies the inverse.
    EngineSetup.MaxRPM = Engine.mMaxOmega * 30.0f / 3.1415927f;
    EngineSetup.MOI = Engine.mMOI;
    EngineSetup.DampingRateFullThrottle = Engine.mDampingRateFullThrottle;
    EngineSetup.DampingRateZeroThrottleClutchEngaged = Engine.mDampingRateZeroThrottleClutchEngaged;
    EngineSetup.DampingRateZeroThrottleClutchDisengaged = Engine.mDampingRateZeroThrottleClutchDisengaged;
    FRichCurve& Torque = EngineSetup.TorqueCurve.EditorCurveData;
    // The library curve is normalised on both axes, so each key is scaled back by MaxRPM on X and
    // by peak torque on Y.
    for (uint32 Index = 0; Index < Engine.mTorqueCurve.getNbDataPairs(); ++Index)
        Torque.AddKey(EngineSetup.MaxRPM * Engine.mTorqueCurve.getX(Index), Engine.mPeakTorque * Engine.mTorqueCurve.getY(Index));

    const physx::PxVehicleDifferential4WData Diff;
    // The differential type is always set to limited-slip four-wheel, whatever the default record
    // holds.
    DifferentialSetup.DifferentialType = LimitedSlip_4W;
    DifferentialSetup.FrontRearSplit = Diff.mFrontRearSplit;
    DifferentialSetup.FrontLeftRightSplit = Diff.mFrontLeftRightSplit;
    DifferentialSetup.RearLeftRightSplit = Diff.mRearLeftRightSplit;
    DifferentialSetup.CentreBias = Diff.mCentreBias;
    DifferentialSetup.FrontBias = Diff.mFrontBias;
    DifferentialSetup.RearBias = Diff.mRearBias;

    const physx::PxVehicleGearsData Gears;
    const physx::PxVehicleAutoBoxData AutoBox;
    const physx::PxVehicleClutchData Clutch;
    TransmissionSetup.bUseGearAutoBox = true;
    TransmissionSetup.GearSwitchTime = Gears.mSwitchTime;
    TransmissionSetup.GearAutoBoxLatency = AutoBox.getLatency();
    TransmissionSetup.FinalRatio = Gears.mFinalRatio;
    TransmissionSetup.ReverseGearRatio = Gears.mRatios[physx::PxVehicleGearsData::eREVERSE];
    TransmissionSetup.NeutralGearUpRatio = AutoBox.mUpRatios[physx::PxVehicleGearsData::eNEUTRAL];
    TransmissionSetup.ClutchStrength = Clutch.mStrength;
    // Forward gears run from eFIRST up to the record's ratio count; each carries that gear's ratio
    // along with the auto box's down and up ratios.
    for (uint32 Gear = physx::PxVehicleGearsData::eFIRST; Gear < Gears.mNbRatios; ++Gear)
        TransmissionSetup.ForwardGears.Add(FVehicleGearData{Gears.mRatios[Gear], AutoBox.mDownRatios[Gear], AutoBox.mUpRatios[Gear]});

    // Steering scale by speed starts at full steering at 0 and falls to 0.7 at 120;
    // PushInputsToDrive turns these keys into the library table.
    FRichCurve& Steering = SteeringCurve.EditorCurveData;
    Steering.AddKey(0.0f, 1.0f);
    Steering.AddKey(20.0f, 0.9f);
    Steering.AddKey(60.0f, 0.8f);
    Steering.AddKey(120.0f, 0.7f);

    // Four empty setups; BuildDriveVehicle later requires each of them to name a bone.
    WheelSetups.SetNum(4);
}

void UWheeledVehicleMovementComponent4W::ComputeDerivedSettings() {
    UWheeledVehicleMovementComponent::ComputeDerivedSettings();
    // Replaces the base class's fixed 5000 with the engine setup's MaxRPM.
    MaxEngineRPM = EngineSetup.MaxRPM;
}

void UWheeledVehicleMovementComponent4W::SerializeToArchive(FArchive& Ar) {
    UWheeledVehicleMovementComponent::SerializeToArchive(Ar);
    // Upgrades run only when loading, after the base class has read the saved values.
    if (Ar.IsLoading()) UpgradeSavedSettings(Ar.GetPackageFileVersion());
}

void UWheeledVehicleMovementComponent4W::UpgradeSavedSettings(int32 PackageVersion) {
    // A MaxRPM saved before VersionEngineSpeedInRPM is multiplied by 30 * 0.31830987 unless it
    // equals DefaultMaxRPM, so 600 becomes about 5729.58.
    if (PackageVersion < VersionEngineSpeedInRPM && EngineSetup.MaxRPM != DefaultMaxRPM)
        EngineSetup.MaxRPM = EngineSetup.MaxRPM * 30.0f * 0.31830987f;
    if (PackageVersion < VersionEngineRatesInEngineUnits) {
        // Each rate saved before VersionEngineRatesInEngineUnits is multiplied by 0.0001 unless it
        // equals its listed default, so an MOI of 10000 becomes 1.
        auto Rescale = [](float& Value, float Default) {
            if (Value != Default) Value *= 0.0001f;
        };
        Rescale(EngineSetup.DampingRateFullThrottle, 0.15f);
        Rescale(EngineSetup.DampingRateZeroThrottleClutchDisengaged, 0.35f);
        Rescale(EngineSetup.DampingRateZeroThrottleClutchEngaged, 2.0f);
        Rescale(EngineSetup.MOI, 1.0f);
        Rescale(TransmissionSetup.ClutchStrength, 10.0f);
    }
}

physx::PxVehicleEngineData UWheeledVehicleMovementComponent4W::MakeLibraryEngineData() const {
    physx::PxVehicleEngineData Engine;
    // Engine rates and inertia are scaled by LibraryScale, and MaxRPM by pi / 30, so 5000 becomes
    // about 523.6.
    Engine.mMOI = EngineSetup.MOI * LibraryScale;
    Engine.mMaxOmega = EngineSetup.MaxRPM * 3.1415927f * 0.033333335f;
    Engine.mDampingRateFullThrottle = EngineSetup.DampingRateFullThrottle * LibraryScale;
    Engine.mDampingRateZeroThrottleClutchEngaged = EngineSetup.DampingRateZeroThrottleClutchEngaged * LibraryScale;
    Engine.mDampingRateZeroThrottleClutchDisengaged = EngineSetup.DampingRateZeroThrottleClutchDisengaged * LibraryScale;
    const TArray<FRichCurveKey> Keys = EngineSetup.TorqueCurve.GetRichCurve()->CopyKeys();
    float PeakTorque = 0.0f;
    // Peak torque is the largest key value and is never below 0.
    for (const FRichCurveKey& Key : Keys) PeakTorque = std::max(PeakTorque, Key.Value);
    Engine.mPeakTorque = PeakTorque * LibraryScale;
    Engine.mTorqueCurve.clear();
    // A curve with no positive torque has no shape to normalise: it stays empty (no torque).
    if (PeakTorque > 0.0f && EngineSetup.MaxRPM > 0.0f) {
        // Keys beyond the eighth are dropped and each X is clamped to [0, 1]; keys (0, 400),
        // (3000, 500), (5000, 400) with MaxRPM 5000 give pairs (0, 0.8), (0.6, 1), (1, 0.8) and a
        // peak torque of 500 * LibraryScale.
        for (int32 Index = 0; Index < Keys.Num() && Index < 8; ++Index)
            Engine.mTorqueCurve.addPair(FMath::Clamp(Keys[Index].Time / EngineSetup.MaxRPM, 0.0f, 1.0f), Keys[Index].Value * (1.0f / PeakTorque));
    }
    return Engine;
}

void UWheeledVehicleMovementComponent4W::FillDriveSimData(physx::PxVehicleDriveSimData4W& DriveData) {
    physx::PxVehicleDifferential4WData Diff;
    // An out-of-range differential type is clamped to the last valid one.
    Diff.mType = physx::PxVehicleDifferential4WData::Type(std::min<uint32>(DifferentialSetup.DifferentialType, EVehicleDifferential4W_MAX - 1));
    Diff.mFrontRearSplit = DifferentialSetup.FrontRearSplit;
    Diff.mFrontLeftRightSplit = DifferentialSetup.FrontLeftRightSplit;
    Diff.mRearLeftRightSplit = DifferentialSetup.RearLeftRightSplit;
    Diff.mCentreBias = DifferentialSetup.CentreBias;
    Diff.mFrontBias = DifferentialSetup.FrontBias;
    Diff.mRearBias = DifferentialSetup.RearBias;
    DriveData.setDiffData(Diff);

    DriveData.setEngineData(MakeLibraryEngineData());

    physx::PxVehicleClutchData Clutch;
    // Clutch strength is scaled by LibraryScale, the same as the engine rates.
    Clutch.mStrength = TransmissionSetup.ClutchStrength * LibraryScale;
    DriveData.setClutchData(Clutch);

    // Front left, front right, rear left, rear right.
    physx::PxVehicleAckermannGeometryData Ackermann;
    Ackermann.mAccuracy = AckermannAccuracy;
    // Widths and axle separation are measured only with exactly four setups, otherwise the
    // record's defaults stay; front wheels at Y -80 and 80 give a front width of 160, and front X
    // 130 with rear X -150 gives a separation of 280.
    if (WheelSetups.Num() == 4) {
        TArray<FVector> Centres;
        for (const FWheelSetup& Setup : WheelSetups) Centres.Add(GetWheelRestOffset(Setup));
        Ackermann.mFrontWidth = std::fabs(Centres[1].Y - Centres[0].Y);
        Ackermann.mRearWidth = std::fabs(Centres[3].Y - Centres[2].Y);
        Ackermann.mAxleSeparation = std::fabs(Centres[0].X - Centres[2].X);
    }
    DriveData.setAckermannGeometryData(Ackermann);

    // The box holds reverse, neutral and at most 30 forward gears; further gears are dropped.
    const int32 Forward = std::min<int32>(TransmissionSetup.ForwardGears.Num(), physx::PxVehicleGearsData::eGEARSRATIO_COUNT - 2);
    physx::PxVehicleGearsData Gears;
    Gears.mRatios[physx::PxVehicleGearsData::eREVERSE] = TransmissionSetup.ReverseGearRatio;
    Gears.mRatios[physx::PxVehicleGearsData::eNEUTRAL] = 0.0f;
    // Forward ratios fill the slots from 2 upward, after reverse and neutral, and the ratio count
    // is the forward count plus those two.
    for (int32 Index = 0; Index < Forward; ++Index) Gears.mRatios[2 + Index] = TransmissionSetup.ForwardGears[Index].Ratio;
    Gears.mNbRatios = uint32(Forward + 2);
    Gears.mFinalRatio = TransmissionSetup.FinalRatio;
    Gears.mSwitchTime = TransmissionSetup.GearSwitchTime;
    DriveData.setGearsData(Gears);

    physx::PxVehicleAutoBoxData AutoBox;
    // Every slot starts with an up ratio of 0.65 and a down ratio of 0.5; the forward slots are
    // then overwritten, and neutral takes NeutralGearUpRatio as its up ratio.
    for (uint32 Index = 0; Index < physx::PxVehicleGearsData::eGEARSRATIO_COUNT; ++Index) {
        AutoBox.mUpRatios[Index] = 0.65f;
        AutoBox.mDownRatios[Index] = 0.5f;
    }
    for (int32 Index = 0; Index < Forward; ++Index) {
        AutoBox.mUpRatios[2 + Index] = TransmissionSetup.ForwardGears[Index].UpRatio;
        AutoBox.mDownRatios[2 + Index] = TransmissionSetup.ForwardGears[Index].DownRatio;
    }
    AutoBox.mUpRatios[physx::PxVehicleGearsData::eNEUTRAL] = TransmissionSetup.NeutralGearUpRatio;
    AutoBox.setLatency(TransmissionSetup.GearAutoBoxLatency);
    DriveData.setAutoBoxData(AutoBox);
}

void UWheeledVehicleMovementComponent4W::BuildDriveVehicle() {
    if (!UpdatedPrimitive) return;
    // Any count other than four leaves the component with no vehicle; a setup without a bone name
    // also stops the build.
    if (WheelSetups.Num() != 4) {
        PhysicsVehicle = nullptr;
        PhysicsDrive = nullptr;
        return;
    }
    for (const FWheelSetup& Setup : WheelSetups)
        if (Setup.BoneName.IsNone()) return;
    physx::PxRigidDynamic* Actor = GetChassisActor();
    physx::PxScene* Scene = GetChassisScene();
    if (!Actor || !Scene) return;

    // Order matters here: shapes must exist before FillWheelSimData maps wheels to the last
    // shapes, and the chassis mass must be set before sprung masses are split from it.
    AddWheelShapes();
    ApplyChassisMass();
    physx::PxVehicleWheelsSimData* WheelsData = physx::PxVehicleWheelsSimData::allocate(4);
    FillWheelSimData(*WheelsData);
    physx::PxVehicleDriveSimData4W DriveData;
    FillDriveSimData(DriveData);

    physx::PxVehicleDrive4W* Drive = physx::PxVehicleDrive4W::allocate(4);
    {
        physx::PxSceneWriteLock Lock(*Scene);
        // Setup runs under the write lock with no extra non-driven wheels; the temporary wheel
        // record is freed once setup has used it, and the drive starts at rest.
        Drive->setup(GPhysXSDK, Actor, *WheelsData, DriveData, 0);
        Drive->setToRestState();
        WheelsData->free();
    }
    PhysicsVehicle = Drive;
    PhysicsDrive = Drive;
    // The drive's auto-gear mode follows bUseGearAutoBox.
    Drive->mDriveDynData.setUseAutoGears(TransmissionSetup.bUseGearAutoBox);
}

void UWheeledVehicleMovementComponent4W::PushInputsToDrive(float DeltaTime) {
    physx::PxScene* Scene = GetChassisScene();
    if (!PhysicsDrive || !Scene) return;
    physx::PxSceneWriteLock Lock(*Scene);
    physx::PxVehicleDrive4WRawInputData Raw;
    Raw.setAnalogAccel(ThrottleInput);
    Raw.setAnalogBrake(BrakeInput);
    Raw.setAnalogHandbrake(HandbrakeInput);
    Raw.setAnalogSteer(SteeringInput);
    // Gear buttons reach the drive only in manual mode.
    if (!PhysicsDrive->mDriveDynData.getUseAutoGears()) {
        Raw.setGearUp(bRawGearUpInput);
        Raw.setGearDown(bRawGearDownInput);
    }
    physx::PxFixedSizeLookupTable8 SteerVsSpeed;
    const TArray<FRichCurveKey> Keys = SteeringCurve.GetRichCurve()->CopyKeys();
    // Only the first eight keys are used; their times are multiplied by 100000 and 0.00027777778,
    // so a key at 20 becomes about 555.6, and their values are clamped to [0, 1].
    for (int32 Index = 0; Index < Keys.Num() && Index < 8; ++Index)
        SteerVsSpeed.addPair(Keys[Index].Time * 100000.0f * 0.00027777778f, FMath::Clamp(Keys[Index].Value, 0.0f, 1.0f));
    physx::PxVehiclePadSmoothingData Smoothing;
    using Control = physx::PxVehicleDrive4WControl;
    // Rates are indexed by slot number starting from eANALOG_INPUT_ACCEL: accel, brake and
    // handbrake, then two steering slots that share SteeringInputRate.
    const FVehicleInputRate* Rates[] = {&ThrottleInputRate, &BrakeInputRate, &HandbrakeInputRate, &SteeringInputRate, &SteeringInputRate};
    for (uint32 Slot = Control::eANALOG_INPUT_ACCEL; Slot < Control::eMAX_NB_DRIVE4W_ANALOG_INPUTS; ++Slot) {
        Smoothing.mRiseRates[Slot] = Rates[Slot]->RiseRate;
        Smoothing.mFallRates[Slot] = Rates[Slot]->FallRate;
    }
    // Smooths the processed inputs over DeltaTime and writes them into the drive, passing false as
    // the in-air flag.
    physx::PxVehicleDrive4WSmoothAnalogRawInputsAndSetAnalogInputs(Smoothing, SteerVsSpeed, Raw, DeltaTime, false,
                                                                   *static_cast<physx::PxVehicleDrive4W*>(PhysicsDrive));
}
