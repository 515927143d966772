/*
 * Tests FAudioDevice through a voice that takes any playback and reports finished only when the
 * test says so. The fixture starts a four-channel device, and Admit wraps a single playback of
 * priority 1 in a sound for a given world. The tests cover halting one world or all of them,
 * silencing with UI sounds spared, holding voices while the game is paused, ending one-shots long
 * past their duration, and freeing voices whose playback finished. A last test checks the interior
 * alphas and settings equality of FListenerState.
 */
#include "Audio/AudioDevice.h"

#include "Audio/AudioVoice.h"
#include "Audio/WavePlayback.h"

#include <gtest/gtest.h>

namespace {

// A voice that plays whatever it is given until told its playback finished.
class FCountingVoice final : public FAudioVoice {
public:
    using FAudioVoice::FAudioVoice;
    // Binding never fails here; it only records the playback, so every admitted sound can get a
    // voice.
    bool BindPlayback(FWavePlayback* Playback) override {
        BoundPlayback = Playback;
        return true;
    }
    void Update() override {}
    // Play clears bHeld, so a voice paused while the game was stopped runs again on the next
    // ticking tick.
    void Play() override {
        bRunning = true;
        bHeld = false;
    }
    void Pause() override { bHeld = true; }
    bool IsFinished() override { return bFinished; }
    bool bFinished = false;
};

class FCountingDevice final : public FAudioDevice {
protected:
    // Each voice is built into the device's own pool, which NumBoundVoices reads.
    FAudioVoice* CreateSoundSource() override { return new FCountingVoice(GetVoicePool()); }
};

struct FDeviceSounds : testing::Test {
    void SetUp() override {
        // MaxChannels must be set before StartDevice; the pool is then filled with four voices, as
        // the last test checks.
        Device.MaxChannels = 4;
        ASSERT_TRUE(Device.StartDevice());
    }
    // A sound of one playback; Flags and PlaybackClass go to the sound and its playback.
    void Admit(const void* World, uint32 Flags = 0, uint8 PlaybackClass = 0, float Duration = 10000.0f) {
        FPlayingSound Sound;
        Sound.World = World;
        Sound.Flags |= Flags;
        Sound.Duration = Duration;
        auto* Playback = new FWavePlayback();
        // Priority 1 is well above zero, so each admitted playback wins a voice while channels
        // remain.
        Playback->SortPriority = 1.0f;
        Playback->ClassFlags |= PlaybackClass;
        Sound.Playbacks.Add(Playback);
        Device.AdmitPlayingSound(Sound);
    }
    // Bound voices are the pool's voices minus its idle ones.
    int32 NumBoundVoices() const { return Device.GetVoicePool().Num() - Device.GetVoicePool().NumIdle(); }

