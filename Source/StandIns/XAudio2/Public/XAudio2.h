// Audio platform stand-in: the audio engine the engine's back end drives. Voices form a graph:
// source voices play queued buffers and send through their output matrices to submix voices or
// to the one mastering voice, whose mix is played through SDL2 audio (or pulled by the caller,
// XAudio2StandIn.h). Only what the engine calls is declared.
// Threading: every operation may be called from any thread; the engine's voice graph is guarded
// by one lock. Voice callbacks run on the mixing thread (SDL's audio thread) with that lock held:
// they may call voice operations (submitting the next buffer is the usual use) but must not
// destroy a voice or release the engine.
// Buffers are referenced, not copied: audio data must stay valid until its buffer has ended
// (OnBufferEnd) or the voice was destroyed.
#pragma once

#include "Win32ComObjects.h"

using UINT32 = std::uint32_t;
using UINT64 = std::uint64_t;
using INT32 = std::int32_t;
using FLOAT32 = float;

// Sample formats. Source voices take 16-bit PCM and 32-bit float.
#define WAVE_FORMAT_PCM 1
#define WAVE_FORMAT_IEEE_FLOAT 3

struct WAVEFORMATEX {
    WORD wFormatTag;
    WORD nChannels;
    DWORD nSamplesPerSec;
    DWORD nAvgBytesPerSec;
    WORD nBlockAlign;
    WORD wBitsPerSample;
    WORD cbSize;
};

struct WAVEFORMATEXTENSIBLE {
    WAVEFORMATEX Format;
    union {
        WORD wValidBitsPerSample;
        WORD wSamplesPerBlock;
        WORD wReserved;
    } Samples;
    DWORD dwChannelMask;
    GUID SubFormat;
};

// Speaker positions of a channel mask; the channels of a stream follow the set bits in order.
#define SPEAKER_FRONT_LEFT 0x1u
#define SPEAKER_FRONT_RIGHT 0x2u
#define SPEAKER_FRONT_CENTER 0x4u
#define SPEAKER_LOW_FREQUENCY 0x8u
#define SPEAKER_BACK_LEFT 0x10u
#define SPEAKER_BACK_RIGHT 0x20u
#define SPEAKER_FRONT_LEFT_OF_CENTER 0x40u
#define SPEAKER_FRONT_RIGHT_OF_CENTER 0x80u
#define SPEAKER_BACK_CENTER 0x100u
#define SPEAKER_SIDE_LEFT 0x200u
#define SPEAKER_SIDE_RIGHT 0x400u

#define XAUDIO2_E_INVALID_CALL HRESULT(0x88960001u)
#define XAUDIO2_E_DEVICE_INVALIDATED HRESULT(0x88960004u)

#define XAUDIO2_COMMIT_NOW 0u
#define XAUDIO2_DEFAULT_CHANNELS 0u
#define XAUDIO2_DEFAULT_SAMPLERATE 0u
#define XAUDIO2_DEFAULT_FREQ_RATIO 2.0f
#define XAUDIO2_MAX_FREQ_RATIO 1024.0f
#define XAUDIO2_MIN_FREQ_RATIO (1.0f / 1024.0f)
#define XAUDIO2_MAX_QUEUED_BUFFERS 64u
#define XAUDIO2_MAX_BUFFER_BYTES 0x80000000u
#define XAUDIO2_MAX_LOOP_COUNT 254u
#define XAUDIO2_LOOP_INFINITE 255u
#define XAUDIO2_MAX_AUDIO_CHANNELS 64u
#define XAUDIO2_MIN_SAMPLE_RATE 1000u
#define XAUDIO2_MAX_SAMPLE_RATE 200000u

// Engine creation.
#define XAUDIO2_DEFAULT_PROCESSOR 0xFFFFFFFFu
using XAUDIO2_PROCESSOR = UINT32;

