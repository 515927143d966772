/*
 * Tests the process-wide audio chunk streamer with silent voices. It checks which chunks of a
 * streamed wave stay resident as a voice plays through them, when reads turn urgent, and how the
 * concurrent-stream limit yields to priority. It also checks that streamed wave data loads an
 * empty table as empty and how fetching chunk bytes behaves. The fixture lowers the limit to two
 * and restores it afterwards, builds waves whose chunk bytes show which chunk they came from, and
 * in teardown empties the voice pool before removing the waves from the streamer.
 */
#include "AudioTestDevice.h"
#include "../Engine/EngineTestFixture.h"

#include "Audio/AudioChunkStreamer.h"
#include "Audio/SoundWave.h"
#include "Audio/StreamedWaveData.h"
#include "HAL/MemoryOps.h"
#include "Serialization/MemoryReader.h"
#include "Serialization/MemoryWriter.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int32 StreamChunkBytes = 64;

// Fills Bulk with Count bytes, each First + its index.
void FillChunk(FByteBulkData& Bulk, int32 Count, uint8 First) {
    Bulk.Lock(LOCK_READ_WRITE);
    uint8* Bytes = static_cast<uint8*>(Bulk.Realloc(Count));
    for (int32 Index = 0; Index < Count; ++Index) Bytes[Index] = uint8(First + Index);
    Bulk.Unlock();
}

class FAudioChunkStreamerTest : public ::testing::Test {
protected:
    void SetUp() override {
        EngineTest::StartObjectSystem();
        // The streamer is shared across the process, so its limit is saved here and put back in
        // TearDown.
        SavedLimit = Streamer.MaximumConcurrentStreams;
        Streamer.MaximumConcurrentStreams = 2;
    }
    void TearDown() override {
        Streamer.MaximumConcurrentStreams = SavedLimit;
        // The pool is emptied before the waves are removed from the streamer and released.
        Pool.Empty();
        for (USoundWave* Wave : Waves) {
            Streamer.RemoveSoundWave(Wave);
            Wave->RemoveFromRoot();
        }
    }
    // A streamed wave of NumChunks chunks; chunk i holds bytes starting at i x 100.
    USoundWave* MakeStreamedWave(int32 NumChunks, int32 Priority = 0) {
        USoundWave* Wave = EngineTest::MakeObject<USoundWave>();
        Wave->bStreaming = true;
        Wave->StreamingPriority = Priority;
        Wave->CookedStreamData = new FStreamedWaveData();
        Wave->CookedStreamData->ChunkCount = NumChunks;
        for (int32 Index = 0; Index < NumChunks; ++Index) {
            auto* Chunk = new FStreamedWaveChunk();
            Chunk->ByteCount = StreamChunkBytes;
            // The first bytes run 0, 100, 200, and then 300 wraps to 44 for a fourth chunk.
            FillChunk(Chunk->ChunkBulk, StreamChunkBytes, uint8(Index * 100));
            Wave->CookedStreamData->ChunkList.Add(Chunk);
        }
        Waves.Add(Wave);
        return Wave;
    }
    // A voice bound to a playback of Wave, listed with the streamer.
    FSilentAudioVoice* PlayStreamed(USoundWave* Wave) {
        // The voice is built with the pool and added to it. The playback is kept in Playbacks and
        // deleted in the destructor.
        auto* Voice = new FSilentAudioVoice(Pool);
        Pool.Add(Voice);
        auto* Playback = new FWavePlayback();
        Playback->SoundWave = Wave;
        Playbacks.Add(Playback);
        Voice->BindPlayback(Playback);
        Streamer.AddStreamingSource(Voice);
        return Voice;
    }
    // One frame to start the reads, one to commit them.
    void StreamTwoFrames() {
        Streamer.UpdateStreaming();
        Streamer.UpdateStreaming();
    }
    ~FAudioChunkStreamerTest() override {
        // Runs after TearDown, by which time the pool holding the voices bound to these playbacks
        // has been emptied.
        for (FWavePlayback* Playback : Playbacks) delete Playback;
    }

    // The process's streamer: voices leave it when they stop.
    FAudioChunkStreamer& Streamer = FAudioChunkStreamer::Get();
    int32 SavedLimit = 0;
    FAudioVoicePool Pool;
    TArray<USoundWave*> Waves;
    TArray<FWavePlayback*> Playbacks;
};

