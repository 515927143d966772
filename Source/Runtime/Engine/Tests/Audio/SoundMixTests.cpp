/*
 * Tests how the device combines sound class properties, runs sound mixes through their delay,
 * rise, hold and fall, picks the EQ mix by priority, and chooses between activated and volume
 * reverbs. The fixture starts a two-channel device and makes an Effects class that every MakeMix
 * mix adjusts. Make roots each object and records it, and TearDown unroots them all. TickAt sets
 * the app clock to an absolute time before ticking; the clock helper starts it at 1000.0, which is
 * when the tests push their mixes.
 */
#include "AudioTestDevice.h"
#include "../Engine/EngineTestFixture.h"

#include "Audio/AudioEffectsManager.h"
#include "Audio/SoundClass.h"
#include "Audio/SoundMix.h"

#include <gtest/gtest.h>

namespace {

class FSoundMixTest : public ::testing::Test {
protected:
    void SetUp() override {
        EngineTest::StartObjectSystem();
        Device.MaxChannels = 2;
        ASSERT_TRUE(Device.StartDevice());
        Effects = Make<USoundClass>();
    }
    void TearDown() override {
        // Unroots everything Make created, including Effects.
        for (UObject* Object : Rooted) Object->RemoveFromRoot();
    }
    template <typename T>
    T* Make() {
        T* Object = EngineTest::MakeObject<T>();
        Rooted.Add(Object);
        return Object;
    }
    USoundMix* MakeMix(float InitialDelay, float FadeIn, float FadeOut, float VolumeAdjuster = 0.5f) {
        USoundMix* Mix = Make<USoundMix>();
        Mix->InitialDelay = InitialDelay;
        Mix->FadeInTime = FadeIn;
        Mix->FadeOutTime = FadeOut;
        FSoundClassAdjuster Adjuster;
        Adjuster.SoundClassObject = Effects;
        // The default adjuster of 0.5 halves Effects' volume once a mix holds.
        Adjuster.VolumeAdjuster = VolumeAdjuster;
        Mix->SoundClassEffects.Add(Adjuster);
        return Mix;
    }
    void TickAt(double Time) {
        // Mix phases are measured against this absolute clock, so each test names exact times.
        FApp::CurrentTime = Time;
        Device.TickDevice(true);
    }
    float EffectsVolume() const { return Device.GetSoundClassCurrentProperties(Effects)->Volume; }

