/*
 * Tests how the device turns a USoundWave into playable samples and picks its decompression type.
 * Undecodable compressed data is refused, with the wave reset and a warning that names it. A real
 * Ogg Vorbis tone is decoded once and the result reused, and waves that are empty, PCM or streamed
 * each get their own type. The class default object never reads a chunk table. FWaveLogLines
 * collects log output through FLogRedirector for as long as it exists.
 */
#include "AudioTestDevice.h"
#include "VorbisTestEncoder.h"
#include "../Engine/EngineTestFixture.h"

#include "Audio/AudioChunkStreamer.h"
#include "Audio/SoundWave.h"
#include "Audio/StreamedWaveData.h"
#include "Misc/LogRedirector.h"
#include "Serialization/MemoryReader.h"
#include "UObject/Class.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct FWaveLogLines : FOutputDevice {
    // Registered on construction and removed on destruction, so only lines logged while it is in
    // scope are captured.
    FWaveLogLines() { FLogRedirector::Get().AddDevice(this); }
    ~FWaveLogLines() override { FLogRedirector::Get().RemoveDevice(this); }
    void Serialize(const TCHAR* Text, EVerbosityLevel::Type, const FName&) override { Lines.emplace_back(Text); }
    bool Holds(const std::u16string& Text) const {
        for (const std::u16string& Line : Lines) {
            if (Line.find(Text) != std::u16string::npos) return true;
        }
        return false;
    }
    std::vector<std::u16string> Lines;
};

class FSoundWaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        EngineTest::StartObjectSystem();
        Device.MaxChannels = 1;
        ASSERT_TRUE(Device.StartDevice());
        Wave = EngineTest::MakeObject<USoundWave>();
    }
    void TearDown() override { Wave->RemoveFromRoot(); }

    FSilentAudioDevice Device;
    USoundWave* Wave = nullptr;
};

TEST_F(FSoundWaveTest, UndecodableDataIsRefusedWithTheWaveNamed) {
    FWaveLogLines Log;
    Wave->NumChannels = 2;
    // The bytes open with the Ogg page marker but cannot be decoded.
    Wave->SetCompressedData(TArray<uint8>{'O', 'g', 'g', 'S', 0, 1, 2, 3});
    EXPECT_EQ(Device.GetPlayableSamples(Wave), nullptr);
    // The failed wave is reset: Invalid type, no channels and no compressed data.
    EXPECT_EQ(Wave->DecompressionType, DTYPE_Invalid);
    EXPECT_EQ(Wave->NumChannels, 0);
    EXPECT_EQ(Wave->GetCompressedData().Num(), 0);
    const FString Name = Wave->GetPathString();
    EXPECT_TRUE(Log.Holds(std::u16string(*Name))) << "the warning names the wave";
}

TEST_F(FSoundWaveTest, CompressedDataIsDecodedOnceBeforeItPlays) {
    // Two channels at 22050 Hz, 2205 frames: a tenth of a second.
    const std::vector<uint8_t> Ogg = VorbisTest::EncodeTone(2, 22050, 2205);
    TArray<uint8> Data;
    for (uint8_t Byte : Ogg) Data.Add(Byte);
    Wave->NumChannels = 2;
    Wave->SetCompressedData(std::move(Data));
    const FWaveSamples* Samples = Device.GetPlayableSamples(Wave);
    ASSERT_NE(Samples, nullptr);
    EXPECT_EQ(Wave->DecompressionType, DTYPE_Native);
    EXPECT_TRUE(Wave->bDecodedFromOggVorbis);
    EXPECT_EQ(Samples->NumChannels, 2);
    EXPECT_EQ(Samples->SampleRate, 22050);
    // Samples are interleaved at Frame * 2 + Channel, so Pcm[201] below is frame 100 of channel 1.
    ASSERT_EQ(Samples->Pcm.Num(), 2205 * 2);
    // Frame 100 of the second channel, within the encoder's error.
    EXPECT_NEAR(Samples->Pcm[201] / 32768.0, VorbisTest::Tone(100, 22050, 1), 0.05);
    // A second call returns the same pointer: the data was decoded only once.
    EXPECT_EQ(Device.GetPlayableSamples(Wave), Samples);
}

TEST_F(FSoundWaveTest, EachKindOfWaveGetsItsDecompressionType) {
    USoundWave* Silent = EngineTest::MakeObject<USoundWave>();
    // A wave with no data is Invalid.
    Device.PrepareWave(Silent);
    EXPECT_EQ(Silent->DecompressionType, DTYPE_Invalid);

    Wave->SetPcmData(TArray<int16>{1, 2, 3, 4}, 2, 8000);
    Device.PrepareWave(Wave);
    // Raw PCM set directly is played as Preview.
    EXPECT_EQ(Wave->DecompressionType, DTYPE_Preview);

    USoundWave* Streamed = EngineTest::MakeObject<USoundWave>();
    Streamed->NumChannels = 1;
    Streamed->bStreaming = true;
    Streamed->CookedStreamData = new FStreamedWaveData();
    auto* Chunk = new FStreamedWaveChunk();
    // The bulk data is locked for writing to resize it to 16 bytes, then unlocked.
    Chunk->ChunkBulk.Lock(LOCK_READ_WRITE);
    Chunk->ChunkBulk.Realloc(16);
    Chunk->ChunkBulk.Unlock();
    Streamed->CookedStreamData->ChunkList.Add(Chunk);
    Device.PrepareWave(Streamed);
    EXPECT_EQ(Streamed->DecompressionType, DTYPE_Streaming);
    // Preparing a streamed wave registers it with the chunk streamer singleton.
    EXPECT_TRUE(FAudioChunkStreamer::Get().IsStreamedSoundWave(Streamed));
    // Unregistered here so the singleton carries nothing into other tests.
    FAudioChunkStreamer::Get().RemoveSoundWave(Streamed);
    Streamed->RemoveFromRoot();
    Silent->RemoveFromRoot();
}

TEST_F(FSoundWaveTest, TheClassDefaultWaveNeverGetsAChunkTable) {
    TArray<uint8> Bytes{1, 0, 0, 0};
    FMemoryReader Reader(Bytes);
    USoundWave* Default = USoundWave::StaticClass()->GetDefaultObject<USoundWave>();
    // Even with bytes to read, the shared default object is given no chunk table.
    Default->ReadCookedStreamData(Reader);
    EXPECT_EQ(Default->CookedStreamData, nullptr);
}

}  // namespace
