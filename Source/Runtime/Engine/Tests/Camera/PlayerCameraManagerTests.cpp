// The camera manager's view: the view target and its fallbacks, blends between view targets, the
// cache, the view-rotation limits, the locked lens values and the fade.
#include "CameraTestFixture.h"

#include "UObject/NativeClass.h"

// Registers the controller class that the camera fixture spawns in SetUp.
IMPLEMENT_OBJECT_CLASS(ACameraTestController, u"/Script/EngineTests", CLF_None) {}

TEST_F(CameraTest, SetUpViewsTheControllerThroughItsPawnsEyes) {
    EXPECT_EQ(Camera->PCOwner, Controller);
    EXPECT_EQ(Camera->ViewTarget.Target, Controller);
    EXPECT_EQ(Camera->GetCurrentViewTargetPawn(), Pawn);
    // "Default" style: the target's own camera, here the pawn's eyes along the control rotation.
    EXPECT_EQ(Camera->GetCameraLocation().X, 100.0f);
    EXPECT_EQ(Camera->GetCameraLocation().Z, 64.0f);
    EXPECT_EQ(Camera->GetCameraRotation(), FRotator(0, 90, 0));
    EXPECT_EQ(Camera->GetFOVAngle(), 90.0f);
    EXPECT_TRUE(Camera->bColorScaleOn);
    EXPECT_TRUE(Camera->WantsViewportOnlyTick());
}

TEST_F(CameraTest, InstantChangeMovesTheCameraAndKeepsLastFramesView) {
    AActor* Marker = SpawnMarker(FVector(0, 500, 0));
    Frame(0.1f);
    // Without transition params the change is instant: Target switches now and nothing is left
    // pending.
    Camera->ChangeViewTarget(Marker);
    EXPECT_EQ(Camera->ViewTarget.Target, Marker);
    EXPECT_EQ(Camera->PendingViewTarget.Target, nullptr);
    // A newly bound target gets the manager's aspect ratio (not 4/3).
    EXPECT_EQ(Camera->ViewTarget.POV.AspectRatio, 1.33333f);
    Frame(0.1f);
    EXPECT_EQ(Camera->GetCameraLocation().Y, 500.0f);
    // The last-frame cache still holds the previous frame's pawn view at X 100.
    EXPECT_EQ(Camera->LastFrameCameraCache.POV.Location.X, 100.0f);
    // The camera actor itself stands at the view.
    EXPECT_EQ(Camera->K2_GetActorLocation().Y, 500.0f);

    // A null target means the owner again.
    Camera->ChangeViewTarget(nullptr);
    EXPECT_EQ(Camera->ViewTarget.Target, Controller);
}

TEST_F(CameraTest, BlendWeightsFollowTheBlendFunction) {
    struct FCase {
        EViewTargetBlendFunction Function;
        float Exp;
        float Alpha;
        float Weight;
    };
    // The cubic cases fit 3t² - 2t³; at 0.25 that is 0.1875 - 0.03125 = 0.15625. Ease in-out at
    // 0.25 is 0.5 * 0.5² = 0.125, and the unknown function 9 gives 0.
    const FCase Cases[] = {
        {VTBlend_Linear, 2, 0.3f, 0.3f},       {VTBlend_Cubic, 2, 0.5f, 0.5f},       {VTBlend_Cubic, 2, 0.25f, 0.15625f},
        {VTBlend_EaseIn, 2, 0.5f, 0.25f},      {VTBlend_EaseOut, 2, 0.25f, 0.5f},    {VTBlend_EaseInOut, 2, 0.25f, 0.125f},
        {VTBlend_EaseInOut, 2, 0.75f, 0.875f}, {EViewTargetBlendFunction(9), 2, 0.5f, 0.0f},
    };
    for (const FCase& Case : Cases) {
        FViewTargetTransitionParams Params;
        Params.BlendFunction = Case.Function;
        Params.BlendExp = Case.Exp;
        // The function number and alpha are streamed into the message so a failure names its case.
        EXPECT_NEAR(Params.GetBlendAlpha(Case.Alpha), Case.Weight, 1e-6f) << int(Case.Function) << " " << Case.Alpha;
    }
}

