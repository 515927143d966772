#include "XAudio2Voices.h"

#include "XAudio2Engine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace XAudio2StandIn {

namespace {

using FGuard = std::lock_guard<std::recursive_mutex>;

// Levels and volumes beyond this are refused, as the platform does.
constexpr float MaxLevel = 16777216.0f;

// Rejects NaN and infinities and bounds the magnitude, so negative levels within the limit pass.
bool IsUsableLevel(float Level) { return std::isfinite(Level) && std::fabs(Level) <= MaxLevel; }

}  // namespace

FVoiceCore::FVoiceCore(FEngine& InEngine, IXAudio2Voice& InInterface, UINT32 InChannels, UINT32 InSampleRate,
                       UINT32 InFlags, std::int64_t InOrder)
    : Engine(InEngine), Interface(InInterface), Channels(InChannels), SampleRate(InSampleRate),
      CreationFlags(InFlags), Order(InOrder), FilterLow(InChannels, 0.0f), FilterBand(InChannels, 0.0f) {}

// FilterAndSend adds with +=, so each destination must be cleared to Frames × Channels zeros
// before any voice sends to it in a pass.
void FVoiceCore::ClearInput(UINT32 Frames) { Input.assign(std::size_t(Frames) * Channels, 0.0f); }

// A null list means the mastering voice alone. Every target is checked before Sends changes, so a
// refused list leaves the old sends intact. An empty list (SendCount 0) leaves the voice with no
// sends.
HRESULT FVoiceCore::SetSends(const XAUDIO2_VOICE_SENDS* SendList) {
    std::vector<FVoiceCore*> Targets;
    if (!SendList) {
        if (!Engine.MasterCore()) return XAUDIO2_E_INVALID_CALL;
        Targets.push_back(Engine.MasterCore());
    } else {
        if (SendList->SendCount > 0 && !SendList->pSends) return E_INVALIDARG;
        for (UINT32 Index = 0; Index < SendList->SendCount; ++Index) {
            FVoiceCore* Target = Engine.FindVoice(SendList->pSends[Index].pOutputVoice);
            if (!Target) return E_INVALIDARG;
            // A later voice in graph order only: no cycles, and each voice is mixed before its
            // destinations read their input.
            if (Target->Order <= Order) return XAUDIO2_E_INVALID_CALL;
            // The same destination twice is refused, so later lookups by destination find at most
            // one send.
            if (std::find(Targets.begin(), Targets.end(), Target) != Targets.end()) return E_INVALIDARG;
            Targets.push_back(Target);
        }
    }
    // Kept targets keep their matrices; new ones get the default. Example: old sends A and B, new
    // list B and C gives B with its old matrix, C with DefaultMatrix, and A dropped.
    std::vector<FSend> NewSends;
    for (FVoiceCore* Target : Targets) {
        auto Kept = std::find_if(Sends.begin(), Sends.end(), [Target](const FSend& Send) { return Send.Target == Target; });
        NewSends.push_back(Kept != Sends.end() ? *Kept : FSend{Target, DefaultMatrix(Channels, Target->Channels)});
    }
    Sends = std::move(NewSends);
    return S_OK;
}

void FVoiceCore::DropSendsTo(const FVoiceCore* Target) {
    // Removes every send to Target and keeps the rest in their order.
    std::erase_if(Sends, [Target](const FSend& Send) { return Send.Target == Target; });
}

// State-variable filter with Frequency used directly as the coefficient and OneOverQ as damping.
// Its per-channel history persists across passes, so consecutive passes join without a jump. The
// notch output is high plus low.
void FVoiceCore::ApplyFilter(float* Samples, UINT32 Frames) {
    if (!(CreationFlags & XAUDIO2_VOICE_USEFILTER)) return;
    // A low-pass at the top frequency is transparent; skipping it keeps the signal bit-exact.
    if (Filter.Type == LowPassFilter && Filter.Frequency >= 1.0f) return;
    const float F = Filter.Frequency;
    const float Damping = Filter.OneOverQ;
    for (UINT32 Channel = 0; Channel < Channels; ++Channel) {
        float Low = FilterLow[Channel];
        float Band = FilterBand[Channel];
        for (UINT32 Frame = 0; Frame < Frames; ++Frame) {
            float& Sample = Samples[std::size_t(Frame) * Channels + Channel];
            Low += F * Band;
            const float High = Sample - Low - Damping * Band;
            Band += F * High;
            switch (Filter.Type) {
                case LowPassFilter: Sample = Low; break;
                case BandPassFilter: Sample = Band; break;
                case HighPassFilter: Sample = High; break;
                case NotchFilter: Sample = High + Low; break;
            }
        }
        FilterLow[Channel] = Low;
        FilterBand[Channel] = Band;
    }
}

