// The input stack run: chords masking chords, consumption down the stack, blocking, pause,
// paired actions, axis sums and the order delegates are called in.
#include "InputTestFixture.h"

#include <gtest/gtest.h>

namespace {
using FJournal = std::vector<std::string>;
// Action and axis names shared by the tests; the name put in Settings mappings and the name given
// to BindAction or BindAxis must be equal for a binding to match.
const FName Save(u"Save");
const FName Fire(u"Fire");
const FName MoveForward(u"MoveForward");
} // namespace

// Save is mapped to Ctrl+S, and the same component also binds plain S. A Ctrl+S press must reach
// only the action binding ("r:pressed"), and a plain S press only the key binding ("r:other").
TEST_F(InputTest, ModifiedChordMasksThePlainOne) {
    Settings->ActionMappings = {FInputActionKeyMapping(Save, EKeys::S, false, true)};
    // Each pass makes a new player input, receiver and component, so the Ctrl held in the first
    // pass is not seen in the second.
    for (bool bCtrl : {true, false}) {
        SCOPED_TRACE(bCtrl);
        Journal.clear();
        UPlayerInput* Input = MakeInput();
        AInputReceiverActor* Receiver = MakeReceiver("r");
        UInputComponent* Component = MakeComponent(Receiver);
        Component->BindAction(Save, IE_Pressed, Receiver, &AInputReceiverActor::OnPressed);
        Component->BindKey(FInputChord(EKeys::S), IE_Pressed, Receiver, &AInputReceiverActor::OnOther);
        if (bCtrl) {
            // Ctrl goes down in a frame of its own, so it is already held when S arrives in the
            // next frame.
            Press(Input, EKeys::LeftControl);
            Frame(Input, {Component});
        }
        Press(Input, EKeys::S);
        Frame(Input, {Component});
        EXPECT_EQ(Journal, (FJournal{bCtrl ? "r:pressed" : "r:other"}));
    }
}

TEST_F(InputTest, ConsumptionHidesKeysFromLowerComponentsOnly) {
    UPlayerInput* Input = MakeInput();
    AInputReceiverActor* Low = MakeReceiver("low");
    AInputReceiverActor* High = MakeReceiver("high");
    UInputComponent* LowComponent = MakeComponent(Low);
    UInputComponent* HighComponent = MakeComponent(High);
    LowComponent->BindKey(FInputChord(EKeys::S), IE_Pressed, Low, &AInputReceiverActor::OnPressed);
    HighComponent->BindKey(FInputChord(EKeys::S), IE_Pressed, High, &AInputReceiverActor::OnPressed);
    HighComponent->BindKey(FInputChord(EKeys::S), IE_Pressed, High, &AInputReceiverActor::OnOther);
    Press(Input, EKeys::S);
    // The stack runs from its last entry down, so High sees S first. The nullptr entry in the
    // middle is passed over without ending the run.
    Frame(Input, {LowComponent, nullptr, HighComponent});
    // Both of High's bindings on S run, in the order they were bound. The key is then consumed, so
    // Low's binding never runs.
    EXPECT_EQ(Journal, (FJournal{"high:pressed", "high:other"}));

    // A pressed binding runs once per press of the frame.
    Journal.clear();
    // S is still down from the earlier frame, so it is released first. The two press and release
    // pairs that follow in one frame give two calls, not one.
    Release(Input, EKeys::S);
    Press(Input, EKeys::S);
    Release(Input, EKeys::S);
    Press(Input, EKeys::S);
    Frame(Input, {LowComponent});
    EXPECT_EQ(Journal, (FJournal{"low:pressed", "low:pressed"}));
}

// Key events reach their bindings in the order the events came in: A on the bottom component runs
// before B on the top one. Axis delegates run after all key events. "b:axis" is expected although
// W was never pressed, so an axis binding is called each frame even at zero.
TEST_F(InputTest, DelegatesRunInEventOrderThenAxes) {
    Settings->AxisMappings = {FInputAxisKeyMapping(MoveForward, EKeys::W, 1.0f)};
    UPlayerInput* Input = MakeInput();
    AInputReceiverActor* First = MakeReceiver("a");
    AInputReceiverActor* Second = MakeReceiver("b");
    UInputComponent* Bottom = MakeComponent(First);
    UInputComponent* Top = MakeComponent(Second);
    Bottom->BindKey(FInputChord(EKeys::A), IE_Pressed, First, &AInputReceiverActor::OnPressed);
    Top->BindKey(FInputChord(EKeys::B), IE_Pressed, Second, &AInputReceiverActor::OnPressed);
    Top->BindAxis(MoveForward, Second, &AInputReceiverActor::OnAxis);
    Press(Input, EKeys::A);
    Press(Input, EKeys::B);
    Frame(Input, {Bottom, Top});
    EXPECT_EQ(Journal, (FJournal{"a:pressed", "b:pressed", "b:axis"}));
}