TEST_F(CameraTest, BlendedChangeMovesTowardTheNewTargetAndEndsOnIt) {
    // The marker matches the pawn's eye in X and Z, so only Y and yaw change during the blend.
    AActor* Marker = SpawnMarker(FVector(100, 400, 64));
    Frame(0.1f);
    Frame(0.1f);
    FViewTargetTransitionParams Params;
    Params.BlendTime = 1.0f;
    Params.BlendFunction = VTBlend_Linear;
    // With a blend time the marker becomes pending, and the controller stays the target until the
    // blend ends.
    Camera->ChangeViewTarget(Marker, Params);
    EXPECT_EQ(Camera->PendingViewTarget.Target, Marker);
    EXPECT_EQ(Camera->ViewTarget.Target, Controller);

    Frame(0.25f);
    // Linear blend at a quarter of 1 s: Y moves a quarter of the way from 0 to 400, reaching 100.
    EXPECT_NEAR(Camera->GetCameraLocation().Y, 100.0f, 1e-3f);
    // Rotation turns the shorter way: from yaw 90 to 0 by a quarter.
    EXPECT_NEAR(Camera->GetCameraRotation().Yaw, 67.5f, 1e-3f);
    // GetCurrentViewTarget already answers with the pending target during the blend.
    EXPECT_EQ(Camera->GetCurrentViewTarget(), Marker);

    Frame(0.5f);
    // At 0.75 s of the blend, Y reaches 300.
    EXPECT_NEAR(Camera->GetCameraLocation().Y, 300.0f, 1e-3f);
    Frame(0.25f);
    EXPECT_EQ(Camera->ViewTarget.Target, Marker);
    EXPECT_EQ(Camera->PendingViewTarget.Target, nullptr);
    EXPECT_EQ(Camera->BlendTimeLeft, 0.0f);
    // Once the blend completes, the marker is the target and the view sits exactly on it.
    EXPECT_EQ(Camera->GetCameraLocation().Y, 400.0f);
}

TEST_F(CameraTest, ChangingToTheBlendsTargetKeepsItAndBackToTheCurrentEndsIt) {
    AActor* Marker = SpawnMarker(FVector(0, 400, 0));
    FViewTargetTransitionParams Params;
    Params.BlendTime = 1.0f;
    Camera->ChangeViewTarget(Marker, Params);
    Frame(0.25f);
    const float TimeLeft = Camera->BlendTimeLeft;
    // Asking again for the target already being blended to keeps the blend and its remaining time.
    Camera->ChangeViewTarget(Marker, Params);
    EXPECT_EQ(Camera->PendingViewTarget.Target, Marker);
    EXPECT_EQ(Camera->BlendTimeLeft, TimeLeft);

    // Changing back to the current target cancels the pending blend.
    Camera->ChangeViewTarget(Controller, Params);
    EXPECT_EQ(Camera->PendingViewTarget.Target, nullptr);
    EXPECT_EQ(Camera->ViewTarget.Target, Controller);
}

TEST_F(CameraTest, ADestroyedTargetFallsBackToTheOwnersPawn) {
    AActor* Marker = SpawnMarker(FVector(0, 400, 0));
    Camera->ChangeViewTarget(Marker);
    Marker->Destroy();
    Frame(0.1f);
    // On the next frame the destroyed marker is replaced by the owner's pawn, whose eye view is at
    // X 100.
    EXPECT_EQ(Camera->ViewTarget.Target, Pawn);
    EXPECT_EQ(Camera->GetCameraLocation().X, 100.0f);

    // Collected before the camera looks again: the collector clears the manager's reference and
    // the cleared target becomes the owner (which looks through its pawn).
    Camera->ChangeViewTarget(SpawnMarker(FVector(0, 400, 0)));
    Camera->ViewTarget.Target->Destroy();
    CollectGarbageBlocking(EObjectFlags(GARBAGE_COLLECTION_KEEPFLAGS));
    Frame(0.1f);
    EXPECT_EQ(Camera->ViewTarget.Target, Controller);
    EXPECT_EQ(Camera->GetCameraLocation().X, 100.0f);

    // Without a pawn, the owner itself.
    Camera->ChangeViewTarget(SpawnMarker(FVector::ZeroVector));
    Camera->ViewTarget.Target->Destroy();
    Controller->UnPossess();
    // GetCurrentViewTarget falls back to the controller directly, without a frame.
    EXPECT_EQ(Camera->GetCurrentViewTarget(), Controller);
}

