// Player input: recording events, promoting them into key state, the action and axis tables and
// axis shaping with mouse smoothing.
#include "InputTestFixture.h"

#include "UObject/NativeClass.h"

#include <gtest/gtest.h>

// UTestPlayerInput is registered as a config class with the "Input" config name. Its InvertedAxis
// is therefore saved under "/Script/EngineTests.TestPlayerInput" in the Input ini (read back in
// InvertAxisFlipsTheTableOrTheRememberedList).
IMPLEMENT_OBJECT_CLASS_EX(UTestPlayerInput, u"/Script/EngineTests", CLF_Config, CASTCLASS_None, u"Input") {}
IMPLEMENT_OBJECT_CLASS(AInputReceiverActor, u"/Script/EngineTests", CLF_None) {}

namespace {
// With an empty stack, a frame only turns the recorded events into key state; no delegates run.
const TArray<UInputComponent*> NoStack;
// Counts the events of one kind that the last frame recorded for a key. A key with no state entry
// counts 0.
int32 FrameEventCount(const UPlayerInput* Input, const FKey& Key, EInputEvent Event) {
    const FInputKeyState* State = Input->GetKeyStates().Find(Key);
    return State ? State->FrameEvents[Event].Num() : 0;
}
} // namespace

// A press and a release in the same frame leave the key up, but both the just-pressed and
// just-released queries are true.
TEST_F(InputTest, PressAndReleaseInOneFrameKeepTheHoldButShowBoth) {
    UPlayerInput* Input = MakeInput();
    Press(Input, EKeys::A);
    Release(Input, EKeys::A);
    Frame(Input, NoStack);
    EXPECT_FALSE(Input->IsKeyDown(EKeys::A));
    EXPECT_TRUE(Input->WasKeyJustPressed(EKeys::A));
    EXPECT_TRUE(Input->WasKeyJustReleased(EKeys::A));

    Press(Input, EKeys::A);
    Frame(Input, NoStack);
    EXPECT_TRUE(Input->IsKeyDown(EKeys::A));
    EXPECT_FLOAT_EQ(Input->GetKeyValue(EKeys::A), 1.0f);
    Frame(Input, NoStack);
    EXPECT_TRUE(Input->IsKeyDown(EKeys::A));
    EXPECT_FALSE(Input->WasKeyJustPressed(EKeys::A));
    // Pressed before the two frames of 0.1 s each.
    EXPECT_NEAR(Input->GetKeyTimeDown(EKeys::A), 0.2f, 1e-4f);
    // A key that never had an event answers nothing.
    EXPECT_FALSE(Input->IsKeyDown(EKeys::B));
    // A key with no state entry reads as up, with a time down of 0.
    EXPECT_EQ(Input->GetKeyTimeDown(EKeys::B), 0.0f);
}

// DoubleClickTime is 0.2 s. A press 0.1 s after a press and release of the same key counts as a
// double click.
TEST_F(InputTest, DoubleClickNeedsTwoQuickPressesFromUp) {
    Settings->DoubleClickTime = 0.2f;
    UPlayerInput* Input = MakeInput();
    Press(Input, EKeys::A);
    Release(Input, EKeys::A);
    Frame(Input, NoStack, 0.1f);
    Press(Input, EKeys::A);
    Frame(Input, NoStack, 0.1f);
    EXPECT_EQ(FrameEventCount(Input, EKeys::A, IE_DoubleClick), 1);

    // Still down in the previous frame: a repeat press is no double click.
    Press(Input, EKeys::A);
    // A was still down from the last frame, so this press is a repeat and gives no double click.
    Frame(Input, NoStack, 0.1f);
    EXPECT_EQ(FrameEventCount(Input, EKeys::A, IE_DoubleClick), 0);

    // Too slow.
    Release(Input, EKeys::B);
    Press(Input, EKeys::B);
    Release(Input, EKeys::B);
    Frame(Input, NoStack, 0.25f);
    Press(Input, EKeys::B);
    Frame(Input, NoStack, 0.1f);
    EXPECT_EQ(FrameEventCount(Input, EKeys::B, IE_DoubleClick), 0);

    // A platform double click records a press and then a double click.
    Input->InputKey(EKeys::C, IE_DoubleClick, 1.0f, false);
    TArray<uint32> Pressed, Double;
    Frame(Input, NoStack);
    ASSERT_TRUE(Input->GetKeyEventIndices(EKeys::C, IE_Pressed, Pressed));
    ASSERT_TRUE(Input->GetKeyEventIndices(EKeys::C, IE_DoubleClick, Double));
    EXPECT_LT(Pressed[0], Double[0]);
}

