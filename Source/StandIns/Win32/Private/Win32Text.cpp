/*
 * Converts between UTF-16 code units and UTF-8 bytes one code point at a time, without a library.
 * Unpaired surrogates and malformed sequences are replaced instead of failing the whole
 * conversion. Path spelling, the buffer copy and case folding build on the two conversions, and
 * all of them work on whole strings held in memory.
 */
#include "Win32Text.h"

#include <cstring>

namespace Win32StandIn {

std::string Utf8FromWide(const WCHAR* Text, std::size_t Count) {
    std::string Result;
    // One byte per code unit is the least the result can need; longer encodings simply grow the
    // string.
    Result.reserve(Count);
    for (std::size_t Index = 0; Index < Count; ++Index) {
        std::uint32_t Code = Text[Index];
        if (Code >= 0xD800 && Code <= 0xDBFF && Index + 1 < Count && Text[Index + 1] >= 0xDC00 && Text[Index + 1] <= 0xDFFF) {
            // A high and low pair joins into one code point, and the low half is then skipped. For
            // example, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            Code = 0x10000 + ((Code - 0xD800) << 10) + (Text[Index + 1] - 0xDC00);
            ++Index;
        } else if (Code >= 0xD800 && Code <= 0xDFFF) {
            // This is reached by a high surrogate with no low one after it, or a low surrogate on
            // its own.
            Code = '?';
        }
        if (Code < 0x80) {
            Result += char(Code);
        } else if (Code < 0x800) {
            Result += char(0xC0 | (Code >> 6));
            Result += char(0x80 | (Code & 0x3F));
        } else if (Code < 0x10000) {
            Result += char(0xE0 | (Code >> 12));
            Result += char(0x80 | ((Code >> 6) & 0x3F));
            Result += char(0x80 | (Code & 0x3F));
        } else {
            // Only a joined pair reaches this branch, so Code is at most 0x10FFFF and Code >> 18
            // fits the four-byte lead.
            Result += char(0xF0 | (Code >> 18));
            Result += char(0x80 | ((Code >> 12) & 0x3F));
            Result += char(0x80 | ((Code >> 6) & 0x3F));
            Result += char(0x80 | (Code & 0x3F));
        }
    }
    return Result;
}

std::string Utf8FromWide(LPCWSTR Text) {
    if (!Text) return std::string();
    std::size_t Count = 0;
    while (Text[Count]) ++Count;
    return Utf8FromWide(Text, Count);
}

std::u16string WideFromUtf8(const std::string& Text) {
    std::u16string Result;
    Result.reserve(Text.size());
    const unsigned char* Bytes = reinterpret_cast<const unsigned char*>(Text.data());
    const std::size_t Count = Text.size();
    for (std::size_t Index = 0; Index < Count;) {
        const unsigned char Lead = Bytes[Index];
        std::uint32_t Code = 0;
        int Extra = 0;
        if (Lead < 0x80) {
            Code = Lead;
        } else if ((Lead & 0xE0) == 0xC0) {
            Code = Lead & 0x1F;
            Extra = 1;
        } else if ((Lead & 0xF0) == 0xE0) {
            Code = Lead & 0x0F;
            Extra = 2;
        } else if ((Lead & 0xF8) == 0xF0) {
            Code = Lead & 0x07;
            Extra = 3;
        } else {
            // A stray continuation byte (10xxxxxx) or a lead of 0xF8 and above starts no sequence.
            Result += char16_t(0xFFFD);
            ++Index;
            continue;
        }
        // A sequence cut short by the end of the string fails this check before any continuation
        // byte is read.
        bool bValid = Index + std::size_t(Extra) < Count;
        for (int Step = 1; bValid && Step <= Extra; ++Step) {
            if ((Bytes[Index + Step] & 0xC0) != 0x80) bValid = false;
            else Code = (Code << 6) | (Bytes[Index + Step] & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are malformed too.
        static const std::uint32_t Minimum[4] = {0, 0x80, 0x800, 0x10000};
        // Only one byte is consumed on failure, so a valid lead that follows is decoded on the
        // next pass. C3 41 gives U+FFFD then 'A'. C0 80 decodes to 0, which is below the two-byte
        // minimum of 0x80, so it is rejected as overlong.
        if (!bValid || Code < Minimum[Extra] || Code > 0x10FFFF || (Code >= 0xD800 && Code <= 0xDFFF)) {
            Result += char16_t(0xFFFD);
            ++Index;
            continue;
        }
        if (Code >= 0x10000) {
            Code -= 0x10000;
            // U+1F600 minus 0x10000 is 0xF600; 0xF600 >> 10 gives 0x3D, so D83D, and 0xF600 &
            // 0x3FF gives 0x200, so DE00.
            Result += char16_t(0xD800 + (Code >> 10));
            Result += char16_t(0xDC00 + (Code & 0x3FF));
        } else {
            Result += char16_t(Code);
        }
        Index += std::size_t(Extra) + 1;
    }
    return Result;
}

std::string SystemPathFromWide(LPCWSTR Path) {
    std::string Result = Utf8FromWide(Path);
    for (char& Char : Result) {
        if (Char == '\\') Char = '/';
    }
    return Result;
}

DWORD CopyToWideBuffer(const std::u16string& Text, LPWSTR Buffer, DWORD Size) {
    // Size must exceed the length to leave room for the terminator. A 5-unit text with Size 5
    // returns 6 and writes nothing, while Size 6 copies it and returns 5.
    if (!Buffer || Text.size() >= Size) return DWORD(Text.size() + 1);
    std::memcpy(Buffer, Text.data(), Text.size() * sizeof(WCHAR));
    Buffer[Text.size()] = 0;
    return DWORD(Text.size());
}

std::u16string FoldCase(const std::u16string& Text) {
    std::u16string Result(Text);
    for (char16_t& Char : Result) {
        // Non-ASCII letters keep their case.
        if (Char >= u'A' && Char <= u'Z') Char = char16_t(Char - u'A' + u'a');
    }
    return Result;
}

} // namespace Win32StandIn
