/*
 * Checks the pull-driven engine sample by sample. Each test builds voices on an FPullEngine,
 * queues buffers over local vectors, starts them, and compares what Pull returns with values
 * worked out by hand. Stereo engines interleave left and right, so frame F sits at indices 2F and
 * 2F+1, while one-channel engines index frames directly. FRecordingCallback stores each callback
 * as a string, so the tests can check the order of events as well as their count. Buffers only
 * reference the vectors, and every vector outlives the pulls of its test.
 */
#include "PullEngine.h"

#include <cmath>
#include <cstdint>

namespace {

// A mono source voice playing Samples (floats) once, started.
IXAudio2SourceVoice* PlayMono(FPullEngine& Audio, const std::vector<float>& Samples, float Volume = 1.0f,
                              UINT32 Flags = 0, IXAudio2VoiceCallback* Callback = nullptr) {
    // The voice is started before it is returned, so the next Pull already hears it; Samples must
    // stay alive while it plays, because the buffer points into it.
    const WAVEFORMATEX Format = FloatFormat(1);
    IXAudio2SourceVoice* Voice = nullptr;
    // A MaxFrequencyRatio of 2.0 caps later SetFrequencyRatio calls, which the frequency test
    // relies on.
    EXPECT_EQ(Audio.Engine->CreateSourceVoice(&Voice, &Format, Flags, 2.0f, Callback), S_OK);
    const XAUDIO2_BUFFER Buffer = BufferOver(Samples.data(), Samples.size() * 4);
    EXPECT_EQ(Voice->SubmitSourceBuffer(&Buffer), S_OK);
    EXPECT_EQ(Voice->SetVolume(Volume), S_OK);
    EXPECT_EQ(Voice->Start(), S_OK);
    return Voice;
}

std::vector<float> Sine(std::size_t Frames, float Frequency, float Rate = 48000.0f) {
    std::vector<float> Samples(Frames);
    for (std::size_t Index = 0; Index < Frames; ++Index) {
        // At 12000 Hz and a 48000 Hz rate each frame advances a quarter cycle, so the samples run
        // roughly 0, 1, 0, -1.
        Samples[Index] = std::sin(2.0f * 3.14159265f * Frequency * float(Index) / Rate);
    }
    return Samples;
}

TEST(XAudio2Mix, ToneAppearsAtItsVolumeInEitherSampleFormat) {
    for (const bool bPcm : {false, true}) {
        SCOPED_TRACE(bPcm ? "16-bit PCM" : "float");
        FPullEngine Audio;
        const std::vector<float> Tone = Sine(960, 440.0f);
        std::vector<std::int16_t> Pcm(Tone.size());
        // Scaling by 32767 and truncating keeps every value inside int16; the expected value
        // divides by 32768, so 32767 must come out as about 0.99997.
        for (std::size_t Index = 0; Index < Tone.size(); ++Index) Pcm[Index] = std::int16_t(Tone[Index] * 32767.0f);
        const WAVEFORMATEX Format = bPcm ? Pcm16Format(1) : FloatFormat(1);
        IXAudio2SourceVoice* Voice = nullptr;
        ASSERT_EQ(Audio.Engine->CreateSourceVoice(&Voice, &Format), S_OK);
        const XAUDIO2_BUFFER Buffer =
            bPcm ? BufferOver(Pcm.data(), Pcm.size() * 2) : BufferOver(Tone.data(), Tone.size() * 4);
        ASSERT_EQ(Voice->SubmitSourceBuffer(&Buffer), S_OK);
        ASSERT_EQ(Voice->SetVolume(0.5f), S_OK);
        ASSERT_EQ(Voice->Start(), S_OK);

        // 1200 frames is 240 more than the 960-frame tone, which leaves a tail to check for
        // silence.
        const std::vector<float> Mix = Audio.Pull(1200);
        for (std::size_t Frame = 0; Frame < Tone.size(); ++Frame) {
            // A mono voice's default matrix feeds both channels at full level, so each channel is
            // the volume times the sample.
            const float Expected = 0.5f * (bPcm ? float(Pcm[Frame]) / 32768.0f : Tone[Frame]);
            ASSERT_FLOAT_EQ(Mix[Frame * 2], Expected) << Frame;
            ASSERT_FLOAT_EQ(Mix[Frame * 2 + 1], Expected) << Frame;
        }
        // The buffer is played once: silence after it.
        for (std::size_t Sample = Tone.size() * 2; Sample < Mix.size(); ++Sample) ASSERT_EQ(Mix[Sample], 0.0f);
    }
}

TEST(XAudio2Mix, OutputMatrixPansAndVoicesAddUp) {
    FPullEngine Audio;
    const std::vector<float> Tone(480, 0.5f);
    IXAudio2SourceVoice* Left = PlayMono(Audio, Tone);
    const float Panned[2] = {0.2f, 0.8f};
    // A null destination is accepted because the voice has exactly one send, the mastering voice,
    // which is why reading back through Audio.Master returns the same levels.
    ASSERT_EQ(Left->SetOutputMatrix(nullptr, 1, 2, Panned), S_OK);
    float ReadBack[2] = {};
    Left->GetOutputMatrix(Audio.Master, 1, 2, ReadBack);
    EXPECT_EQ(ReadBack[1], 0.8f);
    // A wrong shape is refused and leaves the matrix alone.
    EXPECT_EQ(Left->SetOutputMatrix(Audio.Master, 1, 6, Panned), E_INVALIDARG);

    const std::vector<float> Mix = Audio.Pull(480);
    // Index 100 is frame 50, left channel: 0.5 × 0.2 = 0.1; index 101 is its right channel: 0.5 ×
    // 0.8 = 0.4.
    EXPECT_FLOAT_EQ(Mix[100], 0.1f);
    EXPECT_FLOAT_EQ(Mix[101], 0.4f);

    // The first voice's buffer has ended: only the second, on both channels by default.
    PlayMono(Audio, Tone, 0.5f);
    const std::vector<float> Both = Audio.Pull(480);
    EXPECT_FLOAT_EQ(Both[20], 0.25f);
    EXPECT_FLOAT_EQ(Both[21], 0.25f);
}

TEST(XAudio2Mix, StoppedVoiceIsSilentAndResumesWhereItStopped) {
    // One channel, so Pull indices are frame numbers.
    FPullEngine Audio(1);
    std::vector<float> Ramp(4800);
    for (std::size_t Index = 0; Index < Ramp.size(); ++Index) Ramp[Index] = float(Index) / 4800.0f;
    IXAudio2SourceVoice* Voice = PlayMono(Audio, Ramp);
    const std::vector<float> First = Audio.Pull(480);
    // Float input at gain 1 passes through unchanged, so exact equality holds.
    EXPECT_EQ(First[479], Ramp[479]);

    ASSERT_EQ(Voice->Stop(XAUDIO2_PLAY_TAILS), S_OK);
    // 960 frames are two 10 ms passes at 48 kHz, and all of them stay zero while the voice is
    // stopped.
    for (float Sample : Audio.Pull(960)) ASSERT_EQ(Sample, 0.0f);

    ASSERT_EQ(Voice->Start(), S_OK);
    // Play resumes at frame 480, the first frame not yet played.
    EXPECT_EQ(Audio.Pull(1)[0], Ramp[480]);

    // Changes take effect at the next 10 ms processing pass: drain the current one first.
    Audio.Pull(479);
    // The ramp still has 3840 frames left, so the silence that follows shows the destroyed voice
    // has left the mix.
    Voice->DestroyVoice();
    for (float Sample : Audio.Pull(480)) ASSERT_EQ(Sample, 0.0f);
}

TEST(XAudio2Mix, LoopRegionRepeatsThenPlaysOnWithCallbacks) {
    FPullEngine Audio(1);
    std::vector<float> Frames(10);
    for (std::size_t Index = 0; Index < Frames.size(); ++Index) Frames[Index] = float(Index + 1);
    FRecordingCallback Callback;
    const WAVEFORMATEX Format = FloatFormat(1);
    IXAudio2SourceVoice* Voice = nullptr;
    ASSERT_EQ(Audio.Engine->CreateSourceVoice(&Voice, &Format, 0, 2.0f, &Callback), S_OK);
    // Context 7 comes back in every buffer callback, recorded as "… 7".
    XAUDIO2_BUFFER Buffer = BufferOver(Frames.data(), Frames.size() * 4, FRecordingCallback::Context(7));
    Buffer.PlayBegin = 1;
    Buffer.PlayLength = 8;
    Buffer.LoopBegin = 2;
    Buffer.LoopLength = 3;
    Buffer.LoopCount = 2;
    Buffer.Flags = XAUDIO2_END_OF_STREAM;
    ASSERT_EQ(Voice->SubmitSourceBuffer(&Buffer), S_OK);
    ASSERT_EQ(Voice->Start(), S_OK);

    const std::vector<float> Mix = Audio.Pull(20);
    // Traced: the data is 1..10, and the play region is indices 1..8 (values 2..9). The loop
    // covers indices 2..4 (3, 4, 5) and plays once plus two repeats. That gives 2, 3×(3,4,5), then
    // 6..9, which is 14 frames, followed by six frames of silence.
    const std::vector<float> Expected = {2, 3, 4, 5, 3, 4, 5, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(Mix, Expected);
    // One "loop" for each of the two repeats, then the end of the buffer, then "stream" because
    // the buffer carries XAUDIO2_END_OF_STREAM.
    EXPECT_EQ(Callback.Events,
              (std::vector<std::string>{"start 7", "loop 7", "loop 7", "end 7", "stream"}));
    XAUDIO2_VOICE_STATE State{};
    Voice->GetState(&State);
    EXPECT_EQ(State.BuffersQueued, 0u);
    // SamplesPlayed counts the frames produced including repeats: 1 + 9 + 4 = 14.
    EXPECT_EQ(State.SamplesPlayed, 14u);
}

TEST(XAudio2Mix, InfiniteLoopNeverEndsUntilExitLoop) {
    FPullEngine Audio(1);
    const std::vector<float> Frames = {1, 2, 3};
    FRecordingCallback Callback;
    const WAVEFORMATEX Format = FloatFormat(1);
    IXAudio2SourceVoice* Voice = nullptr;
    ASSERT_EQ(Audio.Engine->CreateSourceVoice(&Voice, &Format, 0, 2.0f, &Callback), S_OK);
    // 12 bytes are the three float frames; with no regions set, the whole buffer loops.
    XAUDIO2_BUFFER Buffer = BufferOver(Frames.data(), 12, FRecordingCallback::Context(1));
    Buffer.LoopCount = XAUDIO2_LOOP_INFINITE;
    ASSERT_EQ(Voice->SubmitSourceBuffer(&Buffer), S_OK);
    ASSERT_EQ(Voice->Start(), S_OK);
    const std::vector<float> Mix = Audio.Pull(4800);
    // Index 4797 is 0 mod 3 and gives the first frame; index 4799 is 2 mod 3 and gives the third.
    EXPECT_EQ(Mix[4797], 1.0f);
    EXPECT_EQ(Mix[4799], 3.0f);
    EXPECT_EQ(std::count(Callback.Events.begin(), Callback.Events.end(), "end 1"), 0);

    ASSERT_EQ(Voice->ExitLoop(), S_OK);
    // 4800 frames end exactly on a pass, and ten more frames cover the rest of at most one
    // three-frame pass before the buffer ends.
    Audio.Pull(10);
    EXPECT_EQ(Callback.Events.back(), "end 1");
}

TEST(XAudio2Mix, BuffersPlayInOrderAndFlushReportsTheDroppedOnes) {
    FPullEngine Audio(1);
    const std::vector<float> A(1000, 0.1f), B(1000, 0.2f), C(1000, 0.3f);
    FRecordingCallback Callback;
    const WAVEFORMATEX Format = FloatFormat(1);
    IXAudio2SourceVoice* Voice = nullptr;
    ASSERT_EQ(Audio.Engine->CreateSourceVoice(&Voice, &Format, 0, 2.0f, &Callback), S_OK);
    int Index = 1;
    for (const std::vector<float>* Data : {&A, &B, &C}) {
        // 4000 bytes are 1000 float frames; the contexts are 1, 2 and 3 in submission order.
        const XAUDIO2_BUFFER Buffer = BufferOver(Data->data(), 4000, FRecordingCallback::Context(Index++));
        ASSERT_EQ(Voice->SubmitSourceBuffer(&Buffer), S_OK);
    }
    ASSERT_EQ(Voice->Start(), S_OK);
    // After 1440 frames A (frames 0..999) has ended and B has 560 frames left. BuffersQueued
    // counts B, which is playing, and C, which is waiting.
    const std::vector<float> Mix = Audio.Pull(1440);
    EXPECT_FLOAT_EQ(Mix[999], 0.1f);
    EXPECT_FLOAT_EQ(Mix[1000], 0.2f);
    XAUDIO2_VOICE_STATE State{};
    Voice->GetState(&State);
    EXPECT_EQ(State.BuffersQueued, 2u);
    EXPECT_EQ(State.pCurrentBufferContext, FRecordingCallback::Context(2));

    // Running: the playing buffer stays, the third is dropped and reported at the next pass.
    ASSERT_EQ(Voice->FlushSourceBuffers(), S_OK);
    const std::vector<float> Rest = Audio.Pull(960);
    // Rest starts inside B, so indices below 560 hold 0.2; by index 600 B has ended and C was
    // flushed, leaving silence.
    EXPECT_FLOAT_EQ(Rest[500], 0.2f);
    EXPECT_EQ(Rest[600], 0.0f);
    // "end 3" comes before "end 2" because the flushed buffer is reported at the start of the next
    // pass, while B ends 560 frames into it.
    EXPECT_EQ(Callback.Events, (std::vector<std::string>{"start 1", "end 1", "start 2", "end 3", "end 2"}));
    EXPECT_GT(Callback.Passes, 0);
}

TEST(XAudio2Mix, FrequencyRatioResamplesAndIsLimited) {
    FPullEngine Audio(1);
    std::vector<float> Ramp(400);
    for (std::size_t Index = 0; Index < Ramp.size(); ++Index) Ramp[Index] = float(Index);
    IXAudio2SourceVoice* Voice = PlayMono(Audio, Ramp);
    // 3.0 is above the voice's maximum of 2.0, so it is clamped rather than refused.
    ASSERT_EQ(Voice->SetFrequencyRatio(3.0f), S_OK);
    float Ratio = 0.0f;
    Voice->GetFrequencyRatio(&Ratio);
    EXPECT_EQ(Ratio, 2.0f);
    const std::vector<float> Mix = Audio.Pull(480);
    // At ratio 2 each output frame advances two source frames, so output frame 10 is Ramp[20],
    // which is 20.
    EXPECT_FLOAT_EQ(Mix[10], 20.0f);

    // A half-rate source is interpolated between its frames.
    const WAVEFORMATEX Half = FloatFormat(1, 24000);
    IXAudio2SourceVoice* Slow = nullptr;
    ASSERT_EQ(Audio.Engine->CreateSourceVoice(&Slow, &Half), S_OK);
    const XAUDIO2_BUFFER Buffer = BufferOver(Ramp.data(), Ramp.size() * 4);
    ASSERT_EQ(Slow->SubmitSourceBuffer(&Buffer), S_OK);
    // Destroying the first voice leaves SlowMix holding only Slow's output.
    Voice->DestroyVoice();
    ASSERT_EQ(Slow->Start(), S_OK);
    const std::vector<float> SlowMix = Audio.Pull(480);
    EXPECT_FLOAT_EQ(SlowMix[3], 1.5f);
    EXPECT_FLOAT_EQ(SlowMix[4], 2.0f);
}

TEST(XAudio2Mix, SubmixVoicesCarryTheirVolumeAndStageOrder) {
    FPullEngine Audio;
    IXAudio2SubmixVoice* Late = nullptr;
    IXAudio2SubmixVoice* Early = nullptr;
    // Late is at stage 4 and Early at stage 2, so Early is mixed first and is allowed to send into
    // Late.
    ASSERT_EQ(Audio.Engine->CreateSubmixVoice(&Late, 2, 48000, 0, 4), S_OK);
    XAUDIO2_SEND_DESCRIPTOR ToLate{0, Late};
    const XAUDIO2_VOICE_SENDS LateSends{1, &ToLate};
    ASSERT_EQ(Audio.Engine->CreateSubmixVoice(&Early, 2, 48000, 0, 2, &LateSends), S_OK);
    ASSERT_EQ(Late->SetVolume(0.5f), S_OK);
    // Sending backwards in the stage order would make a cycle.
    XAUDIO2_SEND_DESCRIPTOR ToEarly{0, Early};
    const XAUDIO2_VOICE_SENDS EarlySends{1, &ToEarly};
    EXPECT_EQ(Late->SetOutputVoices(&EarlySends), XAUDIO2_E_INVALID_CALL);
    IXAudio2SubmixVoice* WrongRate = nullptr;
    // The submix voices above ran at the mastering rate of 48000, so 44100 is refused.
    EXPECT_EQ(Audio.Engine->CreateSubmixVoice(&WrongRate, 2, 44100), E_INVALIDARG);

    const std::vector<float> Tone(480, 0.8f);
    const WAVEFORMATEX Format = FloatFormat(1);
    IXAudio2SourceVoice* Voice = nullptr;
    // The path is source → Early → Late → mastering voice.
    ASSERT_EQ(Audio.Engine->CreateSourceVoice(&Voice, &Format, 0, 2.0f, nullptr, &EarlySends), S_OK);
    const XAUDIO2_BUFFER Buffer = BufferOver(Tone.data(), Tone.size() * 4);
    ASSERT_EQ(Voice->SubmitSourceBuffer(&Buffer), S_OK);
    ASSERT_EQ(Voice->Start(), S_OK);
    // 0.8 × Late's volume of 0.5 = 0.4; index 4 is frame 2, left channel.
    EXPECT_FLOAT_EQ(Audio.Pull(480)[4], 0.4f);

    // A destination destroyed first is dropped from its sources' sends.
    Early->DestroyVoice();
    // With Early gone the source has no destination left, so nothing reaches the mix.
    EXPECT_EQ(Audio.Pull(480)[4], 0.0f);
}

TEST(XAudio2Mix, LowPassFilterDampsHighFrequencies) {
    FPullEngine Audio(1);
    const std::vector<float> High = Sine(4800, 12000.0f);
    IXAudio2SourceVoice* Voice = PlayMono(Audio, High, 1.0f, XAUDIO2_VOICE_USEFILTER);
    // 2·sin(π·500/48000) is about 0.0654, a 500 Hz cutoff far below the 12 kHz tone.
    const XAUDIO2_FILTER_PARAMETERS Filter{LowPassFilter, 2.0f * std::sin(3.14159265f * 500.0f / 48000.0f), 1.0f};
    ASSERT_EQ(Voice->SetFilterParameters(&Filter), S_OK);
    const std::vector<float> Mix = Audio.Pull(4800);
    float Peak = 0.0f;
    // Only the second half is measured, so the filter's start-up response does not count.
    for (std::size_t Index = 2400; Index < Mix.size(); ++Index) Peak = std::max(Peak, std::fabs(Mix[Index]));
    EXPECT_LT(Peak, 0.05f);

    IXAudio2SourceVoice* Plain = PlayMono(Audio, High);
    EXPECT_EQ(Plain->SetFilterParameters(&Filter), XAUDIO2_E_INVALID_CALL);
}

TEST(XAudio2Mix, InvalidCallsAreRefused) {
    IXAudio2* Bare = nullptr;
    // This engine has no mastering voice, so it can neither take sources nor be pulled.
    ASSERT_EQ(XAudio2CreateForPull(&Bare), S_OK);
    const WAVEFORMATEX Format = FloatFormat(1);
    IXAudio2SourceVoice* Voice = nullptr;
    EXPECT_EQ(Bare->CreateSourceVoice(&Voice, &Format), XAUDIO2_E_INVALID_CALL);  // no mastering voice yet
    float Out[2];
    EXPECT_EQ(XAudio2PullMix(Bare, Out, 1), XAUDIO2_E_INVALID_CALL);
    Bare->Release();

    FPullEngine Audio(1);
    IXAudio2MasteringVoice* Second = nullptr;
    // FPullEngine already made this engine's one mastering voice.
    EXPECT_EQ(Audio.Engine->CreateMasteringVoice(&Second), XAUDIO2_E_INVALID_CALL);
    WAVEFORMATEX Eight = Pcm16Format(1);
    Eight.wBitsPerSample = 8;
    // Source voices take only 16-bit PCM and 32-bit float, so 8-bit is refused.
    EXPECT_EQ(Audio.Engine->CreateSourceVoice(&Voice, &Eight), E_INVALIDARG);
    ASSERT_EQ(Audio.Engine->CreateSourceVoice(&Voice, &Format), S_OK);

    const std::vector<float> Frames(16, 1.0f);
    struct FCase {
        const char* Name;
        UINT32 Bytes, PlayBegin, PlayLength, LoopBegin, LoopLength, LoopCount;
    };
    // With 64 bytes, or 16 frames: 10 + 8 = 18 passes the end of the data; a loop at 6..9 overruns
    // a play region of 0..7; a loop at 2..5 starts before a play region at 4..11; 300 is above 254
    // and is not 255; and 4 + 0xFFFFFFFE wraps to 2 in 32 bits, yet must still be refused.
    const FCase Cases[] = {
        {"not whole frames", 6, 0, 0, 0, 0, 0},
        {"play region past the data", 64, 10, 8, 0, 0, 0},
        {"loop region without a loop count", 64, 0, 0, 2, 2, 0},
        {"loop region past the play region", 64, 0, 8, 6, 4, 1},
        {"loop before the play region", 64, 4, 8, 2, 4, 1},
        {"loop count out of range", 64, 0, 0, 0, 0, 300},
        {"region wrapping 32 bits", 64, 4, 0xFFFFFFFEu, 0, 0, 0},
    };
    for (const FCase& Case : Cases) {
        XAUDIO2_BUFFER Buffer = BufferOver(Frames.data(), Case.Bytes);
        Buffer.PlayBegin = Case.PlayBegin;
        Buffer.PlayLength = Case.PlayLength;
        Buffer.LoopBegin = Case.LoopBegin;
        Buffer.LoopLength = Case.LoopLength;
        Buffer.LoopCount = Case.LoopCount;
        EXPECT_EQ(Voice->SubmitSourceBuffer(&Buffer), E_INVALIDARG) << Case.Name;
    }
    const XAUDIO2_BUFFER Buffer = BufferOver(Frames.data(), 64);
    // The voice is never started, so none of the 64 buffers plays out, and the 65th finds the
    // queue full.
    for (UINT32 Index = 0; Index < XAUDIO2_MAX_QUEUED_BUFFERS; ++Index) ASSERT_EQ(Voice->SubmitSourceBuffer(&Buffer), S_OK);
    EXPECT_EQ(Voice->SubmitSourceBuffer(&Buffer), XAUDIO2_E_INVALID_CALL);
}

}  // namespace