TEST_F(InputTest, MouseDeltasOfAFrameAddUpAndAStillMouseReleases) {
    UPlayerInput* Input = MakeInput();
    // The three deltas of one frame are summed: 2 + 3 - 1 = 4. The next frame, with no input,
    // gives 0 and records one release.
    for (float Delta : {2.0f, 3.0f, -1.0f}) Input->InputAxis(EKeys::MouseX, Delta, 0.01f, 1, false);
    Frame(Input, NoStack);
    EXPECT_FLOAT_EQ(Input->GetKeyStates().Find(EKeys::MouseX)->RawValue.X, 4.0f);
    Frame(Input, NoStack);
    EXPECT_FLOAT_EQ(Input->GetKeyStates().Find(EKeys::MouseX)->RawValue.X, 0.0f);
    EXPECT_EQ(FrameEventCount(Input, EKeys::MouseX, IE_Released), 1);

    // A zero delta on a key at rest is a repeat, not a release.
    Input->InputAxis(EKeys::Gamepad_LeftX, 0.0f, 0.01f, 1, false);
    Frame(Input, NoStack);
    EXPECT_EQ(FrameEventCount(Input, EKeys::Gamepad_LeftX, IE_Repeat), 1);
    EXPECT_EQ(FrameEventCount(Input, EKeys::Gamepad_LeftX, IE_Released), 0);
}

// The pending sample count wraps at 256, so 300 samples leave 300 - 256 = 44.
TEST_F(InputTest, SampleCountWrapsAtTwoHundredFiftySix) {
    UPlayerInput* Input = MakeInput();
    for (int32 Sample = 0; Sample < 300; ++Sample) Input->InputKey(EKeys::A, IE_Repeat, 1.0f, false);
    EXPECT_EQ(Input->GetKeyStates().Find(EKeys::A)->PendingSampleCount, 44);
}

// Touch index 11 is refused and records nothing. Index 10 is accepted. Touches keeps X and Y with
// Z = 1 while the touch is down. Index 10 records its state under the empty FKey. An ended touch
// sets Z to 0, and Touch1 carries index 0's location.
TEST_F(InputTest, TouchesAboveTenAreRefused) {
    UPlayerInput* Input = MakeInput();
    EXPECT_FALSE(Input->InputTouch(11, ETouchType::Began, FVector2D(5.0f, 6.0f)));
    EXPECT_TRUE(Input->GetKeyStates().IsEmpty());
    EXPECT_TRUE(Input->InputTouch(10, ETouchType::Began, FVector2D(5.0f, 6.0f)));
    EXPECT_EQ(Input->Touches[10].X, 5.0f);
    EXPECT_EQ(Input->Touches[10].Z, 1.0f);
    EXPECT_NE(Input->GetKeyStates().Find(FKey()), nullptr);
    EXPECT_TRUE(Input->InputTouch(0, ETouchType::Ended, FVector2D(1.0f, 2.0f)));
    EXPECT_EQ(Input->Touches[0].Z, 0.0f);
    EXPECT_EQ(Input->GetKeyVectorValue(EKeys::Touch1).Y, 2.0f);
}

