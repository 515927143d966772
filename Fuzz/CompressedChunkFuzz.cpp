// Compressed chunks: the chunk stream archives read (SerializeCompressed, as bulk data and
// compressed packages use it) and a bare zlib block (as pak entries hold them). The first four
// bytes are the uncompressed size the caller expects, which always comes from elsewhere (an
// export table, a pak record); the rest is the stored data.
#include "FuzzTarget.h"

#include "Misc/Compression.h"
#include "Serialization/MemoryReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    StartEngineServicesForFuzzing();
    if (Size < 4) return 0;
    // Bounded so that the fuzzer's memory goes to the reader, not to the caller's buffer.
    constexpr uint32 MaxExpected = 1u << 20;
    const uint32 Expected = (uint32(Data[0]) | uint32(Data[1]) << 8 | uint32(Data[2]) << 16 | uint32(Data[3]) << 24) % (MaxExpected + 1);
    TArray<uint8> Stored;
    Stored.Append(Data + 4, int32(Size - 4));
    TArray<uint8> Uncompressed;
    Uncompressed.SetNumZeroed(int32(Expected));

    FMemoryReader Reader(Stored, true);
    Reader.SerializeCompressed(Uncompressed.GetData(), Expected, CompressZlib);
    FMemoryReader Swapped(Stored, true);
    Swapped.bForceByteSwapping = true;
    Swapped.SerializeCompressed(Uncompressed.GetData(), Expected, CompressZlib);
    FCompression::UncompressMemory(CompressZlib, Uncompressed.GetData(), int32(Expected), Stored.GetData(), Stored.Num());
    return 0;
}
