// The stand-in's vehicle library: batched suspension rays and their pre-filter, sprung masses,
// the friction table, and a four-wheel drive on a ground box that settles, drives and changes
// gear with the box's switch time.
#include "PxTestWorld.h"
#include "PxVehicle.h"

namespace {

using namespace physx;

// A plain linear tire: longitudinal force proportional to slip, capped at friction x load.
void LinearTire(const void*, PxReal Friction, PxReal LongSlip, PxReal LatSlip, PxReal, PxReal, PxReal Radius, PxReal, PxReal, PxReal, PxReal Load,
                PxReal, PxReal, PxReal& Torque, PxReal& LongForce, PxReal& LatForce, PxReal&) {
    // The cap is friction times load, so with friction 1 and a load of 3000 both forces stay
    // within ±3000. Below the cap the force is 20 x load x slip, so a slip of 0.02 on that load
    // gives 1200.
    const PxReal Limit = Friction * Load;
    LongForce = std::fmax(-Limit, std::fmin(Limit, 20.0f * Load * LongSlip));
    // Lateral force opposes lateral slip, hence the minus sign.
    LatForce = std::fmax(-Limit, std::fmin(Limit, -20.0f * Load * LatSlip));
    // The wheel torque is the reaction of the longitudinal force at the contact, one radius below
    // the axle.
    Torque = -LongForce * Radius;
}

// Query and shape filter data agree on word0 only for the car's own shapes (both use 7 here).
// Those give eNONE and are ignored, and every other shape blocks the suspension ray.
PxQueryHitType::Enum BlockUnlessSameOwner(PxFilterData Query, PxFilterData Shape, const void*, PxU32, PxU32&) {
    return Query.word0 == Shape.word0 ? PxQueryHitType::eNONE : PxQueryHitType::eBLOCK;
}

class PhysXVehicle : public PhysXScene {
protected:
    // A 400 x 180 x 80 box of 1500 kg whose wheels (radius 30) sit 40 below its centre.
    PxVehicleDrive4W* MakeVehicle(const PxVec3& At) {
        // AddBox's own shape is swapped for the car body, so the actor carries only the one box
        // whose query filter the pre-filter recognises.
        Chassis = AddBox(At, 1);
        Chassis->detachShape(*const_cast<PxShape*>(Chassis->Shapes[0]));
        PxShape* Body = TestPhysics().createShape(PxBoxGeometry(200, 90, 40), *Material, true);
        Body->setQueryFilterData(PxFilterData(7, 0, 0, 0));
        Chassis->attachShape(*Body);
        Chassis->setMass(1500);
        // Solid-box inertia m(b²+c²)/12 per axis with full edge lengths; about x that is 1500 x
        // (180² + 80²) / 12 = 4.85e6.
        Chassis->setMassSpaceInertiaTensor(PxVec3(1500 * (180 * 180 + 80 * 80) / 12.0f, 1500 * (400 * 400 + 80 * 80) / 12.0f,
                                                  1500 * (400 * 400 + 180 * 180) / 12.0f));
        PxVehicleWheelsSimData* Wheels = PxVehicleWheelsSimData::allocate(4);
        PxVec3 Offsets[4];
        // Wheels 0 and 1 are the front, steered pair at x +130. Even wheels sit at y -80 and odd
        // ones at y +80, all 40 below the centre.
        for (PxU32 Wheel = 0; Wheel < 4; ++Wheel) Offsets[Wheel] = PxVec3(Wheel < 2 ? 130.0f : -130.0f, Wheel % 2 ? 80.0f : -80.0f, -40.0f);
        PxReal Sprung[4];
        // Shares the 1500 kg over the four wheel positions about a centre of mass at the origin,
        // with index 2 naming z as the up axis.
        PxVehicleComputeSprungMasses(4, Offsets, PxVec3(), 1500, 2, Sprung);
        for (PxU32 Wheel = 0; Wheel < 4; ++Wheel) {
            PxVehicleWheelData Data;
            Data.mRadius = 30;
            // Moment of inertia of a 20 kg solid disc of radius 30: 0.5 x 20 x 900 = 9000.
            Data.mMOI = 0.5f * 20 * 30 * 30;
            Data.mMaxBrakeTorque = 1.5e7f;
            Data.mMaxSteer = Wheel < 2 ? 1.0f : 0.0f;
            Wheels->setWheelData(Wheel, Data);
            PxVehicleSuspensionData Susp;
            Susp.mSprungMass = Sprung[Wheel];
            Susp.mMaxCompression = Susp.mMaxDroop = 10;
            // A stiffness of 49 times the sprung mass gives each corner a natural frequency of 7
            // rad/s, whatever its share.
            Susp.mSpringStrength = 49 * Sprung[Wheel];
            // 2·sqrt(k·m) is critical damping; for a 375 kg share, k = 18375 and the rate is 2 x
            // 2625 = 5250.
            Susp.mSpringDamperRate = 2 * std::sqrt(Susp.mSpringStrength * Sprung[Wheel]);
            Wheels->setSuspensionData(Wheel, Susp);
            Wheels->setWheelCentreOffset(Wheel, Offsets[Wheel]);
            // The tire force acts level with the chassis centre rather than at the wheel centre's
            // -40.
            Wheels->setTireForceAppPointOffset(Wheel, PxVec3(Offsets[Wheel].x, Offsets[Wheel].y, 0));
            // Same word0 as the body's query filter, so BlockUnlessSameOwner skips the car's own
            // box.
            Wheels->setSceneQueryFilterData(Wheel, PxFilterData(7, 0, 0, 0));
        }
        Wheels->setTireForceShaderFunction(&LinearTire);
        PxVehicleDriveSimData4W Drive;
        PxVehicleEngineData Engine;
        Engine.mMOI = 1e4f;
        Engine.mPeakTorque = 5e6f;
        Engine.mDampingRateFullThrottle = 1500;
        Engine.mDampingRateZeroThrottleClutchEngaged = 2e4f;
        Engine.mDampingRateZeroThrottleClutchDisengaged = 3500;
        Drive.setEngineData(Engine);
        PxVehicleClutchData Clutch;
        Clutch.mStrength = 1e5f;
        Drive.setClutchData(Clutch);
        Vehicle = PxVehicleDrive4W::allocate(4);
        // The last argument is the number of undriven wheels, so all four are driven.
        Vehicle->setup(&TestPhysics(), Chassis, *Wheels, Drive, 0);
        Vehicle->setToRestState();
        Wheels->free();
        // Room for four raycasts, one per wheel, written into Results.
        PxBatchQueryDesc Desc(4);
        Desc.queryMemory.userRaycastResultBuffer = Results;
        Desc.preFilterShader = &BlockUnlessSameOwner;
        Batch = PxCreateBatchQuery(*Scene, Desc);
        return Vehicle;
    }
    void TearDown() override {
        if (Batch) Batch->release();
        if (Vehicle) Vehicle->free();
        PhysXScene::TearDown();
    }
    void Drive(int Steps) {
        for (int Step = 0; Step < Steps; ++Step) {
            PxVehicleWheels* Vehicles[] = {Vehicle};
            // The suspension rays are cast first in each step because the update reads their hits
            // from Results.
            PxVehicleSuspensionRaycasts(Batch, 1, Vehicles, 4, Results);
            PxVehicleUpdates(1.0f / 60, Scene->getGravity(), nullptr, 1, Vehicles, &Query);
            PhysXScene::Step(1);
        }
    }
    PxRigidDynamic* Chassis = nullptr;
    PxVehicleDrive4W* Vehicle = nullptr;
    PxBatchQuery* Batch = nullptr;
    PxRaycastQueryResult Results[4];
    PxWheelQueryResult WheelResults[4];
    // Query views WheelResults, so the tests read each wheel's state from the last Drive step
    // there.
    PxVehicleWheelQueryResult Query{WheelResults, 4};
};

TEST_F(PhysXVehicle, AVehicleRestsOnItsSpringsAndItsRaysSkipItsOwnShapes) {
    AddGround();
    // Starts 5 above the rest height so the springs have to settle.
    MakeVehicle(PxVec3(0, 0, 75));
    Drive(180);
    // 70 puts the wheel centres, 40 below the chassis centre, one radius (30) above contact points
    // at z 0.
    EXPECT_NEAR(Chassis->getGlobalPose().p.z, 70.0f, 0.5f);
    for (const PxWheelQueryResult& Wheel : WheelResults) {
        EXPECT_FALSE(Wheel.isInAir);
        EXPECT_NEAR(Wheel.suspJounce, 0.0f, 0.5f);
        EXPECT_NEAR(Wheel.tireContactPoint.z, 0.0f, 1.5f);
        // A hit on the chassis itself would show up here if the pre-filter let the car's own box
        // through.
        EXPECT_NE(Wheel.tireContactActor, Chassis);
    }
}

TEST_F(PhysXVehicle, ThrottleDrivesForwardAndAGearChangeTakesTheSwitchTime) {
    AddGround();
    MakeVehicle(PxVec3(0, 0, 70));
    // Half a second (30 steps) of settling before any throttle.
    Drive(30);
    // Puts the car straight into first, with no switch time.
    Vehicle->mDriveDynData.forceGearChange(PxVehicleGearsData::eFIRST);
    Vehicle->mDriveDynData.setAnalogInput(PxVehicleDrive4WControl::eANALOG_INPUT_ACCEL, 1);
    Drive(90);
    // After 90 steps (1.5 s) at full throttle.
    EXPECT_GT(Vehicle->computeForwardSpeed(), 200.0f);
    EXPECT_GT(Vehicle->mWheelsDynData.getWheelRotationSpeed(0), 0.0f);
    EXPECT_GT(Vehicle->mDriveDynData.getEngineRotationSpeed(), 0.0f);
    Vehicle->mDriveDynData.setTargetGear(PxVehicleGearsData::eFIRST + 1);
    Drive(15);  // 0.25 s of the 0.5 s switch time
    EXPECT_EQ(Vehicle->mDriveDynData.getCurrentGear(), PxU32(PxVehicleGearsData::eFIRST));
    Drive(30);
    // 45 steps (0.75 s) after the request, which is past the switch time.
    EXPECT_EQ(Vehicle->mDriveDynData.getCurrentGear(), PxU32(PxVehicleGearsData::eFIRST + 1));
}

TEST_F(PhysXVehicle, WithoutGroundEveryWheelHangsInTheAirAtFullDroop) {
    // Nothing lies under the car at 500 for its rays to hit.
    MakeVehicle(PxVec3(0, 0, 500));
    Drive(1);
    for (const PxWheelQueryResult& Wheel : WheelResults) {
        EXPECT_TRUE(Wheel.isInAir);
        // -10 is mMaxDroop from MakeVehicle, the full extension.
        EXPECT_EQ(Wheel.suspJounce, -10.0f);
        EXPECT_EQ(Wheel.suspSpringForce, 0.0f);
    }
}

TEST(PhysXVehicleData, SprungMassesBalanceAnOffCentreMassAndTablesInterpolate) {
    // Axles at x ±100 and sides at y ±50, with the centre of mass moved 50 toward the front.
    const PxVec3 Offsets[] = {{100, -50, 0}, {100, 50, 0}, {-100, -50, 0}, {-100, 50, 0}};
    PxReal Masses[4];
    // Balancing moments about x 50, the front pair carries (50 + 100) / 200 = 0.75 of 1000, which
    // is 375 a wheel, and the rear carries 125 a wheel.
    PxVehicleComputeSprungMasses(4, Offsets, PxVec3(50, 0, 0), 1000, 2, Masses);
    EXPECT_FLOAT_EQ(Masses[0] + Masses[1] + Masses[2] + Masses[3], 1000.0f);
    EXPECT_FLOAT_EQ(Masses[0], 375.0f);
    EXPECT_FLOAT_EQ(Masses[2], 125.0f);

    PxFixedSizeLookupTable8 Table;
    // Ten pairs go into an eight-slot table, and only x 0..7 (y 0..14) are kept.
    for (int Point = 0; Point < 10; ++Point) Table.addPair(PxReal(Point), PxReal(2 * Point));
    EXPECT_EQ(Table.getNbDataPairs(), 8u);
    // Interpolates between (2, 4) and (3, 6).
    EXPECT_FLOAT_EQ(Table.getYVal(2.5f), 5.0f);
    // Below the first x the first y is returned; above the last x, the last y (14 at x 7) is
    // returned.
    EXPECT_FLOAT_EQ(Table.getYVal(-1.0f), 0.0f);
    EXPECT_FLOAT_EQ(Table.getYVal(20.0f), 14.0f);

    PxMaterial* Known = TestPhysics().createMaterial(1, 1, 0);
    const PxMaterial* Materials[] = {Known};
    const PxVehicleDrivableSurfaceType Types[] = {{0}};
    // Two tire types and one surface type; the setup maps Known to surface type 0.
    auto* Pairs = PxVehicleDrivableSurfaceToTireFrictionPairs::allocate(2, 1);
    Pairs->setup(2, 1, Materials, Types);
    Pairs->setTypePairFriction(0, 1, 1.2f);
    Pairs->setTypePairFriction(5, 5, 9.0f);  // out of range: ignored
    EXPECT_FLOAT_EQ(Pairs->getTypePairFriction(0, 1), 1.2f);
    // An unset pair reads as friction 1.
    EXPECT_FLOAT_EQ(Pairs->getTypePairFriction(0, 0), 1.0f);
    EXPECT_EQ(Pairs->getSurfaceType(Known), 0u);
    // Null has no surface type.
    EXPECT_EQ(Pairs->getSurfaceType(nullptr), 0xFFFFFFFFu);
    Pairs->release();
    // Counts materials before releasing Known, to show that the release removes it.
    const PxU32 Count = TestPhysics().getNbMaterials();
    Known->release();
    EXPECT_EQ(TestPhysics().getNbMaterials(), Count - 1);
}

} // namespace
