// Camera modifiers in priority order (refusals, stopping the pass, disabling) and camera shakes
// (starting, moving the view, decaying and ending, stopping).
#include "CameraTestFixture.h"

#include "Camera/CameraModifier.h"
#include "Camera/CameraShake.h"
#include "UObject/NativeClass.h"

#include <string>

namespace {
// Collects each modifier's Label in the order ModifyView ran, so a test reads the pass order as a
// string. RunOrder clears it first.
std::string GOrder;
}

// Appends its label, adds one degree to the FOV on each call, and returns bEndPass, which the pass
// test uses to stop the pass at this modifier.
class UOrderTestModifier : public UCameraModifier {
    DECLARE_OBJECT_CLASS(UOrderTestModifier, UCameraModifier)
public:
    bool ModifyView(float, FMinimalViewInfo& InOutPOV) override {
        GOrder += Label;
        InOutPOV.FOV += 1.0f;
        return bEndPass;
    }
    char Label = '?';
    bool bEndPass = false;
};
IMPLEMENT_OBJECT_CLASS(UOrderTestModifier, u"/Script/EngineTests", CLF_None) {}

// Bobs the camera up by 10 units at 1 cycle per second for one second.
class UBobTestShake : public UCameraShake {
    DECLARE_OBJECT_CLASS(UBobTestShake, UCameraShake)
public:
    explicit UBobTestShake(const FObjectInitializer& Initializer) : UCameraShake(Initializer) {
        OscillationDuration = 1.0f;
        OscillationBlendInTime = 0.0f;
        OscillationBlendOutTime = 0.5f;
        // There is no blend in, so the shake has full weight from the start. The 0.5 s blend out
        // covers the second half of the one-second oscillation.
        LocZ = FShakeOscillator{10.0f, 1.0f};
    }
};
IMPLEMENT_OBJECT_CLASS(UBobTestShake, u"/Script/EngineTests", CLF_None) {}

class CameraModifierTest : public CameraTest {
protected:
    // Creates a modifier owned by Camera and returns it only if InsertModifierByPriority accepted
    // it; otherwise it returns null.
    UOrderTestModifier* Add(char Label, uint8 Priority, bool bExclusive = false) {
        UOrderTestModifier* Modifier = NewObject<UOrderTestModifier>(Camera, UOrderTestModifier::StaticClass());
        Modifier->Label = Label;
        Modifier->Priority = Priority;
        Modifier->bExclusive = bExclusive;
        return Camera->InsertModifierByPriority(Modifier) ? Modifier : nullptr;
    }
    // Runs one modifier pass over a default view and returns the labels in the order they ran.
    std::string RunOrder() {
        GOrder.clear();
        FMinimalViewInfo View;
        Camera->RunCameraModifiers(0.1f, View);
        return GOrder;
    }
};

TEST_F(CameraModifierTest, ModifiersRunInPriorityOrderNewestFirstWithinAPriority) {
    ASSERT_NE(Add('a', 5), nullptr);
    ASSERT_NE(Add('b', 1), nullptr);
    ASSERT_NE(Add('c', 9), nullptr);
    // Lower priority numbers run first: 1, then 5, then 9.
    EXPECT_EQ(RunOrder(), "bac");
    ASSERT_NE(Add('d', 5), nullptr);
    // d shares priority 5 with a and now runs before it.
    EXPECT_EQ(RunOrder(), "bdac");
    // e is refused because an exclusive modifier cannot join priority 5, which already holds a and
    // d.
    EXPECT_EQ(Add('e', 5, true), nullptr);
    // An exclusive modifier with a free priority is taken.
    ASSERT_NE(Add('f', 7, true), nullptr);
    EXPECT_EQ(RunOrder(), "bdafc");
    // The camera's own shake modifier stays last in the list after these inserts.
    EXPECT_EQ(Camera->ModifierList.Last(), Camera->CachedCameraShakeMod);
}

TEST_F(CameraModifierTest, AModifierIsListedOnceAndRemovedOnce) {
    UOrderTestModifier* Modifier = Add('a', 5);
    ASSERT_NE(Modifier, nullptr);
    EXPECT_EQ(Modifier->CameraOwner, Camera);
    const int32 Count = Camera->ModifierList.Num();
    // Inserting the same modifier again, or null, is refused, and the count stays the same.
    EXPECT_FALSE(Camera->InsertModifierByPriority(Modifier));
    EXPECT_FALSE(Camera->InsertModifierByPriority(nullptr));
    EXPECT_EQ(Camera->ModifierList.Num(), Count);
    EXPECT_EQ(Camera->FindCameraModifierByClass(UOrderTestModifier::StaticClass()), Modifier);
    EXPECT_EQ(Camera->FindCameraModifierByClass(UCameraShake::StaticClass()), nullptr);
    EXPECT_TRUE(Camera->RemoveCameraModifier(Modifier));
    EXPECT_FALSE(Camera->RemoveCameraModifier(Modifier));
    EXPECT_EQ(Camera->FindCameraModifierByClass(UOrderTestModifier::StaticClass()), nullptr);
    // A shake class is refused by AddNewCameraModifier, while a plain modifier class is created
    // and listed.
    EXPECT_EQ(Camera->AddNewCameraModifier(UBobTestShake::StaticClass()), nullptr);
    EXPECT_NE(Camera->AddNewCameraModifier(UOrderTestModifier::StaticClass()), nullptr);
}

