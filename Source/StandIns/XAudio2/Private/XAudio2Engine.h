// The audio engine stand-in: owns the voices, runs the processing passes and hands the mix to
// SDL's audio callback (or to XAudio2PullMix).
#pragma once

#include "XAudio2Voices.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace XAudio2StandIn {

class FEngine final : public IXAudio2 {
public:
    // bPull: no output device; the mix is pulled. Otherwise SDL's audio subsystem is started.
    FEngine(bool bInPull, UINT32 InDefaultChannels, UINT32 InDefaultSampleRate);

    HRESULT QueryInterface(REFIID Iid, void** Object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT Initialize(UINT32 Flags, XAUDIO2_PROCESSOR Processor) override;
    HRESULT GetDeviceCount(UINT32* Count) override;
    HRESULT GetDeviceDetails(UINT32 Index, XAUDIO2_DEVICE_DETAILS* Details) override;
    HRESULT CreateSourceVoice(IXAudio2SourceVoice** SourceVoice, const WAVEFORMATEX* SourceFormat, UINT32 Flags,
                              float MaxFrequencyRatio, IXAudio2VoiceCallback* Callback,
                              const XAUDIO2_VOICE_SENDS* SendList, const XAUDIO2_EFFECT_CHAIN* EffectChain) override;
    HRESULT CreateSubmixVoice(IXAudio2SubmixVoice** SubmixVoice, UINT32 InputChannels, UINT32 InputSampleRate,
                              UINT32 Flags, UINT32 ProcessingStage, const XAUDIO2_VOICE_SENDS* SendList,
                              const XAUDIO2_EFFECT_CHAIN* EffectChain) override;
    HRESULT CreateMasteringVoice(IXAudio2MasteringVoice** MasteringVoice, UINT32 InputChannels,
                                 UINT32 InputSampleRate, UINT32 Flags, UINT32 DeviceIndex,
                                 const XAUDIO2_EFFECT_CHAIN* EffectChain) override;
    HRESULT StartEngine() override;
    void StopEngine() override;
    HRESULT CommitChanges(UINT32 OperationSet) override;

    // Mixes Frames frames into Output (the mastering voice's channels, interleaved); writes
    // nothing without a mastering voice.
    void Render(float* Output, UINT32 Frames);
    bool IsPull() const { return bPull; }
    bool HasMaster() const { return Master != nullptr; }

    FVoiceCore* FindVoice(const IXAudio2Voice* Voice) const;
    FVoiceCore* MasterCore() const { return Master; }
    void DestroyVoice(FVoiceCore* Voice);

    std::recursive_mutex Lock;

private:
    ~FEngine();
    void RunPass();
    // Closes the output device. Must be called without Lock: closing waits for SDL's callback,
    // which takes it.
    void CloseDevice();
    // Gives a new voice its sends and puts it into the graph; deletes it when the sends are refused.
    HRESULT AdoptVoice(FVoiceCore* Voice, const XAUDIO2_VOICE_SENDS* SendList);

    const bool bPull;
    const UINT32 DefaultChannels;
    const UINT32 DefaultSampleRate;
    std::atomic<ULONG> References{1};
    bool bAudioStarted = false;
    std::uint32_t Device = 0;
    bool bRunning = true;
    FMasteringVoice* Master = nullptr;
    // Every voice but the mastering one, in graph order (sources first, then submixes by stage).
    std::vector<FVoiceCore*> Voices;
    // Frames of the last pass not yet handed out.
    std::vector<float> PassOutput;
    UINT32 PassFrames = 0;
    UINT32 PassOffset = 0;
};

// The default matrix from Source channels to Destination channels: channel i to channel i; a
// mono voice feeds both channels of the first pair of a wider destination.
std::vector<float> DefaultMatrix(UINT32 Source, UINT32 Destination);

// The speaker mask this stand-in reports for a channel count.
UINT32 ChannelMaskFor(UINT32 Channels);

}  // namespace XAudio2StandIn