// Samples are filtered in place first. Each destination channel D sums matrix row D against the
// source frame, then scales by Volume. Example: a mono sample 0.4, matrix [1, 1] to stereo and
// volume 0.5 add 0.2 to both destination channels.
void FVoiceCore::FilterAndSend(float* Samples, UINT32 Frames) {
    ApplyFilter(Samples, Frames);
    for (FSend& Send : Sends) {
        FVoiceCore& Target = *Send.Target;
        const UINT32 Out = Target.Channels;
        for (UINT32 Frame = 0; Frame < Frames; ++Frame) {
            const float* In = Samples + std::size_t(Frame) * Channels;
            float* Dest = Target.Input.data() + std::size_t(Frame) * Out;
            for (UINT32 D = 0; D < Out; ++D) {
                const float* Row = Send.Matrix.data() + std::size_t(D) * Channels;
                float Sum = 0.0f;
                for (UINT32 S = 0; S < Channels; ++S) Sum += Row[S] * In[S];
                Dest[D] += Sum * Volume;
            }
        }
    }
}

template <class Interface>
void TVoice<Interface>::GetVoiceDetails(XAUDIO2_VOICE_DETAILS* Details) {
    // A null pointer is ignored.
    if (!Details) return;
    *Details = {CreationFlags, Channels, SampleRate};
}

template <class Interface>
HRESULT TVoice<Interface>::SetOutputVoices(const XAUDIO2_VOICE_SENDS* SendList) {
    FGuard Guard(Engine.Lock);
    if (Order == INT64_MAX) return XAUDIO2_E_INVALID_CALL;  // the mastering voice sends to the device
    return SetSends(SendList);
}

template <class Interface>
HRESULT TVoice<Interface>::SetEffectParameters(UINT32, const void*, UINT32, UINT32) {
    // No voice carries effects here (chains are refused at creation), so no index is valid.
    return E_INVALIDARG;
}

template <class Interface>
HRESULT TVoice<Interface>::SetFilterParameters(const XAUDIO2_FILTER_PARAMETERS* Parameters, UINT32) {
    // Pointer and flag checks need no lock; CreationFlags is const.
    if (!Parameters) return E_POINTER;
    if (!(CreationFlags & XAUDIO2_VOICE_USEFILTER)) return XAUDIO2_E_INVALID_CALL;
    // The ranges are written as negated comparisons so a NaN frequency or OneOverQ is refused too.
    if (Parameters->Type > NotchFilter || !(Parameters->Frequency >= 0.0f && Parameters->Frequency <= 1.0f) ||
        !(Parameters->OneOverQ > 0.0f && Parameters->OneOverQ <= 1.5f)) {
        return E_INVALIDARG;
    }
    FGuard Guard(Engine.Lock);
    Filter = *Parameters;
    return S_OK;
}

template <class Interface>
void TVoice<Interface>::GetFilterParameters(XAUDIO2_FILTER_PARAMETERS* Parameters) {
    if (!Parameters) return;
    FGuard Guard(Engine.Lock);
    *Parameters = Filter;
}

template <class Interface>
HRESULT TVoice<Interface>::SetVolume(float InVolume, UINT32) {
    // NaN, infinite or oversized volumes are refused before the lock is taken.
    if (!IsUsableLevel(InVolume)) return E_INVALIDARG;
    FGuard Guard(Engine.Lock);
    Volume = InVolume;
    return S_OK;
}

template <class Interface>
void TVoice<Interface>::GetVolume(float* OutVolume) {
    if (!OutVolume) return;
    FGuard Guard(Engine.Lock);
    *OutVolume = Volume;
}

template <class Interface>
HRESULT TVoice<Interface>::SetOutputMatrix(IXAudio2Voice* Destination, UINT32 SourceChannels,
                                           UINT32 DestinationChannels, const float* LevelMatrix, UINT32) {
    if (!LevelMatrix) return E_POINTER;
    FGuard Guard(Engine.Lock);
    FSend* Send = nullptr;
    // A null destination is accepted only when the voice has exactly one send.
    if (!Destination) {
        if (Sends.size() == 1) Send = &Sends[0];
    } else {
        for (FSend& Candidate : Sends) {
            if (&Candidate.Target->Interface == Destination) Send = &Candidate;
        }
    }
    // Both channel counts must match the voice and the target exactly, because the caller's array
    // is read as SourceChannels × DestinationChannels levels.
    if (!Send || SourceChannels != Channels || DestinationChannels != Send->Target->Channels) return E_INVALIDARG;
    const std::size_t Count = std::size_t(SourceChannels) * DestinationChannels;
    // Every level is checked before the assignment, so one bad entry leaves the stored matrix
    // unchanged.
    if (!std::all_of(LevelMatrix, LevelMatrix + Count, IsUsableLevel)) return E_INVALIDARG;
    Send->Matrix.assign(LevelMatrix, LevelMatrix + Count);
    return S_OK;
}

