// Interp-to movement along control points over a real physics scene: the path data, each
// behaviour at the ends of the path (one shot, loop reset, ping-pong, with and without
// sub-steps), and blocking hits that stop or pause the movement.
#include "MovementTestFixture.h"

#include "Components/InterpToMovementComponent.h"
#include "UObject/NativeClass.h"

#include <string>
#include <vector>

// Writes the name of each event the component raises, with its time.
class UInterpToEventRecorder : public UObject {
    // The function names registered for this class below must match the handler strings that
    // Listen passes, or that event's binding names no function of the recorder.
    DECLARE_OBJECT_CLASS(UInterpToEventRecorder, UObject)
public:
    void Reverse() { Record("reverse"); }
    void Stop() { Record("stop"); }
    void WaitBegin() { Record("wait begin"); }
    void WaitEnd() { Record("wait end"); }
    void Reset() { Record("reset"); }
    // Entries are appended in call order, so tests compare whole sequences and a repeated event
    // shows up twice.
    void Record(const char* Name) { Events.push_back(Name); }
    std::vector<std::string> Events;
};

IMPLEMENT_OBJECT_CLASS(UInterpToEventRecorder, u"/Script/EngineTests", CLF_None) {
    Builder.Function<&UInterpToEventRecorder::Reverse>(u"Reverse");
    Builder.Function<&UInterpToEventRecorder::Stop>(u"Stop");
    Builder.Function<&UInterpToEventRecorder::WaitBegin>(u"WaitBegin");
    Builder.Function<&UInterpToEventRecorder::WaitEnd>(u"WaitEnd");
    Builder.Function<&UInterpToEventRecorder::Reset>(u"Reset");
}

namespace {

using FEvents = std::vector<std::string>;

void ExpectInterpLocationNear(const FVector& Actual, const FVector& Expected) {
    // A tolerance of 0.01 per axis absorbs float error from interpolating along the path and from
    // the sweeps.
    EXPECT_NEAR(Actual.X, Expected.X, 0.01f);
    EXPECT_NEAR(Actual.Y, Expected.Y, 0.01f);
    EXPECT_NEAR(Actual.Z, Expected.Z, 0.01f);
}

class InterpToMovementTest : public MovementTest {
protected:
    // The mover's box has half extent 5 and is the actor's first box, so it becomes its root; its
    // body stays outside the physics scene so sweeps see only walls. The component is registered
    // before it is bound to the box, and every one of the five delegates is bound to the recorder,
    // so each test sees every event.
    void SetUp() override {
        MovementTest::SetUp();
        Mover = World->SpawnActor<AActor>();
        Box = AddBox(Mover, FVector(0, 0, 0), FVector(5, 5, 5), false);
        Interp = NewObject<UInterpToMovementComponent>(Mover, UInterpToMovementComponent::StaticClass());
        Interp->RegisterComponentWithWorld(World);
        Interp->SetUpdatedComponent(Box);
        Recorder = NewObject<UInterpToEventRecorder>(World, UInterpToEventRecorder::StaticClass());
        Listen(Interp->OnInterpToReverse, u"Reverse");
        Listen(Interp->OnInterpToStop, u"Stop");
        Listen(Interp->OnWaitBeginDelegate, u"WaitBegin");
        Listen(Interp->OnWaitEndDelegate, u"WaitEnd");
        Listen(Interp->OnResetDelegate, u"Reset");
    }
    void Listen(FOnInterpToEventDelegate& Event, const TCHAR* Handler) {
        // The binding is by object and function name; it resolves through the names registered for
        // the recorder class.
        Event.InvocationList.Add(FScriptBinding(Recorder, FName(Handler)));
    }
    // The L-shaped path (0,0,0) -> (100,0,0) -> (100,300,0), relative to the start.
    void StartOnLPath(EInterpToBehaviourType Behaviour) {
        // The control points are offsets from the box's location when play starts, and play is
        // started only after they are appended.
        Interp->BehaviourType = Behaviour;
        for (const FVector& Point : {FVector(0, 0, 0), FVector(100, 0, 0), FVector(100, 300, 0)}) Interp->AppendControlPoint(Point);
        Interp->StartComponentPlay();
    }
    // Drives the component's tick directly, so each test controls the exact time step.
    void Tick(float DeltaTime) { Interp->TickComponent(DeltaTime, LEVELTICK_All, Interp->PrimaryComponentTick); }
    FVector Location() const { return Box->GetComponentLocation(); }

