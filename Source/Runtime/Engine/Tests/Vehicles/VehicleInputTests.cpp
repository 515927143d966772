// Driving requests, input smoothing, brake and throttle targets, gear numbering, the 4W
// component's defaults and the drive data it hands to the physics engine, the saved-data
// upgrade, and the vehicle pawn's components.
#include "VehicleTestWorld.h"

#include "Actors/WheeledVehicle.h"
#include "PxVehicle.h"

#include <cmath>
#include <limits>

namespace {

// The component is created in the transient package without a world, so it never builds a physics
// drive. Tests using it see only settings and the neutral answers given without a drive.
UWheeledVehicleMovementComponent4W* NewVehicleComponent() {
    EngineTest::StartObjectSystem();
    return NewObject<UWheeledVehicleMovementComponent4W>(GetTransientPackageObject(), UWheeledVehicleMovementComponent4W::StaticClass());
}

// With rates {2.5, 5.0} and a 0.1 step, a rise moves the value by 0.25 and a fall moves it by 0.5.
// For example, 0.5 towards 1 gives 0.75, while 0 towards 1 gives 0.5.
TEST(VehicleInputs, StepInputTowardsUsesTheRiseRateAwayFromZeroAndTheFallRateBack) {
    const FVehicleInputRate Steering{2.5f, 5.0f};
    struct FCase {
        float Current, Target, Expected;
    };
    const FCase Cases[] = {
        {0.0f, 1.0f, 0.5f},     // from exactly 0 upwards: fall rate
        {0.5f, 1.0f, 0.75f},    // further up: rise rate
        {0.75f, 0.0f, 0.25f},   // back towards zero: fall rate
        {0.0f, -1.0f, -0.25f},  // from 0 downwards: rise rate
        {-0.25f, 0.5f, 0.25f},  // from below zero upwards: fall rate
        {0.9f, 1.0f, 1.0f},     // within one step: lands on the target
    };
    for (const FCase& Case : Cases)
        EXPECT_FLOAT_EQ(UWheeledVehicleMovementComponent::StepInputTowards(Steering, 0.1f, Case.Current, Case.Target), Case.Expected)
            << Case.Current << " -> " << Case.Target;
}

// Requests are clamped to the range -1 to 1, and NaN is stored as 0.
TEST(VehicleInputs, RequestsAreClampedAndNaNReadsAsNoInput) {
    UWheeledVehicleMovementComponent4W* Vehicle = NewVehicleComponent();
    Vehicle->SetThrottleInput(2.5f);
    EXPECT_EQ(Vehicle->RawThrottleInput, 1.0f);
    Vehicle->SetSteeringInput(-7.0f);
    EXPECT_EQ(Vehicle->RawSteeringInput, -1.0f);
    Vehicle->SetThrottleInput(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(Vehicle->RawThrottleInput, 0.0f);
    // Without a drive the queries answer their neutral values and gear requests do nothing.
    Vehicle->SetTargetGear(3, true);
    EXPECT_EQ(Vehicle->GetCurrentGear(), 0);
    EXPECT_EQ(Vehicle->GetTargetGear(), 0);
    EXPECT_FALSE(Vehicle->GetUseAutoGears());
    EXPECT_EQ(Vehicle->GetForwardSpeed(), 0.0f);
    EXPECT_EQ(Vehicle->GetEngineRotationSpeed(), 0.0f);
}

// The library numbers reverse as 0 and neutral as 1, so each engine gear is shifted up by one.
// Out-of-range values are clamped, so -3 becomes 0 and 40 becomes 31, the top library gear.
// Converting back subtracts one.
TEST(VehicleInputs, GearNumbersConvertBetweenTheEngineAndTheLibrary) {
    EXPECT_EQ(UWheeledVehicleMovementComponent::EngineGearToLibrary(-3), 0u);
    EXPECT_EQ(UWheeledVehicleMovementComponent::EngineGearToLibrary(0), 1u);
    EXPECT_EQ(UWheeledVehicleMovementComponent::EngineGearToLibrary(1), 2u);
    EXPECT_EQ(UWheeledVehicleMovementComponent::EngineGearToLibrary(40), 31u);
    EXPECT_EQ(UWheeledVehicleMovementComponent::LibraryGearToEngine(0), -1);
    EXPECT_EQ(UWheeledVehicleMovementComponent::LibraryGearToEngine(1), 0);
    EXPECT_EQ(UWheeledVehicleMovementComponent::LibraryGearToEngine(4), 3);
}

TEST(VehicleComponent4W, DefaultsComeFromTheLibraryRecordsInEngineUnits) {
    UWheeledVehicleMovementComponent4W* Vehicle = NewVehicleComponent();
    ASSERT_EQ(Vehicle->WheelSetups.Num(), 4);
    for (const FWheelSetup& Setup : Vehicle->WheelSetups) EXPECT_TRUE(Setup.BoneName.IsNone());
    // A MaxRPM of 5729.5776 rpm times 2π/60 gives 600, which matches mMaxOmega below.
    EXPECT_NEAR(Vehicle->EngineSetup.MaxRPM, 5729.5776f, 0.01f);
    const TArray<FRichCurveKey> Torque = Vehicle->EngineSetup.TorqueCurve.GetRichCurve()->CopyKeys();
    ASSERT_EQ(Torque.Num(), 3);
    EXPECT_NEAR(Torque[1].Time, 1890.7607f, 0.01f);
    EXPECT_NEAR(Torque[1].Value, 500.0f, 0.01f);
    ASSERT_EQ(Vehicle->TransmissionSetup.ForwardGears.Num(), 5);
    EXPECT_EQ(Vehicle->TransmissionSetup.ForwardGears[0].Ratio, 4.0f);
    EXPECT_EQ(Vehicle->TransmissionSetup.ForwardGears[4].UpRatio, 0.65f);
    EXPECT_EQ(Vehicle->TransmissionSetup.ReverseGearRatio, -4.0f);
    EXPECT_EQ(Vehicle->TransmissionSetup.NeutralGearUpRatio, 0.15f);
    EXPECT_EQ(Vehicle->TransmissionSetup.GearAutoBoxLatency, 2.0f);

    // The library gear table is reverse, neutral, then the five forward gears, giving 7 ratios. So
    // auto-box up ratio index 1 is neutral (0.15) and index 6 is fifth gear (0.65).
    physx::PxVehicleDriveSimData4W Drive;
    Vehicle->FillDriveSimData(Drive);
    const physx::PxVehicleGearsData& Gears = Drive.getGearsData();
    ASSERT_EQ(Gears.mNbRatios, 7u);
    const float Ratios[] = {-4, 0, 4, 2, 1.5f, 1.1f, 1};
    for (uint32 Gear = 0; Gear < 7; ++Gear) EXPECT_EQ(Gears.mRatios[Gear], Ratios[Gear]) << Gear;
    EXPECT_EQ(Gears.mFinalRatio, 4.0f);
    EXPECT_EQ(Gears.mSwitchTime, 0.5f);
    EXPECT_EQ(Drive.getAutoBoxData().mUpRatios[1], 0.15f);
    EXPECT_EQ(Drive.getAutoBoxData().mUpRatios[6], 0.65f);
    EXPECT_EQ(Drive.getAutoBoxData().getLatency(), 2.0f);
    const physx::PxVehicleEngineData& Engine = Drive.getEngineData();
    // Peak torque 500 becomes 5000000 and clutch strength 10 becomes 100000, each scaled by 10000.
    // The torque curve's values are divided by the peak, so the key at 500 maps to 1.
    EXPECT_NEAR(Engine.mPeakTorque, 5000000.0f, 1.0f);
    EXPECT_NEAR(Engine.mMaxOmega, 600.0f, 0.01f);
    EXPECT_NEAR(Engine.mTorqueCurve.getY(1), 1.0f, 1e-6f);
    EXPECT_NEAR(Drive.getClutchData().mStrength, 100000.0f, 0.1f);
}

// Ten keys at 0 to 9000 rpm are reduced to the first eight. X values are divided by MaxRPM and
// capped at 1, so 7000 of 6000 becomes 1. Y values are divided by 190, the tenth key's value, so
// the peak comes from all ten keys, not only the eight kept.
TEST(VehicleComponent4W, TheTorqueCurveKeepsItsFirstEightKeysWithinTheEngineSpeed) {
    UWheeledVehicleMovementComponent4W* Vehicle = NewVehicleComponent();
    FRichCurve& Curve = Vehicle->EngineSetup.TorqueCurve.EditorCurveData;
    Curve.ResetKeys();
    for (int32 Key = 0; Key < 10; ++Key) Curve.AddKey(1000.0f * float(Key), 100.0f + 10.0f * float(Key));
    Vehicle->EngineSetup.MaxRPM = 6000.0f;
    const physx::PxVehicleEngineData Engine = Vehicle->MakeLibraryEngineData();
    ASSERT_EQ(Engine.mTorqueCurve.getNbDataPairs(), 8u);
    EXPECT_EQ(Engine.mTorqueCurve.getX(7), 1.0f);  // 7000 rpm of 6000: clamped
    EXPECT_NEAR(Engine.mTorqueCurve.getY(0), 100.0f / 190.0f, 1e-6f);
}

// Upgrading from 355 divides MOI by 10000 (10000 becomes 1) and turns a MaxRPM of 600 into
// 5729.5776. From 300 MaxRPM is left alone, and from 400 MOI is left alone.
TEST(VehicleComponent4W, OldSavedEngineSettingsAreConverted) {
    UWheeledVehicleMovementComponent4W* Vehicle = NewVehicleComponent();
    Vehicle->EngineSetup.MaxRPM = 600.0f;
    Vehicle->EngineSetup.MOI = 10000.0f;
    Vehicle->TransmissionSetup.ClutchStrength = 10.0f;
    Vehicle->UpgradeSavedSettings(355);
    EXPECT_NEAR(Vehicle->EngineSetup.MaxRPM, 5729.5776f, 0.01f);
    EXPECT_NEAR(Vehicle->EngineSetup.MOI, 1.0f, 1e-5f);
    EXPECT_EQ(Vehicle->TransmissionSetup.ClutchStrength, 10.0f);  // the default stays

    UWheeledVehicleMovementComponent4W* Current = NewVehicleComponent();
    Current->EngineSetup.MaxRPM = 5729.5776f;
    Current->UpgradeSavedSettings(300);
    EXPECT_EQ(Current->EngineSetup.MaxRPM, 5729.5776f);
    Current->EngineSetup.MOI = 3.0f;
    Current->UpgradeSavedSettings(400);
    EXPECT_EQ(Current->EngineSetup.MOI, 3.0f);
}

// Targets of the smoothing on a built vehicle standing or rolling on the floor.
TEST_F(VehicleWorldTest, ThrottleAndBrakeTargetsFollowTheRequestedAndActualDirection) {
    ABoxTestVehicle* Vehicle = SpawnVehicle(FVector(0, 0, 72));
    UWheeledVehicleMovementComponent4W& Movement = *Vehicle->Movement;
    StepSeconds(0.5f);
    // The true argument makes the change immediate, which is why the current gear is already 1
    // without a step.
    Movement.SetTargetGear(1, true);
    ASSERT_EQ(Movement.GetCurrentGear(), 1);
    // Standing in first gear and asking for reverse: reverse is forced, full throttle, no brake.
    Movement.SetThrottleInput(-1.0f);
    StepPhysics();
    EXPECT_EQ(Movement.GetCurrentGear(), -1);
    EXPECT_EQ(Movement.ComputeThrottleTarget(), 1.0f);
    EXPECT_EQ(Movement.ComputeBrakeTarget(), 0.0f);
    // No throttle while (nearly) standing: full brake; rolling: the idle brake.
    Movement.SetThrottleInput(0.0f);
    EXPECT_EQ(Movement.ComputeBrakeTarget(), 1.0f);
    Movement.SetTargetGear(1, true);
    Movement.SetThrottleInput(1.0f);
    StepSeconds(1.0f);
    ASSERT_GT(Movement.GetForwardSpeed(), 100.0f);
    Movement.SetThrottleInput(0.0f);
    // An idle brake of 1.7 is capped at 1 in the target, while 0.2 passes through unchanged.
    Movement.IdleBrakeInput = 1.7f;
    EXPECT_EQ(Movement.ComputeBrakeTarget(), 1.0f);
    Movement.IdleBrakeInput = 0.2f;
    EXPECT_FLOAT_EQ(Movement.ComputeBrakeTarget(), 0.2f);
    // Reverse asked while rolling forwards in a forward gear: brake, no throttle.
    Movement.SetThrottleInput(-1.0f);
    EXPECT_EQ(Movement.ComputeBrakeTarget(), 1.0f);
    EXPECT_EQ(Movement.ComputeThrottleTarget(), 0.0f);
    // Gear requests on the built drive.
    Movement.SetTargetGear(-3, false);
    EXPECT_EQ(Movement.GetTargetGear(), -1);
    Movement.SetTargetGear(40, true);
    EXPECT_EQ(Movement.GetCurrentGear(), 30);
    EXPECT_EQ(Movement.GetTargetGear(), 30);
}

TEST_F(VehicleWorldTest, ABuildNeedsFourWheelsWithBones) {
    ABoxTestVehicle* Built = SpawnVehicle(FVector(0, 0, 72));
    ASSERT_TRUE(Built->Movement->HasPhysicsVehicle());
    // Four wheel spheres of radius 30 at their rest offsets, after the chassis box.
    physx::PxRigidDynamic* Chassis = Built->Movement->GetChassisActor();
    // The chassis holds five shapes, the box first and then four wheels. getShapes with start
    // index 4 fetches only the last wheel, which sits at (-130, 80).
    ASSERT_EQ(Chassis->getNbShapes(), 5u);
    physx::PxShape* Wheel = nullptr;
    Chassis->getShapes(&Wheel, 1, 4);
    EXPECT_EQ(Wheel->getGeometry().Radius, 30.0f);
    EXPECT_EQ(Wheel->getLocalPose().p.x, -130.0f);
    EXPECT_EQ(Wheel->getLocalPose().p.y, 80.0f);
    EXPECT_NEAR(Chassis->getMass(), 1500.0f, 1e-3f);

    // The rebuild with three wheel setups fails, so no vehicle exists and the manager is empty.
    // The chassis actor survives with only its box.
    Built->Movement->DestroyPhysicsState();
    Built->Movement->WheelSetups.SetNum(3);
    Built->Movement->RecreatePhysicsState();
    EXPECT_FALSE(Built->Movement->HasPhysicsVehicle());
    // Destroying the vehicle took its wheel shapes off the chassis.
    ASSERT_NE(Built->Movement->GetChassisActor(), nullptr);
    EXPECT_EQ(Built->Movement->GetChassisActor()->getNbShapes(), 1u);
    EXPECT_EQ(Manager()->GetNumVehicles(), 0);
}

// The pawn's mesh is the root, simulates physics and is the component the 4W movement updates. It
// can never affect navigation.
TEST_F(VehicleWorldTest, AWheeledVehicleIsASimulatedMeshDrivenByAFourWheelMovementComponent) {
    AWheeledVehicle* Vehicle = World->SpawnActor<AWheeledVehicle>();
    ASSERT_NE(Vehicle, nullptr);
    ASSERT_NE(Vehicle->Mesh, nullptr);
    EXPECT_EQ(Vehicle->RootComponent, Vehicle->Mesh);
    EXPECT_TRUE(Vehicle->Mesh->BodyInstance.bSimulatePhysics);
    EXPECT_TRUE(Vehicle->Mesh->BodyInstance.bNotifyRigidBodyCollision);
    EXPECT_TRUE(Vehicle->Mesh->BodyInstance.bUseCCD);
    EXPECT_TRUE(Vehicle->Mesh->bGenerateOverlapEvents);
    EXPECT_FALSE(Vehicle->Mesh->bCanEverAffectNavigation);
    ASSERT_NE(Vehicle->VehicleMovement, nullptr);
    EXPECT_TRUE(Vehicle->VehicleMovement->IsA<UWheeledVehicleMovementComponent4W>());
    EXPECT_TRUE(Vehicle->VehicleMovement->ComponentReplicates());
    EXPECT_EQ(Vehicle->VehicleMovement->UpdatedComponent, Vehicle->Mesh);
    EXPECT_EQ(Vehicle->GetMovementComponent(), Vehicle->VehicleMovement);
    // A fresh 4W component has no bone names, so no vehicle is built.
    EXPECT_FALSE(Vehicle->VehicleMovement->HasPhysicsVehicle());
}

} // namespace