TEST_F(CameraTest, ViewRotationIsClampedToTheLimitsAndStoredInAFullTurn) {
    struct FCase {
        FRotator Start;
        FRotator Delta;
        FRotator Expected;
    };
    // Pitch 80 + 15 clamps to 89.99, and -95 clamps to -89.99, stored as 270.01 after adding a
    // full turn. Yaw 350 + 20 = 370 wraps to 10, and roll 100 clamps to 89.99.
    const FCase Cases[] = {
        {FRotator(80, 0, 0), FRotator(15, 0, 0), FRotator(89.99f, 0, 0)},
        {FRotator(-80, 0, 0), FRotator(-15, 0, 0), FRotator(270.01f, 0, 0)},
        // Just past the yaw maximum, nearer it than the minimum.
        {FRotator(0, 359.9993f, 0), FRotator(0, 0, 0), FRotator(0, 359.999f, 0)},
        {FRotator(0, 350, 0), FRotator(0, 20, 0), FRotator(0, 10, 0)},
        {FRotator(0, 0, 100), FRotator(0, 0, 0), FRotator(0, 0, 89.99f)},
    };
    for (const FCase& Case : Cases) {
        FRotator Rotation = Case.Start;
        FRotator Delta = Case.Delta;
        Camera->AdjustViewRotation(0.1f, Rotation, Delta);
        EXPECT_NEAR(Rotation.Pitch, Case.Expected.Pitch, 1e-3f);
        EXPECT_NEAR(Rotation.Yaw, Case.Expected.Yaw, 1e-3f);
        EXPECT_NEAR(Rotation.Roll, Case.Expected.Roll, 1e-3f);
        // The delta is used up: it is applied into Rotation and comes back as zero.
        EXPECT_EQ(Delta, FRotator::ZeroRotator);
    }
}

TEST_F(CameraTest, LockedLensValuesOverrideTheComputedOnes) {
    Camera->LockFieldOfView(70.0f);
    Frame(0.1f);
    EXPECT_EQ(Camera->GetFOVAngle(), 70.0f);
    Camera->UnlockFieldOfView();
    EXPECT_EQ(Camera->GetFOVAngle(), 90.0f);
    // 512 is the ortho width when no width is locked.
    EXPECT_EQ(Camera->GetEffectiveOrthoWidth(), 512.0f);
    Camera->LockOrthographicWidth(300.0f);
    EXPECT_EQ(Camera->GetEffectiveOrthoWidth(), 300.0f);
    Camera->UnlockOrthographicWidth();
    EXPECT_EQ(Camera->GetEffectiveOrthoWidth(), 512.0f);
}

TEST_F(CameraTest, TimedFadeRunsAndStopsUnlessHeld) {
    // Opacity goes from 0 to 1 over 2 s, so it is 0.5 after 1 s. At 2 s the fade is done and turns
    // itself off.
    Camera->StartCameraFade(0.0f, 1.0f, 2.0f, FLinearColor(0, 0, 0));
    Frame(1.0f);
    EXPECT_FLOAT_EQ(Camera->FadeOpacity, 0.5f);
    EXPECT_TRUE(Camera->bEnableFading);
    Frame(1.0f);
    EXPECT_FLOAT_EQ(Camera->FadeOpacity, 1.0f);
    EXPECT_FALSE(Camera->bEnableFading);

    // The final true keeps fading on after the 1 s fade has ended at opacity 0.
    Camera->StartCameraFade(1.0f, 0.0f, 1.0f, FLinearColor(1, 1, 1), false, true);
    Frame(1.5f);
    EXPECT_TRUE(Camera->bEnableFading);
    EXPECT_FLOAT_EQ(Camera->FadeOpacity, 0.0f);

    // A manual fade holds its opacity however much time passes, until StopCameraFade.
    Camera->SetManualCameraFade(0.3f, FLinearColor(1, 0, 0), false);
    Frame(5.0f);
    EXPECT_FLOAT_EQ(Camera->FadeOpacity, 0.3f);
    Camera->StopCameraFade();
    EXPECT_FALSE(Camera->bEnableFading);
}

TEST_F(CameraTest, ColourScaleBlendsOverItsTime) {
    Camera->BlendToColorScale(FVector(0, 0.5f, 1), 2.0f);
    EXPECT_TRUE(Camera->bColorScaleBlending);
    Frame(1.0f);
    // Halfway through the 2 s blend, Y has gone half the way from 1 to 0.5, reaching 0.75.
    EXPECT_FLOAT_EQ(Camera->ColorScale.Y, 0.75f);
    Frame(1.5f);
    EXPECT_FLOAT_EQ(Camera->ColorScale.X, 0.0f);
    EXPECT_FALSE(Camera->bColorScaleBlending);
}
