#include "PakFileFormat.h"

#include "HAL/MemoryOps.h"
#include "Serialization/Archive.h"

void FPakTrailer::Serialize(FArchive& Ar) {
    if (Ar.IsLoading() && Ar.TotalSize() - Ar.Tell() < SerializedSize) {
        Magic = 0;
        return;
    }
    Ar << Magic;
    Ar << Version;
    Ar << IndexOffset;
    Ar << IndexSize;
    Ar.Serialize(IndexHash, 20);
}

void FPakFileRecord::Serialize(FArchive& Ar, int32 Version) {
    Ar << Offset;
    Ar << Size;
    Ar << UncompressedSize;
    Ar << CompressionMethod;
    if (Version <= PakVersion_Initial) {
        int64 Timestamp = 0;
        Ar << Timestamp;
    }
    Ar.Serialize(Hash, 20);
    if (Version >= PakVersion_CompressionBlocks) {
        if (CompressionMethod != 0) {
            int32 NumBlocks = CompressionBlocks.Num();
            Ar << NumBlocks;
            if (Ar.IsLoading()) {
                CompressionBlocks.Reset();
                // A count the remaining bytes cannot hold is a damaged record, not an allocation.
                const int64 Remaining = Ar.TotalSize() - Ar.Tell();
                if (NumBlocks < 0 || (Remaining >= 0 && int64(NumBlocks) * 16 > Remaining)) {
                    Ar.SetError();
                    return;
                }
                CompressionBlocks.AddDefaulted(NumBlocks);
            }
            for (FPakBlockRange& Block : CompressionBlocks) {
                Ar << Block.CompressedStart;
                Ar << Block.CompressedEnd;
            }
        }
        Ar << bEncrypted;
        Ar << CompressionBlockSize;
    }
}

int64 FPakFileRecord::GetSerializedSize(int32 Version) const {
    int64 Bytes = 8 + 8 + 8 + 4 + 20;
    if (Version <= PakVersion_Initial) Bytes += 8;
    if (Version >= PakVersion_CompressionBlocks) {
        if (CompressionMethod != 0) Bytes += 4 + 16 * int64(CompressionBlocks.Num());
        Bytes += 1 + 4;
    }
    return Bytes;
}

bool FPakFileRecord::MatchesStoredCopy(const FPakFileRecord& Other) const {
    return FMemoryOps::Memcmp(Hash, Other.Hash, 20) == 0 && CompressionMethod == Other.CompressionMethod &&
           UncompressedSize == Other.UncompressedSize && Size == Other.Size;
}
