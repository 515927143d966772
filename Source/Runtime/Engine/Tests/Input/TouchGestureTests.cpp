// Touch gestures: a pinch of the first two touches (pressed with 1, repeats with the distance
// ratio, released when the fingers lift) and a flick of one short fast stroke (its direction in
// degrees with Y up).
#include "InputTestFixture.h"

namespace {

// Whether GetKeyEventIndices reported any pressed, repeat or released event for one gesture key;
// the indices themselves are not kept.
struct FGestureEvents {
    bool bPressed = false;
    bool bRepeat = false;
    bool bReleased = false;
};

// Queries the three event kinds in turn into one shared index array, keeping only the boolean
// result of each call.
FGestureEvents GestureEventsOf(const UPlayerInput* Input, const FKey& Gesture) {
    TArray<uint32> Indices;
    FGestureEvents Events;
    Events.bPressed = Input->GetKeyEventIndices(Gesture, IE_Pressed, Indices);
    Events.bRepeat = Input->GetKeyEventIndices(Gesture, IE_Repeat, Indices);
    Events.bReleased = Input->GetKeyEventIndices(Gesture, IE_Released, Indices);
    return Events;
}

} // namespace

TEST_F(InputTest, APinchStartsAtOneAndFollowsTheDistanceOfTheFirstTwoTouches) {
    UPlayerInput* Input = MakeInput();
    AInputReceiverActor* Receiver = MakeReceiver("pinch");
    UInputComponent* Component = MakeComponent(Receiver);
    Component->BindGesture(EKeys::Gesture_Pinch, Receiver, &AInputReceiverActor::OnAxis);
    const TArray<UInputComponent*> Stack = {Component};

    // The touches start 200 apart, so the first pinch frame has a distance ratio of 200 / 200 = 1,
    // and the bound axis receives that value.
    Input->InputTouch(0, ETouchType::Began, FVector2D(100, 100));
    Input->InputTouch(1, ETouchType::Began, FVector2D(300, 100));
    Frame(Input, Stack);
    EXPECT_TRUE(GestureEventsOf(Input, EKeys::Gesture_Pinch).bPressed);
    EXPECT_FLOAT_EQ(Input->GetKeyValue(EKeys::Gesture_Pinch), 1.0f);
    EXPECT_FLOAT_EQ(Receiver->LastAxis, 1.0f);

    // Moving the second touch to x = 400 makes the distance 300, and 300 / 200 = 1.5 is reported
    // as a repeat rather than a new press.
    Input->InputTouch(1, ETouchType::Moved, FVector2D(400, 100));
    Frame(Input, Stack);
    const FGestureEvents Moving = GestureEventsOf(Input, EKeys::Gesture_Pinch);
    EXPECT_TRUE(Moving.bRepeat);
    EXPECT_FALSE(Moving.bPressed);
    EXPECT_FLOAT_EQ(Input->GetKeyValue(EKeys::Gesture_Pinch), 1.5f);
    EXPECT_EQ(Journal, (std::vector<std::string>{"pinch:axis"})) << "bindings hear only the start";

    Input->InputTouch(1, ETouchType::Ended, FVector2D(400, 100));
    Frame(Input, Stack);
    EXPECT_TRUE(GestureEventsOf(Input, EKeys::Gesture_Pinch).bReleased) << "lifting a finger ends the pinch";
    // The first touch is lifted in its own frame so that no touch remains before the second pinch
    // begins.
    Input->InputTouch(0, ETouchType::Ended, FVector2D(100, 100));
    Frame(Input, Stack);

    // The next pinch measures against its own starting distance and is heard again.
    Input->InputTouch(0, ETouchType::Began, FVector2D(0, 0));
    // This pinch starts 50 apart; moving to 100 apart gives 100 / 50 = 2, measured from its own
    // start rather than from the first pinch's 200.
    Input->InputTouch(1, ETouchType::Began, FVector2D(0, 50));
    Frame(Input, Stack);
    Input->InputTouch(1, ETouchType::Moved, FVector2D(0, 100));
    Frame(Input, Stack);
    EXPECT_FLOAT_EQ(Input->GetKeyValue(EKeys::Gesture_Pinch), 2.0f);
    // A second journal entry shows the binding was called again for this pinch's press.
    EXPECT_EQ(Journal.size(), 2u);
}

