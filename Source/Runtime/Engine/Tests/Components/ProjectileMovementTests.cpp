// Projectile movement over a real physics scene: ballistic flight and its sub-steps, bounces off
// a floor with restitution and friction, coming to rest, homing, the speed limit and the start
// velocity.
#include "MovementTestFixture.h"

#include "Components/ProjectileMovementComponent.h"
#include "UObject/NativeClass.h"
#include "World/WorldSettings.h"

#include <vector>

// Counts the projectile's events and keeps the velocity each bounce left.
class UProjectileEventRecorder : public UObject {
    // The bounce and stop events reach this object only through the by-name bindings added in the
    // fixture's SetUp.
    DECLARE_OBJECT_CLASS(UProjectileEventRecorder, UObject)
public:
    // Reads Projectile->Velocity while the event fires; the bounce test expects this already to be
    // the outgoing velocity, so the recorded value shows what the bounce left.
    void Bounced() {
        ++Bounces;
        BounceVelocities.push_back(Projectile->Velocity);
    }
    void Stopped() { ++Stops; }
    // Set by the fixture before any tick, because Bounced dereferences it.
    UProjectileMovementComponent* Projectile = nullptr;
    int32 Bounces = 0;
    int32 Stops = 0;
    std::vector<FVector> BounceVelocities;
};

// Registers the two methods under the names that the FScriptBinding entries in SetUp look up, so
// these strings and those FName values must match.
IMPLEMENT_OBJECT_CLASS(UProjectileEventRecorder, u"/Script/EngineTests", CLF_None) {
    Builder.Function<&UProjectileEventRecorder::Bounced>(u"Bounced");
    Builder.Function<&UProjectileEventRecorder::Stopped>(u"Stopped");
}

namespace {

// Checks each axis against the tolerance on its own, not the length of the difference.
void ExpectProjectileVectorNear(const FVector& Actual, const FVector& Expected, float Tolerance) {
    EXPECT_NEAR(Actual.X, Expected.X, Tolerance);
    EXPECT_NEAR(Actual.Y, Expected.Y, Tolerance);
    EXPECT_NEAR(Actual.Z, Expected.Z, Tolerance);
}

class ProjectileMovementTest : public MovementTest {
protected:
    // Gravity starts at zero so straight-line tests stay straight; the tests that need a fall call
    // SetGravity again.
    void SetUp() override {
        MovementTest::SetUp();
        SetGravity(0.0f);
        Shooter = World->SpawnActor<AActor>();
        // The shell is a 5-unit half-size box at Z 500; the projectile moves it once it is the
        // updated component.
        Shell = AddBox(Shooter, FVector(0, 0, 500), FVector(5, 5, 5), false);
        Projectile = NewObject<UProjectileMovementComponent>(Shooter, UProjectileMovementComponent::StaticClass());
        Projectile->bInitialVelocityInLocalSpace = false;
        Projectile->RegisterComponentWithWorld(World);
        Projectile->SetUpdatedComponent(Shell);
        Recorder = NewObject<UProjectileEventRecorder>(World, UProjectileEventRecorder::StaticClass());
        Recorder->Projectile = Projectile;
        // Both bindings name the recorder's registered functions, so every bounce and stop adds to
        // its counters.
        Projectile->OnProjectileBounce.InvocationList.Add(FScriptBinding(Recorder, FName(u"Bounced")));
        Projectile->OnProjectileStop.InvocationList.Add(FScriptBinding(Recorder, FName(u"Stopped")));
    }
    // Sets the flag together with the value, so the world settings carry the override the test
    // asks for.
    void SetGravity(float GravityZ) {
        AWorldSettings* Settings = World->GetWorldSettings();
        Settings->bWorldGravitySet = true;
        Settings->WorldGravityZ = GravityZ;
    }
    // A floor whose top face is at Z = 0.
    void AddFloor() {
        AActor* Floor = World->SpawnActor<AActor>();
        // Centre at Z -50 with half height 50 puts the top face at Z 0, and the 2000 half width
        // keeps every shot over it.
        AddBox(Floor, FVector(0, 0, -50), FVector(2000, 2000, 50), true);
    }
    // Drives the component's tick directly, so each call moves the shell by exactly DeltaTime.
    void Tick(float DeltaTime) { Projectile->TickComponent(DeltaTime, LEVELTICK_All, Projectile->PrimaryComponentTick); }
    FVector Location() const { return Shell->GetComponentLocation(); }