TEST_F(FAudioChunkStreamerTest, ChunksArriveInTheOrderAVoicePlaysThem) {
    USoundWave* Wave = MakeStreamedWave(3);
    // Adding the wave makes chunk 0 resident at once, while chunk 1 is not yet.
    FStreamedSoundWaveRecord* Record = Streamer.AddSoundWave(Wave);
    ASSERT_NE(Record, nullptr);
    ASSERT_NE(Streamer.FindResidentChunk(Wave, 0), nullptr);
    EXPECT_EQ(Streamer.FindResidentChunk(Wave, 1), nullptr);

    FSilentAudioVoice* Voice = PlayStreamed(Wave);
    ASSERT_TRUE(Streamer.IsStreamingSource(Voice));
    std::vector<int32> Decoded;
    // Plays chunks 0, 1, 2, 0; the first byte of each chunk identifies it.
    for (int32 Step = 0; Step < 4; ++Step) {
        const int32 Chunk = Step % 3;
        Voice->ChunkIndex = Chunk;
        StreamTwoFrames();
        const uint8* Data = Streamer.FindResidentChunk(Wave, Chunk);
        ASSERT_NE(Data, nullptr) << Step;
        Decoded.push_back(Data[0]);
        // The next chunk (wrapping after the last) is already resident, and the first stays.
        EXPECT_NE(Streamer.FindResidentChunk(Wave, (Chunk + 1) % 3), nullptr) << Step;
        EXPECT_NE(Streamer.FindResidentChunk(Wave, 0), nullptr) << Step;
    }
    EXPECT_EQ(Decoded, (std::vector<int32>{0, 100, 200, 0}));
    // Playing the last chunk keeps only it and the first.
    Voice->ChunkIndex = 2;
    // With chunk 2 playing, chunk 1 has been dropped, and the wrap-around next chunk is chunk 0,
    // which is kept anyway.
    StreamTwoFrames();
    EXPECT_EQ(Record->CommittedChunks, (TArray<int32>{0, 2}));
    EXPECT_EQ(Record->ChunkBuffers.Num(), 2);
}

TEST_F(FAudioChunkStreamerTest, AVoicePastHalfOfItsChunkAsksForUrgentReads) {
    USoundWave* Wave = MakeStreamedWave(4);
    FStreamedSoundWaveRecord* Record = Streamer.AddSoundWave(Wave);
    FSilentAudioVoice* Voice = PlayStreamed(Wave);
    Voice->ChunkIndex = 0;
    // Exactly halfway through a chunk (32 of 64 bytes) does not yet set the flag; one byte past
    // halfway in chunk 1 does.
    Voice->ChunkOffset = StreamChunkBytes / 2;
    Streamer.UpdateStreaming();
    EXPECT_FALSE(Record->bUrgentReads);
    StreamTwoFrames();
    Voice->ChunkIndex = 1;
    Voice->ChunkOffset = StreamChunkBytes / 2 + 1;
    Streamer.UpdateStreaming();
    EXPECT_TRUE(Record->bUrgentReads);
}

TEST_F(FAudioChunkStreamerTest, TheStreamsLimitGivesWayOnlyToHigherPriority) {
    USoundWave* Normal = MakeStreamedWave(2, 5);
    USoundWave* Important = MakeStreamedWave(2, 6);
    FSilentAudioVoice* First = PlayStreamed(Normal);
    FSilentAudioVoice* Second = PlayStreamed(Normal);
    FWavePlayback Same;
    Same.SoundWave = Normal;
    FWavePlayback Higher;
    Higher.SoundWave = Important;
    // Both slots are taken by priority 5 voices: a voice of equal priority may not start, a higher
    // one may.
    EXPECT_FALSE(Streamer.MayStartStreamingSource(&Same));
    EXPECT_TRUE(Streamer.MayStartStreamingSource(&Higher));

    // Starting the priority 6 voice while two streams run stops one of them, the later-added
    // Second.
    FSilentAudioVoice* Third = PlayStreamed(Important);
    EXPECT_TRUE(Streamer.IsStreamingSource(Third));
    EXPECT_TRUE(Streamer.IsStreamingSource(First));
    // The voice pushed to position 2 was stopped, which also took it off the list.
    EXPECT_FALSE(Streamer.IsStreamingSource(Second));
    EXPECT_EQ(Second->GetBoundPlayback(), nullptr);
}

TEST(FStreamedWaveData, AnEmptyTableIsItsCountAndFormatAndChunklessDataIsRefused) {
    FStreamedWaveData Table;
    TArray<uint8> Bytes;
    FMemoryWriter Writer(Bytes);
    Table.Serialize(Writer, nullptr);

    FStreamedWaveData Loaded;
    Loaded.ChunkList.Add(new FStreamedWaveChunk());
    FMemoryReader Reader(Bytes);
    // Loading the empty table's bytes discards the chunk already in the list.
    Loaded.Serialize(Reader, nullptr);
    EXPECT_EQ(Loaded.ChunkList.Num(), 0);

    Loaded.ChunkList.Add(new FStreamedWaveChunk());
    uint8 Sentinel = 7;
    uint8* Buffer = &Sentinel;
    // A chunk with no bytes returns false and leaves the caller's pointer as it was.
    EXPECT_FALSE(Loaded.FetchChunkBytes(0, &Buffer));
    EXPECT_EQ(Buffer, &Sentinel);

    FillChunk(Loaded.ChunkList[0]->ChunkBulk, 3, 10);
    uint8 Given[3] = {};
    uint8* Into = Given;
    // With bytes present and a buffer given, the bytes are copied into it (10, 11, 12) and the
    // pointer is not replaced; a null out-pointer still returns true.
    EXPECT_TRUE(Loaded.FetchChunkBytes(0, &Into));
    EXPECT_EQ(Into, Given);
    EXPECT_EQ(Given[2], 12);
    EXPECT_TRUE(Loaded.FetchChunkBytes(0, nullptr));
}

}  // namespace
