// A device whose voices play nothing: they take any playback and report what the streaming
// and scheduling code reads of them. For tests of the platform-independent audio code.
#pragma once

#include "Audio/AudioDevice.h"
#include "Audio/AudioVoice.h"
#include "Audio/WavePlayback.h"
#include "Misc/App.h"

class FSilentAudioVoice final : public FAudioVoice {
public:
    using FAudioVoice::FAudioVoice;
    bool BindPlayback(FWavePlayback* Playback) override {
        BoundPlayback = Playback;
        return true;
    }
    void Update() override {}
    void Play() override { bRunning = true; }
    void Pause() override { bHeld = true; }
    bool IsFinished() override { return false; }
    int32 GetPlayingChunkIndex() const override { return ChunkIndex; }
    int32 GetPlayingChunkOffset() const override { return ChunkOffset; }

    int32 ChunkIndex = -1;
    int32 ChunkOffset = 0;
};

class FSilentAudioDevice final : public FAudioDevice {
protected:
    FAudioVoice* CreateSoundSource() override { return new FSilentAudioVoice(GetVoicePool()); }
};

// Sets the application clock for a test and puts it back afterwards.
struct FAudioClockForTests {
    FAudioClockForTests() : SavedTime(FApp::CurrentTime), SavedDelta(FApp::DeltaTime) { FApp::CurrentTime = 1000.0; }
    ~FAudioClockForTests() {
        FApp::CurrentTime = SavedTime;
        FApp::DeltaTime = SavedDelta;
    }
    double SavedTime;
    double SavedDelta;
};
