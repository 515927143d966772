/*
 * Tests FPlayingSound on the silent device with a real USoundWave. The fixture starts the object
 * system, fixes the app clock, and makes a looping mono wave of 480 zero samples at 48 kHz. Admit
 * places a sound of that wave along X with a given elapsed time, and Distances reads the playing
 * list back in order. The tests cover how each concurrency rule decides who gives way at the
 * wave's limit, how the wave becomes one playback scaled by fade and class, how a one-shot ends,
 * and how instance parameters are keyed by name.
 */
#include "AudioTestDevice.h"
#include "../Engine/EngineTestFixture.h"

#include "Audio/SoundClass.h"
#include "Audio/SoundWave.h"

#include <gtest/gtest.h>

namespace {

class FPlayingSoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The object system has to be running before MakeObject.
        EngineTest::StartObjectSystem();
        Device.MaxChannels = 4;
        ASSERT_TRUE(Device.StartDevice());
        Wave = EngineTest::MakeObject<USoundWave>();
        TArray<int16> Pcm;
        // 480 samples at 48000 Hz make 0.01 seconds of audio.
        Pcm.SetNumZeroed(480);
        Wave->SetPcmData(std::move(Pcm), 1, 48000);
        Wave->bLooping = true;
    }
    // Undoes the rooting of the wave made in SetUp.
    void TearDown() override { Wave->RemoveFromRoot(); }
    // A sound of Wave at Distance in front of the listener that has played for Elapsed seconds.
    void Admit(float Distance, float Elapsed = 0.0f) {
        FPlayingSound Sound;
        Sound.Sound = Wave;
        Sound.ElapsedTime = Elapsed;
        Sound.Transform.SetTranslation(FVector(Distance, 0.0f, 0.0f));
        Device.AdmitPlayingSound(Sound);
    }
    std::vector<float> Distances() const {
        std::vector<float> Out;
        // The translation's X is the distance Admit set, read in list order so the cases can
        // compare ordered vectors.
        for (const FPlayingSound* Sound : Device.GetPlayingSounds()) Out.push_back(Sound->Transform.GetTranslation().X);
        return Out;
    }

    FAudioClockForTests Clock;
    FSilentAudioDevice Device;
    USoundWave* Wave = nullptr;
};

struct FConcurrencyCase {
    EMaxConcurrentResolutionRule Rule;
    float NewDistance;
    std::vector<float> Remaining;
};

TEST_F(FPlayingSoundTest, TheResolutionRuleDecidesWhoGivesWayAtTheLimit) {
    // Two playing at 100 (older) and 200, limit 2; a third arrives.
    const FConcurrencyCase Cases[] = {
        {EMaxConcurrentResolutionRule::PreventNew, 50.0f, {100.0f, 200.0f}},
        {EMaxConcurrentResolutionRule::StopOldest, 50.0f, {200.0f, 50.0f}},
        {EMaxConcurrentResolutionRule::StopFarthestThenPreventNew, 300.0f, {100.0f, 200.0f}},
        {EMaxConcurrentResolutionRule::StopFarthestThenPreventNew, 150.0f, {100.0f, 150.0f}},
        {EMaxConcurrentResolutionRule::StopFarthestThenOldest, 300.0f, {100.0f, 200.0f}},
        // A tie at the farthest distance ends the one that played longer.
        {EMaxConcurrentResolutionRule::StopFarthestThenOldest, 200.0f, {100.0f, 200.0f}},
    };
    // The limit is 2 per wave, and each case starts with two sounds playing, so the third always
    // meets the limit.
    Wave->MaxConcurrentPlayCount = 2;
    for (const FConcurrencyCase& Case : Cases) {
        SCOPED_TRACE(int(Case.Rule));
        Wave->MaxConcurrentResolutionRule = Case.Rule;
        // Elapsed 2.0 against 1.0 makes the sound at 100 the older of the two.
        Admit(100.0f, 2.0f);
        Admit(200.0f, 1.0f);
        Admit(Case.NewDistance);
        EXPECT_EQ(Distances(), Case.Remaining);
        // Whichever sound gave way, the wave's play count stays at its limit.
        EXPECT_EQ(Wave->CurrentPlayCount, 2);
        // Ending every sound brings the play count back to 0, so the next case starts clean.
        Device.SilenceAll(true);
        EXPECT_EQ(Wave->CurrentPlayCount, 0);
    }
    Wave->MaxConcurrentResolutionRule = EMaxConcurrentResolutionRule::StopFarthestThenOldest;
    // Three sounds at the same distance, elapsed 5, 1 and 0: the farthest tie is broken by age, so
    // the 5-second sound ends and the 1-second one is left first.
    Admit(200.0f, 5.0f);
    Admit(200.0f, 1.0f);
    Admit(200.0f);
    ASSERT_EQ(Device.GetPlayingSounds().Num(), 2);
    EXPECT_EQ(Device.GetPlayingSounds()[0]->ElapsedTime, 1.0f);
}

