#include "Misc/Compression.h"

#include <zlib.h>

namespace {

// gzip output: deflate with a 32 KB window (15) plus 16 for the gzip wrapper, the largest
// memory level, the default strategy.
constexpr int GzipWindowBits = 15 + 16;
constexpr int GzipMemLevel = 9;

bool CompressMemoryZlib(void* CompressedBuffer, int32& CompressedSize, const void* UncompressedBuffer,
                        int32 UncompressedSize) {
    uLongf ZCompressedSize = uLongf(CompressedSize);
    const bool bOk = compress(static_cast<Bytef*>(CompressedBuffer), &ZCompressedSize,
                              static_cast<const Bytef*>(UncompressedBuffer), uLong(UncompressedSize)) == Z_OK;
    if (bOk) CompressedSize = int32(ZCompressedSize);
    return bOk;
}

bool CompressMemoryGzip(void* CompressedBuffer, int32& CompressedSize, const void* UncompressedBuffer,
                        int32 UncompressedSize) {
    z_stream Stream{};
    Stream.next_in = const_cast<Bytef*>(static_cast<const Bytef*>(UncompressedBuffer));
    Stream.avail_in = uInt(UncompressedSize);
    Stream.next_out = static_cast<Bytef*>(CompressedBuffer);
    Stream.avail_out = uInt(CompressedSize);
    if (deflateInit2(&Stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, GzipWindowBits, GzipMemLevel, Z_DEFAULT_STRATEGY) !=
        Z_OK) {
        return false;
    }
    // With the output full deflate stops making progress and answers Z_BUF_ERROR, which ends
    // the loop without the stream end.
    int Result = Z_OK;
    while (Result == Z_OK) Result = deflate(&Stream, Z_FINISH);
    deflateEnd(&Stream);
    CompressedSize = int32(Stream.total_out);
    return Result == Z_STREAM_END;
}

} // namespace

bool FCompression::CompressMemory(ECompressionFlags Flags, void* CompressedBuffer, int32& CompressedSize,
                                  const void* UncompressedBuffer, int32 UncompressedSize) {
    // A negative size would reach zlib as an enormous unsigned length.
    if (CompressedSize < 0 || UncompressedSize < 0) return false;
    switch (Flags & CompressCodecMask) {
    case CompressZlib:
        return CompressMemoryZlib(CompressedBuffer, CompressedSize, UncompressedBuffer, UncompressedSize);
    case CompressGzip:
        return CompressMemoryGzip(CompressedBuffer, CompressedSize, UncompressedBuffer, UncompressedSize);
    default:
        return false;
    }
}

int32 FCompression::CompressMemoryBound(ECompressionFlags Flags, int32 UncompressedSize) {
    if ((Flags & CompressCodecMask) == CompressZlib) return int32(compressBound(uLong(UncompressedSize)));
    return UncompressedSize;
}

bool FCompression::UncompressMemory(ECompressionFlags Flags, void* UncompressedBuffer, int32 UncompressedSize,
                                    const void* CompressedBuffer, int32 CompressedSize) {
    if ((Flags & CompressCodecMask) != CompressZlib) return false;
    if (UncompressedSize < 0 || CompressedSize < 0) return false;
    uLongf ZUncompressedSize = uLongf(UncompressedSize);
    const int Result = uncompress(static_cast<Bytef*>(UncompressedBuffer), &ZUncompressedSize,
                                  static_cast<const Bytef*>(CompressedBuffer), uLong(CompressedSize));
    // Every other status is a failure, whatever the engine ini's [Core.System]
    // FailOnUncompressErrors says: reporting it as success would hand the caller a corrupt or
    // partly filled buffer as good data.
    return Result == Z_OK;
}