template <class Interface>
void TVoice<Interface>::GetOutputMatrix(IXAudio2Voice* Destination, UINT32 SourceChannels,
                                        UINT32 DestinationChannels, float* LevelMatrix) {
    if (!LevelMatrix) return;
    FGuard Guard(Engine.Lock);
    // When nothing matches, LevelMatrix is left untouched and no error is reported.
    for (const FSend& Send : Sends) {
        if ((&Send.Target->Interface == Destination || (!Destination && Sends.size() == 1)) &&
            SourceChannels == Channels && DestinationChannels == Send.Target->Channels) {
            std::copy(Send.Matrix.begin(), Send.Matrix.end(), LevelMatrix);
        }
    }
}

template <class Interface>
void TVoice<Interface>::DestroyVoice() {
    // The engine owns the graph, so destruction goes through it.
    Engine.DestroyVoice(this);
}

// The member templates are defined in this file, so these explicit instantiations are what other
// units link against.
template class TVoice<IXAudio2SourceVoice>;
template class TVoice<IXAudio2SubmixVoice>;
template class TVoice<IXAudio2MasteringVoice>;

// Order −1 places source voices before every other voice. The resampler's two history frames are
// sized to the format's channel count.
FSourceVoice::FSourceVoice(FEngine& InEngine, const WAVEFORMATEX& InFormat, UINT32 InFlags, float InMaxRatio,
                           IXAudio2VoiceCallback* InCallback)
    : TVoice(InEngine, InFormat.nChannels, InFormat.nSamplesPerSec, InFlags, -1), Format(InFormat),
      MaxRatio(InMaxRatio), Callback(InCallback), Previous(InFormat.nChannels, 0.0f),
      Next(InFormat.nChannels, 0.0f) {}

// Flags and operation set are ignored. The change takes effect when the next pass checks bRunning.
HRESULT FSourceVoice::Start(UINT32, UINT32) {
    FGuard Guard(Engine.Lock);
    bRunning = true;
    return S_OK;
}

HRESULT FSourceVoice::Stop(UINT32, UINT32) {
    FGuard Guard(Engine.Lock);
    bRunning = false;
    return S_OK;
}

HRESULT FSourceVoice::SubmitSourceBuffer(const XAUDIO2_BUFFER* Buffer, const XAUDIO2_BUFFER_WMA* BufferWMA) {
    if (!Buffer) return E_POINTER;
    if (BufferWMA) return E_INVALIDARG;
    const XAUDIO2_BUFFER& B = *Buffer;
    // AudioBytes % BlockAlign assumes a nonzero block alignment in the voice's format.
    const UINT32 BlockAlign = Format.nBlockAlign;
    if (!B.pAudioData || B.AudioBytes == 0 || B.AudioBytes > XAUDIO2_MAX_BUFFER_BYTES || B.AudioBytes % BlockAlign) {
        return E_INVALIDARG;
    }
    // Example: 4000 bytes at block align 4 give 1000 frames. PlayBegin 100 with PlayLength 0 gives
    // PlayEnd 1000. LoopCount 2 with LoopBegin 200 and LoopLength 0 gives LoopEnd 1000.
    const UINT32 Frames = B.AudioBytes / BlockAlign;
    // 64-bit sums: the region fields are caller data and may wrap in 32 bits.
    const std::uint64_t PlayEnd = B.PlayLength ? std::uint64_t(B.PlayBegin) + B.PlayLength : Frames;
    if (B.PlayBegin >= Frames || PlayEnd > Frames || PlayEnd <= B.PlayBegin) return E_INVALIDARG;
    std::uint64_t LoopEnd = PlayEnd;
    if (B.LoopCount == 0) {
        if (B.LoopBegin || B.LoopLength) return E_INVALIDARG;
    } else {
        // Counts above the maximum are refused unless they equal the infinite marker.
        if (B.LoopCount > XAUDIO2_MAX_LOOP_COUNT && B.LoopCount != XAUDIO2_LOOP_INFINITE) return E_INVALIDARG;
        LoopEnd = B.LoopLength ? std::uint64_t(B.LoopBegin) + B.LoopLength : PlayEnd;
        // The loop region must lie inside the play region and be non-empty.
        if (B.LoopBegin < B.PlayBegin || LoopEnd > PlayEnd || LoopEnd <= B.LoopBegin) return E_INVALIDARG;
    }
    FGuard Guard(Engine.Lock);
    if (Queue.size() >= XAUDIO2_MAX_QUEUED_BUFFERS) return XAUDIO2_E_INVALID_CALL;
    // Only the descriptor is stored, and ReadFrame reads through its pAudioData. The caller's data
    // must stay valid until its OnBufferEnd. The casts cannot truncate because both ends were
    // checked against Frames.
    Queue.push_back({B, UINT32(PlayEnd), UINT32(LoopEnd), B.LoopCount, B.PlayBegin, false});
    return S_OK;
}

