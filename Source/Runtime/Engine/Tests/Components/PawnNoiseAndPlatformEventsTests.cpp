// The small pawn components: the noise emitter's remembered local and remote noises, the
// navigation agent size taken from a capsule, and the platform events component's mode events.
#include "MovementTestFixture.h"

#include "Actors/Controller.h"
#include "Actors/Pawn.h"
#include "Components/CapsuleComponent.h"
#include "Components/FloatingPawnMovement.h"
#include "Components/PawnNoiseEmitterComponent.h"
#include "Components/PlatformEventsComponent.h"
#include "Misc/CoreDelegates.h"
#include "UObject/NativeClass.h"

// Tests how the noise emitter sorts noises into local and remote and when a newer, quieter noise
// replaces the one it remembers, and how an emitter owned by a controller behaves with and without
// a possessed pawn. It also checks the navigation agent size a floating movement takes from a
// scaled capsule, and that the platform events component passes the core laptop-mode delegate on
// to its two script delegates only while registered. SetUp builds a pawn with a 10-unit box, a
// registered emitter, a possessing controller and a second actor that makes the noises. Each test
// sets world time through At before a noise, so the remembered times are known.
class ANoiseTestController : public AController {
    DECLARE_OBJECT_CLASS(ANoiseTestController, AController)
};
IMPLEMENT_OBJECT_CLASS(ANoiseTestController, u"/Script/EngineTests", CLF_None) {}

// Counts the platform mode events.
class UPlatformEventRecorder : public UObject {
    DECLARE_OBJECT_CLASS(UPlatformEventRecorder, UObject)
public:
    void Laptop() { ++Laptops; }
    void Tablet() { ++Tablets; }
    int32 Laptops = 0;
    int32 Tablets = 0;
};
// The names registered here are the ones the two platform delegates are bound to in the last test,
// so Laptop and Tablet can be reached by FName.
IMPLEMENT_OBJECT_CLASS(UPlatformEventRecorder, u"/Script/EngineTests", CLF_None) {
    Builder.Function<&UPlatformEventRecorder::Laptop>(u"Laptop");
    Builder.Function<&UPlatformEventRecorder::Tablet>(u"Tablet");
}

namespace {

class PawnNoiseEmitterTest : public MovementTest {
protected:
    // The box gives the pawn the collision extent that decides which noises count as local.
    // Possessing the pawn gives the emitter a controller to report to; the controller test later
    // takes that controller away.
    void SetUp() override {
        MovementTest::SetUp();
        Pawn = World->SpawnActor<APawn>();
        ASSERT_NE(Pawn, nullptr);
        AddBox(Pawn, FVector(0, 0, 0), FVector(10, 10, 10), false);
        Emitter = NewObject<UPawnNoiseEmitterComponent>(Pawn, UPawnNoiseEmitterComponent::StaticClass());
        Emitter->RegisterComponentWithWorld(World);
        Controller = World->SpawnActor<ANoiseTestController>();
        Controller->Possess(Pawn);
        Other = World->SpawnActor<AActor>();
    }
    // Writes the world clock directly and runs no tick, so the time stored with the next noise is
    // exactly this value.
    void At(float Seconds) { World->TimeSeconds = Seconds; }

