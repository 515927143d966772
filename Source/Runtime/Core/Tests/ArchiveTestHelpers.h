// Byte-level helpers shared by the archive tests.
#pragma once

#include "Serialization/MemoryReader.h"
#include "Serialization/MemoryWriter.h"

#include <initializer_list>
#include <vector>

namespace ArchiveTestHelpers {

inline TArray<uint8> Bytes(std::initializer_list<int> Values) {
    TArray<uint8> Result;
    for (int Value : Values) Result.Add(uint8(Value));
    return Result;
}

inline std::vector<int> ToVector(const TArray<uint8>& Array) { return std::vector<int>(Array.begin(), Array.end()); }

inline void AppendInt32(TArray<uint8>& Out, int32 Value) {
    for (int32 Shift = 0; Shift < 32; Shift += 8) Out.Add(uint8(uint32(Value) >> Shift));
}

inline void AppendInt64(TArray<uint8>& Out, int64 Value) {
    for (int32 Shift = 0; Shift < 64; Shift += 8) Out.Add(uint8(uint64(Value) >> Shift));
}

// Big-endian: the byte order of a stream written with the other byte order.
inline void AppendInt64Reversed(TArray<uint8>& Out, int64 Value) {
    for (int32 Shift = 56; Shift >= 0; Shift -= 8) Out.Add(uint8(uint64(Value) >> Shift));
}

// A reader that does not know its size, as a stream from a socket would not: only the reads
// themselves can fail.
class FUnsizedReader : public FMemoryReader {
public:
    using FMemoryReader::FMemoryReader;
    virtual int64 TotalSize() override { return -1; }
};

// Saves with Fn(Writer) into a fresh array and returns the bytes.
template <typename FnType>
TArray<uint8> SaveWith(FnType Fn, bool bForceByteSwapping = false) {
    TArray<uint8> Result;
    FMemoryWriter Writer(Result);
    Writer.bForceByteSwapping = bForceByteSwapping;
    Fn(static_cast<FArchive&>(Writer));
    return Result;
}

} // namespace ArchiveTestHelpers
