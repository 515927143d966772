// Conversions between 8-bit and 16-bit text for the formatter and for strings built from 8-bit
// text. 8-bit text is read as UTF-8; a byte that does not start a well-formed sequence stands
// for the character of the same value, so Latin-1 and stray bytes survive. 16-bit text is
// UTF-16; written as 8-bit text it becomes UTF-8, a lone surrogate becoming '?'.
#pragma once

#include "CoreTypes.h"

namespace CStringConversion {

// Reads one code point of 8-bit text starting at Text[0] (Available units readable, > 0);
// returns the number of units consumed.
FORCEINLINE int32 DecodeOne(const ANSICHAR* Text, int64 Available, uint32& OutCodePoint) {
    const uint8 Lead = uint8(Text[0]);
    OutCodePoint = Lead;
    if (Lead < 0x80) return 1;
    int32 Length;
    uint32 Min;
    uint32 CodePoint;
    if (Lead >= 0xC2 && Lead <= 0xDF) { Length = 2; Min = 0x80; CodePoint = Lead & 0x1F; }
    else if (Lead >= 0xE0 && Lead <= 0xEF) { Length = 3; Min = 0x800; CodePoint = Lead & 0x0F; }
    else if (Lead >= 0xF0 && Lead <= 0xF4) { Length = 4; Min = 0x10000; CodePoint = Lead & 0x07; }
    else return 1;
    if (Available < Length) return 1;
    for (int32 Index = 1; Index < Length; ++Index) {
        const uint8 Next = uint8(Text[Index]);
        if ((Next & 0xC0) != 0x80) return 1;
        CodePoint = (CodePoint << 6) | (Next & 0x3F);
    }
    if (CodePoint < Min || CodePoint > 0x10FFFF || (CodePoint >= 0xD800 && CodePoint <= 0xDFFF)) return 1;
    OutCodePoint = CodePoint;
    return Length;
}

FORCEINLINE int32 DecodeOne(const TCHAR* Text, int64 Available, uint32& OutCodePoint) {
    const uint32 Unit = Text[0];
    OutCodePoint = Unit;
    if (Unit >= 0xD800 && Unit <= 0xDBFF && Available >= 2) {
        const uint32 Low = Text[1];
        if (Low >= 0xDC00 && Low <= 0xDFFF) {
            OutCodePoint = 0x10000 + ((Unit - 0xD800) << 10) + (Low - 0xDC00);
            return 2;
        }
    }
    return 1;
}

// Units of ToChar needed for one code point.
template <typename ToChar>
FORCEINLINE int32 EncodedLength(uint32 CodePoint) {
    if constexpr (sizeof(ToChar) == 2) {
        return CodePoint >= 0x10000 ? 2 : 1;
    } else {
        if (CodePoint < 0x80) return 1;
        if (CodePoint < 0x800) return 2;
        if (CodePoint >= 0xD800 && CodePoint <= 0xDFFF) return 1; // written as '?'
        return CodePoint < 0x10000 ? 3 : 4;
    }
}

template <typename ToChar, typename EmitType>
FORCEINLINE void EncodeOne(uint32 CodePoint, EmitType& Emit) {
    if constexpr (sizeof(ToChar) == 2) {
        if (CodePoint >= 0x10000) {
            CodePoint -= 0x10000;
            Emit(ToChar(0xD800 + (CodePoint >> 10)));
            Emit(ToChar(0xDC00 + (CodePoint & 0x3FF)));
        } else {
            Emit(ToChar(CodePoint));
        }
    } else {
        if (CodePoint < 0x80) {
            Emit(ToChar(CodePoint));
        } else if (CodePoint < 0x800) {
            Emit(ToChar(0xC0 | (CodePoint >> 6)));
            Emit(ToChar(0x80 | (CodePoint & 0x3F)));
        } else if (CodePoint >= 0xD800 && CodePoint <= 0xDFFF) {
            Emit(ToChar('?'));
        } else if (CodePoint < 0x10000) {
            Emit(ToChar(0xE0 | (CodePoint >> 12)));
            Emit(ToChar(0x80 | ((CodePoint >> 6) & 0x3F)));
            Emit(ToChar(0x80 | (CodePoint & 0x3F)));
        } else {
            Emit(ToChar(0xF0 | (CodePoint >> 18)));
            Emit(ToChar(0x80 | ((CodePoint >> 12) & 0x3F)));
            Emit(ToChar(0x80 | ((CodePoint >> 6) & 0x3F)));
            Emit(ToChar(0x80 | (CodePoint & 0x3F)));
        }
    }
}

// Converts the source (SourceCount units, or up to its terminator when SourceCount < 0) and
// emits at most MaxUnits units of ToChar, never part of a character. Returns the units emitted.
// With bNonCharactersAsUnknown, U+FFFE and U+FFFF become '?' (for text that the UTF-8 decoder of
// Misc/TextEncoding.h, which refuses them, reads back).
template <typename ToChar, bool bNonCharactersAsUnknown = false, typename FromChar, typename EmitType>
int64 Convert(const FromChar* Text, int64 SourceCount, int64 MaxUnits, EmitType&& Emit, int64* OutSourceUnits = nullptr) {
    int64 Read = 0;
    int64 Written = 0;
    for (;;) {
        int64 Available;
        if (SourceCount < 0) {
            if (!Text[Read]) break;
            Available = 4; // a terminator ends any partial sequence before it is passed
            for (int64 Probe = 1; Probe < 4; ++Probe) {
                if (!Text[Read + Probe]) {
                    Available = Probe;
                    break;
                }
            }
        } else {
            if (Read >= SourceCount) break;
            Available = SourceCount - Read;
        }
        uint32 CodePoint;
        const int32 Consumed = DecodeOne(Text + Read, Available, CodePoint);
        if constexpr (bNonCharactersAsUnknown) {
            if (CodePoint == 0xFFFE || CodePoint == 0xFFFF) CodePoint = '?';
        }
        const int32 Needed = EncodedLength<ToChar>(CodePoint);
        if (Written + Needed > MaxUnits) break;
        EncodeOne<ToChar>(CodePoint, Emit);
        Written += Needed;
        Read += Consumed;
    }
    if (OutSourceUnits) *OutSourceUnits = Read;
    return Written;
}

// Units of ToChar the conversion gives (at most MaxUnits, whole characters only); the number
// of source units it covers goes to OutSourceUnits.
template <typename ToChar, bool bNonCharactersAsUnknown = false, typename FromChar>
int64 ConvertedLength(const FromChar* Text, int64 SourceCount, int64 MaxUnits, int64* OutSourceUnits) {
    return Convert<ToChar, bNonCharactersAsUnknown>(Text, SourceCount, MaxUnits, [](ToChar) {}, OutSourceUnits);
}

} // namespace CStringConversion
