// The device plays through the pulled audio engine, so what its voices produce is read exactly.
#include "XAudio2Device.h"

#include "Audio/WavePlayback.h"
#include "XAudio2StandIn.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A constant signal: every frame holds these channel values (multiples of 1/32768 are exact).
std::unique_ptr<FWaveSamples> MakeTone(std::initializer_list<float> ChannelValues, int32 Frames = 48000) {
    auto Wave = std::make_unique<FWaveSamples>();
    Wave->NumChannels = int32(ChannelValues.size());
    Wave->SampleRate = 48000;
    for (int32 Frame = 0; Frame < Frames; ++Frame) {
        for (float Value : ChannelValues) Wave->Pcm.Add(int16(Value * 32768.0f));
    }
    return Wave;
}

struct FDevicePlayback : testing::Test {
    void SetUp() override {
        Device.MaxChannels = 2;
        ASSERT_TRUE(Device.StartDevice());
    }
    // Admits a sound of one playback of Wave; returns nothing: the device owns the copy.
    void PlayTone(const FWaveSamples& Wave, float Volume, float Priority, bool bSpatialised = false,
                  FVector Location = FVector(0.0f, 0.0f, 0.0f)) {
        FPlayingSound Sound;
        auto* Playback = new FWavePlayback();
        Playback->Wave = &Wave;
        Playback->Volume = Volume;
        Playback->Pitch = 1.0f;
        Playback->SortPriority = Priority;
        Playback->Location = Location;
        if (bSpatialised) Playback->PlaybackFlags |= FWavePlayback::Spatialised;
        Sound.Playbacks.Add(Playback);
        Device.AdmitPlayingSound(Sound);
    }
    // The last frame of the next Frames frames of the mix, per output channel. The engine mixes
    // in passes of 480 frames, so a change shows in the first pull of whole passes after it.
    std::vector<float> Pull(UINT32 Frames = 480) {
        std::vector<float> Out(std::size_t(Frames) * 2);
        EXPECT_EQ(XAudio2PullMix(Device.GetEngine(), Out.data(), Frames), S_OK);
        return {Out[Out.size() - 2], Out[Out.size() - 1]};
    }

    FXAudio2Device Device{FXAudio2Device::EOutput::Pulled};
};

TEST_F(FDevicePlayback, PlayedToneIsHeardAtItsVolumeAndAStoppedOneIsGone) {
    const auto Wave = MakeTone({0.5f, 0.25f});
    PlayTone(*Wave, 0.5f, 1.0f);
    Device.TickDevice(true);
    EXPECT_EQ(Pull(), (std::vector<float>{0.25f, 0.125f}));

    Device.SilenceAll(true);
    EXPECT_EQ(Device.GetPlayingSounds().Num(), 0);
    EXPECT_EQ(Device.GetVoicePool().NumIdle(), 2);
    Device.TickDevice(true);
    EXPECT_EQ(Pull(), (std::vector<float>{0.0f, 0.0f}));
}

TEST_F(FDevicePlayback, MoreSoundsThanVoicesDropsTheLeastImportant) {
    const auto Low = MakeTone({0.5f, 0.5f});
    const auto Middle = MakeTone({0.125f, 0.0f});
    const auto High = MakeTone({0.0f, 0.25f});
    PlayTone(*Low, 1.0f, 0.5f);
    PlayTone(*High, 1.0f, 3.0f);
    PlayTone(*Middle, 1.0f, 2.0f);
    Device.TickDevice(true);
    EXPECT_EQ(Pull(), (std::vector<float>{0.125f, 0.25f}));
    // The dropped one-shot has finished and its sound ends at the next tick.
    Device.TickDevice(true);
    EXPECT_EQ(Device.GetPlayingSounds().Num(), 2);
}

TEST_F(FDevicePlayback, SpatialisedMonoToneSitsOnTheListenersRight) {
    const auto Wave = MakeTone({0.5f});
    // The engine's Y is to the listener's right.
    PlayTone(*Wave, 1.0f, 1.0f, true, FVector(0.0f, 500.0f, 0.0f));
    Device.PlaceListener(0, FTransform(), 0.0f, nullptr, FInteriorSettings());
    Device.TickDevice(true);
    Device.TickDevice(true);
    const std::vector<float> Frame = Pull();
    EXPECT_GT(Frame[1], 0.1f);
    EXPECT_LT(Frame[0], Frame[1] * 0.5f);
}

TEST_F(FDevicePlayback, PausedGameHoldsTheVoiceAndAFinishedOneShotEndsItsSound) {
    const auto Wave = MakeTone({0.5f, 0.5f}, 1024);
    PlayTone(*Wave, 1.0f, 1.0f);
    Device.TickDevice(true);
    EXPECT_EQ(Pull()[0], 0.5f);
    Device.TickDevice(false);
    EXPECT_EQ(Pull()[0], 0.0f);
    Device.TickDevice(true);
    EXPECT_EQ(Pull()[0], 0.5f);
    // 960 frames were played; the rest ends the buffer and the sound goes at the next ticks.
    Pull();
    Device.TickDevice(true);
    Device.TickDevice(true);
    EXPECT_EQ(Device.GetPlayingSounds().Num(), 0);
    EXPECT_EQ(Device.GetVoicePool().NumIdle(), 2);
}

TEST(FAudioDeviceListeners, PlaceListenerReplacesInvalidTransformsAndGrowsTheList) {
    FXAudio2Device Device{FXAudio2Device::EOutput::Pulled};
    Device.MaxChannels = 1;
    ASSERT_TRUE(Device.StartDevice());
    FTransform Broken;
    Broken.SetTranslation(FVector(std::nanf(""), 0.0f, 0.0f));
    Device.PlaceListener(2, Broken, 0.1f, nullptr, FInteriorSettings());
    ASSERT_EQ(Device.GetListeners().Num(), 3);
    EXPECT_EQ(Device.GetListeners()[2].Transform.GetTranslation().X, 0.0f);
    FTransform Moved;
    Moved.SetTranslation(FVector(10.0f, 0.0f, 0.0f));
    Device.PlaceListener(0, Moved, 0.5f, nullptr, FInteriorSettings());
    EXPECT_EQ(Device.GetListeners()[0].Velocity.X, 20.0f);
    EXPECT_TRUE(Device.IsAudibleFromAnyListener(FVector(15.0f, 0.0f, 0.0f), 6.0f));
    EXPECT_FALSE(Device.IsAudibleFromAnyListener(FVector(15.0f, 0.0f, 0.0f), 5.0f));
    Device.HaltWorldSounds(nullptr, true);
    EXPECT_EQ(Device.GetListeners().Num(), 1);
}

}  // namespace
