#include "Serialization/Archive.h"

#include "Serialization/CompressedChunkInfo.h"

namespace {

FArchive& operator<<(FArchive& Ar, FCompressedChunkInfo& Info) { return Ar << Info.CompressedSize << Info.UncompressedSize; }

int64 Reversed(int64 Value) {
    FArchive::ByteSwap(&Value, sizeof(Value));
    return Value;
}

// The compression front end takes int32 sizes.
constexpr int64 MaxChunkBytes = 2147483647;

void SaveCompressed(FArchive& Ar, void* Data, int64 Length, ECompressionFlags Flags, bool bSourceIsArchive) {
    FCompressedChunkInfo Tag;
    Tag.CompressedSize = PackageFileTag;
    Tag.UncompressedSize = CompressionChunkSize;
    Ar << Tag;

    // The summary and the table are written as zeros first and rewritten once the sizes are known.
    const int64 ChunkCount = (Length + CompressionChunkSize - 1) / CompressionChunkSize;
    TArray<FCompressedChunkInfo> Table;
    Table.AddDefaulted(int32(ChunkCount + 1));
    const int64 TablePos = Ar.Tell();
    for (FCompressedChunkInfo& Info : Table) Ar << Info;
    Table[0].UncompressedSize = Length;

    // Twice the chunk size leaves room for data that does not compress.
    TArray<uint8> CompressedBuffer;
    CompressedBuffer.AddUninitialized(int32(2 * CompressionChunkSize));
    TArray<uint8> ReadBuffer;
    if (bSourceIsArchive) ReadBuffer.AddUninitialized(int32(CompressionChunkSize));

    const uint8* Source = static_cast<const uint8*>(Data);
    int64 Remaining = Length;
    for (int64 Chunk = 1; Remaining > 0; ++Chunk) {
        const int32 Size = int32(Remaining < CompressionChunkSize ? Remaining : CompressionChunkSize);
        const uint8* ChunkData = Source;
        if (bSourceIsArchive) {
            static_cast<FArchive*>(Data)->Serialize(ReadBuffer.GetData(), Size);
            ChunkData = ReadBuffer.GetData();
        } else {
            Source += Size;
        }
        int32 CompressedSize = CompressedBuffer.Num();
        if (FCompression::CompressMemory(Flags, CompressedBuffer.GetData(), CompressedSize, ChunkData, Size)) {
            Ar.Serialize(CompressedBuffer.GetData(), CompressedSize);
        } else {
            // Nothing valid to store: record an empty chunk rather than whatever the buffer held,
            // and let the caller see the failure.
            CompressedSize = 0;
            Ar.SetError();
        }
        Table[0].CompressedSize += CompressedSize;
        Table[int32(Chunk)].CompressedSize = CompressedSize;
        Table[int32(Chunk)].UncompressedSize = Size;
        Remaining -= Size;
    }

    const int64 EndPos = Ar.Tell();
    Ar.Seek(TablePos);
    for (FCompressedChunkInfo& Info : Table) Ar << Info;
    Ar.Seek(EndPos);
}

void LoadCompressed(FArchive& Ar, void* Data, int64 Length, ECompressionFlags Flags) {
    // Only failures of this stream's own reads count; an archive may carry an older error.
    const bool bErrorBefore = Ar.IsError();
    auto ReadFailed = [&Ar, bErrorBefore] { return Ar.IsError() && !bErrorBefore; };
    FCompressedChunkInfo Tag;
    Ar << Tag;
    bool bSwapped = false;
    if (Tag.CompressedSize != PackageFileTag) {
        // Written with the other byte order; anything else is not a compressed stream at all.
        bSwapped = Tag.CompressedSize == PackageFileTagSwapped || Tag.CompressedSize == (PackageFileTagSwapped << 32);
        if (!bSwapped) {
            Ar.SetError();
            return;
        }
    }
    FCompressedChunkInfo Summary;
    Ar << Summary;
    if (bSwapped) {
        Tag.UncompressedSize = Reversed(Tag.UncompressedSize);
        Summary.CompressedSize = Reversed(Summary.CompressedSize);
        Summary.UncompressedSize = Reversed(Summary.UncompressedSize);
    }
    const int64 ChunkSize = Tag.UncompressedSize == PackageFileTag ? CompressionChunkSize : Tag.UncompressedSize;

    // Nothing in the stream is trusted: the destination holds exactly Length bytes, and every
    // size must agree with the others before a byte is decompressed.
    if (ReadFailed() || ChunkSize <= 0 || Summary.UncompressedSize != Length || Summary.CompressedSize < 0) {
        Ar.SetError();
        return;
    }
    const int64 ChunkCount = Length / ChunkSize + (Length % ChunkSize != 0 ? 1 : 0);
    if (!Ar.CanLoadCount(ChunkCount, 16)) return;

    TArray<FCompressedChunkInfo> Chunks;
    Chunks.Reserve(int32(ChunkCount < 4096 ? ChunkCount : 4096));
    int64 TotalCompressed = 0;
    int64 TotalUncompressed = 0;
    for (int64 Index = 0; Index < ChunkCount && !ReadFailed(); ++Index) {
        FCompressedChunkInfo& Info = Chunks[Chunks.AddDefaulted()];
        Ar << Info;
        if (bSwapped) {
            Info.CompressedSize = Reversed(Info.CompressedSize);
            Info.UncompressedSize = Reversed(Info.UncompressedSize);
        }
        if (Info.CompressedSize < 0 || Info.CompressedSize > MaxChunkBytes || Info.UncompressedSize <= 0 ||
            Info.UncompressedSize > ChunkSize || Info.UncompressedSize > MaxChunkBytes) {
            Ar.SetError();
            return;
        }
        TotalCompressed += Info.CompressedSize;
        TotalUncompressed += Info.UncompressedSize;
    }
    const int64 Remaining = Ar.GetRemainingBytes();
    if (ReadFailed() || TotalUncompressed != Length || TotalCompressed != Summary.CompressedSize ||
        (Remaining >= 0 && TotalCompressed > Remaining)) {
        Ar.SetError();
        return;
    }

    TArray<uint8> CompressedBuffer;
    uint8* Dest = static_cast<uint8*>(Data);
    for (const FCompressedChunkInfo& Info : Chunks) {
        // Grown per chunk, so a stream of unknown size never allocates for bytes it lacks.
        if (Info.CompressedSize > CompressedBuffer.Num()) CompressedBuffer.SetNumUninitialized(int32(Info.CompressedSize));
        Ar.Serialize(CompressedBuffer.GetData(), Info.CompressedSize);
        if (ReadFailed() || !FCompression::UncompressMemory(Flags, Dest, int32(Info.UncompressedSize),
                                                             CompressedBuffer.GetData(), int32(Info.CompressedSize))) {
            Ar.SetError();
            return;
        }
        Dest += Info.UncompressedSize;
    }
}

} // namespace

void FArchive::SerializeCompressed(void* Data, int64 Length, ECompressionFlags Flags, bool bSourceIsArchive) {
    if (!IsLoading() && !IsSaving()) return;
    if (Length < 0) {
        SetError();
        return;
    }
    if (IsLoading()) {
        LoadCompressed(*this, Data, Length, Flags);
    } else {
        SaveCompressed(*this, Data, Length, Flags, bSourceIsArchive);
    }
}