TEST_F(InputTest, BlockingComponentSilencesEverythingBelow) {
    Settings->AxisMappings = {FInputAxisKeyMapping(MoveForward, EKeys::W, 1.0f)};
    UPlayerInput* Input = MakeInput();
    AInputReceiverActor* Low = MakeReceiver("low");
    UInputComponent* LowComponent = MakeComponent(Low);
    LowComponent->BindKey(FInputChord(EKeys::W), IE_Pressed, Low, &AInputReceiverActor::OnPressed);
    LowComponent->BindAxis(MoveForward, Low, &AInputReceiverActor::OnAxis);
    // W is bound three ways on one component: as a key, through the MoveForward mapping, and as a
    // raw axis key.
    LowComponent->BindAxisKey(EKeys::W, Low, &AInputReceiverActor::OnAxis);
    // The blocker is made here but only joins the stack at the second frame.
    UInputComponent* Blocker = MakeComponent(MakeReceiver("top"));
    Press(Input, EKeys::W);
    Frame(Input, {LowComponent});
    // With no blocker, W held gives MoveForward the full scale of 1.0.
    EXPECT_EQ(LowComponent->AxisValueOf(MoveForward), 1.0f);

    Blocker->bBlockInput = true;
    Journal.clear();
    Frame(Input, {LowComponent, Blocker});
    // With the blocker on top, none of Low's delegates run. Both stored axis values drop to 0
    // instead of keeping 1.0, unlike a consumed axis key, which keeps its last value.
    EXPECT_TRUE(Journal.empty());
    EXPECT_EQ(LowComponent->AxisValueOf(MoveForward), 0.0f);
    EXPECT_EQ(LowComponent->AxisKeyValueOf(EKeys::W), 0.0f);
}

// Paused run: High's Fire action lacks bExecuteWhenPaused, so it is not called. It still consumes
// F, so Low's binding, which may run while paused, does not run either, and the journal stays
// empty.
TEST_F(InputTest, PausedBindingIsNotCalledButStillConsumes) {
    Settings->ActionMappings = {FInputActionKeyMapping(Fire, EKeys::F)};
    UPlayerInput* Input = MakeInput();
    AInputReceiverActor* Low = MakeReceiver("low");
    AInputReceiverActor* High = MakeReceiver("high");
    UInputComponent* LowComponent = MakeComponent(Low);
    UInputComponent* HighComponent = MakeComponent(High);
    LowComponent->BindKey(FInputChord(EKeys::F), IE_Pressed, Low, &AInputReceiverActor::OnPressed).bExecuteWhenPaused = true;
    HighComponent->BindAction(Fire, IE_Pressed, High, &AInputReceiverActor::OnPressed);
    Press(Input, EKeys::F);
    // The fourth argument, true, runs the stack as paused; it reaches only RunInputStack.
    Frame(Input, {LowComponent, HighComponent}, 0.1f, true);
    EXPECT_TRUE(Journal.empty());
}

// Fire is mapped to both A and B. Per the test name, A holds the action from its press. Pressing
// and releasing B while A is down adds nothing, releasing A gives the single release, and a fresh
// press of B starts the action again.
TEST_F(InputTest, PairedActionIsHeldByTheFirstChord) {
    Settings->ActionMappings = {FInputActionKeyMapping(Fire, EKeys::A), FInputActionKeyMapping(Fire, EKeys::B)};
    UPlayerInput* Input = MakeInput();
    AInputReceiverActor* Receiver = MakeReceiver("r");
    UInputComponent* Component = MakeComponent(Receiver);
    Component->BindAction(Fire, IE_Pressed, Receiver, &AInputReceiverActor::OnPressed);
    Component->BindAction(Fire, IE_Released, Receiver, &AInputReceiverActor::OnReleased);
    const TArray<UInputComponent*> Stack = {Component};
    Press(Input, EKeys::A);
    Frame(Input, Stack);
    Press(Input, EKeys::B);
    Frame(Input, Stack);
    Release(Input, EKeys::B);
    Frame(Input, Stack);
    Release(Input, EKeys::A);
    Frame(Input, Stack);
    Press(Input, EKeys::B);
    Frame(Input, Stack);
    EXPECT_EQ(Journal, (FJournal{"r:pressed", "r:released", "r:pressed"}));
}

