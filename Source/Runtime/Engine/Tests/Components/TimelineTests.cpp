// Timelines: events at the edges of their windows in both directions, looping wraps, length
// modes, position setters, tracks writing values and the component's tick; timeline templates'
// generated names.
#include "ComponentTestFixture.h"

#include "Components/TimelineComponent.h"
#include "Components/TimelineTemplate.h"
#include "Curves/CurveFloat.h"
#include "Curves/CurveLinearColor.h"
#include "Curves/CurveVector.h"
#include "UObject/NativeClass.h"
#include "UObject/NumericProperty.h"
#include "UObject/StructProperty.h"

// Receives a timeline's callbacks and properties, noting each call.
class UTimelineListener : public UObject {
    // Registers the class with the object system, so timeline delegates and tracks can find its
    // functions and properties by name.
    DECLARE_OBJECT_CLASS(UTimelineListener, UObject)
public:
    void EventA() { Journal.push_back("A@" + Stamp()); }
    void EventB() { Journal.push_back("B@" + Stamp()); }
    void Updated() { ++Updates; }
    void Finished() { Journal.push_back("finished"); }
    void TakeFloat(float Output) { LastFloat = Output; }
    void TakeVector(FVector Output) { LastVector = Output; }
    // Rounds the timeline's position to hundredths by adding 0.5 before truncating, so 0.7 gives
    // "70" and 2.0 gives "200". It gives -1 when no timeline is attached.
    std::string Stamp() const { return std::to_string(int(Timeline ? Timeline->Position * 100.0f + 0.5f : -1)); }

    float Alpha = 0.0f;
    FVector Offset = FVector(0.0f, 0.0f, 0.0f);
    // Tint, Offset, Alpha and Direction are written by name through the timeline's property-set
    // object.
    FLinearColor Tint;
    // Starts at 7 so that a write of either direction value is visible.
    uint8 Direction = 7;
    // An int32 registered under a name a float track targets; the tracks test expects it to stay
    // 0.
    int32 WrongKind = 0;
    // -1 marks that TakeFloat was never called.
    float LastFloat = -1.0f;
    FVector LastVector = FVector(0.0f, 0.0f, 0.0f);
    int32 Updates = 0;
    std::vector<std::string> Journal;
    // Not owned. Stamp reads this timeline's position, so it must point at whichever timeline is
    // firing the events.
    const FTimeline* Timeline = nullptr;
};

// TakeFloat and TakeVector declare their parameter as "Output", so the timeline's float and vector
// delegates can call them by name.
IMPLEMENT_OBJECT_CLASS(UTimelineListener, u"/Script/EngineTests", CLF_None) {
    Builder.Property(u"Alpha", &UTimelineListener::Alpha);
    Builder.Property(u"Offset", &UTimelineListener::Offset);
    Builder.Property(u"Tint", &UTimelineListener::Tint);
    Builder.Property(u"Direction", &UTimelineListener::Direction);
    Builder.Property(u"WrongKind", &UTimelineListener::WrongKind);
    Builder.Function<&UTimelineListener::EventA>(u"EventA");
    Builder.Function<&UTimelineListener::EventB>(u"EventB");
    Builder.Function<&UTimelineListener::Updated>(u"Updated");
    Builder.Function<&UTimelineListener::Finished>(u"Finished");
    Builder.Function<&UTimelineListener::TakeFloat>(u"TakeFloat", FNF_None, u"Output");
    Builder.Function<&UTimelineListener::TakeVector>(u"TakeVector", FNF_None, u"Output");
}

