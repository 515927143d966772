// The voice graph behind the audio engine stand-in. Every voice keeps its sends with their
// matrices; the engine runs processing passes of a fixed number of frames in graph order
// (source voices, then submix voices by stage, then the mastering voice), each voice adding its
// output into its destinations' input buffers. All state here is guarded by the engine's lock.
#pragma once

#include "XAudio2.h"

#include <cstdint>
#include <deque>
#include <vector>

namespace XAudio2StandIn {

class FEngine;

// What every voice shares; the interface methods of all three kinds forward here.
class FVoiceCore {
public:
    struct FSend {
        FVoiceCore* Target;
        std::vector<float> Matrix;  // Target->Channels rows of Channels levels
    };

    FVoiceCore(FEngine& InEngine, IXAudio2Voice& InInterface, UINT32 InChannels, UINT32 InSampleRate, UINT32 InFlags,
               std::int64_t InOrder);
    virtual ~FVoiceCore() = default;

    // Input buffer of submix and mastering voices: one pass of interleaved frames.
    void ClearInput(UINT32 Frames);
    // Filters Frames frames in place, then adds them × volume × each send's matrix into the
    // sends' inputs.
    void FilterAndSend(float* Samples, UINT32 Frames);
    HRESULT SetSends(const XAUDIO2_VOICE_SENDS* SendList);
    void DropSendsTo(const FVoiceCore* Target);

    FEngine& Engine;
    IXAudio2Voice& Interface;
    const UINT32 Channels;
    const UINT32 SampleRate;
    const UINT32 CreationFlags;
    // Graph order: a voice only sends to voices of a larger order.
    const std::int64_t Order;
    float Volume = 1.0f;
    XAUDIO2_FILTER_PARAMETERS Filter{LowPassFilter, 1.0f, 1.0f};
    std::vector<FSend> Sends;
    std::vector<float> Input;

private:
    void ApplyFilter(float* Samples, UINT32 Frames);
    // State-variable filter history, one low and band value per channel.
    std::vector<float> FilterLow, FilterBand;
};

// The common interface operations over an FVoiceCore, for each of the three voice interfaces.
template <class Interface>
class TVoice : public Interface, public FVoiceCore {
public:
    TVoice(FEngine& InEngine, UINT32 InChannels, UINT32 InSampleRate, UINT32 InFlags, std::int64_t InOrder)
        : FVoiceCore(InEngine, *this, InChannels, InSampleRate, InFlags, InOrder) {}

    void GetVoiceDetails(XAUDIO2_VOICE_DETAILS* Details) override;
    HRESULT SetOutputVoices(const XAUDIO2_VOICE_SENDS* SendList) override;
    HRESULT SetEffectParameters(UINT32 EffectIndex, const void* Parameters, UINT32 ParametersByteSize,
                                UINT32 OperationSet) override;
    HRESULT SetFilterParameters(const XAUDIO2_FILTER_PARAMETERS* Parameters, UINT32 OperationSet) override;
    void GetFilterParameters(XAUDIO2_FILTER_PARAMETERS* Parameters) override;
    HRESULT SetVolume(float InVolume, UINT32 OperationSet) override;
    void GetVolume(float* OutVolume) override;
    HRESULT SetOutputMatrix(IXAudio2Voice* Destination, UINT32 SourceChannels, UINT32 DestinationChannels,
                            const float* LevelMatrix, UINT32 OperationSet) override;
    void GetOutputMatrix(IXAudio2Voice* Destination, UINT32 SourceChannels, UINT32 DestinationChannels,
                         float* LevelMatrix) override;
    void DestroyVoice() override;
};

using FSubmixVoice = TVoice<IXAudio2SubmixVoice>;
using FMasteringVoice = TVoice<IXAudio2MasteringVoice>;

class FSourceVoice final : public TVoice<IXAudio2SourceVoice> {
public:
    FSourceVoice(FEngine& InEngine, const WAVEFORMATEX& InFormat, UINT32 InFlags, float InMaxRatio,
                 IXAudio2VoiceCallback* InCallback);

    HRESULT Start(UINT32 Flags, UINT32 OperationSet) override;
    HRESULT Stop(UINT32 Flags, UINT32 OperationSet) override;
    HRESULT SubmitSourceBuffer(const XAUDIO2_BUFFER* Buffer, const XAUDIO2_BUFFER_WMA* BufferWMA) override;
    HRESULT FlushSourceBuffers() override;
    HRESULT Discontinuity() override;
    HRESULT ExitLoop(UINT32 OperationSet) override;
    void GetState(XAUDIO2_VOICE_STATE* VoiceState) override;
    HRESULT SetFrequencyRatio(float Ratio, UINT32 OperationSet) override;
    void GetFrequencyRatio(float* Ratio) override;

    // One processing pass: reports flushed buffers, then, while running, resamples Frames frames
    // at the engine's rate from the queue and sends them on.
    void Process(UINT32 Frames, UINT32 EngineSampleRate);

private:
    struct FQueued {
        XAUDIO2_BUFFER Desc;
        UINT32 PlayEnd;
        UINT32 LoopEnd;
        UINT32 LoopsLeft;
        UINT32 Cursor;
        bool bStarted;
    };

    // Reads the next frame of the queue into Frame, walking loops and buffers and running their
    // callbacks. False (and silence) when the queue has run dry.
    bool ReadFrame(float* Frame);
    void Notify(void (IXAudio2VoiceCallback::*Event)(void*), void* Context);

    const WAVEFORMATEX Format;
    const float MaxRatio;
    IXAudio2VoiceCallback* const Callback;
    std::deque<FQueued> Queue;
    std::vector<void*> Flushed;
    std::vector<float> Scratch;
    // The two frames the linear resampler interpolates between, and the position between them.
    std::vector<float> Previous, Next;
    double Fraction = 0.0;
    bool bPrimed = false;
    UINT32 DryReads = 0;
    bool bRunning = false;
    float Ratio = 1.0f;
    UINT64 SamplesPlayed = 0;
};

}  // namespace XAudio2StandIn