// Voice creation flags.
#define XAUDIO2_VOICE_NOPITCH 0x2u
#define XAUDIO2_VOICE_NOSRC 0x4u
#define XAUDIO2_VOICE_USEFILTER 0x8u
#define XAUDIO2_VOICE_MUSIC 0x10u
// Start and stop flags. Without effects a voice has no tail, so Stop behaves alike with or
// without XAUDIO2_PLAY_TAILS.
#define XAUDIO2_PLAY_TAILS 0x20u
// Buffer flags: the voice reports OnStreamEnd when this buffer has played.
#define XAUDIO2_END_OF_STREAM 0x40u
// Send flags.
#define XAUDIO2_SEND_USEFILTER 0x80u

enum XAUDIO2_DEVICE_ROLE : UINT32 {
    NotDefaultDevice = 0x0,
    DefaultConsoleDevice = 0x1,
    DefaultMultimediaDevice = 0x2,
    DefaultCommunicationsDevice = 0x4,
    DefaultGameDevice = 0x8,
    GlobalDefaultDevice = 0xF,
};

struct XAUDIO2_DEVICE_DETAILS {
    WCHAR DeviceID[256];
    WCHAR DisplayName[256];
    XAUDIO2_DEVICE_ROLE Role;
    WAVEFORMATEXTENSIBLE OutputFormat;
};

struct XAUDIO2_VOICE_DETAILS {
    UINT32 CreationFlags;
    UINT32 InputChannels;
    UINT32 InputSampleRate;
};

struct IXAudio2Voice;

struct XAUDIO2_SEND_DESCRIPTOR {
    UINT32 Flags;
    IXAudio2Voice* pOutputVoice;
};

struct XAUDIO2_VOICE_SENDS {
    UINT32 SendCount;
    XAUDIO2_SEND_DESCRIPTOR* pSends;
};

// Effects are not run by this stand-in: a voice asked for a non-empty chain is refused.
struct XAUDIO2_EFFECT_DESCRIPTOR {
    IUnknown* pEffect;
    BOOL InitialState;
    UINT32 OutputChannels;
};

struct XAUDIO2_EFFECT_CHAIN {
    UINT32 EffectCount;
    XAUDIO2_EFFECT_DESCRIPTOR* pEffectDescriptors;
};

enum XAUDIO2_FILTER_TYPE : UINT32 { LowPassFilter, BandPassFilter, HighPassFilter, NotchFilter };

// A state-variable filter. Frequency is 2·sin(π·cutoff / sample rate), 0 to 1; a low-pass at
// frequency 1 passes the signal unchanged. OneOverQ is 1/Q, above 0 and at most 1.5.
struct XAUDIO2_FILTER_PARAMETERS {
    XAUDIO2_FILTER_TYPE Type;
    float Frequency;
    float OneOverQ;
};

// One queued buffer. Frames are counted in samples per channel. PlayLength 0 plays to the end
// of the data; LoopLength 0 loops to the end of the play region. LoopCount is how many times the
// loop region is repeated after its first pass (XAUDIO2_LOOP_INFINITE: for ever); with
// LoopCount 0, LoopBegin and LoopLength must be 0. pContext is handed back by the callbacks.
struct XAUDIO2_BUFFER {
    UINT32 Flags;
    UINT32 AudioBytes;
    const BYTE* pAudioData;
    UINT32 PlayBegin;
    UINT32 PlayLength;
    UINT32 LoopBegin;
    UINT32 LoopLength;
    UINT32 LoopCount;
    void* pContext;
};

struct XAUDIO2_BUFFER_WMA {
    const UINT32* pDecodedPacketCumulativeBytes;
    UINT32 PacketCount;
};

struct XAUDIO2_VOICE_STATE {
    void* pCurrentBufferContext;
    UINT32 BuffersQueued;
    UINT64 SamplesPlayed;
};

// Callbacks of a source voice, called on the mixing thread (see the top of this header).
struct IXAudio2VoiceCallback {
    virtual void OnVoiceProcessingPassStart(UINT32 BytesRequired) = 0;
    virtual void OnVoiceProcessingPassEnd() = 0;
    virtual void OnStreamEnd() = 0;
    virtual void OnBufferStart(void* BufferContext) = 0;
    virtual void OnBufferEnd(void* BufferContext) = 0;
    virtual void OnLoopEnd(void* BufferContext) = 0;
    virtual void OnVoiceError(void* BufferContext, HRESULT Error) = 0;

protected:
    ~IXAudio2VoiceCallback() = default;
};

