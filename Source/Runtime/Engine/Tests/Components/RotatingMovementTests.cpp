// Rotating movement: the rate per axis, turning about a pivot that stays put, and local against
// world space.
#include "ComponentTestFixture.h"

#include "Components/RotatingMovementComponent.h"

namespace {

class RotatingMovementTest : public ComponentTest {
protected:
    void SetUp() override {
        ComponentTest::SetUp();
        Turntable = Make("turntable");
        Actor->AssignRootComponent(Turntable);
        Turntable->RegisterComponentWithWorld(World);
        Rotator = NewObject<URotatingMovementComponent>(Actor, URotatingMovementComponent::StaticClass());
        Rotator->RegisterComponentWithWorld(World);
        Rotator->SetUpdatedComponent(Turntable);
    }
    void Tick(float DeltaTime) { Rotator->TickComponent(DeltaTime, LEVELTICK_All, Rotator->PrimaryComponentTick); }

    UJournalComponent* Turntable = nullptr;
    URotatingMovementComponent* Rotator = nullptr;
};

void ExpectRotatingVectorNear(const FVector& Actual, const FVector& Expected) {
    EXPECT_NEAR(Actual.X, Expected.X, 0.01f);
    EXPECT_NEAR(Actual.Y, Expected.Y, 0.01f);
    EXPECT_NEAR(Actual.Z, Expected.Z, 0.01f);
}

TEST_F(RotatingMovementTest, TheDefaultRateTurnsHalfAYawTurnPerSecondInPlace) {
    Turntable->SetWorldLocation(FVector(10, 20, 30));
    Tick(0.5f);
    EXPECT_NEAR(Turntable->GetComponentRotation().Yaw, 90.0f, 0.01f);
    ExpectRotatingVectorNear(Turntable->GetComponentLocation(), FVector(10, 20, 30));
}

TEST_F(RotatingMovementTest, ThePivotStaysWhereItWasWhileTheOriginCirclesIt) {
    Rotator->RotationRate = FRotator(0, 90, 0);
    Rotator->PivotTranslation = FVector(100, 0, 0);
    Tick(1.0f);
    ExpectRotatingVectorNear(Turntable->GetComponentLocation(), FVector(100, -100, 0));
    ExpectRotatingVectorNear(Turntable->GetComponentLocation() + Turntable->GetComponentQuat().RotateVector(FVector(100, 0, 0)), FVector(100, 0, 0));
}

TEST_F(RotatingMovementTest, WorldSpaceTurnsAboutTheWorldAxisAndLocalSpaceAboutTheComponents) {
    // Rolled 90 degrees, the component's own Z axis lies in the ground plane: a world yaw keeps
    // its forward axis in that plane, a local yaw tips it straight up or down.
    Rotator->RotationRate = FRotator(0, 90, 0);
    Turntable->SetWorldRotation(FRotator(0, 0, 90));
    Rotator->bRotationInLocalSpace = false;
    Tick(1.0f);
    ExpectRotatingVectorNear(Turntable->GetForwardVector(), FVector(0, 1, 0));

    Turntable->SetWorldRotation(FRotator(0, 0, 90));
    Rotator->bRotationInLocalSpace = true;
    Tick(1.0f);
    EXPECT_NEAR(FMath::Abs(Turntable->GetForwardVector().Z), 1.0f, 0.01f);
}

} // namespace