// ReleaseAllKeys leaves A up in both cases. Only for a local player does the next frame show a
// release event.
TEST_F(InputTest, ReleaseAllKeysSendsReleasesOnlyForALocalPlayer) {
    for (bool bLocal : {false, true}) {
        SCOPED_TRACE(bLocal);
        UTestPlayerInput* Input = MakeInput();
        Input->bLocalPlayer = bLocal;
        Press(Input, EKeys::A);
        Frame(Input, NoStack);
        Input->ReleaseAllKeys();
        EXPECT_FALSE(Input->IsKeyDown(EKeys::A));
        Frame(Input, NoStack);
        EXPECT_EQ(Input->WasKeyJustReleased(EKeys::A), bLocal);
    }
}

// The axis table keeps only the first of two Turn mappings on D (scale 1.0), plus the one on A.
// The repeated Jump mapping, together with the built-in copy of it, gives one action.
TEST_F(InputTest, TablesKeepFirstAxisKeyAndUniqueActions) {
    Settings->AxisMappings = {FInputAxisKeyMapping(FName(u"Turn"), EKeys::D, 1.0f),
                              FInputAxisKeyMapping(FName(u"Turn"), EKeys::D, -1.0f),
                              FInputAxisKeyMapping(FName(u"Turn"), EKeys::A, -1.0f)};
    const FInputActionKeyMapping Jump(FName(u"Jump"), EKeys::SpaceBar);
    Settings->ActionMappings = {Jump, Jump};
    UPlayerInput::AddBuiltInActionMapping(Jump);
    UPlayerInput* Input = MakeInput();
    Input->BuildKeyTablesIfEmpty();
    const FAxisKeyDetails& Turn = Input->GetAxisKeyTable().FindChecked(FName(u"Turn"));
    ASSERT_EQ(Turn.KeyMappings.Num(), 2);
    EXPECT_EQ(Turn.KeyMappings[0].Scale, 1.0f);
    EXPECT_EQ(Input->GetActionKeyTable().FindChecked(FName(u"Jump")).Actions.Num(), 1);

    // A built-in addition reaches player inputs whose tables were already built.
    UPlayerInput::AddBuiltInAxisMapping(FInputAxisKeyMapping(FName(u"BuiltInAxis"), EKeys::Q, 1.0f));
    UPlayerInput::AddBuiltInAxisMapping(FInputAxisKeyMapping(FName(u"BuiltInAxis"), EKeys::Q, 1.0f));
    Input->BuildKeyTablesIfEmpty();
    EXPECT_EQ(Input->GetAxisKeyTable().FindChecked(FName(u"BuiltInAxis")).KeyMappings.Num(), 1);

    // Resetting empties the tables but keeps the input's own copy of the three settings mappings,
    // the repeated one included.
    Input->ResetKeyTables(false);
    EXPECT_EQ(Input->AxisMappings.Num(), 3);
    EXPECT_TRUE(Input->GetActionKeyTable().IsEmpty());
}

// With the tables built, InvertAxis toggles the axis's bInverted flag and adds the name to
// InvertedAxis or removes it. Without tables, it removes every copy of a listed name; both "Twice"
// entries go. The list is then saved to the Input ini.
TEST_F(InputTest, InvertAxisFlipsTheTableOrTheRememberedList) {
    Settings->AxisMappings = {FInputAxisKeyMapping(FName(u"LookUp"), EKeys::MouseY, 1.0f)};
    UPlayerInput* Input = MakeInput();
    Input->InvertedAxis = {FName(u"Other")};
    Input->BuildKeyTablesIfEmpty();
    Input->InvertAxis(FName(u"LookUp"));
    EXPECT_TRUE(Input->GetAxisKeyTable().FindChecked(FName(u"LookUp")).bInverted);
    EXPECT_EQ(Input->InvertedAxis.Num(), 2);
    Input->InvertAxis(FName(u"LookUp"));
    EXPECT_FALSE(Input->GetAxisKeyTable().FindChecked(FName(u"LookUp")).bInverted);
    ASSERT_EQ(Input->InvertedAxis.Num(), 1);
    EXPECT_EQ(Input->InvertedAxis[0], FName(u"Other"));

    Input->ResetKeyTables(false);
    Input->InvertedAxis = {FName(u"Twice"), FName(u"Other"), FName(u"Twice")};
    Input->InvertAxis(FName(u"Twice"));
    ASSERT_EQ(Input->InvertedAxis.Num(), 1);
    EXPECT_EQ(Input->InvertedAxis[0], FName(u"Other"));

    TArray<FString> Saved;
    GConfig->GetArray(u"/Script/EngineTests.TestPlayerInput", u"InvertedAxis", Saved, GInputIniFile);
    EXPECT_EQ(Saved, TArray<FString>{FString(u"Other")});
}

