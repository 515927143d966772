// A pulled engine with its mastering voice, and a voice callback that records what it heard.
#pragma once

#include "XAudio2StandIn.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

struct FPullEngine {
    // The engine and mastering voice share one channel count and rate. Pull sizes its interleaved
    // output by Channels, so the two must agree.
    explicit FPullEngine(UINT32 InChannels = 2, UINT32 Rate = 48000) : Channels(InChannels) {
        EXPECT_EQ(XAudio2CreateForPull(&Engine, Channels, Rate), S_OK);
        EXPECT_EQ(Engine->CreateMasteringVoice(&Master, Channels, Rate), S_OK);
    }
    ~FPullEngine() { Engine->Release(); }

    // The next Frames frames of the mix, interleaved.
    std::vector<float> Pull(UINT32 Frames) {
        // Frames is widened to size_t before the multiply. For example, 480 stereo frames need 960
        // floats.
        std::vector<float> Out(std::size_t(Frames) * Channels);
        EXPECT_EQ(XAudio2PullMix(Engine, Out.data(), Frames), S_OK);
        return Out;
    }

    IXAudio2* Engine = nullptr;
    IXAudio2MasteringVoice* Master = nullptr;
    const UINT32 Channels;
};

inline WAVEFORMATEX FloatFormat(WORD Channels, DWORD Rate = 48000) {
    // Each 32-bit float sample is 4 bytes. Stereo at 48000 gives a block align of 8 and 384000
    // bytes per second.
    return {WAVE_FORMAT_IEEE_FLOAT, Channels, Rate, Rate * Channels * 4u, WORD(Channels * 4), 32, 0};
}

inline WAVEFORMATEX Pcm16Format(WORD Channels, DWORD Rate = 48000) {
    // Each 16-bit sample is 2 bytes. Stereo at 48000 gives a block align of 4 and 192000 bytes per
    // second.
    return {WAVE_FORMAT_PCM, Channels, Rate, Rate * Channels * 2u, WORD(Channels * 2), 16, 0};
}

inline XAUDIO2_BUFFER BufferOver(const void* Data, std::size_t Bytes, void* Context = nullptr) {
    // Zero-initialising leaves flags, play range and loop fields at 0. The buffer only points at
    // Data and is truncated to UINT32 bytes.
    XAUDIO2_BUFFER Buffer{};
    Buffer.AudioBytes = UINT32(Bytes);
    Buffer.pAudioData = static_cast<const BYTE*>(Data);
    Buffer.pContext = Context;
    return Buffer;
}

// Records every callback as text ("start 1", "loop 1", "end 1", "stream"), buffer contexts
// written as the integers they were made from.
struct FRecordingCallback final : IXAudio2VoiceCallback {
    // Each pass start adds one to Passes. The size argument and pass end are ignored.
    void OnVoiceProcessingPassStart(UINT32) override { ++Passes; }
    void OnVoiceProcessingPassEnd() override {}
    void OnStreamEnd() override { Events.push_back("stream"); }
    void OnBufferStart(void* Context) override { Events.push_back("start " + Name(Context)); }
    void OnBufferEnd(void* Context) override { Events.push_back("end " + Name(Context)); }
    void OnLoopEnd(void* Context) override { Events.push_back("loop " + Name(Context)); }
    // Only the word "error" is recorded; the context and code are dropped.
    void OnVoiceError(void*, HRESULT) override { Events.push_back("error"); }

    // Name and Context convert between integers and context pointers. Context(3) becomes pointer
    // value 3, and Name prints it as "3", giving events like "start 3".
    static std::string Name(void* Context) { return std::to_string(reinterpret_cast<std::uintptr_t>(Context)); }
    static void* Context(std::uintptr_t Index) { return reinterpret_cast<void*>(Index); }

    std::vector<std::string> Events;
    int Passes = 0;
};
