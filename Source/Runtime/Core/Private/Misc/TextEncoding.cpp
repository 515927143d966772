#include "Misc/TextEncoding.h"

#include "Containers/Array.h"
#include "Containers/String.h"
#include "Misc/CStringConversion.h"

namespace TextEncodingDetail {

FORCEINLINE bool IsContinuation(uint8 Byte) { return (Byte & 0xC0) == 0x80; }

// 256 flags, one per byte value: whether the byte is an unreserved URL character.
struct FUrlUnreservedTable {
    bool bUnreserved[256] = {};
    FUrlUnreservedTable() {
        for (const ANSICHAR* Char = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_.~"; *Char; ++Char) {
            bUnreserved[uint8(*Char)] = true;
        }
    }
};

// Short texts (the common case: keys and values of analytics events) convert without touching
// the heap.
constexpr int32 UrlStackBytes = 128;

} // namespace TextEncodingDetail

int64 WideToUtf8Length(const TCHAR* Text, int32 Count) {
    if (!Text) return 0;
    return CStringConversion::ConvertedLength<ANSICHAR, true>(Text, Count, INT64_MAX, nullptr);
}

int64 WideToUtf8(const TCHAR* Text, int32 Count, ANSICHAR* Dest) {
    if (!Text) return 0;
    return CStringConversion::Convert<ANSICHAR, true>(Text, Count, INT64_MAX, [&Dest](ANSICHAR Byte) { *Dest++ = Byte; });
}

uint32 DecodeUtf8CodePoint(const ANSICHAR*& Cursor) {
    using TextEncodingDetail::IsContinuation;
    const uint8* Bytes = reinterpret_cast<const uint8*>(Cursor);
    const uint8 Lead = Bytes[0];
    uint32 CodePoint = u'?';
    int32 Consumed = 1;
    // Each continuation byte is read only after the one before it proved to be a continuation,
    // so a terminator stops the reading.
    if (Lead < 0x80) {
        CodePoint = Lead;
    } else if (Lead < 0xC0) {
        // A continuation byte cannot start a sequence.
    } else if (Lead < 0xE0) {
        if (IsContinuation(Bytes[1])) {
            const uint32 Value = (uint32(Lead - 0xC0) << 6) | uint32(Bytes[1] - 0x80);
            if (Value >= 0x80) {
                CodePoint = Value;
                Consumed = 2;
            }
        }
    } else if (Lead < 0xF0) {
        if (IsContinuation(Bytes[1]) && IsContinuation(Bytes[2])) {
            const uint32 Value = (uint32(Lead - 0xE0) << 12) | (uint32(Bytes[1] - 0x80) << 6) | uint32(Bytes[2] - 0x80);
            // 0xFFFE and 0xFFFF are non-characters; the surrogates belong to UTF-16 only.
            if (Value >= 0x800 && Value <= 0xFFFD && (Value < 0xD800 || Value > 0xDFFF)) {
                CodePoint = Value;
                Consumed = 3;
            }
        }
    } else if (Lead < 0xF8) {
        if (IsContinuation(Bytes[1]) && IsContinuation(Bytes[2]) && IsContinuation(Bytes[3])) {
            const uint32 Value = (uint32(Lead - 0xF0) << 18) | (uint32(Bytes[1] - 0x80) << 12) |
                                 (uint32(Bytes[2] - 0x80) << 6) | uint32(Bytes[3] - 0x80);
            if (Value >= 0x10000 && Value <= 0x10FFFF) {
                CodePoint = Value;
                Consumed = 4;
            }
        }
    } else {
        // The obsolete 5- and 6-byte forms never hold a valid code point; a complete one is
        // skipped whole.
        const bool bFourFollow = IsContinuation(Bytes[1]) && IsContinuation(Bytes[2]) && IsContinuation(Bytes[3]) &&
                                 IsContinuation(Bytes[4]);
        if (bFourFollow) {
            if (Lead < 0xFC) Consumed = 5;
            else if (IsContinuation(Bytes[5])) Consumed = 6;
        }
    }
    Cursor += Consumed;
    return CodePoint;
}

FString UrlEncode(const FString& Text) {
    using namespace TextEncodingDetail;
    static const FUrlUnreservedTable Table;
    static constexpr TCHAR HexDigits[] = u"0123456789ABCDEF";

    const int64 ByteCount = WideToUtf8Length(*Text, Text.Len());
    // Every byte can become three characters, and the result is an FString.
    check(ByteCount <= (INT32_MAX - 1) / 3);
    ANSICHAR StackBytes[UrlStackBytes];
    TArray<ANSICHAR> HeapBytes;
    ANSICHAR* Bytes = StackBytes;
    if (ByteCount > UrlStackBytes) {
        HeapBytes.AddUninitialized(int32(ByteCount));
        Bytes = HeapBytes.GetData();
    }
    WideToUtf8(*Text, Text.Len(), Bytes);

    FString Result;
    Result.Reserve(int32(ByteCount));
    for (int64 Index = 0; Index < ByteCount; ++Index) {
        const uint8 Byte = uint8(Bytes[Index]);
        if (Byte == 0) continue;
        if (Table.bUnreserved[Byte]) {
            Result.AppendChar(TCHAR(Byte));
        } else {
            const TCHAR Escaped[3] = {u'%', HexDigits[Byte >> 4], HexDigits[Byte & 0xF]};
            Result.AppendChars(Escaped, 3);
        }
    }
    return Result;
}
