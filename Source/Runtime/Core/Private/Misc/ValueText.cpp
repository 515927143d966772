/*
 * Checks and cleans numeric text. The whitespace test adds line breaks and the Unicode line and
 * paragraph separators to the C library's own test. The float check works over a pointer range,
 * and RemoveWhitespace copies a string without any such whitespace.
 */
#include "Misc/ValueText.h"

#include "Containers/String.h"

#include <cwctype>

namespace {

FORCEINLINE bool IsValueWhitespace(TCHAR Char) {
    return std::iswspace(wint_t(Char)) || (Char >= 0x0A && Char <= 0x0D) || Char == 0x85 || Char == 0x2028 ||
           Char == 0x2029;
}

FORCEINLINE bool IsDecimalDigit(TCHAR Char) { return Char >= u'0' && Char <= u'9'; }

} // namespace

bool FValueText::SkipWhitespace(const TCHAR*& Pos, const TCHAR* End) {
    while (Pos < End && IsValueWhitespace(*Pos)) ++Pos;
    // Returns true when a character remains, so callers may read *Pos.
    return Pos < End;
}

bool FValueText::IsValidFloat(const TCHAR* Start, const TCHAR* End) {
    if (!SkipWhitespace(Start, End)) return false;
    // Whitespace is allowed between the sign and the digits.
    if (*Start == u'+' || *Start == u'-') {
        ++Start;
        if (!SkipWhitespace(Start, End)) return false;
    }
    while (Start < End && IsDecimalDigit(*Start)) ++Start;
    if (Start < End && *Start == u'.') {
        ++Start;
        while (Start < End && IsDecimalDigit(*Start)) ++Start;
    }
    if (Start < End && (*Start == u'e' || *Start == u'E')) {
        ++Start;
        if (Start < End && (*Start == u'+' || *Start == u'-')) ++Start;
        while (Start < End && IsDecimalDigit(*Start)) ++Start;
    }
    if (Start < End && (*Start == u'f' || *Start == u'F')) ++Start;
    SkipWhitespace(Start, End);
    // The whole range must be consumed: "  -1.5e3f " passes, while "1.5x" stops at 'x' and fails.
    return Start == End;
}

FString FValueText::RemoveWhitespace(const FString& InString) {
    FString Result;
    Result.Reserve(InString.Len());
    for (const TCHAR Char : InString) {
        if (!IsValueWhitespace(Char)) Result += Char;
    }
    return Result;
}
