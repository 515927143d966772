/*
 * Reads bits from a byte buffer, least significant bit first, holding Num bits with Pos as the
 * next bit to read. The constructor and SetData fill the buffer. SerializeBits and SerializeInt,
 * and their ReadBit and ReadInt wrappers, move Pos forward. FBitReaderMark saves a Pos so it can
 * be restored later, or so the bits read since then can be copied out. A size outside 0 to
 * FBitWriter::MaxCapacityBits, or a read past Num, sets the archive error. After that, reads
 * return zeros and leave Pos where it is.
 */
#include "Serialization/BitReader.h"

#include "HAL/MemoryOps.h"
#include "Misc/AssertionMacros.h"
#include "Serialization/BitWriter.h"
#include "Serialization/BitsCopy.h"

namespace {

// SetStreamFlags ORs this into the top bit of NetVersion.
constexpr uint32 BitReaderNetVersionFlag = 0x80000000u;

FORCEINLINE bool IsValidBitCount(int64 CountBits) { return CountBits >= 0 && CountBits <= FBitWriter::MaxCapacityBits; }

} // namespace

FBitReader::FBitReader(const uint8* Src, int64 CountBits) : Num(0), Pos(0) {
    SetStreamFlags();
    if (!IsValidBitCount(CountBits)) {
        RejectSize();
        return;
    }
    Num = CountBits;
    // Rounds up to whole bytes; for example, 13 bits give (13 + 7) >> 3 = 2 bytes. A null Src
    // gives a zero-filled buffer of that size.
    const int32 Bytes = int32((CountBits + 7) >> 3);
    if (Src) {
        Buffer.Append(Src, Bytes);
    } else {
        Buffer.AddZeroed(Bytes);
    }
}

void FBitReader::SetStreamFlags() {
    NetVersion = int32(uint32(NetVersion) | BitReaderNetVersionFlag);
    bLoading = true;
    bPersistent = true;
}

// Leaves Num at 0, so every later read fails against the bits-left check.
void FBitReader::RejectSize() {
    Buffer.Empty();
    Num = 0;
    Pos = 0;
    SetError();
}

void FBitReader::Serialize(void* Dest, int64 Count) {
    if (Count < 0 || Count > FBitWriter::MaxCapacityBits / 8) {
        // No stream holds that many bytes; the destination's size is unknown, so it is left.
        SetError();
        return;
    }
    SerializeBits(Dest, Count * 8);
}

void FBitReader::SerializeBits(void* Dest, int64 LengthBits) {
    if (LengthBits < 0) {
        SetError();
        return;
    }
    uint8* Out = static_cast<uint8*>(Dest);
    // Zeroing first means each failure path below leaves Dest all zeros. It also clears the bits
    // above LengthBits in the last byte, because BitsCopy merges only the tail bits.
    FMemoryOps::Memzero(Out, SIZE_T((LengthBits + 7) >> 3));
    if (bError) return;
    // Compared as the bits left, so a huge count cannot overflow the sum.
    if (LengthBits > Num - Pos) {
        SetError();
        return;
    }
    if (LengthBits == 1) {
        // For example, Pos 10 reads bit 2 of byte 1.
        Out[0] = uint8((Buffer[int32(Pos >> 3)] >> (Pos & 7)) & 1u);
    } else {
        BitsCopy(Out, 0, Buffer.GetData(), Pos, LengthBits);
    }
    Pos += LengthBits;
}

void FBitReader::SerializeInt(uint32& Value, uint32 ValueMax) {
    // On an earlier error, Value is left untouched and Pos does not move.
    if (bError) return;
    uint32 Result = 0;
    // Mirrors FBitWriter::WriteBoundedInt: a bit is read only while Result + Mask < ValueMax. With
    // ValueMax 5, the value 3 reads bits 1,1 and stops (3 + 4 is not below 5), while 4 reads
    // 0,0,1. Mask != 0 caps the loop at 32 bits.
    for (uint32 Mask = 1; Result + Mask < ValueMax && Mask != 0; Mask <<= 1, ++Pos) {
        if (Pos >= Num) {
            // The break skips ++Pos, so Pos stays at Num and the partial Result is still stored.
            SetError();
            break;
        }
        if (Buffer[int32(Pos >> 3)] & (1u << (Pos & 7))) Result |= Mask;
    }
    Value = Result;
}

uint8 FBitReader::ReadBit() {
    uint8 Bit = 0;
    SerializeBits(&Bit, 1);
    return Bit;
}

uint32 FBitReader::ReadInt(uint32 ValueMax) {
    uint32 Value = 0;
    SerializeInt(Value, ValueMax);
    return Value;
}

void FBitReader::SetData(FArchive& Src, int64 CountBits) {
    // Clearing the error and Pos first lets one reader be refilled after a failed read.
    bError = false;
    Pos = 0;
    if (!IsValidBitCount(CountBits)) {
        RejectSize();
        return;
    }
    Num = CountBits;
    Buffer.Empty();
    Buffer.AddZeroed(int32((CountBits + 7) >> 3));
    // Only an error raised by this call fails the reader; an error Src already carried does not.
    const bool bSourceErrorBefore = Src.IsError();
    Src.SerializeBits(Buffer.GetData(), CountBits);
    // A source that ran out delivered zeros; reading them as data would hide the truncation.
    if (Src.IsError() && !bSourceErrorBefore) SetError();
}

void FBitReader::AppendDataFromChecked(const uint8* Src, int64 CountBits) {
    // Whole bytes let the new data start at byte Num >> 3 with a plain memory copy. For a partial
    // last byte, the bits past CountBits come from Src as they are.
    checkf((Num & 7) == 0, u"Bits can only be appended to a reader holding whole bytes (it holds %lld bits).",
           (long long)Num);
    checkf(CountBits >= 0 && CountBits <= FBitWriter::MaxCapacityBits - Num,
           u"Cannot append %lld bits to a reader holding %lld bits.", (long long)CountBits, (long long)Num);
    const int32 Bytes = int32((CountBits + 7) >> 3);
    const int32 Start = int32(Num >> 3);
    Buffer.SetNumUninitialized(Start + Bytes, false);
    FMemoryOps::Memcpy(Buffer.GetData() + Start, Src, SIZE_T(Bytes));
    Num += CountBits;
}

void FBitReaderMark::Pop(FBitReader& Reader) const {
    // Restores the read position; the mark must lie within 0 to Num.
    checkf(Pos >= 0 && Pos <= Reader.Num, u"A bit reader mark at bit %lld lies outside a reader of %lld bits.",
           (long long)Pos, (long long)Reader.Num);
    Reader.Pos = Pos;
}

void FBitReaderMark::Copy(const FBitReader& Reader, TArray<uint8>& Out) const {
    // Rounds up the bits read since the mark; for example, mark 3 and reader at 20 give 17 bits,
    // which is 3 bytes. If the reader is at or before the mark, Out is left unchanged.
    const int64 Bytes = (Reader.Pos - Pos + 7) >> 3;
    if (Bytes <= 0) return;
    Out.SetNumUninitialized(int32(Bytes));
    // Zeroing the last byte first leaves the bits above the copied ones at zero, since BitsCopy
    // merges only those bits.
    Out[int32(Bytes - 1)] = 0;
    BitsCopy(Out.GetData(), 0, Reader.Buffer.GetData(), Pos, Reader.Pos - Pos);
}
