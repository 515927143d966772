// The engine playing through SDL's disk audio driver, which writes what it plays to a file.
#include "XAudio2.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

namespace {

std::vector<float> ReadFloats(const std::filesystem::path& Path) {
    std::ifstream File(Path, std::ios::binary);
    std::vector<char> Bytes((std::istreambuf_iterator<char>(File)), std::istreambuf_iterator<char>());
    std::vector<float> Samples(Bytes.size() / 4);
    std::memcpy(Samples.data(), Bytes.data(), Samples.size() * 4);
    return Samples;
}

TEST(XAudio2Device, DiskDriverWritesTheMixToItsFile) {
    const std::filesystem::path Output =
        std::filesystem::temp_directory_path() / ("fw-xaudio2-disk-" + std::to_string(::getpid()) + ".raw");
    // The environment is read when SDL's audio starts, which each engine does for itself.
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", Output.c_str(), 1);

    IXAudio2* Engine = nullptr;
    ASSERT_EQ(XAudio2Create(&Engine), S_OK);
    UINT32 Count = 0;
    ASSERT_EQ(Engine->GetDeviceCount(&Count), S_OK);
    ASSERT_EQ(Count, 1u);
    XAUDIO2_DEVICE_DETAILS Details{};
    ASSERT_EQ(Engine->GetDeviceDetails(0, &Details), S_OK);
    EXPECT_EQ(Details.OutputFormat.Format.nChannels, 2);
    EXPECT_EQ(Details.OutputFormat.dwChannelMask, SPEAKER_FRONT_LEFT | SPEAKER_FRONT_RIGHT);

    IXAudio2MasteringVoice* Master = nullptr;
    ASSERT_EQ(Engine->CreateMasteringVoice(&Master, 2, 48000), S_OK);
    const std::vector<float> Tone(480, 0.5f);
    const WAVEFORMATEX Format{WAVE_FORMAT_IEEE_FLOAT, 1, 48000, 48000 * 4, 4, 32, 0};
    IXAudio2SourceVoice* Voice = nullptr;
    ASSERT_EQ(Engine->CreateSourceVoice(&Voice, &Format), S_OK);
    XAUDIO2_BUFFER Buffer{};
    Buffer.AudioBytes = UINT32(Tone.size() * 4);
    Buffer.pAudioData = reinterpret_cast<const BYTE*>(Tone.data());
    Buffer.LoopCount = XAUDIO2_LOOP_INFINITE;
    ASSERT_EQ(Voice->SubmitSourceBuffer(&Buffer), S_OK);
    const float Panned[2] = {0.5f, 1.0f};
    ASSERT_EQ(Voice->SetOutputMatrix(Master, 1, 2, Panned), S_OK);
    ASSERT_EQ(Voice->Start(), S_OK);

    // The driver writes at the pace of a real device: wait for a few of its buffers.
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < Deadline &&
           (!std::filesystem::exists(Output) || std::filesystem::file_size(Output) < 96000)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    Engine->Release();
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);

    const std::vector<float> Samples = ReadFloats(Output);
    std::filesystem::remove(Output);
    // The device starts writing when the mastering voice opens it, so the file begins with the
    // silence mixed before the voice started.
    std::size_t First = 0;
    while (First * 2 < Samples.size() && Samples[First * 2] == 0.0f && Samples[First * 2 + 1] == 0.0f) ++First;
    ASSERT_GE(Samples.size(), (First + 6000) * 2);
    for (std::size_t Frame = First; Frame < First + 6000; ++Frame) {
        ASSERT_FLOAT_EQ(Samples[Frame * 2], 0.25f) << Frame;
        ASSERT_FLOAT_EQ(Samples[Frame * 2 + 1], 0.5f) << Frame;
    }
}

TEST(XAudio2Device, DummyDriverOpensAndClosesCleanly) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    IXAudio2* Engine = nullptr;
    ASSERT_EQ(XAudio2Create(&Engine), S_OK);
    IXAudio2MasteringVoice* Master = nullptr;
    ASSERT_EQ(Engine->CreateMasteringVoice(&Master), S_OK);
    XAUDIO2_VOICE_DETAILS Details{};
    Master->GetVoiceDetails(&Details);
    EXPECT_EQ(Details.InputSampleRate, 48000u);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    Master->DestroyVoice();
    EXPECT_EQ(Engine->CreateMasteringVoice(&Master), S_OK);  // the device can be opened again
    Engine->Release();
}

}  // namespace