// Every voice. Matrices have DestinationChannels rows of SourceChannels levels:
// Level[SourceChannels · destination channel + source channel].
struct IXAudio2Voice {
    virtual void GetVoiceDetails(XAUDIO2_VOICE_DETAILS* Details) = 0;
    // Replaces the voice's destinations; null sends the voice to the mastering voice. Output
    // matrices of destinations kept are kept. XAUDIO2_E_INVALID_CALL for a destination that would
    // not be processed after this voice (a lower or equal stage, or itself).
    virtual HRESULT SetOutputVoices(const XAUDIO2_VOICE_SENDS* SendList) = 0;
    virtual HRESULT SetEffectParameters(UINT32 EffectIndex, const void* Parameters, UINT32 ParametersByteSize,
                                        UINT32 OperationSet = XAUDIO2_COMMIT_NOW) = 0;
    // XAUDIO2_E_INVALID_CALL unless the voice was made with XAUDIO2_VOICE_USEFILTER.
    virtual HRESULT SetFilterParameters(const XAUDIO2_FILTER_PARAMETERS* Parameters,
                                        UINT32 OperationSet = XAUDIO2_COMMIT_NOW) = 0;
    virtual void GetFilterParameters(XAUDIO2_FILTER_PARAMETERS* Parameters) = 0;
    // Linear gain applied to every channel; at most 2^24 in magnitude.
    virtual HRESULT SetVolume(float Volume, UINT32 OperationSet = XAUDIO2_COMMIT_NOW) = 0;
    virtual void GetVolume(float* Volume) = 0;
    // Destination may be null when the voice has exactly one. E_INVALIDARG when the destination
    // is not one of the voice's sends or the channel counts do not match the two voices.
    virtual HRESULT SetOutputMatrix(IXAudio2Voice* Destination, UINT32 SourceChannels, UINT32 DestinationChannels,
                                    const float* LevelMatrix, UINT32 OperationSet = XAUDIO2_COMMIT_NOW) = 0;
    virtual void GetOutputMatrix(IXAudio2Voice* Destination, UINT32 SourceChannels, UINT32 DestinationChannels,
                                 float* LevelMatrix) = 0;
    // Frees the voice. Voices that send to it stop sending there.
    virtual void DestroyVoice() = 0;

protected:
    ~IXAudio2Voice() = default;
};

struct IXAudio2SourceVoice : IXAudio2Voice {
    virtual HRESULT Start(UINT32 Flags = 0, UINT32 OperationSet = XAUDIO2_COMMIT_NOW) = 0;
    // Stops taking audio; the position in the queue is kept for the next Start.
    virtual HRESULT Stop(UINT32 Flags = 0, UINT32 OperationSet = XAUDIO2_COMMIT_NOW) = 0;
    // Queues a buffer (see XAUDIO2_BUFFER). XAUDIO2_E_INVALID_CALL when 64 are queued, E_INVALIDARG
    // for data that is not whole frames or regions outside the data. The WMA record must be null.
    virtual HRESULT SubmitSourceBuffer(const XAUDIO2_BUFFER* Buffer, const XAUDIO2_BUFFER_WMA* BufferWMA = nullptr) = 0;
    // Drops every queued buffer, but the one playing while the voice runs. Each dropped buffer
    // gets its OnBufferEnd at the next processing pass.
    virtual HRESULT FlushSourceBuffers() = 0;
    // The buffer queued last ends the stream (OnStreamEnd after it).
    virtual HRESULT Discontinuity() = 0;
    // The playing buffer's loop finishes its current pass and then plays on to the end.
    virtual HRESULT ExitLoop(UINT32 OperationSet = XAUDIO2_COMMIT_NOW) = 0;
    virtual void GetState(XAUDIO2_VOICE_STATE* VoiceState) = 0;
    // Playback speed and pitch; limited to [XAUDIO2_MIN_FREQ_RATIO, the voice's maximum].
    virtual HRESULT SetFrequencyRatio(float Ratio, UINT32 OperationSet = XAUDIO2_COMMIT_NOW) = 0;
    virtual void GetFrequencyRatio(float* Ratio) = 0;

protected:
    ~IXAudio2SourceVoice() = default;
};

