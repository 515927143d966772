// Shape components: the capsule's scale rule, sizes, body setup element and bounds, resizing a
// registered capsule (setup, bounds and body follow in a real physics world), the box's widening
// of flat extents, inflated collision shapes, and the bounds of arrows and billboards.
#include "ShapeTestWorld.h"

#include "Actors/Actor.h"
#include "Components/ArrowComponent.h"
#include "Components/BillboardComponent.h"
#include "Components/BoxComponent.h"
#include "Components/CapsuleComponent.h"
#include "Components/SphereComponent.h"
#include "UObject/ObjectInitializer.h"

#include <cmath>

namespace {

template <typename T>
T* NewComponent(UObject* Outer = nullptr) {
    // A null Outer falls back to the transient package.
    return NewObject<T>(Outer ? Outer : GetTransientPackageObject(), T::StaticClass());
}

void ExpectVectorNear(const FVector& Actual, const FVector& Expected, float Tolerance = 1e-3f) {
    EXPECT_NEAR(Actual.X, Expected.X, Tolerance);
    EXPECT_NEAR(Actual.Y, Expected.Y, Tolerance);
    EXPECT_NEAR(Actual.Z, Expected.Z, Tolerance);
}

} // namespace

TEST(CapsuleComponent, ScalesBothSizesByTheSmallestAbsoluteScaleComponent) {
    StartPhysicsForTests();
    struct FCase {
        FVector Scale;
        float Factor;
    };
    // The factor is the smallest absolute component: (1,2,3) gives 1, (-2,3,4) gives 2 and
    // (3,3,-0.5) gives 0.5. The default radius 22 and half height 44 are both multiplied by it.
    for (const FCase& Case : {FCase{FVector(1, 2, 3), 1.0f}, FCase{FVector(-2, 3, 4), 2.0f}, FCase{FVector(3, 3, -0.5f), 0.5f}}) {
        UCapsuleComponent* Capsule = NewComponent<UCapsuleComponent>();
        Capsule->SetRelativeScale3D(Case.Scale);
        // Pushes the relative scale into the component transform before the scaled sizes are read.
        Capsule->UpdateComponentToWorld();
        EXPECT_FLOAT_EQ(Capsule->GetShapeScale(), Case.Factor);
        EXPECT_FLOAT_EQ(Capsule->GetScaledCapsuleRadius(), 22.0f * Case.Factor);
        EXPECT_FLOAT_EQ(Capsule->GetScaledCapsuleHalfHeight(), 44.0f * Case.Factor);
    }
}

TEST(CapsuleComponent, HalfHeightNeverFallsBelowTheRadius) {
    StartPhysicsForTests();
    UCapsuleComponent* Capsule = NewComponent<UCapsuleComponent>();
    // The half height of 10 is raised to the radius of 30.
    Capsule->SetCapsuleSize(30.0f, 10.0f);
    EXPECT_EQ(Capsule->GetUnscaledCapsuleRadius(), 30.0f);
    EXPECT_EQ(Capsule->GetUnscaledCapsuleHalfHeight(), 30.0f);
    Capsule->SetCapsuleHalfHeight(80.0f);
    // Shrinking the radius to 40 leaves the larger half height of 80 alone.
    Capsule->SetCapsuleRadius(40.0f);
    EXPECT_EQ(Capsule->GetUnscaledCapsuleHalfHeight(), 80.0f);
}

TEST(CapsuleComponent, BodySetupHoldsOneCapsuleWhoseLengthRunsBetweenTheCapCentres) {
    StartPhysicsForTests();
    UCapsuleComponent* Capsule = NewComponent<UCapsuleComponent>();
    UBodySetup* Setup = Capsule->GetBodySetup();
    ASSERT_NE(Setup, nullptr);
    EXPECT_EQ(Setup->CollisionTraceFlag, CTF_UseSimpleAsComplex);
    ASSERT_EQ(Setup->AggGeom.GetElementCount(), 1);
    ASSERT_EQ(Setup->AggGeom.SphylElems.Num(), 1);
    EXPECT_EQ(Setup->AggGeom.SphylElems[0].Radius, 22.0f);
    // Length is 2 * (HalfHeight - Radius) = 2 * (44 - 22) = 44.
    EXPECT_EQ(Setup->AggGeom.SphylElems[0].Length, 44.0f);

    // A half height below the radius (as stored by old data) gives a sphere, not a negative length.
    Capsule->CapsuleHalfHeight = 20.0f;
    Capsule->RebuildShapeBodySetup();
    // The rebuild refills the existing setup object instead of making a new one.
    EXPECT_EQ(Capsule->GetBodySetup(), Setup);
    EXPECT_EQ(Setup->AggGeom.SphylElems.Num(), 1);
    // 2 * (20 - 22) would give -4; the length is clamped to 0 instead.
    EXPECT_EQ(Setup->AggGeom.SphylElems[0].Length, 0.0f);
}