// Default properties: 0.1 falls inside the dead zone and gives 0, 0.6 gives 0.5, -0.6 keeps its
// sign, and 1.0 stays 1.0. An exponent of 2 turns -0.5 into -0.25, keeping the sign. Sensitivity
// 0.5 with inversion turns 1.0 into -0.5.
TEST_F(InputTest, DeadZoneExponentSensitivityAndInversion) {
    struct FCase {
        FInputAxisProperties Properties;
        float Raw, Shaped;
    };
    FInputAxisProperties DeadZone;
    FInputAxisProperties Squared;
    Squared.DeadZone = 0.0f;
    Squared.Exponent = 2.0f;
    FInputAxisProperties HalfInverted;
    HalfInverted.DeadZone = 0.0f;
    HalfInverted.Sensitivity = 0.5f;
    HalfInverted.bInvert = 1;
    const FCase Cases[] = {
        {DeadZone, 0.1f, 0.0f}, {DeadZone, 0.6f, 0.5f}, {DeadZone, -0.6f, -0.5f}, {DeadZone, 1.0f, 1.0f},
        {Squared, -0.5f, -0.25f}, {HalfInverted, 1.0f, -0.5f},
    };
    for (const FCase& Case : Cases) {
        SCOPED_TRACE(Case.Raw);
        // The settings are set before MakeInput, because the player input copies them when it is
        // made.
        Settings->AxisConfig = {FInputAxisConfigEntry{EKeys::Gamepad_LeftX.GetFName(), Case.Properties}};
        UPlayerInput* Input = MakeInput();
        EXPECT_NEAR(Input->ShapeAxisValue(EKeys::Gamepad_LeftX, Case.Raw, 0.016f), Case.Shaped, 1e-6f);
    }
}

// FOV scaling is on with a scale of 0.01111. With no camera, MouseX passes unchanged (10). A
// 90-degree camera gives 10 × 90 × 0.01111 ≈ 10. A scale of 0 brings MouseY to 0.
TEST_F(InputTest, FieldOfViewScalesMouseOnlyWithACamera) {
    Settings->bEnableFOVScaling = 1;
    Settings->FOVScale = 0.01111f;
    UTestPlayerInput* Input = MakeInput();
    EXPECT_FLOAT_EQ(Input->ShapeAxisValue(EKeys::MouseX, 10.0f, 0.016f), 10.0f);
    Input->CameraFOV = 90.0f;
    EXPECT_NEAR(Input->ShapeAxisValue(EKeys::MouseX, 10.0f, 0.016f), 10.0f, 0.01f);
    Settings->FOVScale = 0.0f;
    EXPECT_EQ(Input->ShapeAxisValue(EKeys::MouseY, 10.0f, 0.016f), 0.0f);
}

