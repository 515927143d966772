// The audio device's per-frame voice scheduling and the platform stand-in's mixer, each against
// the obvious hand-written alternative.
//
// Rank256On32: 256 playing sounds, each with one wave playback of its own priority, scheduled onto
// 32 voices. "Device" runs FAudioDevice::TickDevice (collection, ranking, retirement, voice
// assignment; the voices play nothing); "Direct" only picks the 32 loudest of the same 256
// pointers with std::partial_sort. The target: Device under 0.2 ms a frame.
//
// Mix32Voices: 32 looping mono 16-bit voices at 48 kHz mixed to stereo, one second of output per
// iteration. "Device" pulls the stand-in engine's mix (source voices, output matrices, the
// mastering voice); "Direct" multiplies and adds the same samples with the same gains.
// Counter "x_realtime": seconds of audio mixed per second of work.
#include "Audio/AudioDevice.h"
#include "Audio/AudioVoice.h"
#include "Audio/WavePlayback.h"
#include "XAudio2.h"
#include "XAudio2StandIn.h"

#include "BenchmarkRatios.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

class FBenchVoice final : public FAudioVoice {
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
};

class FBenchDevice final : public FAudioDevice {
protected:
    FAudioVoice* CreateSoundSource() override { return new FBenchVoice(GetVoicePool()); }
};

constexpr int32 NumSounds = 256;
constexpr int32 NumVoices = 32;

void Rank256On32_Device(benchmark::State& State) {
    FBenchDevice Device;
    Device.MaxChannels = NumVoices;
    Device.StartDevice();
    for (int32 Index = 0; Index < NumSounds; ++Index) {
        FPlayingSound Sound;
        auto* Playback = new FWavePlayback();
        Playback->LoopMode = LOOP_Endless;
        Playback->SortPriority = 0.01f + float((Index * 37) % NumSounds) / float(NumSounds);
        Sound.Playbacks.Add(Playback);
        Device.AdmitPlayingSound(Sound);
    }
    for (auto _ : State) Device.TickDevice(true);
    Device.ShutDownDevice();
}

void Rank256On32_Direct(benchmark::State& State) {
    std::vector<std::unique_ptr<FWavePlayback>> Owned;
    std::vector<FWavePlayback*> Playbacks;
    for (int32 Index = 0; Index < NumSounds; ++Index) {
        Owned.push_back(std::make_unique<FWavePlayback>());
        Owned.back()->SortPriority = 0.01f + float((Index * 37) % NumSounds) / float(NumSounds);
    }
    for (auto _ : State) {
        Playbacks.clear();
        for (auto& Playback : Owned) Playbacks.push_back(Playback.get());
        std::partial_sort(Playbacks.begin(), Playbacks.begin() + NumVoices, Playbacks.end(),
                          [](const FWavePlayback* A, const FWavePlayback* B) { return A->SortPriority > B->SortPriority; });
        benchmark::DoNotOptimize(Playbacks.data());
    }
}

constexpr UINT32 SampleRate = 48000;
constexpr UINT32 PassFrames = 480;

std::vector<int16> MakeVoiceSamples(int32 Voice) {
    std::vector<int16> Samples(SampleRate);
    for (UINT32 Frame = 0; Frame < SampleRate; ++Frame) Samples[Frame] = int16(((Frame * (Voice + 3)) % 2000) - 1000);
    return Samples;
}

float GainOf(int32 Voice, int32 Channel) { return Channel == 0 ? 0.02f + 0.001f * Voice : 0.05f - 0.001f * Voice; }

void Mix32Voices_Device(benchmark::State& State) {
    IXAudio2* Engine = nullptr;
    XAudio2CreateForPull(&Engine, 2, SampleRate);
    IXAudio2MasteringVoice* Master = nullptr;
    Engine->CreateMasteringVoice(&Master, 2, SampleRate);
    std::vector<std::vector<int16>> Samples;
    for (int32 Voice = 0; Voice < NumVoices; ++Voice) {
        Samples.push_back(MakeVoiceSamples(Voice));
        const WAVEFORMATEX Format{WAVE_FORMAT_PCM, 1, SampleRate, SampleRate * 2, 2, 16, 0};
        IXAudio2SourceVoice* Source = nullptr;
        Engine->CreateSourceVoice(&Source, &Format);
        XAUDIO2_BUFFER Buffer{};
        Buffer.AudioBytes = UINT32(Samples.back().size() * sizeof(int16));
        Buffer.pAudioData = reinterpret_cast<const BYTE*>(Samples.back().data());
        Buffer.LoopCount = XAUDIO2_LOOP_INFINITE;
        Source->SubmitSourceBuffer(&Buffer);
        const float Matrix[2] = {GainOf(Voice, 0), GainOf(Voice, 1)};
        Source->SetOutputMatrix(nullptr, 1, 2, Matrix);
        Source->Start();
    }
    std::vector<float> Out(PassFrames * 2);
    for (auto _ : State) {
        for (UINT32 Pass = 0; Pass < SampleRate / PassFrames; ++Pass) XAudio2PullMix(Engine, Out.data(), PassFrames);
        benchmark::DoNotOptimize(Out.data());
    }
    State.counters["x_realtime"] = benchmark::Counter(double(State.iterations()), benchmark::Counter::kIsRate);
    Engine->Release();
}

void Mix32Voices_Direct(benchmark::State& State) {
    std::vector<std::vector<int16>> Samples;
    for (int32 Voice = 0; Voice < NumVoices; ++Voice) Samples.push_back(MakeVoiceSamples(Voice));
    std::vector<float> Out(PassFrames * 2);
    for (auto _ : State) {
        for (UINT32 Pass = 0; Pass < SampleRate / PassFrames; ++Pass) {
            std::fill(Out.begin(), Out.end(), 0.0f);
            for (int32 Voice = 0; Voice < NumVoices; ++Voice) {
                const int16* In = Samples[Voice].data() + Pass * PassFrames;
                const float Left = GainOf(Voice, 0) / 32768.0f;
                const float Right = GainOf(Voice, 1) / 32768.0f;
                for (UINT32 Frame = 0; Frame < PassFrames; ++Frame) {
                    Out[Frame * 2] += In[Frame] * Left;
                    Out[Frame * 2 + 1] += In[Frame] * Right;
                }
            }
            benchmark::DoNotOptimize(Out.data());
        }
    }
    State.counters["x_realtime"] = benchmark::Counter(double(State.iterations()), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(Rank256On32_Device)->Name("Rank256On32/Device");
BENCHMARK(Rank256On32_Direct)->Name("Rank256On32/Direct");
BENCHMARK(Mix32Voices_Device)->Name("Mix32Voices/Device")->Unit(benchmark::kMillisecond);
BENCHMARK(Mix32Voices_Direct)->Name("Mix32Voices/Direct")->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return RunBenchmarksWithRatios(argc, argv, "Device", "Direct", ERatioTime::Fastest); }
