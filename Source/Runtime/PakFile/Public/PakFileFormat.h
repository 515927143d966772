// The byte layout of pak archives: the 44-byte trailer at the end of the archive's logical
// stream, the per-file record (kept in the index and again in front of each file's data) and
// the compressed block ranges. All integers little-endian; every offset is absolute in the
// logical stream (for signed archives: the stream with the chunk signatures taken out).
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"

class FArchive;

// Layout versions. 1 carries a per-record time stamp, 3 adds blocks, the cipher flag and the
// block size.
enum EPakVersion : int32 {
    PakVersion_Initial = 1,
    PakVersion_NoTimestamps = 2,
    PakVersion_CompressionBlocks = 3,
    PakVersion_Latest = PakVersion_CompressionBlocks,
};

struct FPakTrailer {
    static constexpr uint32 PakFileMagic = 0x5A6F12E1u;
    // Magic, version, index offset, index size, index SHA-1.
    static constexpr int64 SerializedSize = 4 + 4 + 8 + 8 + 20;

    uint32 Magic = PakFileMagic;
    int32 Version = PakVersion_Latest;
    int64 IndexOffset = -1;
    int64 IndexSize = 0;
    uint8 IndexHash[20] = {};

    // Reads or writes the 44 bytes. Loading from a stream with fewer than 44 bytes left sets
    // Magic to 0 and reads nothing.
    void Serialize(FArchive& Ar);
};

// One compressed block: bytes [CompressedStart, CompressedEnd) of the archive.
struct FPakBlockRange {
    int64 CompressedStart = 0;
    int64 CompressedEnd = 0;
};

struct FPakFileRecord {
    // Absolute offset of the in-data copy of this record; the data follows it.
    int64 Offset = 0;
    // Bytes stored: the compressed size when compressed, else the plain size.
    int64 Size = 0;
    int64 UncompressedSize = 0;
    // 0, or compression flags (low nibble 1: zlib).
    int32 CompressionMethod = 0;
    // Digest of the stored data; only compared between the two copies of the record.
    uint8 Hash[20] = {};
    TArray<FPakBlockRange> CompressionBlocks;
    // Uncompressed size of every block but the last.
    uint32 CompressionBlockSize = 0;
    // Non-zero: data kept in whole 16-byte units.
    uint8 bEncrypted = 0;
    // Set once the in-data copy has been found equal to this one; not serialized.
    volatile uint8 bVerified = 0;

    // Reads or writes the record in the form of the given archive version.
    void Serialize(FArchive& Ar, int32 Version);
    // Bytes the record takes in that version: the distance from Offset to the first data byte.
    int64 GetSerializedSize(int32 Version) const;
    // Whether the two copies agree in hash, method and sizes (offsets and blocks are not
    // compared: the in-data copy may be written before they are known).
    bool MatchesStoredCopy(const FPakFileRecord& Other) const;
};
