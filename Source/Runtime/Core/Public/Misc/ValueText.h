// Small readers of values written as text, shared by the configuration and the console. White
// space here is what the C library's iswspace accepts plus the line breaks U+000A to U+000D,
// U+0085, U+2028 and U+2029. Pure functions; any thread may call them.
#pragma once

#include "CoreTypes.h"

class FString;

struct FValueText {
    // Advances Pos over white space, stopping at End; returns whether anything is left.
    static bool SkipWhitespace(const TCHAR*& Pos, const TCHAR* End);

    // Whether [Start, End) is a number in floating-point syntax, as a whole: optional white
    // space, sign (white space may follow it), digits, '.' and digits, an exponent, an 'f'
    // suffix, white space. No digit is required anywhere ("." and "f" pass), but the range must
    // not be empty, all white space, or a lone sign. End points at a terminating zero.
    static bool IsValidFloat(const TCHAR* Start, const TCHAR* End);

    // InString without its white space.
    static FString RemoveWhitespace(const FString& InString);
};
