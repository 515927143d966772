/*
 * Holds a wave's cooked streaming chunks, each as a heap-allocated chunk object owned by
 * ChunkList. Serialize reads or writes the chunk count, the format name and one record per chunk,
 * and rebuilds the list when loading. FetchChunkBytes copies one chunk's bulk bytes into a buffer.
 */
#include "Audio/StreamedWaveData.h"

#include "HAL/MemoryOps.h"
#include "Serialization/Archive.h"

void FStreamedWaveData::Reset() {
    for (FStreamedWaveChunk* Chunk : ChunkList) delete Chunk;
    ChunkList.Empty();
}

void FStreamedWaveData::Serialize(FArchive& Ar, UObject* Owner) {
    Ar << ChunkCount;
    Ar << FormatName;
    if (Ar.IsLoading()) {
        Reset();
        // A negative count from a damaged file reads as no chunks.
        const int32 Count = ChunkCount > 0 ? ChunkCount : 0;
        ChunkCount = Count;
        ChunkList.Reserve(Count);
        for (int32 Index = 0; Index < Count; ++Index) ChunkList.Add(new FStreamedWaveChunk());
    }
    // The loop is bounded by both the list size and the count.
    for (int32 Index = 0; Index < ChunkList.Num() && Index < ChunkCount; ++Index) {
        FStreamedWaveChunk& Chunk = *ChunkList[Index];
        // This field is written as 0 when saving and discarded after reading when loading.
        int32 bCooked = 0;
        Ar << bCooked;
        Chunk.ChunkBulk.Serialize(Ar, Owner, Index);
        Ar << Chunk.ByteCount;
    }
}

bool FStreamedWaveData::FetchChunkBytes(int32 Index, uint8** OutBuffer) {
    FByteBulkData& Bulk = ChunkList[Index]->ChunkBulk;
    // An empty chunk fails. A null OutBuffer only checks that the chunk exists; a null *OutBuffer
    // gets a new allocation sized to the chunk.
    if (Bulk.GetBulkDataSize() < 1) return false;
    if (OutBuffer) {
        if (!*OutBuffer) *OutBuffer = static_cast<uint8*>(FMemoryOps::Malloc(SIZE_T(Bulk.GetBulkDataSize())));
        void* Destination = *OutBuffer;
        Bulk.GetCopy(&Destination, true);
    }
    return true;
}