namespace {

// Drives a bare FTimeline by hand through TickTimeline. Only the component test at the end goes
// through a registered component and frames.
class TimelineTest : public ComponentTest {
protected:
    // TL_TimelineLength makes the Length field the timeline's length. The post-update and finished
    // callbacks go to the listener, which counts and journals them.
    void SetUp() override {
        ComponentTest::SetUp();
        Listener = NewObject<UTimelineListener>(Actor);
        Listener->Timeline = &Timeline;
        Timeline.LengthMode = TL_TimelineLength;
        Timeline.SetPropertySetObject(Listener);
        Timeline.SetTimelinePostUpdateFunc(FOnTimelineEvent(Listener, FName(u"Updated")));
        Timeline.SetTimelineFinishedFunc(FOnTimelineEvent(Listener, FName(u"Finished")));
    }
    // Binds the event by function name on the listener, so the name must match one registered
    // above.
    void AddEvent(float Time, const TCHAR* Function) { Timeline.AddEvent(Time, FOnTimelineEvent(Listener, FName(Function))); }
    template <typename T>
    T* MakeCurve() {
        // Curves are created inside the listener, so they share its lifetime.
        return NewObject<T>(Listener);
    }
    FTimeline Timeline;
    UTimelineListener* Listener = nullptr;
};

using FJournal = std::vector<std::string>;

TEST_F(TimelineTest, ForwardEventsFireFromTheStartAndExactlyAtTheEnd) {
    Timeline.Length = 2.0f;
    AddEvent(0.0f, u"EventA");
    AddEvent(2.0f, u"EventB");
    Timeline.Play();
    Timeline.TickTimeline(0.5f);
    // The window from 0 to 0.5 includes its start, so the event at 0 fires. Its stamp is 50
    // because the position has already moved when events fire.
    EXPECT_EQ(Listener->Journal, FJournal({"A@50"}));
    Timeline.TickTimeline(1.5f);
    EXPECT_EQ(Listener->Journal, FJournal({"A@50", "B@200"}));
    // Landing exactly on the end of a non-looping timeline fires the end event but neither stops
    // nor reports finished on this tick. Updates counts one post-update per tick.
    EXPECT_TRUE(Timeline.IsPlaying());
    EXPECT_EQ(Listener->Updates, 2);
}

TEST_F(TimelineTest, BackwardWindowsHoldTheirStartAndZero) {
    Timeline.Length = 2.0f;
    AddEvent(1.5f, u"EventA");
    AddEvent(0.5f, u"EventB");
    AddEvent(0.0f, u"EventA");
    Timeline.SetNewTime(1.5f);
    Timeline.Reverse();
    Timeline.TickTimeline(1.0f); // 1.5 -> 0.5: the start fires, the end does not
    EXPECT_EQ(Listener->Journal, FJournal({"A@50"}));
    Timeline.TickTimeline(1.0f); // 0.5 -> 0 (clamped): 0.5 and the event at 0
    // Events fire in array order (0.5 before 0), then finished. The stamps read 0 because the
    // position is already clamped.
    EXPECT_EQ(Listener->Journal, FJournal({"A@50", "B@0", "A@0", "finished"}));
    EXPECT_FALSE(Timeline.IsPlaying());
    EXPECT_EQ(Timeline.Position, 0.0f);
}

TEST_F(TimelineTest, LoopingWrapFiresOnlyThePartialPassesAndNeverFinishes) {
    Timeline.Length = 1.0f;
    Timeline.SetLooping(true);
    AddEvent(0.1f, u"EventA");
    AddEvent(0.5f, u"EventB");
    AddEvent(1.0f, u"EventA");
    AddEvent(0.9f, u"EventB");
    // With both flags false the move to 0.2 fires nothing, so the event at 0.1 stays silent.
    Timeline.SetPlaybackPosition(0.2f, false, false);
    Timeline.Play();
    Timeline.TickTimeline(2.5f);
    // 0.2 + 2.5 = 2.7, and wrapping by the length of 1 twice leaves 0.7.
    EXPECT_FLOAT_EQ(Timeline.Position, 0.7f);
    // Array order inside each window: 0.5, 1.0 and 0.9 up to the end, then 0.1 and 0.5 from
    // the start; the whole pass in between fires nothing.
    EXPECT_EQ(Listener->Journal, FJournal({"B@100", "A@100", "B@100", "A@70", "B@70"}));
    EXPECT_TRUE(Timeline.IsPlaying());
}

TEST_F(TimelineTest, PlayRateScalesAndANegativeRatePlaysAgainstTheDirection) {
    Timeline.Length = 4.0f;
    Timeline.SetNewTime(2.0f);
    Timeline.SetPlayRate(2.0f);
    Timeline.Play();
    Timeline.TickTimeline(0.5f);
    // A rate of 2 doubles the step: 0.5 * 2 = 1, so 2 becomes 3.
    EXPECT_EQ(Timeline.Position, 3.0f);
    Timeline.SetPlayRate(-1.0f);
    Timeline.TickTimeline(0.5f);
    EXPECT_EQ(Timeline.Position, 2.5f);
    Timeline.TickTimeline(5.0f);
    // 2.5 - 5 clamps at 0, and reaching the start while still playing forward reports finished.
    EXPECT_EQ(Timeline.Position, 0.0f);
    EXPECT_EQ(Listener->Journal, FJournal({"finished"}));
}

TEST_F(TimelineTest, LengthComesFromTheModeAndPositionSettersClamp) {
    UCurveFloat* Curve = MakeCurve<UCurveFloat>();
    Curve->FloatCurve.AddKey(0.0f, 0.0f);
    Curve->FloatCurve.AddKey(3.0f, 1.0f);
    AddEvent(2.0f, u"EventA");
    Timeline.Length = 1.5f;
    EXPECT_EQ(Timeline.GetTimelineLength(), 1.5f);
    Timeline.SetTimelineLengthMode(TL_LastKeyFrame);
    // In last-keyframe mode the length is the latest event or key time: first the event at 2, then
    // the curve's key at 3 once its track is added.
    EXPECT_EQ(Timeline.GetTimelineLength(), 2.0f);
    Timeline.AddInterpFloat(Curve, FOnTimelineFloat());
    EXPECT_EQ(Timeline.GetTimelineLength(), 3.0f);
    Timeline.LengthMode = ETimelineLengthMode(9);
    EXPECT_EQ(Timeline.GetTimelineLength(), 0.0f);

    struct FCase {
        float Start;
        bool bSetLength; // else SetNewTime
        float Value;
        float Expected;
    };
    // SetTimelineLength puts a position past the new length just under it, and never below zero:
    // 0.5 gives 0.4999, while 0.00005 gives 0. A position of 0.2 already inside the new length is
    // left alone. LengthMode is still 9 here, yet SetNewTime(9) gives 1.5, so the clamp follows
    // the Length field rather than GetTimelineLength's 0.
    const FCase Cases[] = {
        {1.0f, true, 0.5f, 0.4999f}, {1.0f, true, 0.00005f, 0.0f}, {0.2f, true, 0.5f, 0.2f},
        {1.0f, false, -3.0f, 0.0f},  {1.0f, false, 9.0f, 1.5f},
    };
    for (const FCase& Case : Cases) {
        Timeline.Length = 1.5f;
        Timeline.Position = Case.Start;
        Case.bSetLength ? Timeline.SetTimelineLength(Case.Value) : Timeline.SetNewTime(Case.Value);
        EXPECT_FLOAT_EQ(Timeline.Position, Case.Expected) << Case.Start << " " << Case.Value;
    }
    // Neither setter fires events.
    EXPECT_TRUE(Listener->Journal.empty());
}

TEST_F(TimelineTest, TracksCallTheirFunctionsAndWriteMatchingProperties) {
    UCurveFloat* Float = MakeCurve<UCurveFloat>();
    Float->FloatCurve.AddKey(0.0f, 0.0f);
    Float->FloatCurve.AddKey(2.0f, 1.0f);
    UCurveVector* Vector = MakeCurve<UCurveVector>();
    Vector->FloatCurves[2].AddKey(0.0f, 10.0f);
    UCurveLinearColor* Color = MakeCurve<UCurveLinearColor>();
    Color->FloatCurves[1].AddKey(0.0f, 0.25f);
    Timeline.AddInterpFloat(Float, FOnTimelineFloat(Listener, FName(u"TakeFloat")), FName(u"Alpha"));
    Timeline.AddInterpFloat(Float, FOnTimelineFloat(), FName(u"WrongKind"));
    Timeline.AddInterpVector(Vector, FOnTimelineVector(Listener, FName(u"TakeVector")), FName(u"Offset"));
    Timeline.AddInterpLinearColor(Color, FOnTimelineLinearColor(), FName(u"Tint"));
    float NativeValue = -1.0f;
    Timeline.InterpFloats[0].InterpFuncStatic.BindLambda([&NativeValue](float Value) { NativeValue = Value; });
    Timeline.SetDirectionPropertyName(FName(u"Direction"));

    // The float curve runs from 0 at time 0 to 1 at time 2, so position 1 gives 0.5 to the Alpha
    // property, TakeFloat and the bound lambda. The vector and colour curves have one keyed
    // channel each, so the unkeyed channels stay 0 and the colour's alpha stays 1.
    Timeline.SetPlaybackPosition(1.0f, true);
    EXPECT_EQ(Listener->Alpha, 0.5f);
    EXPECT_EQ(Listener->LastFloat, 0.5f);
    EXPECT_EQ(NativeValue, 0.5f);
    // A float track aimed at an int32 property writes nothing.
    EXPECT_EQ(Listener->WrongKind, 0);
    EXPECT_EQ(Listener->Offset, FVector(0.0f, 0.0f, 10.0f));
    EXPECT_EQ(Listener->LastVector, FVector(0.0f, 0.0f, 10.0f));
    EXPECT_EQ(Listener->Tint, FLinearColor(0.0f, 0.25f, 0.0f, 1.0f));
    EXPECT_EQ(Listener->Direction, ETimelineDirection::Forward);
    Timeline.Reverse();
    Timeline.SetPlaybackPosition(0.5f, false, false);
    EXPECT_EQ(Listener->Direction, ETimelineDirection::Backward);
    // The second SetPlaybackPosition still wrote the direction but added no update, so only the
    // first call counted.
    EXPECT_EQ(Listener->Updates, 1);

    // A dead property-set object only silences the property writes.
    Listener->MarkPendingKill();
    Timeline.SetPlaybackPosition(2.0f, false);
    // Alpha keeps the 0.25 written at position 0.5 rather than the 1.0 that position 2 would give.
    EXPECT_EQ(Listener->Alpha, 0.25f);
}

TEST_F(TimelineTest, ComponentTicksWhileActiveAndDeactivatesOnceStopped) {
    UTimelineComponent* Component = NewObject<UTimelineComponent>(Actor);
    // Ticks before physics.
    EXPECT_EQ(Component->PrimaryComponentTick.TickGroup, TG_PrePhysics);
    EXPECT_TRUE(Component->PrimaryComponentTick.bCanEverTick);
    Component->RegisterComponentWithWorld(World);
    FTimeline& Own = Component->TheTimeline;
    Own.LengthMode = TL_TimelineLength;
    Own.Length = 0.25f;
    Own.SetTimelineFinishedFunc(FOnTimelineEvent(Listener, FName(u"Finished")));
    Listener->Timeline = &Own;
    Component->PlayFromStart();
    EXPECT_TRUE(Component->IsActive());
    Frame(0.1f);
    EXPECT_FLOAT_EQ(Component->GetPlaybackPosition(), 0.1f);
    Frame(0.5f);
    // 0.1 + 0.5 passes the length of 0.25, so the position clamps there, finished fires and the
    // component deactivates.
    EXPECT_EQ(Component->GetPlaybackPosition(), 0.25f);
    EXPECT_EQ(Listener->Journal, FJournal({"finished"}));
    EXPECT_FALSE(Component->IsActive());
    Frame(0.1f);
    // Once inactive it no longer ticks, so finished is not journalled again.
    EXPECT_EQ(Listener->Journal.size(), 1u);

    Component->ReverseFromEnd();
    EXPECT_TRUE(Component->IsReversing());
    Frame(0.05f);
    // Reversing from the end at 0.25 steps back 0.05 to 0.2.
    EXPECT_FLOAT_EQ(Component->GetPlaybackPosition(), 0.2f);
    Component->Stop();
    Frame(0.05f);
    EXPECT_FALSE(Component->IsActive());
    // SetPlaybackPosition is registered on the component's class and can be looked up by name.
    EXPECT_NE(UTimelineComponent::StaticClass()->FindFunctionNamed(FName(u"SetPlaybackPosition")), nullptr);
}

TEST(TimelineTemplate, NamesItsGeneratedFunctionsAndProperties) {
    // Runs without the component fixture, so it starts the object system itself.
    EngineTest::StartObjectSystem();
    UTimelineTemplate* Door = NewObject<UTimelineTemplate>(GetTransientPackageObject(), UTimelineTemplate::StaticClass(),
                                                           FName(u"Door_TEMPLATE"));
    // A new template defaults to a length of 5 in TL_TimelineLength mode and gets a valid guid.
    EXPECT_EQ(Door->TimelineLength, 5.0f);
    EXPECT_EQ(Door->LengthMode, TL_TimelineLength);
    EXPECT_TRUE(Door->TimelineGuid.IsValid());
    // A fixed guid makes the generated names predictable: each of its four parts is written as 8
    // uppercase hex digits.
    Door->TimelineGuid = FGuid(0xAB, 1, 0xFFFFFFFF, 2);
    Door->EventTracks.AddDefaulted();
    Door->EventTracks[0].TrackName = FName(u"Knock");
    // The "_TEMPLATE" suffix is dropped from the object name, leaving "Door" as the prefix.
    EXPECT_EQ(Door->GetUpdateFunctionName(), FName(u"Door__UpdateFunc"));
    EXPECT_EQ(Door->GetFinishedFunctionName(), FName(u"Door__FinishedFunc"));
    EXPECT_EQ(Door->GetEventTrackFunctionName(0), FName(u"Door__Knock__EventFunc"));
    EXPECT_EQ(Door->GetDirectionPropertyName(), FName(u"Door__Direction_000000AB00000001FFFFFFFF00000002"));
    // In the track name, the hyphen and the space become underscores before the guid is appended.
    EXPECT_EQ(Door->GetTrackPropertyName(FName(u"Swing-Open now")), FName(u"Door_Swing_Open_now_000000AB00000001FFFFFFFF00000002"));
    // A leading digit and the dot are each replaced by an underscore.
    EXPECT_EQ(UTimelineTemplate::SanitizePropertyName(u"9a.b"), FString(u"_a_b"));

    UTimelineTemplate* Gate = NewObject<UTimelineTemplate>(GetTransientPackageObject(), UTimelineTemplate::StaticClass(),
                                                           FName(u"Gate"));
    // A name without the suffix is used as it stands, and each new template gets its own guid.
    EXPECT_EQ(Gate->GetUpdateFunctionName(), FName(u"Gate__UpdateFunc"));
    EXPECT_NE(Gate->TimelineGuid, Door->TimelineGuid);
}

} // namespace
