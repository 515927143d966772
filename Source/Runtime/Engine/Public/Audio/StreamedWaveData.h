// The chunk table of a streamed sound wave: how many chunks its cooked audio has, their format,
// and each chunk's size and bulk data (the bytes, or where they lie in the package file). Owned
// by the wave (USoundWave::CookedStreamData). Game thread, except that chunk bytes may be fetched
// by the audio chunk streamer's reads.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Serialization/BulkData.h"
#include "UObject/NameTypes.h"

class FArchive;
class UObject;

struct FStreamedWaveChunk {
    // Bytes of audio data in the chunk.
    int32 ByteCount = 0;
    FByteBulkData ChunkBulk;
};

struct FStreamedWaveData {
    FStreamedWaveData() = default;
    ~FStreamedWaveData() { Reset(); }
    FStreamedWaveData(const FStreamedWaveData&) = delete;
    FStreamedWaveData& operator=(const FStreamedWaveData&) = delete;

    // Reads or writes the table: the chunk count, the format name, then per chunk a cooking word
    // (0 when written here; ignored when read), its bulk data and its byte count. Loading
    // replaces every chunk.
    void Serialize(FArchive& Ar, UObject* Owner);
    // Copies chunk Index's bytes into *OutBuffer, allocating it (FMemoryOps) when *OutBuffer is null.
    // False, with nothing written, when the chunk holds no data; with OutBuffer null only says
    // whether it does. Index must be a chunk of the table.
    bool FetchChunkBytes(int32 Index, uint8** OutBuffer);
    // Destroys every chunk.
    void Reset();

    int32 ChunkCount = 0;
    FName FormatName;
    // Owned, one allocation per chunk so that bulk data never moves.
    TArray<FStreamedWaveChunk*> ChunkList;
};