TEST_F(CameraModifierTest, APassEndsAtTheFirstModifierThatSaysSoAndSkipsDisabledOnes) {
    Add('a', 1);
    UOrderTestModifier* Stopper = Add('b', 2);
    Add('c', 3);
    Stopper->bEndPass = true;
    // b returns true, so c never runs.
    EXPECT_EQ(RunOrder(), "ab");
    Stopper->DisableModifier();
    // A disabled modifier is skipped without ending the pass, so c runs again.
    EXPECT_EQ(RunOrder(), "ac");
}

TEST_F(CameraModifierTest, ModifiersChangeTheCachedView) {
    Add('a', 1);
    Add('b', 2);
    Frame(0.1f);
    // Each of the two modifiers adds 1 to the default 90 degrees, giving 92.
    EXPECT_EQ(Camera->GetFOVAngle(), 92.0f);
}

TEST_F(CameraModifierTest, ShakesNeedAShakeClassAndAPositiveScale) {
    ASSERT_NE(Camera->CachedCameraShakeMod, nullptr);
    // Scale 0 is refused, and so are a class that is not a shake and a null class.
    EXPECT_EQ(Camera->PlayCameraShake(UBobTestShake::StaticClass(), 0.0f), nullptr);
    EXPECT_EQ(Camera->PlayCameraShake(UOrderTestModifier::StaticClass(), 1.0f), nullptr);
    EXPECT_EQ(Camera->PlayCameraShake(nullptr, 1.0f), nullptr);
    EXPECT_NE(Camera->PlayCameraShake(UBobTestShake::StaticClass(), 1.0f), nullptr);
}

TEST_F(CameraModifierTest, AShakeMovesTheViewDecaysAndEnds) {
    UCameraShake* Shake = Camera->PlayCameraShake(UBobTestShake::StaticClass(), 2.0f);
    ASSERT_NE(Shake, nullptr);
    // A quarter cycle in: full amplitude times the scale, before the blend out begins.
    Frame(0.25f);
    // At 0.25 s the sine is at its peak: amplitude 10 times scale 2 puts the view 20 above the eye
    // height of 64.
    EXPECT_NEAR(Camera->GetCameraLocation().Z, 64.0f + 20.0f, 1e-3f);
    // Three quarters in: the opposite peak, half blended out.
    Frame(0.5f);
    EXPECT_NEAR(Shake->GetCurrentWeight(), 0.5f, 1e-4f);
    // At 0.75 s the sine is at its trough, at weight 0.5: -10 * 2 * 0.5 = -10.
    EXPECT_NEAR(Camera->GetCameraLocation().Z, 64.0f - 10.0f, 1e-3f);
    // At 1.05 s the duration has passed, so the shake finishes and leaves the active list.
    Frame(0.3f);
    EXPECT_TRUE(Shake->IsFinished());
    EXPECT_EQ(Camera->CachedCameraShakeMod->ActiveShakes.Num(), 0);
    EXPECT_EQ(Camera->GetCameraLocation().Z, 64.0f);
}

TEST_F(CameraModifierTest, StoppedShakesEndAtOnceOrBlendOut) {
    UCameraShake* First = Camera->PlayCameraShake(UBobTestShake::StaticClass(), 1.0f);
    UCameraShake* Second = Camera->PlayCameraShake(UBobTestShake::StaticClass(), 1.0f);
    // Stopped at once by default, First finishes and leaves only Second active.
    Camera->StopCameraShake(First);
    EXPECT_TRUE(First->IsFinished());
    EXPECT_EQ(Camera->CachedCameraShakeMod->ActiveShakes.Num(), 1);

    Frame(0.1f);
    // Passing false asks for a blend out, so Second keeps running.
    Camera->StopCameraShake(Second, false);
    EXPECT_FALSE(Second->IsFinished());
    Frame(0.25f);
    // Halfway through the 0.5 s blend out, the weight is 0.5.
    EXPECT_NEAR(Second->GetCurrentWeight(), 0.5f, 1e-4f);
    Frame(0.25f);
    EXPECT_TRUE(Second->IsFinished());

    Camera->PlayCameraShake(UBobTestShake::StaticClass(), 1.0f);
    Camera->PlayCameraShake(UBobTestShake::StaticClass(), 1.0f);
    // Both instances of the class are removed at once.
    Camera->StopAllInstancesOfCameraShake(UBobTestShake::StaticClass());
    EXPECT_EQ(Camera->CachedCameraShakeMod->ActiveShakes.Num(), 0);
    Camera->PlayCameraShake(UBobTestShake::StaticClass(), 1.0f);
    Camera->StopAllCameraShakes();
    EXPECT_EQ(Camera->CachedCameraShakeMod->ActiveShakes.Num(), 0);
}