TEST_F(InputTest, AShortFastStrokeIsAFlickInItsScreenDirection) {
    struct FCase {
        FVector2D End;
        float Seconds;  // per frame, two frames of movement
        bool bFlick;
        float Degrees;
    };
    // Every stroke starts at (100, 500). Right, up the screen (smaller Y), left and down give 0,
    // 90, 180 and 270 degrees because Y counts upward. The same 200-pixel stroke at 0.15 s per
    // frame and an 80-pixel stroke at 0.1 s are both expected to give no flick.
    const FCase Cases[] = {
        {FVector2D(300, 500), 0.1f, true, 0.0f},   {FVector2D(100, 300), 0.1f, true, 90.0f},
        {FVector2D(-100, 500), 0.1f, true, 180.0f}, {FVector2D(100, 700), 0.1f, true, 270.0f},
        {FVector2D(300, 500), 0.15f, false, 0.0f},  {FVector2D(180, 500), 0.1f, false, 0.0f},
    };
    for (const FCase& Case : Cases) {
        SCOPED_TRACE(testing::Message() << Case.End.X << "," << Case.End.Y << " in " << Case.Seconds);
        UPlayerInput* Input = MakeInput();
        Input->InputTouch(0, ETouchType::Began, FVector2D(100, 500));
        Frame(Input, {}, Case.Seconds);
        Input->InputTouch(0, ETouchType::Moved, Case.End);
        Frame(Input, {}, Case.Seconds);
        // A second move to the same point adds a frame of time with no distance before the touch
        // ends.
        Input->InputTouch(0, ETouchType::Moved, Case.End);
        Frame(Input, {}, Case.Seconds);
        Input->InputTouch(0, ETouchType::Ended, Case.End);
        Frame(Input, {}, Case.Seconds);
        EXPECT_EQ(Input->WasKeyJustPressed(EKeys::Gesture_Flick), Case.bFlick);
        if (Case.bFlick) {
            EXPECT_NEAR(Input->GetKeyValue(EKeys::Gesture_Flick), Case.Degrees, 1e-3f);
        }
        EXPECT_EQ(Input->GestureRecognizer.GestureValues.Num(), 0) << "a flick lasts one update";
    }
}

TEST_F(InputTest, GoingFromOneTouchToTwoStartsAPinchAndKeepsTheStrokeTiming) {
    UPlayerInput* Input = MakeInput();
    Input->InputTouch(0, ETouchType::Began, FVector2D(0, 0));
    Frame(Input, {}, 0.05f);
    Input->InputTouch(0, ETouchType::Moved, FVector2D(10, 0));
    Frame(Input, {}, 0.05f);
    // Two 0.05 s frames have passed but only 0.05 s is counted, so the frame in which the touch
    // began adds no stroke time.
    EXPECT_FLOAT_EQ(Input->GestureRecognizer.SingleTouchTime, 0.05f);
    Input->InputTouch(1, ETouchType::Began, FVector2D(10, 100));
    Frame(Input, {}, 0.05f);
    EXPECT_TRUE(Input->WasKeyJustPressed(EKeys::Gesture_Pinch));
    // The frame in which the second touch lands starts the pinch without advancing or resetting
    // the stroke timer.
    EXPECT_FLOAT_EQ(Input->GestureRecognizer.SingleTouchTime, 0.05f);

    // Two fingers landing on one point have no distance to compare against.
    UPlayerInput* Stacked = MakeInput();
    // Both touches start at one point, so the starting distance is zero; the pinch value is
    // expected to stay at 1 instead of becoming a ratio against zero.
    Stacked->InputTouch(0, ETouchType::Began, FVector2D(5, 5));
    Stacked->InputTouch(1, ETouchType::Began, FVector2D(5, 5));
    Frame(Stacked, {});
    Stacked->InputTouch(1, ETouchType::Moved, FVector2D(50, 5));
    Frame(Stacked, {});
    EXPECT_FLOAT_EQ(Stacked->GetKeyValue(EKeys::Gesture_Pinch), 1.0f);
}