TEST_F(InputTest, MouseSmoothingSpreadsMotionAndStartsOverAfterLongFrames) {
    UPlayerInput* Input = MakeInput();
    // The first call meets the world's time dilation and starts over.
    uint8 Samples = 0;
    // Samples is read and written by the call; after a frame is taken in, the caller's copy reads
    // 0.
    Input->SmoothMouseAxis(0.0f, 0.0f, Samples, 0);
    Input->SmoothedMouse[0] = 1.0f;
    Samples = 2;
    // This frame starts over and returns the 6 unchanged.
    EXPECT_FLOAT_EQ(Input->SmoothMouseAxis(6.0f, 0.033f, Samples, 0), 6.0f);
    EXPECT_FLOAT_EQ(Input->SmoothedMouse[0], 2.0f);
    EXPECT_EQ(Samples, 0);

    // The mouse stopped: the last rate carries on until one sample period passed.
    const float SampleTime = 0.0083f;
    // With no new motion, the rate of 2.0 per sample period (0.0083 s) continues: 0.004 s gives
    // 0.004 × 2 / 0.0083. After another 0.005 s, the total of 0.009 s passes one period, and both
    // the output and the smoothed rate drop to 0.
    EXPECT_NEAR(Input->SmoothMouseAxis(0.0f, 0.004f, Samples, 0), 0.004f * 2.0f / SampleTime, 1e-4f);
    EXPECT_EQ(Input->SmoothMouseAxis(0.0f, 0.005f, Samples, 0), 0.0f);
    EXPECT_EQ(Input->SmoothedMouse[0], 0.0f);

    Input->SmoothedMouse[1] = 3.0f;
    Input->MouseSampleCount = 50;
    Samples = 4;
    // A 0.3 s frame passes the 7 through, clears this axis's smoothed rate and restarts the
    // estimate at one sample.
    EXPECT_EQ(Input->SmoothMouseAxis(7.0f, 0.3f, Samples, 1), 7.0f);
    EXPECT_EQ(Input->SmoothedMouse[1], 0.0f);
    EXPECT_EQ(Input->MouseSampleCount, 1);

    // A sample count that wrapped to 0 keeps the smoothed rate finite.
    Input->SmoothedMouse[0] = 1.0f;
    Samples = 0;
    EXPECT_TRUE(std::isfinite(Input->SmoothMouseAxis(5.0f, 0.001f, Samples, 0)));
    EXPECT_TRUE(std::isfinite(Input->SmoothedMouse[0]));
}

TEST_F(InputTest, MouseSensitivityAndAxisKeyInversion) {
    FInputAxisProperties Mouse;
    Mouse.DeadZone = 0.0f;
    Settings->AxisConfig = {FInputAxisConfigEntry{EKeys::MouseX.GetFName(), Mouse}};
    UPlayerInput* Input = MakeInput();
    // SetMouseSensitivity writes 2.0 into MouseX's axis properties. MouseY has no AxisConfig
    // entry, so FindAxisProperties reports false for it.
    Input->SetMouseSensitivity(2.0f);
    FInputAxisProperties Found;
    ASSERT_TRUE(Input->FindAxisProperties(EKeys::MouseX, Found));
    EXPECT_EQ(Found.Sensitivity, 2.0f);
    EXPECT_FALSE(Input->FindAxisProperties(EKeys::MouseY, Found));

    // Each InvertAxisKey call toggles the sign: 1 gives -2, then 2. A third toggle followed by
    // ResetKeyTables gives 2 again, so the reset drops the inversion while the sensitivity of 2
    // stays.
    Input->InvertAxisKey(EKeys::MouseX);
    EXPECT_EQ(Input->ShapeAxisValue(EKeys::MouseX, 1.0f, 0.016f), -2.0f);
    Input->InvertAxisKey(EKeys::MouseX);
    EXPECT_EQ(Input->ShapeAxisValue(EKeys::MouseX, 1.0f, 0.016f), 2.0f);
    Input->InvertAxisKey(EKeys::MouseX);
    Input->ResetKeyTables(false);
    EXPECT_EQ(Input->ShapeAxisValue(EKeys::MouseX, 1.0f, 0.016f), 2.0f);
}