TEST(CapsuleComponent, BoundsFollowTheCapsuleThroughRotationAndScale) {
    StartPhysicsForTests();
    UCapsuleComponent* Capsule = NewComponent<UCapsuleComponent>();
    const FBoxSphereBounds Upright = Capsule->ComputeBounds(FTransform(FQuat::Identity, FVector(100, 0, 0)));
    ExpectVectorNear(Upright.Origin, FVector(100, 0, 0));
    ExpectVectorNear(Upright.BoxExtent, FVector(22, 22, 44));
    // The sphere radius is the box corner distance, sqrt(22^2 * 2 + 44^2), about 54.8.
    EXPECT_NEAR(Upright.SphereRadius, std::sqrt(22.0f * 22.0f * 2 + 44.0f * 44.0f), 1e-3f);

    // Lying along Y (90 degrees about X) and scaled 2.
    const float Half = std::sqrt(0.5f);
    // This quaternion is 90 degrees about X, which turns Z onto Y. Scale 2 gives radius 44 and
    // half height 88.
    const FBoxSphereBounds Lying = Capsule->ComputeBounds(FTransform(FQuat(Half, 0, 0, Half), FVector(0, 0, 0), FVector(2, 2, 2)));
    ExpectVectorNear(Lying.BoxExtent, FVector(44, 88, 44));
}

TEST(CapsuleComponent, InflatedCollisionShapeNeverGoesNegative) {
    StartPhysicsForTests();
    UCapsuleComponent* Capsule = NewComponent<UCapsuleComponent>();
    // Data[0] holds the radius and Data[1] the half height. 22 - 30 = -8 clamps to 0, while 44 -
    // 30 = 14.
    const FTraceShape Shrunk = Capsule->GetCollisionShape(-30.0f);
    EXPECT_EQ(Shrunk.ShapeKind, ETraceShapeKind::Capsule);
    EXPECT_EQ(Shrunk.Data[0], 0.0f);
    EXPECT_EQ(Shrunk.Data[1], 14.0f);
    const FTraceShape Grown = Capsule->GetCollisionShape(5.0f);
    EXPECT_EQ(Grown.Data[0], 27.0f);
    EXPECT_EQ(Grown.Data[1], 49.0f);
}

TEST(CapsuleComponent, OldDataWithoutAHalfHeightGetsTheRadius) {
    StartPhysicsForTests();
    UCapsuleComponent* Capsule = NewComponent<UCapsuleComponent>();
    Capsule->CapsuleHeight = 0.0f;
    // With version 210 and an old height of 0, the half height is set to the radius.
    Capsule->ApplyLoadFixups(210);
    EXPECT_EQ(Capsule->CapsuleHalfHeight, Capsule->CapsuleRadius);

    UCapsuleComponent* Stored = NewComponent<UCapsuleComponent>();
    Stored->CapsuleHeight = 60.0f;
    // At 220 the stored height of 60 moves into the half height and the old field is cleared.
    Stored->ApplyLoadFixups(220);
    EXPECT_EQ(Stored->CapsuleHalfHeight, 60.0f);
    EXPECT_EQ(Stored->CapsuleHeight, 0.0f);

    UCapsuleComponent* Current = NewComponent<UCapsuleComponent>();
    // At 225 the default half height of 44 is left unchanged.
    Current->ApplyLoadFixups(225);
    EXPECT_EQ(Current->CapsuleHalfHeight, 44.0f);
}

TEST(CapsuleComponent, RotationSymmetryNeedsARoundScaleAndTheSameUpAxis) {
    StartPhysicsForTests();
    UCapsuleComponent* Capsule = NewComponent<UCapsuleComponent>();
    const float Half = std::sqrt(0.5f);
    const FQuat Yawed(0, 0, Half, Half);   // 90 degrees about Z: same up axis
    const FQuat Tipped(Half, 0, 0, Half);  // 90 degrees about X
    // A yaw keeps the up axis, so (1,1,3) still counts as symmetric: it is round in XY.
    EXPECT_TRUE(Capsule->IsRotationSymmetric(FQuat::Identity, Yawed, FVector(1, 1, 3)));
    // Tipping about X changes the up axis, so even a uniform scale is not symmetric.
    EXPECT_FALSE(Capsule->IsRotationSymmetric(FQuat::Identity, Tipped, FVector(1, 1, 1)));
    // X and Y scales differ, so even a yaw changes the shape.
    EXPECT_FALSE(Capsule->IsRotationSymmetric(FQuat::Identity, Yawed, FVector(1, 2, 1)));
}

