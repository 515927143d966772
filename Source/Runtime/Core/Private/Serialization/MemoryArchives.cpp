/*
 * Memory-backed archives. FMemoryWriter writes into a caller-owned byte array at its offset,
 * growing the array as needed. FMemoryReader copies out of a caller-owned const array. Both store
 * a name as its string text.
 */
#include "Serialization/MemoryReader.h"
#include "Serialization/MemoryWriter.h"
#include "UObject/NameTypes.h"

namespace {
constexpr const char* MemoryWriterSourceFile = "Runtime/Core/Private/Serialization/MemoryWriter";
// Byte counts and offsets of arrays are int32.
constexpr int64 MaxMemoryWriterBytes = 0x7FFFFFFE;
} // namespace

FArchive& FMemoryArchive::SerializeName(FName& Value) {
    if (IsLoading()) {
        FString Text;
        *this << Text;
        Value = FName(*Text);
    } else {
        FString Text = Value.ToString();
        *this << Text;
    }
    return *this;
}

FString FMemoryArchive::GetArchiveName() const { return FString(u"FMemoryArchive"); }

FMemoryWriter::FMemoryWriter(TArray<uint8>& InBytes, bool bIsPersistent) : Bytes(InBytes) {
    bSaving = true;
    bPersistent = bIsPersistent;
}

void FMemoryWriter::Serialize(void* Data, int64 Num) {
    if (Num <= 0) return;
    if (Offset < 0) {
        SetError();
        return;
    }
    const int64 End = Offset + Num;
    // The end offset must stay below the int32 limit of array counts.
    if (FW_UNLIKELY(End > MaxMemoryWriterBytes)) {
        LowLevelFatalError(MemoryWriterSourceFile, __LINE__,
                           u"FMemoryWriter does not support data larger than 2 GB (%lld bytes asked for).", End);
        ReportAssertionFailure(nullptr, MemoryWriterSourceFile, __LINE__,
                               u"FMemoryWriter does not support data larger than 2 GB (%lld bytes asked for).", End);
        return;
    }
    const int32 OldNum = Bytes.Num();
    if (End > OldNum) {
        Bytes.AddUninitialized(int32(End - OldNum));
        // Writing past the end after a seek zero-fills the gap. With 10 bytes and Offset 14, a
        // 2-byte write grows the array to 16 and zeroes bytes 10 to 13.
        if (Offset > OldNum) FMemoryOps::Memzero(Bytes.GetData() + OldNum, SIZE_T(Offset - OldNum));
    }
    FMemoryOps::Memcpy(Bytes.GetData() + Offset, Data, SIZE_T(Num));
    Offset = End;
}

FString FMemoryWriter::GetArchiveName() const { return FString(u"FMemoryWriter"); }

FMemoryReader::FMemoryReader(const TArray<uint8>& InBytes, bool bIsPersistent) : Bytes(InBytes) {
    bLoading = true;
    bPersistent = bIsPersistent;
}

void FMemoryReader::Serialize(void* Data, int64 Num) {
    // Once in error the reader ignores reads and, unlike FBufferReader, leaves the destination
    // untouched.
    if (Num == 0 || bError) return;
    // Comparing against the bytes left, rather than Offset + Num, cannot overflow.
    if (Num < 0 || Offset < 0 || Num > int64(Bytes.Num()) - Offset) {
        SetError();
        return;
    }
    FMemoryOps::Memcpy(Data, Bytes.GetData() + Offset, SIZE_T(Num));
    Offset += Num;
}

FString FMemoryReader::GetArchiveName() const { return FString(u"FMemoryReader"); }