    FAudioClockForTests Clock;
    FSilentAudioDevice Device;
    USoundClass* Effects = nullptr;
    TArray<UObject*> Rooted;
};

TEST_F(FSoundMixTest, ClassesCombineDownTheTreeAndAMixScalesByItsLevel) {
    USoundClass* Parent = Make<USoundClass>();
    // Effects becomes Parent's child, so it takes on Parent's properties once added to the device.
    Parent->AddChildClass(Effects);
    Parent->Properties.Volume = 0.5f;
    Parent->Properties.bIsMusic = true;
    Effects->Properties.Pitch = 2.0f;
    Device.AddSoundClass(Effects);
    USoundMix* Mix = MakeMix(1.0f, 2.0f, 1.0f);
    Device.PushSoundMixModifier(Mix);

    TickAt(1000.0);
    // At the push time the mix is still in its delay: Effects gets Parent's 0.5 volume and
    // bIsMusic, and keeps its own 2.0 pitch.
    EXPECT_FLOAT_EQ(EffectsVolume(), 0.5f);
    EXPECT_TRUE(Device.GetSoundClassCurrentProperties(Effects)->bIsMusic);
    EXPECT_FLOAT_EQ(Device.GetSoundClassCurrentProperties(Effects)->Pitch, 2.0f);
    // Two seconds after the push: one second of delay, half of the fade in.
    TickAt(1002.0);
    EXPECT_EQ(Device.GetSoundMixState(Mix)->Phase, FSoundMixState::Rising);
    EXPECT_FLOAT_EQ(Device.GetSoundMixState(Mix)->Level, 0.5f);
    // The adjuster moves from 1 toward 0.5 by the level: 1 + (0.5 - 1) * 0.5 = 0.75, times
    // Parent's 0.5.
    EXPECT_FLOAT_EQ(EffectsVolume(), 0.5f * 0.75f);
    TickAt(1010.0);
    EXPECT_EQ(Device.GetSoundMixState(Mix)->Phase, FSoundMixState::Holding);
    // Holding applies the full adjuster: 0.5 * 0.5.
    EXPECT_FLOAT_EQ(EffectsVolume(), 0.25f);
}

TEST_F(FSoundMixTest, PoppingEndsAMixAtOnceInItsDelayAndByItsFadeOutWhenHolding) {
    USoundMix* Delayed = MakeMix(1.0f, 2.0f, 1.0f);
    Device.PushSoundMixModifier(Delayed);
    TickAt(1000.5);
    Device.PopSoundMixModifier(Delayed);
    // Popped during its delay, the mix is removed at once with no fade-out.
    EXPECT_EQ(Device.GetSoundMixState(Delayed), nullptr);

    USoundMix* Held = MakeMix(0.0f, 0.0f, 1.0f);
    Device.PushSoundMixModifier(Held);
    // Pushed twice, the mix needs two pops before it starts falling.
    Device.PushSoundMixModifier(Held);
    TickAt(1001.0);
    Device.PopSoundMixModifier(Held);
    TickAt(1001.5);
    // One push is still outstanding, so the mix keeps holding.
    EXPECT_EQ(Device.GetSoundMixState(Held)->Phase, FSoundMixState::Holding);

    Device.PopSoundMixModifier(Held);
    TickAt(1002.0);
    EXPECT_EQ(Device.GetSoundMixState(Held)->Phase, FSoundMixState::Falling);
    // The fall began at the pop at 1001.5; half of the one-second fade-out has passed at 1002.0.
    EXPECT_FLOAT_EQ(Device.GetSoundMixState(Held)->Level, 0.5f);
    TickAt(1002.5);
    // The fade-out is over at 1002.5, and the mix is gone.
    EXPECT_EQ(Device.GetSoundMixState(Held), nullptr);
}

TEST_F(FSoundMixTest, TheHigherEQPriorityWinsAndHandsOnWhenItEnds) {
    USoundMix* Low = MakeMix(0.0f, 2.0f, 1.0f);
    Low->bApplyEQ = true;
    Low->EQPriority = 1.0f;
    Low->EQSettings.HFFrequency = 10.0f;
    USoundMix* High = MakeMix(0.0f, 0.0f, 0.0f);
    High->bApplyEQ = true;
    High->EQPriority = 2.0f;
    High->EQSettings.HFFrequency = 30000.0f;

    TickAt(1000.0);
    Device.PushSoundMixModifier(High);
    // High is pushed first, so push order is not what makes it win.
    Device.PushSoundMixModifier(Low);
    TickAt(1001.0);
    EXPECT_EQ(Device.GetEffects()->GetActiveEQMix(), High);
    // High asks for 30000, but the current EQ holds 20000.
    EXPECT_FLOAT_EQ(Device.GetEffects()->GetCurrentEQ().HFFrequency, 20000.0f);

    // Without a fade-out the high mix goes at once; the EQ moves to the low one over its fade in.
    Device.PopSoundMixModifier(High);
    EXPECT_EQ(Device.GetEffects()->GetActiveEQMix(), Low);
    TickAt(1002.0);
    // The handover starts at the pop at 1001 and takes Low's 2-second fade in: halfway at 1002,
    // between 20000 and Low's 10 held at 20.
    EXPECT_FLOAT_EQ(Device.GetEffects()->GetCurrentEQ().HFFrequency, (20000.0f + 20.0f) * 0.5f);
    TickAt(1003.0);
    // At 1003 the transition is complete and only Low's EQ is applied.
    EXPECT_FLOAT_EQ(Device.GetEffects()->GetCurrentEQ().HFFrequency, 20.0f);
}

TEST_F(FSoundMixTest, ActivatedReverbOverridesOnlyAVolumeOfLowerPriority) {
    UReverbEffect* Activated = Make<UReverbEffect>();
    UReverbEffect* OfVolume = Make<UReverbEffect>();
    FReverbSettings VolumeSettings;
    VolumeSettings.ReverbEffect = OfVolume;
    const int VolumeTag = 0;
    // Activated under the name Cave with 5.0, the value the volume priorities below are compared
    // with.
    Device.ActivateReverbEffect(Activated, FName(u"Cave"), 5.0f, 0.5f, 0.0f);

    Device.ApplyListenerReverb(&VolumeTag, 2.0f, VolumeSettings);
    EXPECT_EQ(Device.GetEffects()->GetActiveReverbEffect(), Activated);
    // At an equal 5.0 the volume's reverb wins, so the activated one overrides only a strictly
    // lower priority.
    Device.ApplyListenerReverb(&VolumeTag, 5.0f, VolumeSettings);
    EXPECT_EQ(Device.GetEffects()->GetActiveReverbEffect(), OfVolume);

    Device.DeactivateReverbEffect(FName(u"Cave"));
    // With Cave deactivated and no volume, no reverb is active.
    Device.ApplyListenerReverb(nullptr, 0.0f, FReverbSettings());
    EXPECT_EQ(Device.GetEffects()->GetActiveReverbEffect(), nullptr);
}

}  // namespace
