// A 128-bit globally unique identifier: four 32-bit words A, B, C, D, in that order in memory.
// The all-zero value is the invalid (empty) identifier.
#pragma once

#include "CoreTypes.h"

class FString;
class FOutputDevice;
class UObject;

// The text forms of a GUID. Each prints every word with its most significant digit first, in
// upper-case hexadecimal.
enum class EGuidFormats : int32 {
    // 32 digits: "%08X%08X%08X%08X" of A, B, C, D.
    Digits = 0,
    // 36: "%08X-%04X-%04X-%04X-%04X%08X" of A, B high and low halves, C high and low halves, D.
    DigitsWithHyphens = 1,
    // 38: the hyphen form in braces.
    DigitsWithHyphensInBraces = 2,
    // 38: the hyphen form in parentheses.
    DigitsWithHyphensInParentheses = 3,
    // 68: "{0x%08X,0x%04X,0x%04X,{0x%02X,...}}": A, B's halves, then the eight bytes of C and D.
    HexValuesInBraces = 4,
    // 35: "%08X-%08X-%08X-%08X" of A, B, C, D.
    UniqueObjectGuid = 5,
};

struct FGuid {
    uint32 A = 0;
    uint32 B = 0;
    uint32 C = 0;
    uint32 D = 0;

    constexpr FGuid() = default;
    constexpr FGuid(uint32 InA, uint32 InB, uint32 InC, uint32 InD) : A(InA), B(InB), C(InC), D(InD) {}

    constexpr bool IsValid() const { return (A | B | C | D) != 0; }
    constexpr void Invalidate() { A = B = C = D = 0; }

    // The words by index 0 to 3.
    uint32& operator[](int32 Index);
    const uint32& operator[](int32 Index) const;

    constexpr bool operator==(const FGuid& Other) const {
        return A == Other.A && B == Other.B && C == Other.C && D == Other.D;
    }
    constexpr bool operator!=(const FGuid& Other) const { return !(*this == Other); }
    // Orders by A, then B, C and D.
    constexpr bool operator<(const FGuid& Other) const {
        if (A != Other.A) return A < Other.A;
        if (B != Other.B) return B < Other.B;
        if (C != Other.C) return C < Other.C;
        return D < Other.D;
    }

    // Any value outside the enumeration gives Digits.
    FString ToString(EGuidFormats Format = EGuidFormats::Digits) const;

    // Appends the Digits form; returns true.
    bool ExportTextItem(FString& ValueStr, const FGuid& DefaultValue, UObject* Parent, int32 PortFlags,
                        UObject* ExportRootScope) const;
    // Reads exactly 32 digits at Buffer and moves Buffer past them; false, with Buffer and this
    // value unchanged, when fewer remain or they are not hexadecimal digits.
    bool ImportTextItem(const TCHAR*& Buffer, int32 PortFlags, UObject* Parent, FOutputDevice* ErrorText);

    // A fresh identifier from the platform's GUID source. Any thread may call it.
    static FGuid NewGuid();

    // Reads any form but HexValuesInBraces, chosen by the text's length (32, 35, 36 or 38). False,
    // with OutGuid unchanged, when the text is not a GUID. Digits may be of either case.
    static bool Parse(const FString& GuidString, FGuid& OutGuid);
    // Reads the text as exactly the given form. False, with OutGuid unchanged, on a wrong length,
    // wrong punctuation or a character that is not a hexadecimal digit.
    static bool ParseExact(const FString& GuidString, EGuidFormats Format, FGuid& OutGuid);
};