TEST_F(ShapeWorldTest, ResizingARegisteredCapsuleRebuildsItsSetupBoundsAndBody) {
    AActor* Owner = World->SpawnActor<AActor>();
    UCapsuleComponent* Capsule = NewComponent<UCapsuleComponent>(Owner);
    Capsule->SetCollisionProfileName(FName(u"BlockAll"));
    Capsule->RegisterComponentWithWorld(World);
    ASSERT_TRUE(Capsule->HasPhysicsState());
    // Registration may or may not have made a body, and EnsureBody covers both cases.
    EnsureBody(*Capsule);
    UBodySetup* Setup = Capsule->GetBodySetup();
    // A trace passing 40 to the side of the axis misses the 22-radius capsule.
    EXPECT_FALSE(BlocksTrace(FVector(-200, 40, 0), FVector(200, 40, 0), ECC_WorldStatic));

    // RefreshBody is needed next so the fixture's own body, if it made one, is rebuilt from the
    // resized setup.
    Capsule->SetCapsuleSize(50.0f, 60.0f);
    RefreshBody(*Capsule);

    EXPECT_EQ(Capsule->GetBodySetup(), Setup);
    EXPECT_EQ(Setup->AggGeom.SphylElems[0].Radius, 50.0f);
    // 2 * (60 - 50) = 20.
    EXPECT_EQ(Setup->AggGeom.SphylElems[0].Length, 20.0f);
    ExpectVectorNear(Capsule->Bounds.BoxExtent, FVector(50, 50, 60));
    EXPECT_TRUE(Capsule->HasPhysicsState());
    FHitResult Hit;
    ASSERT_TRUE(BlocksTrace(FVector(-200, 40, 0), FVector(200, 40, 0), ECC_WorldStatic, &Hit));
    // The trace at Y 40 meets a circle of radius 50 at X = -30.
    EXPECT_NEAR(Hit.Location.X, -30.0f, 0.5f);  // sqrt(50^2 - 40^2)
    EXPECT_EQ(Hit.GetComponent(), Capsule);
}

TEST(BoxComponent, FlatExtentsAreWidenedWhenTheBodySetupIsBuilt) {
    StartPhysicsForTests();
    UBoxComponent* Box = NewComponent<UBoxComponent>();
    // Only X is zero, so HasZeroExtent stays false.
    Box->SetBoxExtent(FVector(0, 10, 10));
    EXPECT_TRUE(Box->HasZeroExtent() == false);
    EXPECT_EQ(Box->BoxExtent.X, 0.0f);  // unchanged until the setup is built
    UBodySetup* Setup = Box->GetBodySetup();
    ASSERT_EQ(Setup->AggGeom.BoxElems.Num(), 1);
    // Building the setup raised the flat extent to 1. The box element stores full sizes, 2 * 1 = 2
    // and 2 * 10 = 20.
    EXPECT_EQ(Box->BoxExtent.X, 1.0f);
    EXPECT_EQ(Setup->AggGeom.BoxElems[0].X, 2.0f);
    EXPECT_EQ(Setup->AggGeom.BoxElems[0].Y, 20.0f);
}

TEST(BoxComponent, ScaledExtentKeepsSignButTheCollisionShapeDoesNot) {
    StartPhysicsForTests();
    UBoxComponent* Box = NewComponent<UBoxComponent>();
    Box->SetRelativeScale3D(FVector(-2, 1, 0.5f));
    Box->UpdateComponentToWorld();
    // The default extent is 32 per axis, scaled by (-2,1,0.5) with the sign kept.
    ExpectVectorNear(Box->GetScaledBoxExtent(), FVector(-64, 32, 16));
    const FTraceShape Shrunk = Box->GetCollisionShape(-20.0f);
    // The collision shape uses absolute sizes: 64 - 20 = 44, 32 - 20 = 12, and 16 - 20 clamps to
    // 0.
    EXPECT_EQ(Shrunk.Data[0], 44.0f);
    EXPECT_EQ(Shrunk.Data[1], 12.0f);
    EXPECT_EQ(Shrunk.Data[2], 0.0f);
    const FBoxSphereBounds Bounds = Box->ComputeBounds(FTransform::Identity);
    // ComputeBounds with an identity transform uses the unscaled extent: sqrt(3) * 32.
    EXPECT_NEAR(Bounds.SphereRadius, std::sqrt(3.0f) * 32.0f, 1e-3f);
}