HRESULT FSourceVoice::FlushSourceBuffers() {
    FGuard Guard(Engine.Lock);
    // A running voice finishes the buffer it is playing; a stopped one drops it too, together
    // with the frames the resampler already holds.
    const bool bKeepFront = bRunning && !Queue.empty() && Queue.front().bStarted;
    const std::size_t Kept = bKeepFront ? 1 : 0;
    // OnBufferEnd for the flushed buffers runs at the start of the next Process, not here.
    for (std::size_t Index = Kept; Index < Queue.size(); ++Index) Flushed.push_back(Queue[Index].Desc.pContext);
    Queue.erase(Queue.begin() + std::ptrdiff_t(Kept), Queue.end());
    // The resampler's held frames belong to the dropped buffer, so it re-primes from whatever is
    // queued next.
    if (!bKeepFront) bPrimed = false;
    return S_OK;
}

HRESULT FSourceVoice::Discontinuity() {
    FGuard Guard(Engine.Lock);
    // Marks the last queued buffer; OnStreamEnd follows its OnBufferEnd. An empty queue is a
    // no-op.
    if (!Queue.empty()) Queue.back().Desc.Flags |= XAUDIO2_END_OF_STREAM;
    return S_OK;
}

HRESULT FSourceVoice::ExitLoop(UINT32) {
    FGuard Guard(Engine.Lock);
    // The front buffer plays on to PlayEnd without jumping back to LoopBegin again.
    if (!Queue.empty()) Queue.front().LoopsLeft = 0;
    return S_OK;
}

void FSourceVoice::GetState(XAUDIO2_VOICE_STATE* VoiceState) {
    if (!VoiceState) return;
    FGuard Guard(Engine.Lock);
    VoiceState->pCurrentBufferContext = Queue.empty() ? nullptr : Queue.front().Desc.pContext;
    VoiceState->BuffersQueued = UINT32(Queue.size());
    // SamplesPlayed counts source frames read from buffers, including the two priming reads.
    VoiceState->SamplesPlayed = SamplesPlayed;
}

HRESULT FSourceVoice::SetFrequencyRatio(float InRatio, UINT32) {
    if (!std::isfinite(InRatio)) return E_INVALIDARG;
    FGuard Guard(Engine.Lock);
    if (CreationFlags & XAUDIO2_VOICE_NOPITCH) return XAUDIO2_E_INVALID_CALL;
    // The ratio is clamped, not refused, between the minimum ratio and the MaxRatio given at
    // creation.
    Ratio = std::clamp(InRatio, XAUDIO2_MIN_FREQ_RATIO, MaxRatio);
    return S_OK;
}

void FSourceVoice::GetFrequencyRatio(float* OutRatio) {
    if (!OutRatio) return;
    FGuard Guard(Engine.Lock);
    *OutRatio = Ratio;
}

void FSourceVoice::Notify(void (IXAudio2VoiceCallback::*Event)(void*), void* Context) {
    // A voice created without a callback silently skips every event.
    if (Callback) (Callback->*Event)(Context);
}