    AActor* Shooter = nullptr;
    UTestBoxComponent* Shell = nullptr;
    UProjectileMovementComponent* Projectile = nullptr;
    UProjectileEventRecorder* Recorder = nullptr;
};

TEST_F(ProjectileMovementTest, FlightUnderGravityFollowsTheParabolaAndPushesItsVelocity) {
    SetGravity(-1000.0f);
    Projectile->Velocity = FVector(100, 0, 0);
    // Starting at (0, 0, 500) with 100 along X for one second under -1000: X = 100, Z = 500 -
    // ½·1000·1² = 0 and Vz = -1000, which are the expected location and velocity.
    Tick(1.0f);

    // The average of the start and end velocities of each sub-step integrates gravity exactly.
    ExpectProjectileVectorNear(Location(), FVector(100, 0, 0), 0.05f);
    ExpectProjectileVectorNear(Projectile->Velocity, FVector(100, 0, -1000), 0.01f);
    // The tick also pushes the new velocity to the shell's ComponentVelocity.
    EXPECT_EQ(Shell->ComponentVelocity, Projectile->Velocity);
    EXPECT_EQ(Recorder->Bounces + Recorder->Stops, 0);
}

TEST_F(ProjectileMovementTest, SubStepsCutCurvedPathsAndTheLastIterationTakesTheRest) {
    struct FCase {
        float DeltaTime;
        std::vector<float> Steps;
    };
    // For 0.12, the first step is the longest, 0.05, leaving 0.07; that is past 0.05, so half is
    // taken, 0.035; the last 0.035 fits and is taken whole. For 1.0 the eighth iteration takes the
    // 0.65 left, whatever its size. Asking with 0.0001 still yields 0.0002.
    const FCase Cases[] = {
        // Past the longest step, half of what remains (at most the longest step).
        {0.12f, {0.05f, 0.035f, 0.035f}},
        {1.0f, {0.05f, 0.05f, 0.05f, 0.05f, 0.05f, 0.05f, 0.05f, 0.65f}},
        {0.0001f, {0.0002f}},
    };
    for (const FCase& Case : Cases) {
        std::vector<float> Steps;
        float Remaining = Case.DeltaTime;
        // Stops once less than 0.0002 is left, but always asks at least once, so the tiny case
        // still gets a step.
        for (int32 Iteration = 1; Remaining >= 0.0002f || Steps.empty(); ++Iteration) {
            Steps.push_back(Projectile->SubStepLength(Remaining, Iteration));
            Remaining -= Steps.back();
        }
        ASSERT_EQ(Steps.size(), Case.Steps.size()) << Case.DeltaTime;
        for (size_t Index = 0; Index < Steps.size(); ++Index) EXPECT_NEAR(Steps[Index], Case.Steps[Index], 1e-5f) << Case.DeltaTime;
    }

    // Straight flight needs no sub-steps; gravity, a live homing target or the switch do.
    EXPECT_FALSE(Projectile->NeedsSubSteps());
    Projectile->bForceSubStepping = true;
    EXPECT_TRUE(Projectile->NeedsSubSteps());
    Projectile->bForceSubStepping = false;
    SetGravity(-980.0f);
    EXPECT_TRUE(Projectile->NeedsSubSteps());
    // With the gravity scale at zero, world gravity no longer bends the path, so sub-steps are not
    // needed.
    Projectile->ProjectileGravityScale = 0.0f;
    EXPECT_FALSE(Projectile->NeedsSubSteps());
}

TEST_F(ProjectileMovementTest, BouncesOffTheFloorKeepingRestitutionAndLosingFriction) {
    struct FCase {
        FVector Incoming;
        FVector Outgoing;
    };
    // Bounciness 0.6 keeps 60% of the normal speed; friction 0.2 takes 20% of the tangential one.
    const FCase Cases[] = {
        {FVector(0, 0, -1000), FVector(0, 0, 600)},
        {FVector(1000, 0, -1000), FVector(800, 0, 600)},
    };
    AddFloor();
    for (const FCase& Case : Cases) {
        // Every case starts from the same height with bouncing on and the counters cleared.
        Shell->SetWorldLocation(FVector(0, 0, 100));
        Projectile->SetUpdatedComponent(Shell);
        Projectile->bShouldBounce = true;
        Recorder->Bounces = 0;
        Recorder->BounceVelocities.clear();
        Projectile->Velocity = Case.Incoming;

        // Falling at 1000 from Z 100, the shell's bottom meets the floor at Z 0 after 95/1000 =
        // 0.095 s, leaving about 0.105 s of flight after the single bounce.
        Tick(0.2f);

        ASSERT_EQ(Recorder->Bounces, 1);
        // The swept normal of box on box is true to about a thousandth.
        ExpectProjectileVectorNear(Recorder->BounceVelocities[0], Case.Outgoing, 1.0f);
        ExpectProjectileVectorNear(Projectile->Velocity, Case.Outgoing, 1.0f);
        // The rest of the tick after the bounce was simulated: the shell rose off the floor.
        EXPECT_GT(Location().Z, 5.0f + 10.0f);
        EXPECT_EQ(Recorder->Stops, 0);
    }
}

TEST_F(ProjectileMovementTest, StopsOnTheFirstHitWithoutBouncingAndWhenABounceLeavesTooLittleSpeed) {
    AddFloor();
    Shell->SetWorldLocation(FVector(0, 0, 100));
    Projectile->Velocity = FVector(0, 0, -1000);
    // Without bShouldBounce, the first blocking hit ends the flight.
    Tick(0.2f);
    EXPECT_EQ(Recorder->Stops, 1);
    EXPECT_EQ(Recorder->Bounces, 0);
    // Stopping clears the updated component and zeroes the velocity, which is why the next tick
    // leaves Stops at 1.
    EXPECT_EQ(Projectile->UpdatedComponent, nullptr);
    EXPECT_EQ(Projectile->Velocity, FVector::ZeroVector);
    EXPECT_NEAR(Location().Z, 5.0f, 1.5f);  // on the floor, less the sweep's pull-back

    // A stopped projectile no longer moves.
    Tick(0.2f);
    EXPECT_EQ(Recorder->Stops, 1);

    // Rebinds the shell, because the stop above cleared it.
    Projectile->SetUpdatedComponent(Shell);
    Shell->SetWorldLocation(FVector(0, 0, 100));
    Projectile->bShouldBounce = true;
    Projectile->Bounciness = 0.001f;  // 1 unit/s left, below the 5 units/s threshold
    Projectile->Velocity = FVector(0, 0, -1000);
    Tick(0.2f);
    EXPECT_EQ(Recorder->Bounces, 1);
    // Stops counts from the start of the test, so this bounce's stop is the second.
    EXPECT_EQ(Recorder->Stops, 2);
    EXPECT_EQ(Projectile->UpdatedComponent, nullptr);
    EXPECT_EQ(Projectile->Velocity, FVector::ZeroVector);
}

TEST_F(ProjectileMovementTest, AGrazingBounceSlidesAlongTheFloorWithFriction) {
    SetGravity(-1000.0f);
    AddFloor();
    // The bottom face starts 1 unit above the floor, so gravity brings it into contact at once
    // and, with Bounciness 0, it cannot rebound.
    Shell->SetWorldLocation(FVector(0, 0, 6));
    Projectile->bShouldBounce = true;
    Projectile->Bounciness = 0.0f;
    Projectile->Velocity = FVector(500, 0, 0);
    // Five ticks of 0.05 s last 0.25 s; unslowed, 500 per second would carry the shell 125 units
    // along X.
    for (int32 Frame = 0; Frame < 5; ++Frame) Tick(0.05f);

    EXPECT_EQ(Recorder->Stops, 0);
    EXPECT_TRUE(Projectile->bIsSliding);
    EXPECT_GT(Location().X, 50.0f);
    EXPECT_NEAR(Location().Z, 5.0f, 1.5f);
    // Friction slows the slide but never turns it round.
    EXPECT_GT(Projectile->Velocity.X, 0.0f);
    EXPECT_LT(Projectile->Velocity.X, 500.0f);
}

TEST_F(ProjectileMovementTest, LeavingTheWorldBoundsStopsTheProjectileAndDisarmsItsOwner) {
    Shell->SetWorldLocation(FVector(1048570, 0, 0));
    // At rest, the far position still counts as inside the world.
    Projectile->Velocity = FVector(0, 0, 0);
    EXPECT_TRUE(Projectile->VerifyInsideWorld());

    Projectile->Velocity = FVector(1000, 0, 0);
    // At 1000 per second, two 0.1 s ticks carry the shell 200 units further, to X 1048770, which
    // the test expects to be outside the world.
    Tick(0.1f);
    Tick(0.1f);
    EXPECT_EQ(Recorder->Stops, 1);
    EXPECT_EQ(Projectile->UpdatedComponent, nullptr);
    EXPECT_FALSE(Shooter->bActorEnableCollision);

    // With the checks off, anywhere is inside.
    World->GetWorldSettings()->bEnableWorldBoundsChecks = false;
    // Rebinds the shell, because leaving the world cleared it.
    Projectile->SetUpdatedComponent(Shell);
    EXPECT_TRUE(Projectile->VerifyInsideWorld());
}

TEST_F(ProjectileMovementTest, HomingPullsTowardsALiveTargetOnly) {
    AActor* TargetActor = World->SpawnActor<AActor>();
    // The target sits at the shell's own height, so the pull points straight along +X.
    UTestBoxComponent* Target = AddBox(TargetActor, FVector(1000, 0, 500), FVector(5, 5, 5), false);
    Projectile->bIsHomingProjectile = true;
    Projectile->HomingAccelerationMagnitude = 500.0f;
    Projectile->HomingTargetComponent = FWeakObjectPtr(Target);
    Projectile->Velocity = FVector(0, 0, 0);

    EXPECT_TRUE(Projectile->NeedsSubSteps());
    Tick(0.1f);
    // An acceleration of 500 toward the target for 0.1 s gives 50 along X.
    ExpectProjectileVectorNear(Projectile->Velocity, FVector(50, 0, 0), 0.01f);
    EXPECT_GT(Location().X, 0.0f);

    // An empty weak pointer means there is no live target, so homing and its sub-steps switch off;
    // with gravity at zero the velocity then stays as it was.
    Projectile->HomingTargetComponent = FWeakObjectPtr();
    EXPECT_FALSE(Projectile->NeedsSubSteps());
    const FVector Before = Projectile->Velocity;
    Tick(0.1f);
    EXPECT_EQ(Projectile->Velocity, Before);
}

TEST_F(ProjectileMovementTest, MaxSpeedClampsEveryVelocityAndZeroMeansNoLimit) {
    struct FCase {
        float MaxSpeed;
        FVector In;
        FVector Out;
    };
    // (300, 400) has length 500, so a limit of 100 scales it by 1/5 to (60, 80). A limit of 0 lets
    // any speed pass, and (30, 40), of length 50, is already under 100.
    const FCase Cases[] = {
        {0.0f, FVector(30000, 40000, 0), FVector(30000, 40000, 0)},
        {100.0f, FVector(300, 400, 0), FVector(60, 80, 0)},
        {100.0f, FVector(30, 40, 0), FVector(30, 40, 0)},
        {0.00005f, FVector(3, 4, 0), FVector(0, 0, 0)},
    };
    for (const FCase& Case : Cases) {
        Projectile->MaxSpeed = Case.MaxSpeed;
        ExpectProjectileVectorNear(Projectile->LimitVelocity(Case.In), Case.Out, 1e-3f);
    }

    // Falling for a second under a limit of 300 ends at the limit, not at 1000.
    SetGravity(-1000.0f);
    Projectile->MaxSpeed = 300.0f;
    Projectile->Velocity = FVector::ZeroVector;
    // Unlimited, one second under -1000 would end at 1000; the clamp holds it at 300.
    Tick(1.0f);
    EXPECT_NEAR(Projectile->Velocity.Size(), 300.0f, 0.01f);
}

TEST_F(ProjectileMovementTest, TheStartVelocityTakesInitialSpeedInTheComponentsSpace) {
    // Yaw 90 turns the component's local X onto world Y.
    Shell->SetWorldRotation(FRotator(0, 90, 0));
    Projectile->bInitialVelocityInLocalSpace = true;
    Projectile->InitialSpeed = 500.0f;
    Projectile->Velocity = FVector(2, 0, 0);
    // Start-up keeps the direction of Velocity, (2, 0, 0) in local space, and gives it length
    // InitialSpeed, which makes (0, 500, 0) in world space.
    Projectile->ComponentStartUp();
    ExpectProjectileVectorNear(Projectile->Velocity, FVector(0, 500, 0), 0.01f);
    ExpectProjectileVectorNear(Shell->ComponentVelocity, FVector(0, 500, 0), 0.01f);

    // A zero start velocity has no direction to scale and is not pushed.
    Shell->ComponentVelocity = FVector(7, 7, 7);
    Projectile->Velocity = FVector::ZeroVector;
    Projectile->ComponentStartUp();
    EXPECT_EQ(Projectile->Velocity, FVector::ZeroVector);
    EXPECT_EQ(Shell->ComponentVelocity, FVector(7, 7, 7));
}

TEST_F(ProjectileMovementTest, OldContentTakesFrictionFromBouncinessAndAWorldSpaceStart) {
    Projectile->Bounciness = 0.3f;
    Projectile->bInitialVelocityInLocalSpace = true;
    // Passed 258, the fixup leaves Friction at 0.2 and keeps the local-space start.
    Projectile->ApplyLoadFixups(258);
    EXPECT_FLOAT_EQ(Projectile->Friction, 0.2f);
    EXPECT_TRUE(Projectile->bInitialVelocityInLocalSpace);
    // Passed 257, Friction becomes 1 - 0.3 = 0.7, and the start velocity switches to world space.
    Projectile->ApplyLoadFixups(257);
    EXPECT_FLOAT_EQ(Projectile->Friction, 0.7f);
    EXPECT_FALSE(Projectile->bInitialVelocityInLocalSpace);
}

} // namespace
