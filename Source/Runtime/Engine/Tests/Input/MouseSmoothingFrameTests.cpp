// Mouse smoothing across frames of the player input: the sample period estimate grows while the
// mouse keeps moving, motion is spread by it, and a stopped mouse coasts for one sample period.
#include "InputTestFixture.h"

#include "Canvas/CanvasObject.h"

TEST_F(InputTest, MouseSmoothingLearnsTheSamplePeriodOverMovingFrames) {
    Settings->bEnableMouseSmoothing = 1;
    UPlayerInput* Input = MakeInput();

    // First moving frame: nothing to smooth against yet; 6 units in 2 samples pass as they are.
    Input->InputAxis(EKeys::MouseX, 6.0f, 0.033f, 2, false);
    Frame(Input, {}, 0.033f);
    EXPECT_FLOAT_EQ(Input->GetKeyValue(EKeys::MouseX), 6.0f);
    EXPECT_FLOAT_EQ(Input->SmoothedMouse[0], 3.0f);
    EXPECT_EQ(Input->MouseSampleCount, 1);

    // Second moving frame: the estimate takes the frame in (0.0083 + 0.033 s over 3 samples),
    // and 2 samples that should have taken 2 x 0.013767 s are stretched over the 0.033 s frame.
    Input->InputAxis(EKeys::MouseX, 6.0f, 0.033f, 2, false);
    Frame(Input, {}, 0.033f);
    const float SamplePeriod = (0.0083f + 0.033f) / 3.0f;
    EXPECT_EQ(Input->MouseSampleCount, 3);
    EXPECT_NEAR(Input->MouseSampleTime, 0.0413f, 1e-6f);
    const float Spread = 6.0f * 0.033f / (2.0f * SamplePeriod);
    EXPECT_NEAR(Input->GetKeyValue(EKeys::MouseX), Spread, 1e-3f);
    EXPECT_NEAR(Input->SmoothedMouse[0], Spread / 2.0f, 1e-3f);

    // The mouse stops: a short frame coasts at the smoothed rate, then one sample period without
    // input brings it to rest.
    Frame(Input, {}, 0.004f);
    EXPECT_NEAR(Input->GetKeyValue(EKeys::MouseX), 0.004f * (Spread / 2.0f) / SamplePeriod, 1e-3f);
    Frame(Input, {}, 0.01f);
    EXPECT_EQ(Input->GetKeyValue(EKeys::MouseX), 0.0f);
    EXPECT_EQ(Input->SmoothedMouse[0], 0.0f);
    EXPECT_EQ(Input->MouseSampleCount, 3) << "the estimate outlives a pause";

    // A long frame forgets everything.
    Input->InputAxis(EKeys::MouseX, 4.0f, 0.3f, 1, false);
    Frame(Input, {}, 0.3f);
    EXPECT_FLOAT_EQ(Input->GetKeyValue(EKeys::MouseX), 4.0f);
    EXPECT_EQ(Input->MouseSampleCount, 1);
    EXPECT_FLOAT_EQ(Input->MouseSampleTime, 0.0083f);
}

TEST_F(InputTest, TheDebugCursorsFollowTheMouseAndStayNearTheCanvasCentre) {
    UPlayerInput* Input = MakeInput();
    UCanvas* Canvas = NewObject<UCanvas>(GetTransientPackageObject(), UCanvas::StaticClass());
    Canvas->SizeX = 200;
    Canvas->SizeY = 100;
    float YL = 0.0f;
    float YPos = 0.0f;
    Input->DrawInputDebug(Canvas, YL, YPos);
    const FVector2D Start = UPlayerInput::GetDebugCursor(false);
    const FVector2D SmoothedStart = UPlayerInput::GetDebugCursor(true);

    // Moving the mouse right and up moves both cursors 8 pixels per unit, Y down the screen.
    Input->InputAxis(EKeys::MouseX, 2.0f, 0.016f, 1, false);
    Input->InputAxis(EKeys::MouseY, 1.0f, 0.016f, 1, false);
    Frame(Input, {}, 0.016f);
    EXPECT_FLOAT_EQ(UPlayerInput::GetDebugCursor(false).X, Start.X + 16.0f);
    EXPECT_FLOAT_EQ(UPlayerInput::GetDebugCursor(false).Y, Start.Y - 8.0f);
    EXPECT_FLOAT_EQ(UPlayerInput::GetDebugCursor(true).X, SmoothedStart.X + 16.0f) << "without smoothing both move alike";

    // A wild throw is held within 700 pixels of the centre when drawn.
    Input->InputAxis(EKeys::MouseX, 500.0f, 0.016f, 1, false);
    Frame(Input, {}, 0.016f);
    Input->DrawInputDebug(Canvas, YL, YPos);
    EXPECT_FLOAT_EQ(UPlayerInput::GetDebugCursor(false).X, 800.0f);
    EXPECT_FLOAT_EQ(UPlayerInput::GetDebugCursor(true).X, 800.0f);

    // With smoothing on and the mouse still for over 2 s on both axes, both go back to the centre.
    Settings->bEnableMouseSmoothing = 1;
    Input->ZeroTime[0] = Input->ZeroTime[1] = 2.5f;
    Input->DrawInputDebug(Canvas, YL, YPos);
    EXPECT_EQ(UPlayerInput::GetDebugCursor(false), FVector2D(100.0f, 50.0f));
    EXPECT_EQ(UPlayerInput::GetDebugCursor(true), FVector2D(100.0f, 50.0f));
}
