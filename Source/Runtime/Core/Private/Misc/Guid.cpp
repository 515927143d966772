/*
 * Holds a GUID as four 32-bit words, A to D, and converts it to and from text. ToString writes the
 * words in one of several layouts. Parse picks a layout from the text's length, and from the
 * opening brace when the text is 38 characters long. It then passes the layout to ParseExact,
 * which checks each separator at its fixed position, gathers the 32 hex digits in order into a
 * buffer, and lets ParseDigits fold them into the words. ImportTextItem reads exactly 32 bare
 * digits and advances the buffer past them.
 */
#include "Misc/Guid.h"

#include "Containers/String.h"
#include "HAL/PlatformMisc.h"
#include "Misc/Char.h"

#include <initializer_list>

namespace {

constexpr int32 DigitsLength = 32;

// Reads 32 hexadecimal digits as the words A, B, C, D; false when any is not a digit.
bool ParseDigits(const TCHAR* Digits, FGuid& OutGuid) {
    uint32 Words[4] = {};
    for (int32 Index = 0; Index < DigitsLength; ++Index) {
        const int32 Value = FChar::HexDigitValue(Digits[Index]);
        if (Value < 0) return false;
        // Each run of eight digits fills one word, most significant first: digits 0 to 7 make A
        // and digits 8 to 15 make B. For example, "0000000F" gives A = 15.
        Words[Index / 8] = (Words[Index / 8] << 4) | uint32(Value);
    }
    // OutGuid is written only after all 32 digits are valid, so a failed parse leaves it as it
    // was.
    OutGuid = FGuid(Words[0], Words[1], Words[2], Words[3]);
    return true;
}

// Whether Text holds Expected at each of the given positions.
bool HasCharsAt(const TCHAR* Text, TCHAR Expected, std::initializer_list<int32> Positions) {
    for (int32 Position : Positions) {
        if (Text[Position] != Expected) return false;
    }
    return true;
}

} // namespace

uint32& FGuid::operator[](int32 Index) {
    check(Index >= 0 && Index < 4);
    // Indices 0 to 3 map to A to D in that order.
    return Index == 0 ? A : Index == 1 ? B : Index == 2 ? C : D;
}

const uint32& FGuid::operator[](int32 Index) const {
    check(Index >= 0 && Index < 4);
    return Index == 0 ? A : Index == 1 ? B : Index == 2 ? C : D;
}

FGuid FGuid::NewGuid() {
    FGuid Result(0, 0, 0, 0);
    FPlatformMisc::CreateGuid(Result);
    return Result;
}

FString FGuid::ToString(EGuidFormats Format) const {
    switch (Format) {
    case EGuidFormats::DigitsWithHyphens:
        // B and C are each split into two 16-bit groups, which gives groups of 8-4-4-4-12 digits;
        // for example, B = 0x12345678 prints as "1234-5678".
        return FString::Printf(u"%08X-%04X-%04X-%04X-%04X%08X", A, B >> 16, B & 0xFFFF, C >> 16, C & 0xFFFF, D);
    case EGuidFormats::DigitsWithHyphensInBraces:
        return FString::Printf(u"{%08X-%04X-%04X-%04X-%04X%08X}", A, B >> 16, B & 0xFFFF, C >> 16, C & 0xFFFF, D);
    case EGuidFormats::DigitsWithHyphensInParentheses:
        return FString::Printf(u"(%08X-%04X-%04X-%04X-%04X%08X)", A, B >> 16, B & 0xFFFF, C >> 16, C & 0xFFFF, D);
    case EGuidFormats::HexValuesInBraces:
        // C and D are written one byte at a time, high byte first, as eight two-digit values.
        return FString::Printf(u"{0x%08X,0x%04X,0x%04X,{0x%02X,0x%02X,0x%02X,0x%02X,0x%02X,0x%02X,0x%02X,0x%02X}}", A,
                               B >> 16, B & 0xFFFF, C >> 24, (C >> 16) & 0xFF, (C >> 8) & 0xFF, C & 0xFF, D >> 24,
                               (D >> 16) & 0xFF, (D >> 8) & 0xFF, D & 0xFF);
    case EGuidFormats::UniqueObjectGuid:
        return FString::Printf(u"%08X-%08X-%08X-%08X", A, B, C, D);
    default:
        // Covers Digits and any other value: 32 digits with no separators.
        return FString::Printf(u"%08X%08X%08X%08X", A, B, C, D);
    }
}

bool FGuid::ExportTextItem(FString& ValueStr, const FGuid&, UObject*, int32, UObject*) const {
    ValueStr += ToString(EGuidFormats::Digits);
    return true;
}