struct IXAudio2SubmixVoice : IXAudio2Voice {
protected:
    ~IXAudio2SubmixVoice() = default;
};

struct IXAudio2MasteringVoice : IXAudio2Voice {
protected:
    ~IXAudio2MasteringVoice() = default;
};

// The engine. Voices it made are destroyed with it.
struct IXAudio2 : IUnknown {
    // Engines made by XAudio2Create are initialised already; a further call does nothing.
    virtual HRESULT Initialize(UINT32 Flags = 0, XAUDIO2_PROCESSOR Processor = XAUDIO2_DEFAULT_PROCESSOR) = 0;
    // One device (the default output) when SDL's audio starts, else none.
    virtual HRESULT GetDeviceCount(UINT32* Count) = 0;
    // The default output's format: its channel count, channel mask and sample rate.
    virtual HRESULT GetDeviceDetails(UINT32 Index, XAUDIO2_DEVICE_DETAILS* Details) = 0;
    // Sends default to the mastering voice; the default matrix maps channel i to channel i (a
    // mono voice feeds the first two channels of a wider destination). Effect chains are refused
    // (E_NOTIMPL). Needs the mastering voice (XAUDIO2_E_INVALID_CALL without it).
    virtual HRESULT CreateSourceVoice(IXAudio2SourceVoice** SourceVoice, const WAVEFORMATEX* SourceFormat,
                                      UINT32 Flags = 0, float MaxFrequencyRatio = XAUDIO2_DEFAULT_FREQ_RATIO,
                                      IXAudio2VoiceCallback* Callback = nullptr,
                                      const XAUDIO2_VOICE_SENDS* SendList = nullptr,
                                      const XAUDIO2_EFFECT_CHAIN* EffectChain = nullptr) = 0;
    // Submix voices run at the mastering voice's rate (E_INVALIDARG for another); lower
    // processing stages are mixed first.
    virtual HRESULT CreateSubmixVoice(IXAudio2SubmixVoice** SubmixVoice, UINT32 InputChannels, UINT32 InputSampleRate,
                                      UINT32 Flags = 0, UINT32 ProcessingStage = 0,
                                      const XAUDIO2_VOICE_SENDS* SendList = nullptr,
                                      const XAUDIO2_EFFECT_CHAIN* EffectChain = nullptr) = 0;
    // One per engine (XAUDIO2_E_INVALID_CALL for a second). Opens the output device with these
    // channels and rate (defaults: the device's); XAUDIO2_E_DEVICE_INVALIDATED when it cannot.
    virtual HRESULT CreateMasteringVoice(IXAudio2MasteringVoice** MasteringVoice,
                                         UINT32 InputChannels = XAUDIO2_DEFAULT_CHANNELS,
                                         UINT32 InputSampleRate = XAUDIO2_DEFAULT_SAMPLERATE, UINT32 Flags = 0,
                                         UINT32 DeviceIndex = 0, const XAUDIO2_EFFECT_CHAIN* EffectChain = nullptr) = 0;
    virtual HRESULT StartEngine() = 0;
    virtual void StopEngine() = 0;
    // Operation sets are applied at once, so there is nothing to commit.
    virtual HRESULT CommitChanges(UINT32 OperationSet) = 0;

protected:
    ~IXAudio2() = default;
};

extern const IID IID_IXAudio2;

// Makes and initialises an engine; the caller owns one reference. E_POINTER for a null Engine.
HRESULT XAudio2Create(IXAudio2** Engine, UINT32 Flags = 0, XAUDIO2_PROCESSOR Processor = XAUDIO2_DEFAULT_PROCESSOR);
