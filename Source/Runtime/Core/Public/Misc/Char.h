// Character classification and case mapping. Wide characters use the C library's wide
// mappings (towlower, towupper, iswspace, ...); ASCII takes an inline path that gives the same
// results, because every C library maps ASCII alike. 8-bit characters are treated as ASCII.
#pragma once

#include "CoreTypes.h"

#include <cwctype>

template <typename CharType>
struct TChar;

template <>
struct TChar<TCHAR> {
    static FORCEINLINE TCHAR ToUpper(TCHAR C) {
        if (C < 128) return (C >= u'a' && C <= u'z') ? TCHAR(C - 32) : C;
        return TCHAR(std::towupper(wint_t(C)));
    }
    static FORCEINLINE TCHAR ToLower(TCHAR C) {
        if (C < 128) return (C >= u'A' && C <= u'Z') ? TCHAR(C + 32) : C;
        return TCHAR(std::towlower(wint_t(C)));
    }
    static FORCEINLINE bool IsUpper(TCHAR C) { return C < 128 ? (C >= u'A' && C <= u'Z') : std::iswupper(wint_t(C)) != 0; }
    static FORCEINLINE bool IsLower(TCHAR C) { return C < 128 ? (C >= u'a' && C <= u'z') : std::iswlower(wint_t(C)) != 0; }
    static FORCEINLINE bool IsAlpha(TCHAR C) { return C < 128 ? IsUpper(C) || IsLower(C) : std::iswalpha(wint_t(C)) != 0; }
    static FORCEINLINE bool IsDigit(TCHAR C) { return C < 128 ? (C >= u'0' && C <= u'9') : std::iswdigit(wint_t(C)) != 0; }
    static FORCEINLINE bool IsAlnum(TCHAR C) { return IsAlpha(C) || IsDigit(C); }
    static FORCEINLINE bool IsHexDigit(TCHAR C) { return IsDigit(C) || (C >= u'a' && C <= u'f') || (C >= u'A' && C <= u'F'); }
    // The value of an ASCII hexadecimal digit, or -1 for any other character.
    static FORCEINLINE int32 HexDigitValue(TCHAR C) {
        if (C >= u'0' && C <= u'9') return C - u'0';
        if (C >= u'a' && C <= u'f') return C - u'a' + 10;
        if (C >= u'A' && C <= u'F') return C - u'A' + 10;
        return -1;
    }
    // Space, tab, line feed, vertical tab, form feed and carriage return, plus what the C
    // library counts as wide white space.
    static FORCEINLINE bool IsWhitespace(TCHAR C) {
        return C < 128 ? (C == u' ' || (C >= u'\t' && C <= u'\r')) : std::iswspace(wint_t(C)) != 0;
    }
    static FORCEINLINE bool IsPunct(TCHAR C) { return std::iswpunct(wint_t(C)) != 0; }
    static FORCEINLINE bool IsPrint(TCHAR C) { return std::iswprint(wint_t(C)) != 0; }
    static FORCEINLINE bool IsLinebreak(TCHAR C) {
        return (C >= u'\n' && C <= u'\r') || C == 0x85 || C == 0x2028 || C == 0x2029;
    }
};

template <>
struct TChar<ANSICHAR> {
    static FORCEINLINE ANSICHAR ToUpper(ANSICHAR C) { return (C >= 'a' && C <= 'z') ? ANSICHAR(C - 32) : C; }
    static FORCEINLINE ANSICHAR ToLower(ANSICHAR C) { return (C >= 'A' && C <= 'Z') ? ANSICHAR(C + 32) : C; }
    static FORCEINLINE bool IsUpper(ANSICHAR C) { return C >= 'A' && C <= 'Z'; }
    static FORCEINLINE bool IsLower(ANSICHAR C) { return C >= 'a' && C <= 'z'; }
    static FORCEINLINE bool IsAlpha(ANSICHAR C) { return IsUpper(C) || IsLower(C); }
    static FORCEINLINE bool IsDigit(ANSICHAR C) { return C >= '0' && C <= '9'; }
    static FORCEINLINE bool IsAlnum(ANSICHAR C) { return IsAlpha(C) || IsDigit(C); }
    static FORCEINLINE bool IsHexDigit(ANSICHAR C) { return IsDigit(C) || (C >= 'a' && C <= 'f') || (C >= 'A' && C <= 'F'); }
    static FORCEINLINE bool IsWhitespace(ANSICHAR C) { return C == ' ' || (C >= '\t' && C <= '\r'); }
    static FORCEINLINE bool IsPunct(ANSICHAR C) { return (C >= '!' && C <= '/') || (C >= ':' && C <= '@') || (C >= '[' && C <= '`') || (C >= '{' && C <= '~'); }
    static FORCEINLINE bool IsPrint(ANSICHAR C) { return C >= ' ' && C <= '~'; }
    static FORCEINLINE bool IsLinebreak(ANSICHAR C) { return C >= '\n' && C <= '\r'; }
};

using FChar = TChar<TCHAR>;
using FCharAnsi = TChar<ANSICHAR>;