// W adds +1 and S adds -1 to MoveForward. Both held give 1 + (-1) = 0. With W released, S alone
// gives -1. Inverting the axis flips that to +1 with no key change.
TEST_F(InputTest, AxisSumsScaledKeysAndHonoursInversion) {
    Settings->AxisMappings = {FInputAxisKeyMapping(MoveForward, EKeys::W, 1.0f), FInputAxisKeyMapping(MoveForward, EKeys::S, -1.0f)};
    UPlayerInput* Input = MakeInput();
    AInputReceiverActor* Receiver = MakeReceiver("r");
    UInputComponent* Component = MakeComponent(Receiver);
    Component->BindAxis(MoveForward, Receiver, &AInputReceiverActor::OnAxis);
    Press(Input, EKeys::W);
    Press(Input, EKeys::S);
    Frame(Input, {Component});
    EXPECT_EQ(Receiver->LastAxis, 0.0f);
    Release(Input, EKeys::W);
    Frame(Input, {Component});
    EXPECT_EQ(Receiver->LastAxis, -1.0f);
    Input->InvertAxis(MoveForward);
    Frame(Input, {Component});
    EXPECT_EQ(Receiver->LastAxis, 1.0f);
}

// The same key is bound as a raw axis key on two components. Low alone receives 0.5. Once High,
// above it, also binds the key, High receives the new 0.25 and consumes the key. Low keeps its
// earlier 0.5 rather than dropping to 0.
TEST_F(InputTest, AxisKeyOnAConsumedKeyKeepsLastValue) {
    UPlayerInput* Input = MakeInput();
    AInputReceiverActor* Receiver = MakeReceiver("r");
    UInputComponent* Low = MakeComponent(Receiver);
    UInputComponent* High = MakeComponent(Receiver);
    Low->BindAxisKey(EKeys::Gamepad_LeftX, Receiver, &AInputReceiverActor::OnAxis);
    // A value of 0.5 over 0.1 s in one sample.
    Input->InputAxis(EKeys::Gamepad_LeftX, 0.5f, 0.1f, 1, false);
    Frame(Input, {Low});
    EXPECT_EQ(Low->AxisKeyValueOf(EKeys::Gamepad_LeftX), 0.5f);
    High->BindAxisKey(EKeys::Gamepad_LeftX, Receiver, &AInputReceiverActor::OnAxis);
    Input->InputAxis(EKeys::Gamepad_LeftX, 0.25f, 0.1f, 1, false);
    Frame(Input, {Low, High});
    EXPECT_EQ(High->AxisKeyValueOf(EKeys::Gamepad_LeftX), 0.25f);
    EXPECT_EQ(Low->AxisKeyValueOf(EKeys::Gamepad_LeftX), 0.5f);
}

// Touch finger 2 is noted as "touch2". Only OnTouch writes to the journal, so the Tilt call shows
// up only in LastVector and in the component's stored vector value.
TEST_F(InputTest, TouchAndVectorBindingsReceiveTheirValues) {
    UPlayerInput* Input = MakeInput();
    AInputReceiverActor* Receiver = MakeReceiver("r");
    UInputComponent* Component = MakeComponent(Receiver);
    Component->BindTouch(IE_Pressed, Receiver, &AInputReceiverActor::OnTouch);
    Component->BindVectorAxis(EKeys::Tilt, Receiver, &AInputReceiverActor::OnVector);
    Input->InputTouch(2, ETouchType::Began, FVector2D(30.0f, 40.0f));
    const FVector Tilt(0.1f, 0.2f, 0.3f);
    // The first vector given to InputMotion is what the Tilt binding receives: (0.1, 0.2, 0.3).
    Input->InputMotion(Tilt, FVector(0.0f), FVector(0.0f), FVector(0.0f));
    Frame(Input, {Component});
    EXPECT_EQ(Journal, (FJournal{"r:touch2"}));
    EXPECT_EQ(Receiver->LastTouch.X, 30.0f);
    EXPECT_EQ(Receiver->LastVector.Z, 0.3f);
    EXPECT_EQ(Component->VectorAxisValueOf(EKeys::Tilt).Y, 0.2f);
}