    AActor* Mover = nullptr;
    UTestBoxComponent* Box = nullptr;
    UInterpToMovementComponent* Interp = nullptr;
    UInterpToEventRecorder* Recorder = nullptr;
};

TEST_F(InterpToMovementTest, ThePathIsParameterisedByDistance) {
    Box->SetWorldLocation(FVector(10, 20, 30));
    StartOnLPath(EInterpToBehaviourType::OneShot);

    // The segments are 100 and 300 long, 400 in all; each share is length over total (0.25, 0.75),
    // start times add up the shares (0, 0.25, 1.0), and the last point has no segment.
    EXPECT_FLOAT_EQ(Interp->PathLength, 400.0f);
    const float Lengths[] = {100, 300, 0}, Shares[] = {0.25f, 0.75f, 0}, Starts[] = {0, 0.25f, 1.0f};
    for (int32 Index = 0; Index < 3; ++Index) {
        EXPECT_FLOAT_EQ(Interp->ControlPoints[Index].SegmentLength, Lengths[Index]);
        EXPECT_FLOAT_EQ(Interp->ControlPoints[Index].Percentage, Shares[Index]);
        EXPECT_FLOAT_EQ(Interp->ControlPoints[Index].StartTime, Starts[Index]);
    }
    ExpectInterpLocationNear(Location(), FVector(10, 20, 30));
    // Time 0.5 is a third of the way into the second segment, 100 of its 300 units, so the offset
    // is (100, 100, 0) from (10, 20, 30).
    ExpectInterpLocationNear(Location() + Interp->PathMoveDelta(0.5f), FVector(110, 120, 30));
    ExpectInterpLocationNear(Location() + Interp->PathMoveDelta(1.0f), FVector(110, 320, 30));

    // Time runs at 1 / Duration.
    Interp->Duration = 2.0f;
    // Play is restarted so the 2-second duration applies; a 0.5 s tick then advances time by 0.5 /
    // 2 = 0.25, exactly the end of the first segment.
    Interp->StartComponentPlay();
    Tick(0.5f);
    EXPECT_FLOAT_EQ(Interp->CurrentTime, 0.25f);
    ExpectInterpLocationNear(Location(), FVector(110, 20, 30));
}

TEST_F(InterpToMovementTest, OneShotStopsExactlyOnTheLastPointOnce) {
    StartOnLPath(EInterpToBehaviourType::OneShot);
    Tick(0.5f);
    EXPECT_TRUE(Recorder->Events.empty());
    // Two ticks of 0.5 make time 1.0, the end of the path; the third tick shows the stop event
    // fires once and the box stays on the last point.
    Tick(0.5f);
    EXPECT_EQ(Recorder->Events, FEvents{"stop"});
    EXPECT_TRUE(Interp->bFinished);
    ExpectInterpLocationNear(Location(), FVector(100, 300, 0));

    Tick(0.5f);
    EXPECT_EQ(Recorder->Events, FEvents{"stop"});
    ExpectInterpLocationNear(Location(), FVector(100, 300, 0));
}

TEST_F(InterpToMovementTest, LoopResetStartsAgainFromTheFirstPoint) {
    StartOnLPath(EInterpToBehaviourType::Loop_Reset);
    Tick(0.5f);
    Tick(0.5f);
    // Reaching the end under loop reset raises only reset, with time back at 0, not past it.
    EXPECT_EQ(Recorder->Events, FEvents{"reset"});
    EXPECT_FLOAT_EQ(Interp->CurrentTime, 0.0f);
    Tick(0.125f);
    // Time 0.125 of a 400-unit path is 50 units, halfway along the first segment.
    ExpectInterpLocationNear(Location(), FVector(50, 0, 0));
    EXPECT_FALSE(Interp->bFinished);
}

TEST_F(InterpToMovementTest, PingPongReversesAtTheEndWithAndWithoutSubSteps) {
    struct FCase {
        bool bSubSteps;
        float StartTime;
        float StartDirection;
        FEvents Events;
        float EndTime;
        float EndDirection;
    };
    const FCase Cases[] = {
        // The look-ahead of a whole tick passes the end: the event, then time runs back.
        {false, 0.9f, 1.0f, {"reverse"}, 0.7f, -1.0f},
        // No 0.05 look-ahead passes the end; the time update mirrors 1.1 about it.
        {true, 0.9f, 1.0f, {}, 0.9f, -1.0f},
        // The same about the start: -0.1 becomes 0.1 going forwards.
        {true, 0.1f, -1.0f, {}, 0.1f, 1.0f},
    };
    // All cases share one started component; each overwrites time and direction and clears the
    // recorded events, so no state carries between cases.
    StartOnLPath(EInterpToBehaviourType::PingPong);
    for (const FCase& Case : Cases) {
        Recorder->Events.clear();
        Interp->bForceSubStepping = Case.bSubSteps;
        Interp->CurrentTime = Case.StartTime;
        Interp->TravelDirection = Case.StartDirection;
        Tick(0.2f);
        EXPECT_EQ(Recorder->Events, Case.Events) << Case.StartTime;
        EXPECT_NEAR(Interp->CurrentTime, Case.EndTime, 1e-5f) << Case.StartTime;
        EXPECT_EQ(Interp->TravelDirection, Case.EndDirection) << Case.StartTime;
    }
}

TEST_F(InterpToMovementTest, AOneShotThatHitsAWallStopsAndLetsGoOfItsComponent) {
    // The box's near face starts at X = 5 and would travel 100 units along X in half the path
    // time; the wall face at 60 stops it, so its front face X + 5 ends just short of 60.
    AddWallAtX(60.0f);
    StartOnLPath(EInterpToBehaviourType::OneShot);
    Tick(0.5f);

    EXPECT_EQ(Recorder->Events, FEvents{"stop"});
    EXPECT_TRUE(Interp->bFinished);
    EXPECT_EQ(Interp->UpdatedComponent, nullptr);
    EXPECT_LT(Location().X + 5.0f, 60.0f);
    EXPECT_GT(Location().X + 5.0f, 58.0f);
}

TEST_F(InterpToMovementTest, PauseOnImpactWaitsWithTimeFrozenUntilTheWayIsFree) {
    UTestBoxComponent* Wall = AddWallAtX(60.0f);
    Interp->bPauseOnImpact = true;
    StartOnLPath(EInterpToBehaviourType::OneShot);

    // Both ticks are blocked by the wall; time stays at 0 instead of keeping the blocked advance.
    Tick(0.25f);
    Tick(0.25f);
    EXPECT_EQ(Recorder->Events, FEvents{"wait begin"});
    EXPECT_TRUE(Interp->bPaused);
    EXPECT_FLOAT_EQ(Interp->CurrentTime, 0.0f);

    // Terminating the wall's body takes it out of the scene, so the next sweep is free.
    Wall->BodyInstance.TermBody();
    Tick(0.25f);
    EXPECT_EQ(Recorder->Events, (FEvents{"wait begin", "wait end"}));
    EXPECT_FALSE(Interp->bPaused);
    // From the frozen time 0, one free 0.25 tick reaches the end of the first segment at (100, 0,
    // 0).
    EXPECT_FLOAT_EQ(Interp->CurrentTime, 0.25f);
    ExpectInterpLocationNear(Location(), FVector(100, 0, 0));
}

TEST_F(InterpToMovementTest, AZeroTickOnlyPushesTheVelocity) {
    StartOnLPath(EInterpToBehaviourType::OneShot);
    Interp->Velocity = FVector(1, 2, 3);
    // With a zero step, the tick copies Velocity to the box and nothing else: time stays put and
    // no event fires.
    Tick(0.0f);
    EXPECT_EQ(Box->ComponentVelocity, FVector(1, 2, 3));
    EXPECT_FLOAT_EQ(Interp->CurrentTime, 0.0f);
    EXPECT_TRUE(Recorder->Events.empty());
}

} // namespace
