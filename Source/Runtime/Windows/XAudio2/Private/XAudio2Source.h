// A voice of the XAudio2 device: plays one wave playback's PCM through a source voice that sends
// to the dry premaster, and sets pitch, filter and the six channel levels from the playback every
// frame. The buffer it plays lives exactly as long as the binding. Game thread only; the voice
// callback only records the loop end for IsFinished.
#pragma once

#include "Audio/AudioVoice.h"
#include "XAudio2.h"

#include <atomic>

class FXAudio2Device;

class FXAudio2SoundSource final : public FAudioVoice, private IXAudio2VoiceCallback {
public:
    FXAudio2SoundSource(FXAudio2Device& InDevice, FAudioVoicePool& InPool) : FAudioVoice(InPool), Device(InDevice) {}
    ~FXAudio2SoundSource() override;

    bool BindPlayback(FWavePlayback* Playback) override;
    void Update() override;
    void Play() override;
    void Stop() override;
    void Pause() override;
    bool IsFinished() override;

private:
    // FL FR FC LFE LS RS, then reverb and radio.
    void ComputeLevels(float (&Levels)[8]) const;
    void SetOutputMatrix(const float (&Levels)[8]);
    void DestroySourceVoice();

    void OnVoiceProcessingPassStart(UINT32) override {}
    void OnVoiceProcessingPassEnd() override {}
    void OnStreamEnd() override {}
    void OnBufferStart(void*) override {}
    void OnBufferEnd(void*) override {}
    void OnLoopEnd(void*) override { bLoopEndReached = true; }
    void OnVoiceError(void*, HRESULT) override {}

    FXAudio2Device& Device;
    IXAudio2SourceVoice* SourceVoice = nullptr;
    int32 NumChannels = 0;
    // Set on the mixing thread, read on the game thread.
    std::atomic<bool> bLoopEndReached = false;
};