TEST_F(FPlayingSoundTest, TheWaveParsesIntoOnePlaybackScaledByFadeAndClass) {
    USoundClass* Class = EngineTest::MakeObject<USoundClass>();
    Class->Properties.Volume = 0.5f;
    Class->Properties.bIsUISound = true;
    FPlayingSound Sound;
    Sound.Sound = Wave;
    Sound.SoundClassOverride = Class;
    Sound.VolumeMultiplier = 0.5f;
    Sound.FadeLevel = 1.0f;
    Sound.FadeTargetLevel = 0.25f;
    Sound.FadeEndTime = 2.0f;
    Device.AdmitPlayingSound(Sound);
    // Four ticks of 0.5 seconds come to 2 seconds, which equals FadeEndTime.
    FApp::DeltaTime = 0.5;
    for (int32 Tick = 0; Tick < 4; ++Tick) Device.TickDevice(true);

    const FPlayingSound& Playing = *Device.GetPlayingSounds()[0];
    ASSERT_EQ(Playing.Playbacks.Num(), 1);
    const FWavePlayback& Playback = *Playing.Playbacks[0];
    EXPECT_EQ(Playback.SoundWave, Wave);
    // The wave's bLooping turns into an endless loop on the playback.
    EXPECT_EQ(Playback.LoopMode, LOOP_Endless);
    // The fade reaches its target exactly when two seconds have played.
    EXPECT_FLOAT_EQ(Playing.FadeLevel, 0.25f);
    // Class volume 0.5 times VolumeMultiplier 0.5 times fade level 0.25.
    EXPECT_FLOAT_EQ(Playback.GetActualVolume(), 0.5f * 0.5f * 0.25f);
    EXPECT_TRUE(Playback.IsUISound());
    // The single playback holds one of the four voices, leaving three idle.
    EXPECT_EQ(Device.GetVoicePool().NumIdle(), 3);
    Class->RemoveFromRoot();
}

TEST_F(FPlayingSoundTest, AOneShotEndsWhenItsWaveHasPlayed) {
    Wave->bLooping = false;
    FPlayingSound Sound;
    Sound.Sound = Wave;
    Device.AdmitPlayingSound(Sound);
    // One second per tick is far longer than the wave's 0.01 seconds, yet the first tick still
    // keeps the sound.
    FApp::DeltaTime = 1.0;
    Device.TickDevice(true);
    ASSERT_EQ(Device.GetPlayingSounds().Num(), 1);
    // Far past its duration the sound is ended by the device, voices and all.
    Device.TickDevice(true);
    EXPECT_EQ(Device.GetPlayingSounds().Num(), 0);
    EXPECT_EQ(Device.GetVoicePool().NumIdle(), 4);
    // Ending the sound also gives back its share of the wave's play count.
    EXPECT_EQ(Wave->CurrentPlayCount, 0);
}

TEST(FPlayingSoundParameters, ANameIsKeptOnceAndTheNoneNameIgnored) {
    FPlayingSound Sound;
    Sound.SetFloatParameter(FName(u"Pitch"), 1.0f);
    Sound.SetFloatParameter(FName(u"Pitch"), 2.0f);
    // The bool goes into the same entry as the float for that name, so the count stays at one.
    Sound.SetBoolParameter(FName(u"Pitch"), true);
    // A parameter with the None name is dropped.
    Sound.SetIntParameter(FName(), 3);
    ASSERT_EQ(Sound.InstanceParameters.Num(), 1);
    float Float = 0.0f;
    bool bBool = false;
    int32 Int = 0;
    EXPECT_TRUE(Sound.FindFloatParameter(FName(u"Pitch"), Float));
    EXPECT_TRUE(Sound.FindBoolParameter(FName(u"Pitch"), bBool));
    EXPECT_EQ(Float, 2.0f);
    EXPECT_TRUE(bBool);
    // Lookups fail for the None name and for a name never set.
    EXPECT_FALSE(Sound.FindIntParameter(FName(), Int));
    EXPECT_FALSE(Sound.FindIntParameter(FName(u"Volume"), Int));
}

}  // namespace