TEST(SphereComponent, StaysRoundUnderNonUniformScale) {
    StartPhysicsForTests();
    USphereComponent* Sphere = NewComponent<USphereComponent>();
    Sphere->SetRelativeScale3D(FVector(2, 3, 4));
    Sphere->UpdateComponentToWorld();
    // The smallest scale is used: 32 * 2 = 64. The setup element keeps the unscaled 32.
    EXPECT_EQ(Sphere->GetScaledSphereRadius(), 64.0f);
    EXPECT_EQ(Sphere->GetBodySetup()->AggGeom.SphereElems[0].Radius, 32.0f);

    // Bounds and the bounding cylinder take the largest scale, collision the smallest.
    float Radius = 0.0f, HalfHeight = 0.0f;
    Sphere->ComputeBoundingCylinder(Radius, HalfHeight);
    // The largest scale is used: 32 * 4 = 128, for both radius and half height.
    EXPECT_EQ(Radius, 128.0f);
    EXPECT_EQ(HalfHeight, 128.0f);

    // Only a round scale makes every rotation look the same.
    const FQuat Turned = FRotator(0, 90, 0).Quaternion();
    EXPECT_FALSE(Sphere->IsRotationSymmetric(FQuat::Identity, Turned, FVector(2, 3, 4)));
    // A quaternion and its negation are the same rotation, so this holds even with a non-round
    // scale.
    EXPECT_TRUE(Sphere->IsRotationSymmetric(Turned, Turned * -1.0f, FVector(2, 3, 4)));
    // The absolute values are equal, so the negative X still counts as round.
    EXPECT_TRUE(Sphere->IsRotationSymmetric(FQuat::Identity, Turned, FVector(-2, 2, 2)));
}

TEST(SphereComponent, AVanishingRadiusStillGetsASolidCollisionSphere) {
    StartPhysicsForTests();
    USphereComponent* Sphere = NewComponent<USphereComponent>();
    Sphere->SetSphereRadius(0.0f, true);
    EXPECT_TRUE(Sphere->HasZeroExtent());
    // The collision sphere gets a minimum radius of 0.1, while the bounds stay at 0.
    EXPECT_EQ(Sphere->GetBodySetup()->AggGeom.SphereElems[0].Radius, 0.1f);
    EXPECT_EQ(Sphere->ComputeBounds(FTransform::Identity).SphereRadius, 0.0f);
}

TEST_F(ShapeWorldTest, ArrowBoundsRunAlongTheArrowFromItsBase) {
    UArrowComponent* Arrow = NewComponent<UArrowComponent>();
    Arrow->ArrowSize = 2.0f;
    const FBoxSphereBounds Bounds = Arrow->ComputeBounds(FTransform::Identity);
    // With ArrowSize 2 the box starts at the arrow's base at X 0 and ends at X 480.
    EXPECT_FLOAT_EQ(Bounds.Origin.X - Bounds.BoxExtent.X, 0.0f);
    EXPECT_FLOAT_EQ(Bounds.Origin.X + Bounds.BoxExtent.X, 480.0f);
    EXPECT_FLOAT_EQ(Bounds.BoxExtent.Y, 80.0f);
    EXPECT_FALSE(Arrow->IsCollisionEnabled());

    Arrow->SetArrowColor_New(FLinearColor(1, 0, 0, 1));
    // A linear colour of 1 maps to 255 in the stored FColor.
    EXPECT_EQ(Arrow->ArrowColor, FColor(255, 0, 0, 255));
}

TEST_F(ShapeWorldTest, BillboardWithoutASpriteHasBoundsOfOneTexelTimesTheLargestScale) {
    UBillboardComponent* Billboard = NewComponent<UBillboardComponent>();
    const FBoxSphereBounds Bounds = Billboard->ComputeBounds(FTransform(FQuat::Identity, FVector(5, 6, 7), FVector(2, 3, 1)));
    ExpectVectorNear(Bounds.Origin, FVector(5, 6, 7));
    // The extent is 1 times the largest scale component, 3, on every axis, so the radius is sqrt(3
    // * 9) = sqrt(27).
    ExpectVectorNear(Bounds.BoxExtent, FVector(3, 3, 3));
    EXPECT_NEAR(Bounds.SphereRadius, std::sqrt(27.0f), 1e-4f);
    EXPECT_TRUE(Billboard->bAbsoluteScale);
    EXPECT_FALSE(Billboard->IsCollisionEnabled());
}
