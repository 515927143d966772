// The one entry point for compressing and decompressing memory blocks. Callers own both
// buffers; nothing is allocated here. Any thread may call these at the same time.
#pragma once

#include "CoreTypes.h"

// A 32-bit flags word: the low four bits pick the codec; the bias bits are hints that change
// neither codec's output. Callers store it with their data and pass it back to decompress.
enum ECompressionFlags : uint32 {
    CompressCodecMask = 0x0F,
    CompressNone = 0x00,
    // zlib stream: header, deflate data, Adler-32 trailer.
    CompressZlib = 0x01,
    // gzip stream; compression only.
    CompressGzip = 0x02,
    CompressBiasSize = 0x10,
    CompressBiasSpeed = 0x20,
};

constexpr ECompressionFlags operator|(ECompressionFlags A, ECompressionFlags B) {
    return ECompressionFlags(uint32(A) | uint32(B));
}

struct FCompression {
    // Compresses into CompressedBuffer. CompressedSize is the buffer's capacity on entry and the
    // bytes written on success (for gzip also on failure: the bytes written before the buffer
    // ran out). False for an unsupported codec, a negative size or a buffer too small; never
    // writes beyond the capacity.
    static bool CompressMemory(ECompressionFlags Flags, void* CompressedBuffer, int32& CompressedSize,
                               const void* UncompressedBuffer, int32 UncompressedSize);

    // Worst-case compressed size of UncompressedSize bytes for the codec of Flags. For anything
    // but zlib it is the input size, which can be too small for data that does not compress.
    static int32 CompressMemoryBound(ECompressionFlags Flags, int32 UncompressedSize);

    // Inflates a zlib block (the only codec that decompresses) into UncompressedBuffer, whose
    // capacity is UncompressedSize. A stream that ends early still succeeds and leaves the rest
    // of the buffer untouched. A failed inflate (corrupt or truncated data, a buffer too small)
    // returns false, also when the engine ini's [Core.System] FailOnUncompressErrors is False:
    // the buffer then holds no valid data, so the caller must not carry on with it. An
    // unsupported codec or a negative size is always false.
    static bool UncompressMemory(ECompressionFlags Flags, void* UncompressedBuffer, int32 UncompressedSize,
                                 const void* CompressedBuffer, int32 CompressedSize);
};
