#include "Serialization/BitsCopy.h"

#include "HAL/MemoryOps.h"

namespace {

// Count (1 to 8) bits starting at bit Shift (0 to 7) of Src, in the low bits of the result. The
// second byte is read only when the bits reach into it.
FORCEINLINE uint32 ReadBitsUpTo8(const uint8* Src, uint32 Shift, uint32 Count) {
    uint32 Value = uint32(Src[0]) >> Shift;
    if (Shift + Count > 8) Value |= uint32(Src[1]) << (8 - Shift);
    return Value & ((1u << Count) - 1u);
}

// Replaces the Count bits of *Dest starting at Shift with the low bits of Value.
FORCEINLINE void MergeBits(uint8* Dest, uint32 Shift, uint32 Count, uint32 Value) {
    const uint32 Mask = ((1u << Count) - 1u) << Shift;
    *Dest = uint8((*Dest & ~Mask) | ((Value << Shift) & Mask));
}

} // namespace

void BitsCopy(uint8* Dest, int64 DestBit, const uint8* Src, int64 SrcBit, int64 BitCount) {
    if (BitCount <= 0) return;
    Dest += DestBit >> 3;
    Src += SrcBit >> 3;
    const uint32 DestShift = uint32(DestBit & 7);
    uint32 SrcShift = uint32(SrcBit & 7);

    // First bring the destination to a byte boundary with one merge.
    if (DestShift != 0) {
        const uint32 Count = BitCount < int64(8 - DestShift) ? uint32(BitCount) : 8 - DestShift;
        MergeBits(Dest, DestShift, Count, ReadBitsUpTo8(Src, SrcShift, Count));
        BitCount -= Count;
        if (BitCount == 0) return;
        ++Dest;
        SrcShift += Count;
        Src += SrcShift >> 3;
        SrcShift &= 7;
    }

    // Whole destination bytes: a plain copy when the source is aligned too, else each byte is
    // stitched from the high bits of one source byte and the low bits of the next.
    const int64 WholeBytes = BitCount >> 3;
    if (SrcShift == 0) {
        FMemoryOps::Memcpy(Dest, Src, SIZE_T(WholeBytes));
        Dest += WholeBytes;
        Src += WholeBytes;
    } else {
        for (int64 Index = 0; Index < WholeBytes; ++Index, ++Src) {
            *Dest++ = uint8((uint32(Src[0]) >> SrcShift) | (uint32(Src[1]) << (8 - SrcShift)));
        }
    }

    const uint32 Tail = uint32(BitCount & 7);
    if (Tail != 0) MergeBits(Dest, 0, Tail, ReadBitsUpTo8(Src, SrcShift, Tail));
}