bool FSourceVoice::ReadFrame(float* Frame) {
    while (!Queue.empty()) {
        FQueued& Q = Queue.front();
        if (!Q.bStarted) {
            Q.bStarted = true;
            Notify(&IXAudio2VoiceCallback::OnBufferStart, Q.Desc.pContext);
        }
        // The loop jump is checked before the end test, so a loop ending at PlayEnd repeats.
        // Example: PlayEnd 1000, LoopBegin 200, LoopEnd 1000 and one loop play 0–999 and then
        // 200–999 before the buffer ends. An infinite count is never decremented.
        if (Q.Cursor == Q.LoopEnd && Q.LoopsLeft > 0) {
            if (Q.LoopsLeft != XAUDIO2_LOOP_INFINITE) --Q.LoopsLeft;
            Q.Cursor = Q.Desc.LoopBegin;
            Notify(&IXAudio2VoiceCallback::OnLoopEnd, Q.Desc.pContext);
        }
        if (Q.Cursor >= Q.PlayEnd) {
            const XAUDIO2_BUFFER Ended = Q.Desc;
            // The buffer is popped before OnBufferEnd, so the callback sees a queue without it.
            Queue.pop_front();
            Notify(&IXAudio2VoiceCallback::OnBufferEnd, Ended.pContext);
            if ((Ended.Flags & XAUDIO2_END_OF_STREAM) && Callback) Callback->OnStreamEnd();
            continue;
        }
        const std::size_t Offset = std::size_t(Q.Cursor) * Format.nBlockAlign;
        // PCM is read as signed 16-bit samples divided by 32768, so −32768 gives −1. Any other tag
        // is copied as 4-byte floats per channel.
        if (Format.wFormatTag == WAVE_FORMAT_PCM) {
            for (UINT32 Channel = 0; Channel < Channels; ++Channel) {
                std::int16_t Sample;
                std::memcpy(&Sample, Q.Desc.pAudioData + Offset + Channel * 2, 2);
                Frame[Channel] = float(Sample) / 32768.0f;
            }
        } else {
            std::memcpy(Frame, Q.Desc.pAudioData + Offset, std::size_t(Channels) * 4);
        }
        ++Q.Cursor;
        ++SamplesPlayed;
        DryReads = 0;
        return true;
    }
    std::fill(Frame, Frame + Channels, 0.0f);
    // Counts consecutive reads from an empty queue; a real frame resets it.
    ++DryReads;
    return false;
}

void FSourceVoice::Process(UINT32 Frames, UINT32 EngineSampleRate) {
    std::vector<void*> Ended;
    // Flushed is emptied before the callbacks run, so buffers flushed from inside them are
    // reported in the next pass.
    Ended.swap(Flushed);
    for (void* Context : Ended) Notify(&IXAudio2VoiceCallback::OnBufferEnd, Context);
    // A stopped voice still reports flushed buffers but produces nothing and gets no pass
    // callbacks.
    if (!bRunning) return;

    // Source frames advanced per output frame. Example: ratio 1, 24000 Hz source and 48000 Hz
    // engine give Step 0.5. For 480 frames at block align 4 that is ceil(240) × 4 = 960 bytes.
    const double Step = double(Ratio) * SampleRate / EngineSampleRate;
    if (Callback) {
        const double Needed = std::ceil(Frames * Step) * Format.nBlockAlign;
        // The byte count is nonzero only while the resampler is unprimed and a buffer is queued.
        Callback->OnVoiceProcessingPassStart(bPrimed || Queue.empty() ? 0u : UINT32(Needed));
    }
    // Both history frames are silence from a dry queue: start afresh from the next buffer.
    if (DryReads >= 2) bPrimed = false;
    if (!bPrimed && !Queue.empty()) {
        ReadFrame(Previous.data());
        ReadFrame(Next.data());
        Fraction = 0.0;
        bPrimed = true;
    }
    if (bPrimed) {
        Scratch.assign(std::size_t(Frames) * Channels, 0.0f);
        // After two dry reads both history frames are silence, so the loop stops and the remaining
        // Scratch frames stay zero.
        for (UINT32 Frame = 0; Frame < Frames && DryReads < 2; ++Frame) {
            float* Out = Scratch.data() + std::size_t(Frame) * Channels;
            const float T = float(Fraction);
            for (UINT32 Channel = 0; Channel < Channels; ++Channel) {
                Out[Channel] = Previous[Channel] + (Next[Channel] - Previous[Channel]) * T;
            }
            Fraction += Step;
            // A while loop, so steps above 1 consume several source frames per output frame. Step
            // 2.5 reads two or three.
            while (Fraction >= 1.0) {
                Fraction -= 1.0;
                Previous.swap(Next);
                ReadFrame(Next.data());
            }
        }
        FilterAndSend(Scratch.data(), Frames);
    }
    if (Callback) Callback->OnVoiceProcessingPassEnd();
}

}  // namespace XAudio2StandIn