    APawn* Pawn = nullptr;
    AController* Controller = nullptr;
    AActor* Other = nullptr;
    UPawnNoiseEmitterComponent* Emitter = nullptr;
};

TEST_F(PawnNoiseEmitterTest, NoisesAtOrNearThePawnAreLocalAndOthersRemote) {
    At(5.0f);
    Emitter->MakeNoise(Other, 0.5f, FVector(500, 0, 0));
    EXPECT_FLOAT_EQ(Emitter->LastNoiseVolume(false), 0.5f);
    EXPECT_FLOAT_EQ(Emitter->LastNoiseTime(false), 5.0f);
    EXPECT_EQ(Emitter->LastRemoteNoisePosition, FVector(500, 0, 0));
    // No noise has been local yet, so the local record still reads zero.
    EXPECT_FLOAT_EQ(Emitter->LastNoiseVolume(true), 0.0f);

    // Another actor's noise inside the pawn's collision radius counts as the pawn's own.
    Emitter->MakeNoise(Other, 0.25f, FVector(1, 0, 0));
    EXPECT_FLOAT_EQ(Emitter->LastNoiseVolume(true), 0.25f);
    // A noise whose instigator is the pawn itself is local even 900 units away. The remote record
    // keeps the earlier 0.5.
    Emitter->MakeNoise(Pawn, 0.75f, FVector(900, 0, 0));
    EXPECT_FLOAT_EQ(Emitter->LastNoiseVolume(true), 0.75f);
    EXPECT_FLOAT_EQ(Emitter->LastNoiseVolume(false), 0.5f);

    // Silence is no noise.
    Emitter->MakeNoise(Other, 0.0f, FVector(500, 0, 0));
    EXPECT_FLOAT_EQ(Emitter->LastNoiseVolume(false), 0.5f);
}

TEST_F(PawnNoiseEmitterTest, AQuieterNoiseReplacesTheLastOnlyOnceItIsOlderThanItsLifetime) {
    struct FCase {
        float SecondTime;
        float SecondLoudness;
        float Remembered;
    };
    // Each case follows a 0.8 noise at time 10. Half a second later, a quieter 0.4 is ignored, an
    // equal 0.8 leaves 0.8, and a louder 0.9 replaces it. At 1.5 seconds even a 0.1 replaces it,
    // so the remembered noise expires somewhere between those two ages.
    const FCase Cases[] = {{10.5f, 0.4f, 0.8f}, {10.5f, 0.8f, 0.8f}, {10.5f, 0.9f, 0.9f}, {11.5f, 0.1f, 0.1f}};
    for (const FCase& Case : Cases) {
        // Clears the remote record so each case starts with nothing remembered; the time of -100
        // puts any earlier noise far in the past.
        Emitter->LastRemoteNoiseVolume = 0.0f;
        Emitter->LastRemoteNoiseTime = -100.0f;
        At(10.0f);
        Emitter->MakeNoise(Other, 0.8f, FVector(500, 0, 0));
        At(Case.SecondTime);
        Emitter->MakeNoise(Other, Case.SecondLoudness, FVector(600, 0, 0));
        EXPECT_FLOAT_EQ(Emitter->LastNoiseVolume(false), Case.Remembered) << Case.SecondTime << " " << Case.SecondLoudness;
    }
}

TEST_F(PawnNoiseEmitterTest, ForwardingANoiseDoesNotSwallowTheNextOne) {
    // Both noises arrive at the same world time, and with compatibility mode on the louder second
    // one must still be recorded.
    ASSERT_TRUE(Emitter->bAIPerceptionSystemCompatibilityMode);
    Emitter->MakeNoise(Other, 0.3f, FVector(500, 0, 0));
    Emitter->MakeNoise(Other, 0.6f, FVector(500, 0, 0));
    EXPECT_FLOAT_EQ(Emitter->LastNoiseVolume(false), 0.6f);
}

TEST_F(PawnNoiseEmitterTest, AControllerHearsThroughItsPawnAndNotWithoutOne) {
    // This emitter is outered to the controller and never registered. It records noises while the
    // controller has a pawn, as the 0.5 below shows.
    UPawnNoiseEmitterComponent* ControllerEars =
        NewObject<UPawnNoiseEmitterComponent>(Controller, UPawnNoiseEmitterComponent::StaticClass());
    ControllerEars->MakeNoise(Other, 0.5f, FVector(500, 0, 0));
    EXPECT_FLOAT_EQ(ControllerEars->LastNoiseVolume(false), 0.5f);

    Controller->UnPossess();
    ControllerEars->MakeNoise(Other, 0.9f, FVector(500, 0, 0));
    // After UnPossess the 0.9 noise leaves the controller's record at 0.5.
    EXPECT_FLOAT_EQ(ControllerEars->LastNoiseVolume(false), 0.5f);
    // An unpossessed pawn has no controller to tell.
    Emitter->MakeNoise(Other, 0.9f, FVector(500, 0, 0));
    EXPECT_FLOAT_EQ(Emitter->LastNoiseVolume(false), 0.0f);
}

TEST_F(PawnNoiseEmitterTest, TheNavigationAgentTakesTheCapsuleSizeAtItsSmallestScale) {
    UCapsuleComponent* Capsule = NewObject<UCapsuleComponent>(Pawn, UCapsuleComponent::StaticClass());
    Capsule->SetCapsuleSize(34.0f, 88.0f);
    // The smallest absolute scale component is the 0.5 of Z. The expected radius is 34 × 0.5 = 17,
    // and the expected height of 88 equals twice 88 × 0.5.
    Capsule->SetWorldScale3D(FVector(1, 2, -0.5f));
    UFloatingPawnMovement* Movement = NewObject<UFloatingPawnMovement>(Pawn, UFloatingPawnMovement::StaticClass());

    Movement->bUpdateNavAgentWithOwnersCollision = false;
    Movement->RefreshNavAgentSize(Capsule);
    // With the flag off, the agent radius stays at its -1 default even though a capsule is passed.
    EXPECT_FLOAT_EQ(Movement->NavAgentProps.AgentRadius, -1.0f);

    Movement->bUpdateNavAgentWithOwnersCollision = true;
    Movement->RefreshNavAgentSize(Capsule);
    EXPECT_FLOAT_EQ(Movement->NavAgentProps.AgentRadius, 17.0f);
    EXPECT_FLOAT_EQ(Movement->NavAgentProps.AgentHeight, 88.0f);
}

TEST_F(PawnNoiseEmitterTest, PlatformModeEventsReachRegisteredComponentsOnly) {
    UPlatformEventsComponent* Events = NewObject<UPlatformEventsComponent>(Pawn, UPlatformEventsComponent::StaticClass());
    UPlatformEventRecorder* Recorder = NewObject<UPlatformEventRecorder>(World, UPlatformEventRecorder::StaticClass());
    // Bound straight into the delegates' invocation lists by function name on the recorder.
    Events->PlatformChangedToLaptopModeDelegate.InvocationList.Add(FScriptBinding(Recorder, FName(u"Laptop")));
    Events->PlatformChangedToTabletModeDelegate.InvocationList.Add(FScriptBinding(Recorder, FName(u"Tablet")));

    FCoreDelegates::OnPlatformChangedLaptopMode.Broadcast(1);
    // Before registration the core broadcast reaches neither count.
    EXPECT_EQ(Recorder->Laptops, 0);

    Events->RegisterComponentWithWorld(World);
    // Of the four mode values, exactly one is reported as laptop and one as tablet; the other two
    // reach neither handler.
    for (const int32 Mode : {1, 2, 0, 7}) FCoreDelegates::OnPlatformChangedLaptopMode.Broadcast(Mode);
    EXPECT_EQ(Recorder->Laptops, 1);
    EXPECT_EQ(Recorder->Tablets, 1);

    Events->UnregisterComponentWorld();
    // Once unregistered, a further broadcast changes no count.
    FCoreDelegates::OnPlatformChangedLaptopMode.Broadcast(2);
    EXPECT_EQ(Recorder->Tablets, 1);

    // The queries agree with each other whatever the machine reports.
    EXPECT_EQ(UPlatformEventsComponent::SupportsConvertibleLaptops(),
              UPlatformEventsComponent::IsInLaptopMode() || UPlatformEventsComponent::IsInTabletMode());
}

} // namespace
