// A player controller's force feedback: effects started and stopped by tag and effect, combined
// each input frame with the dynamic effects, and the motor values sent to the platform's rumble
// interface for the local player's controller (zeros while paused or disabled).
#include "PlayerControllerTestFixture.h"

#include "Framework/Application/VovirApplication.h"
#include "Windows/WindowsApplication.h"

namespace {

// A game controller device that remembers what the platform sent it.
class FRumbleRecordingDevice : public IInputDevice {
public:
    // Records each combined value set sent to it, together with the controller id and a running
    // count of sends; every other device call does nothing.
    void Tick(float) override {}
    void SendControllerEvents() override {}
    void SetMessageHandler(const TSharedRef<FApplicationMessageHandler>&) override {}
    bool Exec(const TCHAR*) override { return false; }
    void SetChannelValue(int32, EForceFeedbackChannelType::Type, float) override {}
    void SetChannelValues(int32 ControllerId, const FForceFeedbackValues& Values) override {
        LastControllerId = ControllerId;
        Last = Values;
        ++Sends;
    }
    int32 LastControllerId = -1;
    FForceFeedbackValues Last;
    int32 Sends = 0;
};

// Builds an effect whose first channel holds Value flat from time 0 to Seconds, using two keys
// with the same value.
UForceFeedbackEffect* MakeConstantRumble(float Value, float Seconds) {
    UForceFeedbackEffect* Effect = NewObject<UForceFeedbackEffect>(GetTransientPackageObject(), UForceFeedbackEffect::StaticClass());
    FRichCurve& Curve = Effect->ChannelDetails[0].Curve.EditorCurveData;
    Curve.AddKey(0.0f, Value);
    Curve.AddKey(Seconds, Value);
    return Effect;
}

} // namespace

class PlayerControllerForceFeedbackTest : public PlayerControllerTest {
protected:
    void SetUp() override {
        PlayerControllerTest::SetUp();
        // TearDown shuts the application down only if this test created it, so an application made
        // elsewhere keeps running.
        bMadeApplication = !FVovirApplication::IsInitialized();
        FVovirApplication::Create();
        Device = MakeShared<FRumbleRecordingDevice>();
        // The device is added to the platform application as an external input device, where the
        // controller's rumble values arrive; the fixture keeps its pointer to read them.
        static_cast<FWindowsApplication*>(FVovirApplication::Get().GetPlatformApplication())->AddExternalInputDevice(Device);
    }
    void TearDown() override {
        if (bMadeApplication) FVovirApplication::Shutdown();
        PlayerControllerTest::TearDown();
    }
    bool bMadeApplication = false;
    TSharedPtr<FRumbleRecordingDevice> Device;
};

TEST_F(PlayerControllerForceFeedbackTest, TagsReplaceAndStopMatchingEffects) {
    ARecordingPlayerController* Controller = SpawnLocalController();
    UForceFeedbackEffect* Hit = MakeConstantRumble(0.5f, 1.0f);
    UForceFeedbackEffect* Engine = MakeConstantRumble(0.2f, 1.0f);
    const FName Weapon(u"Weapon");
    // Playing under a tag that is already playing removes the earlier effect first, so only Engine
    // stays under Weapon.
    Controller->ClientPlayForceFeedback(Hit, false, Weapon);
    Controller->ClientPlayForceFeedback(Engine, true, Weapon);
    ASSERT_EQ(Controller->ActiveForceFeedbackEffects.Num(), 1) << "the tag's earlier effect makes way";
    EXPECT_EQ(Controller->ActiveForceFeedbackEffects[0].ForceFeedbackEffect, Engine);
    Controller->ClientPlayForceFeedback(Hit, false, FName());
    Controller->ClientPlayForceFeedback(Hit, false, FName());
    Controller->ClientPlayForceFeedback(nullptr, false, FName());
    EXPECT_EQ(Controller->ActiveForceFeedbackEffects.Num(), 3) << "untagged plays add up; a null effect is ignored";

    // Stopping Hit with no tag removes both untagged plays of Hit and leaves the Weapon-tagged
    // Engine. A null effect with the tag then removes Engine, and a null effect with no tag
    // removes the one untagged play.
    Controller->ClientStopForceFeedback(Hit, FName());
    ASSERT_EQ(Controller->ActiveForceFeedbackEffects.Num(), 1);
    Controller->ClientStopForceFeedback(nullptr, Weapon);
    EXPECT_EQ(Controller->ActiveForceFeedbackEffects.Num(), 0);
    Controller->ClientPlayForceFeedback(Hit, false, FName());
    Controller->ClientStopForceFeedback(nullptr, FName());
    EXPECT_EQ(Controller->ActiveForceFeedbackEffects.Num(), 0);
}

