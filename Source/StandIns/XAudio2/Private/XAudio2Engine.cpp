/*
 * Implements an IXAudio2 engine that owns one mastering voice and a list of source and submix
 * voices kept sorted by Order, and mixes them in 10 ms passes. Output leaves through an SDL device
 * callback for engines from XAudio2Create, or through XAudio2PullMix for pull engines; both go
 * through Render, which runs a new pass whenever the last one is used up. The recursive Lock is
 * shared by the device thread and the API calls that touch voices. Source and submix voices can be
 * created only once the mastering voice exists.
 */
#include "XAudio2Engine.h"

#include "XAudio2StandIn.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

const IID IID_IXAudio2 = {0x8BCF1F58, 0x9FE7, 0x4583, {0x8A, 0xC6, 0xE2, 0xAD, 0xC4, 0x65, 0xC8, 0xBB}};

namespace XAudio2StandIn {

namespace {

using FGuard = std::lock_guard<std::recursive_mutex>;

// One processing pass is 10 ms of output: the granularity of voice callbacks and of changes.
constexpr UINT32 PassesPerSecond = 100;
// The format the mix is handed to SDL in; SDL converts to what the device takes.
constexpr UINT32 DeviceBufferFrames = 1024;

// Runs on SDL's audio thread. Length counts bytes of 32-bit floats, so 8192 stereo bytes are 8192
// / (4 * 2) = 1024 frames.
void SDLCALL FeedDevice(void* UserData, Uint8* Stream, int Length) {
    auto* Engine = static_cast<FEngine*>(UserData);
    std::lock_guard<std::recursive_mutex> Guard(Engine->Lock);
    const FVoiceCore* Master = Engine->MasterCore();
    if (!Master) {
        std::memset(Stream, 0, std::size_t(Length));
        return;
    }
    Engine->Render(reinterpret_cast<float*>(Stream), UINT32(Length) / (4 * Master->Channels));
}

// Widens each byte on its own with no UTF-8 decoding, stops after 255 characters and always
// terminates, so Destination needs 256 elements.
void CopyText(WCHAR* Destination, const char* Text) {
    std::size_t Index = 0;
    for (; Text[Index] && Index < 255; ++Index) Destination[Index] = WCHAR(static_cast<unsigned char>(Text[Index]));
    Destination[Index] = 0;
}

}  // namespace

// The entry for source s and destination d is at d * Source + s: a diagonal of ones, and a mono
// source also feeds the second destination, so mono to stereo gives {1, 1}.
std::vector<float> DefaultMatrix(UINT32 Source, UINT32 Destination) {
    std::vector<float> Matrix(std::size_t(Source) * Destination, 0.0f);
    for (UINT32 Channel = 0; Channel < std::min(Source, Destination); ++Channel) {
        Matrix[std::size_t(Channel) * Source + Channel] = 1.0f;
    }
    if (Source == 1 && Destination >= 2) Matrix[1] = 1.0f;
    return Matrix;
}

// Counts without a case take the lowest Channels bits, so 3 gives 0x7.
UINT32 ChannelMaskFor(UINT32 Channels) {
    switch (Channels) {
        case 1: return SPEAKER_FRONT_CENTER;
        case 2: return SPEAKER_FRONT_LEFT | SPEAKER_FRONT_RIGHT;
        case 4: return SPEAKER_FRONT_LEFT | SPEAKER_FRONT_RIGHT | SPEAKER_BACK_LEFT | SPEAKER_BACK_RIGHT;
        case 6: return 0x3Fu;
        case 8: return 0x63Fu;
        default: return (1u << Channels) - 1u;
    }
}

FEngine::FEngine(bool bInPull, UINT32 InDefaultChannels, UINT32 InDefaultSampleRate)
    : bPull(bInPull), DefaultChannels(InDefaultChannels), DefaultSampleRate(InDefaultSampleRate) {
    // Only push engines use SDL; bAudioStarted decides the device count and whether the destructor
    // quits the subsystem.
    if (!bPull) bAudioStarted = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

FEngine::~FEngine() {
    // Closed before the voices are deleted so the callback cannot mix freed voices.
    CloseDevice();
    {
        FGuard Guard(Lock);
        for (FVoiceCore* Voice : Voices) delete Voice;
        Voices.clear();
        delete static_cast<FVoiceCore*>(Master);
        Master = nullptr;
    }
    if (bAudioStarted) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

HRESULT FEngine::QueryInterface(REFIID Iid, void** Object) {
    if (!Object) return E_POINTER;
    if (IsEqualGUID(Iid, IID_IXAudio2) || IsEqualGUID(Iid, IID_IUnknown)) {
        AddRef();
        *Object = static_cast<IXAudio2*>(this);
        return S_OK;
    }
    *Object = nullptr;
    return E_NOINTERFACE;
}

ULONG FEngine::AddRef() { return ++References; }

ULONG FEngine::Release() {
    const ULONG Left = --References;
    if (Left == 0) delete this;
    return Left;
}

HRESULT FEngine::Initialize(UINT32, XAUDIO2_PROCESSOR) { return S_OK; }

// One device in pull mode or once SDL audio started, none otherwise.
HRESULT FEngine::GetDeviceCount(UINT32* Count) {
    if (!Count) return E_POINTER;
    *Count = bPull || bAudioStarted ? 1 : 0;
    return S_OK;
}

// Only index 0 exists. Pull engines, and drivers that cannot report, get the creation defaults.
// The format is 32-bit float with 22 extra bytes for the extensible fields; stereo at 48000 Hz
// gives block align 8 and 384000 bytes a second.
HRESULT FEngine::GetDeviceDetails(UINT32 Index, XAUDIO2_DEVICE_DETAILS* Details) {
    if (!Details) return E_POINTER;
    UINT32 Count = 0;
    GetDeviceCount(&Count);
    if (Index >= Count) return E_INVALIDARG;
    UINT32 Channels = DefaultChannels;
    UINT32 Rate = DefaultSampleRate;
    const char* Name = "Default output";
    char* DeviceName = nullptr;
    SDL_AudioSpec Spec{};
    // Drivers that cannot tell (the disk and dummy ones among them) get the defaults.
    if (!bPull && SDL_GetDefaultAudioInfo(&DeviceName, &Spec, 0) == 0 && Spec.freq > 0 && Spec.channels > 0) {
        Channels = Spec.channels;
        Rate = UINT32(Spec.freq);
        if (DeviceName) Name = DeviceName;
    }
    std::memset(Details, 0, sizeof(*Details));
    CopyText(Details->DeviceID, "default");
    CopyText(Details->DisplayName, Name);
    SDL_free(DeviceName);
    Details->Role = GlobalDefaultDevice;
    WAVEFORMATEX& Format = Details->OutputFormat.Format;
    Format.wFormatTag = WAVE_FORMAT_IEEE_FLOAT;
    Format.nChannels = WORD(Channels);
    Format.nSamplesPerSec = Rate;
    Format.wBitsPerSample = 32;
    Format.nBlockAlign = WORD(Channels * 4);
    Format.nAvgBytesPerSec = Rate * Channels * 4;
    Format.cbSize = 22;
    Details->OutputFormat.Samples.wValidBitsPerSample = 32;
    Details->OutputFormat.dwChannelMask = ChannelMaskFor(Channels);
    return S_OK;
}

HRESULT FEngine::CreateSourceVoice(IXAudio2SourceVoice** SourceVoice, const WAVEFORMATEX* Format, UINT32 Flags,
                                   float MaxFrequencyRatio, IXAudio2VoiceCallback* Callback,
                                   const XAUDIO2_VOICE_SENDS* SendList, const XAUDIO2_EFFECT_CHAIN* EffectChain) {
    if (!SourceVoice || !Format) return E_POINTER;
    *SourceVoice = nullptr;
    if (EffectChain && EffectChain->EffectCount) return E_NOTIMPL;
    // Block align must be channels times sample bytes: stereo 16-bit needs 4.
    const bool bPcm16 = Format->wFormatTag == WAVE_FORMAT_PCM && Format->wBitsPerSample == 16;
    const bool bFloat = Format->wFormatTag == WAVE_FORMAT_IEEE_FLOAT && Format->wBitsPerSample == 32;
    if (!(bPcm16 || bFloat) || Format->nChannels == 0 || Format->nChannels > XAUDIO2_MAX_AUDIO_CHANNELS ||
        Format->nSamplesPerSec < XAUDIO2_MIN_SAMPLE_RATE || Format->nSamplesPerSec > XAUDIO2_MAX_SAMPLE_RATE ||
        Format->nBlockAlign != Format->nChannels * Format->wBitsPerSample / 8) {
        return E_INVALIDARG;
    }
    if (!(MaxFrequencyRatio >= XAUDIO2_MIN_FREQ_RATIO && MaxFrequencyRatio <= XAUDIO2_MAX_FREQ_RATIO)) {
        return E_INVALIDARG;
    }
    FGuard Guard(Lock);
    // AdoptVoice deletes the voice itself when its sends are rejected, so the caller sees a voice
    // only on success.
    if (!Master) return XAUDIO2_E_INVALID_CALL;
    auto* Voice = new FSourceVoice(*this, *Format, Flags, MaxFrequencyRatio, Callback);
    const HRESULT Result = AdoptVoice(Voice, SendList);
    if (Result == S_OK) *SourceVoice = Voice;
    return Result;
}

HRESULT FEngine::CreateSubmixVoice(IXAudio2SubmixVoice** SubmixVoice, UINT32 InputChannels, UINT32 InputSampleRate,
                                   UINT32 Flags, UINT32 ProcessingStage, const XAUDIO2_VOICE_SENDS* SendList,
                                   const XAUDIO2_EFFECT_CHAIN* EffectChain) {
    if (!SubmixVoice) return E_POINTER;
    *SubmixVoice = nullptr;
    if (EffectChain && EffectChain->EffectCount) return E_NOTIMPL;
    if (InputChannels == 0 || InputChannels > XAUDIO2_MAX_AUDIO_CHANNELS) return E_INVALIDARG;
    FGuard Guard(Lock);
    if (!Master) return XAUDIO2_E_INVALID_CALL;
    // Submixes must run at the mastering rate.
    if (InputSampleRate != Master->SampleRate) return E_INVALIDARG;
    auto* Voice = new FSubmixVoice(*this, InputChannels, InputSampleRate, Flags, ProcessingStage);
    const HRESULT Result = AdoptVoice(Voice, SendList);
    if (Result == S_OK) *SubmixVoice = Voice;
    return Result;
}

HRESULT FEngine::CreateMasteringVoice(IXAudio2MasteringVoice** MasteringVoice, UINT32 InputChannels,
                                      UINT32 InputSampleRate, UINT32 Flags, UINT32 DeviceIndex,
                                      const XAUDIO2_EFFECT_CHAIN* EffectChain) {
    if (!MasteringVoice) return E_POINTER;
    *MasteringVoice = nullptr;
    if (EffectChain && EffectChain->EffectCount) return E_NOTIMPL;
    XAUDIO2_DEVICE_DETAILS Details;
    if (GetDeviceDetails(DeviceIndex, &Details) != S_OK) return XAUDIO2_E_DEVICE_INVALIDATED;
    // Zero channels or rate take the device's values.
    const UINT32 Channels = InputChannels ? InputChannels : Details.OutputFormat.Format.nChannels;
    const UINT32 Rate = InputSampleRate ? InputSampleRate : Details.OutputFormat.Format.nSamplesPerSec;
    if (Channels > XAUDIO2_MAX_AUDIO_CHANNELS || Rate < XAUDIO2_MIN_SAMPLE_RATE || Rate > XAUDIO2_MAX_SAMPLE_RATE) {
        return E_INVALIDARG;
    }
    {
        FGuard Guard(Lock);
        if (Master) return XAUDIO2_E_INVALID_CALL;
        // Created under the lock before the device opens, so the first callback already finds it;
        // equal PassOffset and PassFrames make the first Render run a fresh pass.
        Master = new FMasteringVoice(*this, Channels, Rate, Flags, INT64_MAX);
        PassFrames = PassOffset = 0;
    }
    if (!bPull) {
        SDL_AudioSpec Wanted{};
        Wanted.freq = int(Rate);
        Wanted.format = AUDIO_F32SYS;
        Wanted.channels = Uint8(Channels);
        Wanted.samples = DeviceBufferFrames;
        Wanted.callback = FeedDevice;
        Wanted.userdata = this;
        SDL_AudioSpec Obtained{};
        // No changes allowed: SDL converts the mix to whatever the device takes.
        Device = SDL_OpenAudioDevice(nullptr, 0, &Wanted, &Obtained, 0);
        // Removing the master lets a later call try again.
        if (Device == 0) {
            FGuard Guard(Lock);
            delete static_cast<FVoiceCore*>(Master);
            Master = nullptr;
            return XAUDIO2_E_DEVICE_INVALIDATED;
        }
        // SDL opens devices paused; this starts the callbacks.
        SDL_PauseAudioDevice(Device, 0);
    }
    *MasteringVoice = Master;
    return S_OK;
}

// Only gates voice processing in RunPass; a stopped engine still renders passes, but no voice is
// processed into them.
HRESULT FEngine::StartEngine() {
    FGuard Guard(Lock);
    bRunning = true;
    return S_OK;
}

void FEngine::StopEngine() {
    FGuard Guard(Lock);
    bRunning = false;
}

HRESULT FEngine::CommitChanges(UINT32) { return S_OK; }

// Matches a voice by the address of its Interface member, the pointer handed to callers.
FVoiceCore* FEngine::FindVoice(const IXAudio2Voice* Voice) const {
    if (!Voice) return nullptr;
    if (Master && &Master->Interface == Voice) return Master;
    for (FVoiceCore* Candidate : Voices) {
        if (&Candidate->Interface == Voice) return Candidate;
    }
    return nullptr;
}

// upper_bound keeps Voices sorted by Order with the new voice after equals; RunPass walks this
// order, so source voices (negative Order) run before submixes.
HRESULT FEngine::AdoptVoice(FVoiceCore* Voice, const XAUDIO2_VOICE_SENDS* SendList) {
    const HRESULT Result = Voice->SetSends(SendList);
    if (Result != S_OK) {
        delete Voice;
        return Result;
    }
    // Stable: voices of one stage keep their creation order.
    auto Position = std::upper_bound(Voices.begin(), Voices.end(), Voice,
                                     [](const FVoiceCore* A, const FVoiceCore* B) { return A->Order < B->Order; });
    Voices.insert(Position, Voice);
    return S_OK;
}

// The device is closed before the lock is taken, since closing waits for a running callback that
// itself takes the lock. Every remaining voice then drops its sends to this one, so none points at
// it once deleted.
void FEngine::DestroyVoice(FVoiceCore* Voice) {
    if (Voice == Master) CloseDevice();
    FGuard Guard(Lock);
    for (FVoiceCore* Other : Voices) Other->DropSendsTo(Voice);
    if (Voice == Master) {
        Master = nullptr;
    } else {
        std::erase(Voices, Voice);
    }
    delete Voice;
}

// A second call does nothing, as Device is reset to 0.
void FEngine::CloseDevice() {
    if (Device) SDL_CloseAudioDevice(Device);
    Device = 0;
}

void FEngine::RunPass() {
    // 48000 Hz gives 480 frames a pass, and any rate at least 1.
    const UINT32 Frames = std::max(1u, Master->SampleRate / PassesPerSecond);
    Master->ClearInput(Frames);
    if (bRunning) {
        // By index: a callback may create voices while the pass runs.
        for (std::size_t Index = 0; Index < Voices.size(); ++Index) {
            // Submix inputs are cleared before the loop below processes any voice.
            if (Voices[Index]->Order >= 0) Voices[Index]->ClearInput(Frames);
        }
        for (std::size_t Index = 0; Index < Voices.size(); ++Index) {
            FVoiceCore* Voice = Voices[Index];
            if (Voice->Order < 0) {
                static_cast<FSourceVoice*>(Voice)->Process(Frames, Master->SampleRate);
            } else {
                Voice->FilterAndSend(Voice->Input.data(), Frames);
            }
        }
    }
    // A scaled copy, so the master's input keeps the unscaled mix.
    PassOutput = Master->Input;
    for (float& Sample : PassOutput) Sample *= Master->Volume;
    PassFrames = Frames;
    PassOffset = 0;
}

// Serves any frame count from 10 ms passes of interleaved samples: 1024 frames at 48000 Hz take
// 480, 480 and 64, leaving 416 of the last pass for the next call.
void FEngine::Render(float* Output, UINT32 Frames) {
    FGuard Guard(Lock);
    if (!Master) return;
    const UINT32 Channels = Master->Channels;
    while (Frames > 0) {
        if (PassOffset == PassFrames) RunPass();
        const UINT32 Take = std::min(Frames, PassFrames - PassOffset);
        std::memcpy(Output, PassOutput.data() + std::size_t(PassOffset) * Channels, std::size_t(Take) * Channels * 4);
        Output += std::size_t(Take) * Channels;
        PassOffset += Take;
        Frames -= Take;
    }
}

}  // namespace XAudio2StandIn

using XAudio2StandIn::FEngine;

HRESULT XAudio2Create(IXAudio2** Engine, UINT32, XAUDIO2_PROCESSOR) {
    if (!Engine) return E_POINTER;
    *Engine = new FEngine(false, 2, 48000);
    return S_OK;
}

HRESULT XAudio2CreateForPull(IXAudio2** Engine, UINT32 DefaultChannels, UINT32 DefaultSampleRate) {
    if (!Engine) return E_POINTER;
    if (DefaultChannels == 0 || DefaultChannels > XAUDIO2_MAX_AUDIO_CHANNELS ||
        DefaultSampleRate < XAUDIO2_MIN_SAMPLE_RATE || DefaultSampleRate > XAUDIO2_MAX_SAMPLE_RATE) {
        *Engine = nullptr;
        return E_INVALIDARG;
    }
    *Engine = new FEngine(true, DefaultChannels, DefaultSampleRate);
    return S_OK;
}

// The pull and master checks hold the lock; Render takes it again itself.
HRESULT XAudio2PullMix(IXAudio2* Engine, float* Output, UINT32 Frames) {
    if (!Engine || !Output) return E_POINTER;
    // Only engines of this stand-in exist, so the interface is always an FEngine.
    auto* Impl = static_cast<FEngine*>(Engine);
    {
        std::lock_guard<std::recursive_mutex> Guard(Impl->Lock);
        if (!Impl->IsPull() || !Impl->HasMaster()) return XAUDIO2_E_INVALID_CALL;
    }
    Impl->Render(Output, Frames);
    return S_OK;
}
