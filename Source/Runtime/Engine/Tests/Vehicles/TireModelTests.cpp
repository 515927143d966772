// The engine's tire model at fixed slips and loads, and the tire type registry's identities.
#include "../Engine/EngineTestFixture.h"

#include "UObject/GarbageCollection.h"
#include "Vehicles/TireType.h"
#include "Vehicles/VehicleWheel.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The default wheel's tire: saturation at twice the rest load, 17 per unit load laterally,
// 1000 per unit gravity longitudinally.
FTireModelData DefaultTire() { return FTireModelData{2.0f, 17.0f, 1000.0f, 5.729578f}; }

FTireForceInput RestingTire(float LongSlip, float LatSlip) {
    FTireForceInput Input;
    Input.TireFriction = 1.0f;
    Input.LongSlip = LongSlip;
    Input.LatSlip = LatSlip;
    Input.WheelRadius = 30.0f;
    Input.RecipWheelRadius = 1.0f / 30.0f;
    Input.RestTireLoad = 3000.0f;
    Input.TireLoad = 3000.0f;
    Input.NormalizedTireLoad = 1.0f;
    Input.Gravity = 980.0f;
    Input.RecipGravity = 1.0f / 980.0f;
    return Input;
}

TEST(TireModel, ForcesAtFixedSlips) {
    struct FCase {
        float LongSlip, LatSlip;
        float LongForce, LatForce;
    };
    // Worked by hand from the model: small slips sit on the cubic rise of the friction curve
    // (below the linear stiffness), large ones saturate at friction x load.
    const FCase Cases[] = {
        {0.001f, 0.0f, 877.2f, 0.0f},
        {-0.001f, 0.0f, -877.2f, 0.0f},
        {0.1f, 0.0f, 3000.0f, 0.0f},
        {0.0f, 0.01f, 0.0f, -424.5f},
        {0.0f, -0.01f, 0.0f, 424.5f},
        {0.0f, 0.5f, 0.0f, -3000.0f},
    };
    for (const FCase& Case : Cases) {
        const FTireForceOutput Out = ComputeTireModelForces(DefaultTire(), RestingTire(Case.LongSlip, Case.LatSlip), 0.0f);
        EXPECT_NEAR(Out.LongForce, Case.LongForce, 0.5f) << Case.LongSlip << " " << Case.LatSlip;
        EXPECT_NEAR(Out.LatForce, Case.LatForce, 0.5f) << Case.LongSlip << " " << Case.LatSlip;
        EXPECT_FLOAT_EQ(Out.WheelTorque, -Out.LongForce * 30.0f);
    }
}

TEST(TireModel, CombinedSlipNeverExceedsTheFrictionLimit) {
    const FTireForceOutput Out = ComputeTireModelForces(DefaultTire(), RestingTire(0.3f, 0.3f), 0.0f);
    EXPECT_GT(Out.LongForce, 0.0f);
    EXPECT_LT(Out.LatForce, 0.0f);
    EXPECT_NEAR(std::sqrt(Out.LongForce * Out.LongForce + Out.LatForce * Out.LatForce), 3000.0f, 1.0f);
}

TEST(TireModel, NoSlipOrNoGripGivesNoForce) {
    const FTireForceOutput Still = ComputeTireModelForces(DefaultTire(), RestingTire(0.0f, 0.0f), 0.0f);
    EXPECT_EQ(Still.WheelTorque, 0.0f);
    EXPECT_EQ(Still.LongForce, 0.0f);
    EXPECT_EQ(Still.LatForce, 0.0f);
    // Ice (friction 0) or an unloaded tire: no force, and above all no NaN.
    FTireForceInput Ice = RestingTire(0.2f, 0.1f);
    Ice.TireFriction = 0.0f;
    const FTireForceOutput OnIce = ComputeTireModelForces(DefaultTire(), Ice, 0.0f);
    EXPECT_EQ(OnIce.LongForce, 0.0f);
    EXPECT_EQ(OnIce.LatForce, 0.0f);
}

TEST(TireTypeRegistry, IdentitiesAreHandedOutInOrderAndFreedOnesReused) {
    EngineTest::StartObjectSystem();
    const int32 Base = UTireType::GetAllTireTypes().Num();
    UTireType* A = NewObject<UTireType>();
    UTireType* B = NewObject<UTireType>();
    UTireType* C = NewObject<UTireType>();
    A->AddToRoot();
    C->AddToRoot();
    EXPECT_EQ(B->TireTypeID, A->TireTypeID + 1);
    EXPECT_EQ(C->TireTypeID, A->TireTypeID + 2);
    EXPECT_GE(A->TireTypeID, 0);
    EXPECT_LE(A->TireTypeID, Base);
    const int32 FreedId = B->TireTypeID;
    CollectGarbageBlocking(EObjectFlags(GARBAGE_COLLECTION_KEEPFLAGS));
    EXPECT_EQ(UTireType::GetAllTireTypes()[FreedId].Get(), nullptr);
    UTireType* D = NewObject<UTireType>();
    EXPECT_EQ(D->TireTypeID, FreedId);
    EXPECT_EQ(UTireType::GetAllTireTypes()[FreedId].Get(), D);
    A->RemoveFromRoot();
    C->RemoveFromRoot();
}

TEST(VehicleWheel, ANewWheelHasTheDefaultSettings) {
    EngineTest::StartObjectSystem();
    const UVehicleWheel* Wheel = UVehicleWheel::StaticClass()->GetDefaultObject<UVehicleWheel>();
    EXPECT_EQ(Wheel->ShapeRadius, 30.0f);
    EXPECT_EQ(Wheel->ShapeWidth, 10.0f);
    EXPECT_EQ(Wheel->Mass, 20.0f);
    EXPECT_EQ(Wheel->SteerAngle, 70.0f);
    EXPECT_EQ(Wheel->MaxBrakeTorque, 1500.0f);
    EXPECT_EQ(Wheel->MaxHandBrakeTorque, 3000.0f);
    // Without a physics-engine vehicle the queries answer 0 and the shape sits nowhere.
    EXPECT_EQ(Wheel->GetRotationAngle(), 0.0f);
    EXPECT_EQ(Wheel->GetSteerAngle(), 0.0f);
    EXPECT_EQ(Wheel->GetShapeWorldLocation(), FVector(0, 0, 0));
}

} // namespace
