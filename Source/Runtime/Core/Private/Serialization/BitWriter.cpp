/*
 * Builds a bit stream by appending bits, least significant first, into a zero-filled byte buffer,
 * using Num bits of a Max-bit capacity. Every write first passes AllowAppend. AllowAppend grows
 * Max when resizing is allowed; otherwise it sets the error and the write is dropped. Bounded
 * integers use the variable-length form that FBitReader::SerializeInt reads back. All bits past
 * Num stay zero: single-bit writes only OR bits in, and Reset and FBitWriterMark::Pop zero
 * whatever they discard.
 */
#include "Serialization/BitWriter.h"

#include "HAL/MemoryOps.h"
#include "Misc/AssertionMacros.h"
#include "Serialization/BitsCopy.h"

namespace {

// Bit streams mark the archive's network version with its top bit.
constexpr uint32 BitStreamNetVersionFlag = 0x80000000u;

// Bits needed for the values 0 .. ValueMax - 1; 0 for a maximum of 0 or 1.
FORCEINLINE int64 BitsForMaximum(uint32 ValueMax) {
    // For example, ValueMax 5 gives 32 − clz(4) = 3 bits. That is the most WriteBoundedInt's loop
    // can write, so one AllowAppend covers it.
    return ValueMax <= 1 ? 0 : 32 - __builtin_clz(ValueMax - 1);
}

} // namespace

FBitWriter::FBitWriter(int64 InMaxBits, bool bInAllowResize) : Num(0), Max(0), bAllowResize(bInAllowResize) {
    // A request above the cap leaves Max at 0 with the error set. Zero or a negative request gives
    // an empty, growable writer.
    if (InMaxBits > MaxCapacityBits) {
        SetError();
    } else if (InMaxBits > 0) {
        Max = InMaxBits;
    }
    Buffer.AddZeroed(int32((Max + 7) >> 3));
    SetStreamFlags();
}

void FBitWriter::SetStreamFlags() {
    NetVersion = int32(uint32(NetVersion) | BitStreamNetVersionFlag);
    bSaving = true;
    bPersistent = true;
}

bool FBitWriter::AllowAppend(int64 LengthBits) {
    // Comparing against the space left keeps Num + LengthBits from overflowing.
    if (LengthBits <= Max - Num) return true;
    if (!bAllowResize || LengthBits > MaxCapacityBits - Num) {
        SetError();
        return false;
    }
    // Doubling keeps a long run of appends amortised.
    const int64 Needed = Num + LengthBits;
    // For example, Max 100, Num 90 and 30 more bits give Needed 120 and Doubled 200, so Max
    // becomes 200 and the buffer 25 bytes. Capping at MaxCapacityBits keeps the doubling from
    // overflowing.
    const int64 Doubled = Max > MaxCapacityBits / 2 ? MaxCapacityBits : Max * 2;
    Max = Doubled > Needed ? Doubled : Needed;
    const int64 Bytes = (Max + 7) >> 3;
    // New bytes are zero-filled, which keeps every bit past Num at zero. The buffer only grows.
    if (Bytes > Buffer.Num()) Buffer.AddZeroed(int32(Bytes - Buffer.Num()));
    return true;
}

void FBitWriter::Serialize(void* Src, int64 Count) {
    // Rejecting counts above MaxCapacityBits / 8 first keeps Count * 8 from overflowing.
    if (Count < 0 || Count > MaxCapacityBits / 8) {
        SetError();
        return;
    }
    const int64 LengthBits = Count * 8;
    if (!AllowAppend(LengthBits)) return;
    BitsCopy(Buffer.GetData(), Num, static_cast<const uint8*>(Src), 0, LengthBits);
    Num += LengthBits;
}

void FBitWriter::SerializeBits(void* Src, int64 LengthBits) {
    if (LengthBits < 0) {
        SetError();
        return;
    }
    if (!AllowAppend(LengthBits)) return;
    if (LengthBits == 1) {
        // Bits past Num are always zero, so a single bit only ever needs setting.
        if (static_cast<const uint8*>(Src)[0] & 1) Buffer[int32(Num >> 3)] |= uint8(1u << (Num & 7));
    } else {
        BitsCopy(Buffer.GetData(), Num, static_cast<const uint8*>(Src), 0, LengthBits);
    }
    Num += LengthBits;
}

void FBitWriter::WriteBoundedInt(uint32 Value, uint32 ValueMax) {
    if (!AllowAppend(BitsForMaximum(ValueMax))) return;
    uint32 Written = 0;
    // Written counts only the set bits. The loop stops once the next Mask would reach ValueMax;
    // for example, with ValueMax 5, the value 3 writes bits 1,1 and the value 4 writes 0,0,1.
    for (uint32 Mask = 1; Written + Mask < ValueMax && Mask != 0; Mask <<= 1, ++Num) {
        if (Value & Mask) {
            Buffer[int32(Num >> 3)] |= uint8(1u << (Num & 7));
            Written += Mask;
        }
    }
}

void FBitWriter::SerializeInt(uint32& Value, uint32 ValueMax) {
    // Clamps to the largest value that can be encoded; for example, 9 with ValueMax 5 writes 4.
    WriteBoundedInt(Value < ValueMax ? Value : ValueMax - 1, ValueMax);
}

void FBitWriter::WriteInt(uint32 Value, uint32 ValueMax) { WriteBoundedInt(Value, ValueMax); }

void FBitWriter::WriteBit(bool bBit) {
    if (!AllowAppend(1)) return;
    if (bBit) Buffer[int32(Num >> 3)] |= uint8(1u << (Num & 7));
    ++Num;
}

void FBitWriter::Reset() {
    FArchive::Reset();
    Num = 0;
    // Zeroing the whole buffer, rather than only Num bits, keeps Max and the capacity. The stream
    // flags are set again after the base reset.
    FMemoryOps::Memzero(Buffer.GetData(), SIZE_T(Buffer.Num()));
    SetStreamFlags();
}

void FBitWriterMark::Pop(FBitWriter& Writer) const {
    // Rewinds to the mark and restores the error flag saved with it. The mark must lie within 0 to
    // Max.
    checkf(Num >= 0 && Num <= Writer.Max, u"A bit writer mark at bit %lld lies outside a writer of %lld bits.",
           (long long)Num, (long long)Writer.Max);
    uint8* Data = Writer.Buffer.GetData();
    // The partly used byte keeps only its bits below the mark.
    if (Num & 7) Data[Num >> 3] &= uint8((1u << (Num & 7)) - 1u);
    const int64 Start = (Num + 7) >> 3;
    const int64 End = (Writer.Num + 7) >> 3;
    if (End > Start) FMemoryOps::Memzero(Data + Start, SIZE_T(End - Start));
    Writer.bError = bOverflowed;
    Writer.Num = Num;
}