    FCountingDevice Device;
    // Both hold 0 but are distinct members, so their addresses serve as two different world keys.
    const int WorldA = 0, WorldB = 0;
};

TEST_F(FDeviceSounds, HaltingAWorldKeepsOtherWorldsAndTheirVoices) {
    Admit(&WorldA);
    Admit(&WorldB);
    Admit(&WorldA, FPlayingSound::SurvivesFlush);
    Device.TickDevice(true);
    ASSERT_EQ(NumBoundVoices(), 3);
    // The halt below leaves exactly one listener, which the check after it expects.
    Device.PlaceListener(3, FTransform(), 0.0f, nullptr, FInteriorSettings());

    // Only WorldA's plain sound ends; the WorldA sound flagged SurvivesFlush and WorldB's sound
    // stay, each keeping its voice.
    Device.HaltWorldSounds(&WorldA, false);
    EXPECT_EQ(Device.GetPlayingSounds().Num(), 2);
    EXPECT_EQ(NumBoundVoices(), 2);
    EXPECT_EQ(Device.GetListeners().Num(), 1);

    // Every world: only the sound that survives flushing keeps its voice.
    Device.HaltWorldSounds(nullptr, true);
    ASSERT_EQ(Device.GetPlayingSounds().Num(), 1);
    EXPECT_TRUE(Device.GetPlayingSounds()[0]->SurvivesFlushing());
    EXPECT_EQ(NumBoundVoices(), 1);
}

TEST_F(FDeviceSounds, SilencingAllButUISoundsKeepsSoundsThatAreWhollyUI) {
    Admit(nullptr, FPlayingSound::IsUISound);
    Admit(nullptr, 0, FWavePlayback::IsUISoundClass);
    Admit(nullptr);
    // With false, a sound flagged IsUISound and a sound whose only playback has the UI class both
    // stay; only the plain sound ends.
    Device.SilenceAll(false);
    EXPECT_EQ(Device.GetPlayingSounds().Num(), 2);
    // With true, the UI sounds end as well.
    Device.SilenceAll(true);
    EXPECT_EQ(Device.GetPlayingSounds().Num(), 0);
}

TEST_F(FDeviceSounds, PausedGameHoldsAllButUIVoicesUntilItTicksAgain) {
    Admit(nullptr);
    Admit(nullptr, FPlayingSound::IsUISound, FWavePlayback::IsUISoundClass);
    Device.TickDevice(true);
    // A non-ticking tick stands for a paused game: only the plain sound's voice is paused.
    Device.TickDevice(false);
    int Held = 0;
    for (FAudioVoice* Voice : Device.GetVoicePool().GetVoices()) Held += Voice->IsHeld();
    EXPECT_EQ(Held, 1);
    // Ticking again calls Play on the held voice, which clears bHeld.
    Device.TickDevice(true);
    for (FAudioVoice* Voice : Device.GetVoicePool().GetVoices()) EXPECT_FALSE(Voice->IsHeld());
}

TEST_F(FDeviceSounds, OneShotsPlayingFarBeyondTheirDurationAreEnded) {
    Admit(nullptr, 0, 0, 2.0f);
    Admit(nullptr, 0, 0, 10000.0f);
    // 5.1 seconds is more than twice the first sound's 2-second duration but far below the
    // second's, so only the first is ended.
    for (FPlayingSound* Sound : Device.GetPlayingSounds()) Sound->ElapsedTime = 5.1f;
    Device.TickDevice(true);
    ASSERT_EQ(Device.GetPlayingSounds().Num(), 1);
    EXPECT_EQ(Device.GetPlayingSounds()[0]->Duration, 10000.0f);
}

TEST_F(FDeviceSounds, FinishedVoicesEndTheirSoundsAndStartIsOnce) {
    Admit(nullptr);
    Device.TickDevice(true);
    // Marking every voice finished makes the next tick end the sound and return its voice to idle.
    for (FAudioVoice* Voice : Device.GetVoicePool().GetVoices()) static_cast<FCountingVoice*>(Voice)->bFinished = true;
    Device.TickDevice(true);
    EXPECT_EQ(Device.GetPlayingSounds().Num(), 0);
    EXPECT_EQ(NumBoundVoices(), 0);

    // A second StartDevice still succeeds but adds no voices: the pool stays at four.
    EXPECT_TRUE(Device.StartDevice());
    EXPECT_EQ(Device.GetVoicePool().Num(), 4);
    // Capping at the current four keeps it; capping at two lowers it.
    Device.CapChannels(4);
    EXPECT_EQ(Device.GetMaxChannels(), 4);
    Device.CapChannels(2);
    EXPECT_EQ(Device.GetMaxChannels(), 2);
}

// Each alpha is (Now - TransitionStart) / (End - TransitionStart), clamped to 0..1: at 11,
// interior volume is 1/2 = 0.5, exterior volume 1/0.5 = 2 clamps to 1, interior LPF is 1/4 = 0.25,
// exterior LPF is 1/1 = 1; at 9 every alpha is 0.
TEST(FListenerState, InteriorTransitionsRunFromTheirStartToTheirEnds) {
    FListenerState Listener;
    Listener.TransitionStart = 10.0;
    Listener.InteriorVolumeEnd = 12.0;
    Listener.ExteriorVolumeEnd = 10.5;
    Listener.InteriorLPFEnd = 14.0;
    Listener.ExteriorLPFEnd = 11.0;
    Listener.UpdateAlphas(9.0);
    EXPECT_EQ(Listener.InteriorVolumeAlpha, 0.0f);
    Listener.UpdateAlphas(11.0);
    EXPECT_EQ(Listener.InteriorVolumeAlpha, 0.5f);
    EXPECT_EQ(Listener.ExteriorVolumeAlpha, 1.0f);
    EXPECT_EQ(Listener.InteriorLPFAlpha, 0.25f);
    EXPECT_EQ(Listener.ExteriorLPFAlpha, 1.0f);

    FInteriorSettings Settings, WithNaN;
    WithNaN.InteriorVolume = std::nanf("");
    // A NaN InteriorVolume does not make the settings differ, but a changed ExteriorLPF does.
    EXPECT_TRUE(Settings.Equals(WithNaN));
    WithNaN.ExteriorLPF = 0.5f;
    EXPECT_FALSE(Settings.Equals(WithNaN));
}

}  // namespace