bool FGuid::ImportTextItem(const TCHAR*& Buffer, int32, UObject*, FOutputDevice*) {
    for (int32 Index = 0; Index < DigitsLength; ++Index) {
        if (!Buffer[Index]) return false;
    }
    if (!ParseDigits(Buffer, *this)) return false;
    // On failure neither the GUID nor Buffer changes; on success Buffer points just past the
    // digits, so the caller can read on from there.
    Buffer += DigitsLength;
    return true;
}

bool FGuid::Parse(const FString& GuidString, FGuid& OutGuid) {
    // Length picks the layout: 32 for plain digits, 35 for four hyphenated words, 36 for the
    // 8-4-4-4-12 form, and 38 for that form in braces or parentheses. The 68-character hex-values
    // layout is read only through ParseExact.
    switch (GuidString.Len()) {
    case 32:
        return ParseExact(GuidString, EGuidFormats::Digits, OutGuid);
    case 35:
        return ParseExact(GuidString, EGuidFormats::UniqueObjectGuid, OutGuid);
    case 36:
        return ParseExact(GuidString, EGuidFormats::DigitsWithHyphens, OutGuid);
    case 38:
        // Any text that does not start with '{' is tried as parentheses, and ParseExact then
        // checks both ends.
        return ParseExact(GuidString,
                          GuidString.StartsWith(u"{") ? EGuidFormats::DigitsWithHyphensInBraces
                                                      : EGuidFormats::DigitsWithHyphensInParentheses,
                          OutGuid);
    default:
        return false;
    }
}

bool FGuid::ParseExact(const FString& GuidString, EGuidFormats Format, FGuid& OutGuid) {
    const TCHAR* Text = *GuidString;
    const int32 Length = GuidString.Len();
    // The 32 digits gathered in order, as (start, count) runs of the text.
    struct FRun {
        int32 Start;
        int32 Count;
    };
    // The runs in each case below add up to 32 characters, for example 8+4+4+4+12 or 8+4+4+8*2, so
    // Out is filled exactly and then zero-terminated.
    auto Gather = [Text](std::initializer_list<FRun> Runs, TCHAR (&Out)[DigitsLength + 1]) {
        int32 Written = 0;
        for (const FRun& Run : Runs) {
            for (int32 Index = 0; Index < Run.Count; ++Index) Out[Written++] = Text[Run.Start + Index];
        }
        Out[Written] = 0;
    };

    TCHAR Digits[DigitsLength + 1];
    switch (Format) {
    case EGuidFormats::DigitsWithHyphens:
        // Only the separators are checked here; ParseDigits later rejects any non-hex character
        // inside the runs.
        if (Length != 36 || !HasCharsAt(Text, u'-', {8, 13, 18, 23})) return false;
        Gather({{0, 8}, {9, 4}, {14, 4}, {19, 4}, {24, 12}}, Digits);
        break;
    case EGuidFormats::DigitsWithHyphensInBraces:
    case EGuidFormats::DigitsWithHyphensInParentheses: {
        const bool bBraces = Format == EGuidFormats::DigitsWithHyphensInBraces;
        if (Length != 38 || Text[0] != (bBraces ? u'{' : u'(') || Text[37] != (bBraces ? u'}' : u')') ||
            !HasCharsAt(Text, u'-', {9, 14, 19, 24})) {
            return false;
        }
        // The same layout as above, shifted by one for the opening bracket.
        Gather({{1, 8}, {10, 4}, {15, 4}, {20, 4}, {25, 12}}, Digits);
        break;
    }
    case EGuidFormats::HexValuesInBraces:
        // Expects "{0x" and 8 digits, then ",0x" and 4 digits twice, then ",{", then eight "0x"
        // two-digit bytes separated by commas, and finally "}}".
        if (Length != 68 || !HasCharsAt(Text, u'{', {0, 26}) || !HasCharsAt(Text, u'}', {66, 67}) ||
            !HasCharsAt(Text, u'0', {1, 12, 19, 27, 32, 37, 42, 47, 52, 57, 62}) ||
            !HasCharsAt(Text, u'x', {2, 13, 20, 28, 33, 38, 43, 48, 53, 58, 63}) ||
            !HasCharsAt(Text, u',', {11, 18, 25, 31, 36, 41, 46, 51, 56, 61})) {
            return false;
        }
        Gather({{3, 8}, {14, 4}, {21, 4}, {29, 2}, {34, 2}, {39, 2}, {44, 2}, {49, 2}, {54, 2}, {59, 2}, {64, 2}},
               Digits);
        break;
    case EGuidFormats::UniqueObjectGuid:
        if (Length != 35 || !HasCharsAt(Text, u'-', {8, 17, 26})) return false;
        Gather({{0, 8}, {9, 8}, {18, 8}, {27, 8}}, Digits);
        break;
    default:
        if (Length != DigitsLength) return false;
        Gather({{0, DigitsLength}}, Digits);
        break;
    }
    return ParseDigits(Digits, OutGuid);
}