TEST_F(PlayerControllerForceFeedbackTest, EachInputFrameSendsTheCombinedMotorsToThePlayersController) {
    ARecordingPlayerController* Controller = SpawnLocalController();
    // ControllerId 2 on the local player is the id the device receives.
    Controller->GetLocalPlayer()->ControllerId = 2;
    Controller->ClientPlayForceFeedback(MakeConstantRumble(0.4f, 1.0f), false, FName());
    APlayerController::FDynamicForceFeedbackDetails Strong;
    // Both dynamic effects drive only the left large motor, and 0.7 and 0.3 combine to 0.7, the
    // stronger rather than the sum. The curve effect's 0.4 shows on the right small motor.
    Strong.bAffectsLeftSmall = Strong.bAffectsRightLarge = Strong.bAffectsRightSmall = false;
    Strong.Intensity = 0.7f;
    APlayerController::FDynamicForceFeedbackDetails Weak = Strong;
    Weak.Intensity = 0.3f;
    Controller->DynamicForceFeedbackEffects.Add(1, Strong);
    Controller->DynamicForceFeedbackEffects.Add(2, Weak);

    Controller->RunInputFrame(0.5f, false);
    EXPECT_EQ(Device->LastControllerId, 2);
    EXPECT_FLOAT_EQ(Device->Last.LeftLarge, 0.7f);
    EXPECT_FLOAT_EQ(Device->Last.RightSmall, 0.4f);

    // An intensity of 1.5 is clamped to 1.0. After two half-second frames the one-second effect is
    // exactly at its end and is still counted.
    Controller->DynamicForceFeedbackEffects[1].Intensity = 1.5f;
    Controller->RunInputFrame(0.5f, false);
    EXPECT_FLOAT_EQ(Device->Last.LeftLarge, 1.0f) << "never above full strength";
    EXPECT_EQ(Controller->ActiveForceFeedbackEffects.Num(), 1) << "at its end the effect still plays";

    Controller->bForceFeedbackEnabled = false;
    // Another 0.01 s takes the effect past its end, so it is removed. Disabling sends zeros but
    // keeps the computed values.
    Controller->RunInputFrame(0.01f, false);
    EXPECT_EQ(Device->Last.LeftLarge, 0.0f) << "disabled: zeros go out";
    EXPECT_FLOAT_EQ(Controller->ForceFeedbackValues.LeftLarge, 1.0f) << "the debug display still sees the values";
    EXPECT_EQ(Controller->ActiveForceFeedbackEffects.Num(), 0) << "past its end the effect is gone";

    Controller->bForceFeedbackEnabled = true;
    // Pausing zeroes both what is sent and the stored values.
    Controller->RunInputFrame(0.01f, true);
    EXPECT_EQ(Device->Last.LeftLarge, 0.0f) << "paused: the motors stop";
    EXPECT_EQ(Controller->ForceFeedbackValues.LeftLarge, 0.0f);

    const int32 SendsBefore = Device->Sends;
    // With no Player, UpdateForceFeedback sends nothing, so the send count is unchanged.
    Controller->Player = nullptr;
    Controller->UpdateForceFeedback(0.01f, false);
    EXPECT_EQ(Device->Sends, SendsBefore) << "nothing without a player";
}
