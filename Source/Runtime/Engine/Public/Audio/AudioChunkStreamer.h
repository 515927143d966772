// Keeps the chunks of streamed sound waves in memory while voices play them: the first chunk of
// each wave always, plus the chunk each playing voice is in and the one after it. Once a frame it
// decides which chunks every wave needs, reads the missing ones (through the asynchronous IO
// system for chunks that lie in a package file), frees those no longer needed, and limits how
// many streamed voices play at once. Game thread only, except that the IO thread fills chunk
// buffers and counts down LoadState.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/Map.h"

class FAudioVoice;
class USoundWave;
struct FWavePlayback;

struct FResidentAudioChunk {
    // Owned (FMemoryOps).
    uint8* Data = nullptr;
    int32 UsedSize = 0;
    int32 Capacity = 0;
    int32 Index = 0;
};

struct FStreamedSoundWaveRecord {
    USoundWave* Wave = nullptr;
    // 0 idle; 1 reads finished, waiting to be committed; 2 and above reads in flight.
    volatile int32 LoadState = 0;
    TArray<FResidentAudioChunk> ChunkBuffers;
    TArray<uint64> ReadIds;
    // Chunk indices whose data in ChunkBuffers may be handed out.
    TArray<int32> CommittedChunks;
    TArray<int32> WantedChunks;
    bool bUrgentReads = false;
};

struct FSoundChunkRequest {
    // Always holds 0, each index once.
    TArray<int32> ChunkIndices;
    bool bUrgent = false;
};

class FAudioChunkStreamer {
public:
    // The process-wide streamer, made on first use and kept for the whole run.
    static FAudioChunkStreamer& Get();

    FAudioChunkStreamer() = default;
    // Waits for every read in flight.
    ~FAudioChunkStreamer();
    FAudioChunkStreamer(const FAudioChunkStreamer&) = delete;
    FAudioChunkStreamer& operator=(const FAudioChunkStreamer&) = delete;

    // Once a frame: commits finished loads, collects what the streamed voices need and starts
    // the reads of idle waves.
    void UpdateStreaming();

    // The wave's record, made with its first chunk read at once; null for a wave that is not
    // streamed (or has no chunks). Owned by the streamer.
    FStreamedSoundWaveRecord* AddSoundWave(USoundWave* Wave);
    // Blocks until the wave's reads are done, then frees its chunks.
    void RemoveSoundWave(USoundWave* Wave);
    bool IsStreamedSoundWave(const USoundWave* Wave) const;
    bool IsWaveLoading(USoundWave* Wave);

    // Whether a voice may start for Playback without exceeding the streams limit (or displacing
    // only streams of lower priority).
    bool MayStartStreamingSource(const FWavePlayback* Playback) const;
    // Lists a voice of a streamed wave by priority; voices pushed beyond the limit are stopped.
    void AddStreamingSource(FAudioVoice* Voice);
    void RemoveStreamingSource(FAudioVoice* Voice);
    bool IsStreamingSource(const FAudioVoice* Voice) const;
    // The committed data of the chunk; null while it is not resident (the decoder waits). Valid
    // until the next UpdateStreaming.
    const uint8* FindResidentChunk(USoundWave* Wave, int32 ChunkIndex);

    // The most streamed voices that play at once.
    int32 MaximumConcurrentStreams = 2;

private:
    // True while the record is loading; commits a finished load and starts a wanted one.
    bool UpdateRecordStatus(FStreamedSoundWaveRecord& Record);
    void StartLoad(FStreamedSoundWaveRecord& Record, const TArray<int32>& ToLoad, const TArray<int32>& ToFree);
    void DestroyRecord(FStreamedSoundWaveRecord* Record);
    static USoundWave* StreamedWaveOf(const FAudioVoice* Voice);

    TMap<USoundWave*, FStreamedSoundWaveRecord*> StreamedWaves;
    TArray<FAudioVoice*> StreamedVoices;
    TMap<USoundWave*, FSoundChunkRequest> ChunkRequests;
};
