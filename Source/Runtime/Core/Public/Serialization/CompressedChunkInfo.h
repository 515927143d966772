// The compressed chunk stream written by FArchive::SerializeCompressed. Layout, every field an
// int64 (little-endian; reversed when the archive forces byte swapping):
//   tag (PackageFileTag), chunk size (largest uncompressed chunk),
//   summary pair (sum of compressed sizes, total uncompressed size),
//   one pair (compressed size, uncompressed size) per chunk, then the chunks' bytes in order.
// There is no checksum: readers validate the table against the sizes they expect.
#pragma once

#include "CoreTypes.h"

struct FCompressedChunkInfo {
    int64 CompressedSize = 0;
    int64 UncompressedSize = 0;
};

// The package file tag that opens the stream; read with the other byte order it shows as
// PackageFileTagSwapped (or, as a full 64-bit value, PackageFileTagSwapped << 32).
constexpr int64 PackageFileTag = 0x9E2A83C1;
constexpr int64 PackageFileTagSwapped = 0xC1832A9E;
// Uncompressed bytes per chunk when writing, and when reading the older form whose chunk-size
// field holds the tag.
constexpr int64 CompressionChunkSize = 131072;
