// Operations on zero-terminated character arrays: FCString for 16-bit text (TCHAR), FCStringAnsi
// for 8-bit text. The C library has no 16-bit string functions on this platform, so these are
// the engine's own, with the meanings of the Windows wide functions (_wcsicmp, _wtoi, wcstod,
// _vsnwprintf, ...). Case-insensitive operations fold with the C library's wide mappings.
// All functions are thread-safe and never allocate unless stated.
#pragma once

#include "CoreTypes.h"
#include "Misc/Char.h"
#include "Misc/FormatString.h"

#include <cstdarg>
#include <type_traits>

namespace CStringDetail {
// Length of a terminated 16-bit text, four characters per step.
int32 StrlenWide(const TCHAR* String);

// Formats into Dest, writing at most Capacity characters (no terminator is written), and
// returns the length of the whole formatted text, which may exceed Capacity.
int64 FormatCore(TCHAR* Dest, int64 Capacity, const TCHAR* Format, va_list Args);
int64 FormatCore(ANSICHAR* Dest, int64 Capacity, const ANSICHAR* Format, va_list Args);
} // namespace CStringDetail

template <typename T>
struct TCString {
    using CharType = T;
    using UnsignedCharType = std::make_unsigned_t<T>;

    // Length in characters; a null text counts as empty.
    static FORCEINLINE int32 Strlen(const T* String) {
        if (!String) return 0;
        if constexpr (sizeof(T) == 1) {
            return int32(__builtin_strlen(String));
        } else {
            return CStringDetail::StrlenWide(String);
        }
    }

    // Difference of the first unequal characters (as unsigned values), 0 when equal.
    static FORCEINLINE int32 Strcmp(const T* A, const T* B) {
        for (;; ++A, ++B) {
            const T CharA = *A;
            const T CharB = *B;
            if (CharA != CharB) return int32(UnsignedCharType(CharA)) - int32(UnsignedCharType(CharB));
            if (!CharA) return 0;
        }
    }
    // As Strcmp over at most Count characters.
    static FORCEINLINE int32 Strncmp(const T* A, const T* B, SIZE_T Count) {
        for (; Count > 0; --Count, ++A, ++B) {
            const T CharA = *A;
            const T CharB = *B;
            if (CharA != CharB) return int32(UnsignedCharType(CharA)) - int32(UnsignedCharType(CharB));
            if (!CharA) return 0;
        }
        return 0;
    }
    // Both characters folded with the lower-case mapping; the difference of the first unequal
    // folded characters, 0 when equal.
    static FORCEINLINE int32 Stricmp(const T* A, const T* B) {
        for (;; ++A, ++B) {
            const T CharA = *A;
            const T CharB = *B;
            if (CharA != CharB) {
                const T LowerA = TChar<T>::ToLower(CharA);
                const T LowerB = TChar<T>::ToLower(CharB);
                if (LowerA != LowerB) return int32(UnsignedCharType(LowerA)) - int32(UnsignedCharType(LowerB));
            } else if (!CharA) {
                return 0;
            }
        }
    }
    // As Stricmp over at most Count characters (_wcsnicmp).
    static FORCEINLINE int32 Strnicmp(const T* A, const T* B, SIZE_T Count) {
        for (; Count > 0; --Count, ++A, ++B) {
            const T CharA = *A;
            const T CharB = *B;
            if (CharA != CharB) {
                const T LowerA = TChar<T>::ToLower(CharA);
                const T LowerB = TChar<T>::ToLower(CharB);
                if (LowerA != LowerB) return int32(UnsignedCharType(LowerA)) - int32(UnsignedCharType(LowerB));
            } else if (!CharA) {
                return 0;
            }
        }
        return 0;
    }
    // The case-insensitive comparison that string equality uses (same as Stricmp).
    static FORCEINLINE int32 CompareNoCase(const T* A, const T* B) { return Stricmp(A, B); }

    // First occurrence of Find in String (wcsstr); an empty Find matches at String. Null when
    // either is null or nothing matches.
    static const T* Strstr(const T* String, const T* Find) {
        if (!String || !Find) return nullptr;
        const T First = *Find;
        if (!First) return String;
        const T* Rest = Find + 1;
        const int32 RestLen = Strlen(Rest);
        for (; *String; ++String) {
            if (*String == First && Strncmp(String + 1, Rest, SIZE_T(RestLen)) == 0) return String;
        }
        return nullptr;
    }
    static T* Strstr(T* String, const T* Find) { return const_cast<T*>(Strstr(const_cast<const T*>(String), Find)); }
    // Case-sensitive search, the same as Strstr.
    static const T* Strfind(const T* String, const T* Find) { return Strstr(String, Find); }

    // First case-insensitive occurrence: the first character compared upper-cased, the rest with
    // Strnicmp. Null when either is null or nothing matches; an empty Find is never found.
    static const T* FindIgnoreCase(const T* String, const T* Find) {
        if (!String || !Find || !*Find) return nullptr;
        const T First = TChar<T>::ToUpper(*Find);
        const T* Rest = Find + 1;
        const int32 RestLen = Strlen(Rest);
        for (; *String; ++String) {
            if (TChar<T>::ToUpper(*String) == First && Strnicmp(String + 1, Rest, SIZE_T(RestLen)) == 0) return String;
        }
        return nullptr;
    }
    static T* FindIgnoreCase(T* String, const T* Find) {
        return const_cast<T*>(FindIgnoreCase(const_cast<const T*>(String), Find));
    }
    // Same as FindIgnoreCase.
    static const T* Stristr(const T* String, const T* Find) { return FindIgnoreCase(String, Find); }
    static T* Stristr(T* String, const T* Find) { return FindIgnoreCase(String, Find); }

    // First / last occurrence of a character; searching for 0 finds the terminator.
    static const T* Strchr(const T* String, T Char) {
        for (;; ++String) {
            if (*String == Char) return String;
            if (!*String) return nullptr;
        }
    }
    static T* Strchr(T* String, T Char) { return const_cast<T*>(Strchr(const_cast<const T*>(String), Char)); }
    static const T* Strrchr(const T* String, T Char) {
        const T* Last = nullptr;
        for (;; ++String) {
            if (*String == Char) Last = String;
            if (!*String) return Last;
        }
    }
    static T* Strrchr(T* String, T Char) { return const_cast<T*>(Strrchr(const_cast<const T*>(String), Char)); }

    // Copies at most DestCount - 1 characters and always terminates (nothing for DestCount 0).
    static T* Strcpy(T* Dest, SIZE_T DestCount, const T* Src) {
        if (DestCount == 0) return Dest;
        SIZE_T Index = 0;
        for (; Index + 1 < DestCount && Src[Index]; ++Index) Dest[Index] = Src[Index];
        Dest[Index] = 0;
        return Dest;
    }
    // Copies at most MaxLen - 1 characters of Src and terminates.
    static T* Strncpy(T* Dest, const T* Src, int32 MaxLen) {
        return MaxLen > 0 ? Strcpy(Dest, SIZE_T(MaxLen), Src) : Dest;
    }
    // Appends to a terminated Dest of DestCount characters, truncating; Dest stays terminated.
    static T* Strcat(T* Dest, SIZE_T DestCount, const T* Src) {
        const SIZE_T Len = SIZE_T(Strlen(Dest));
        if (Len < DestCount) Strcpy(Dest + Len, DestCount - Len, Src);
        return Dest;
    }
    // Appends at most TotalSize - Len(Dest) - 1 characters of Src to Dest, whose whole buffer is
    // TotalSize characters, and terminates; unchanged when Dest already fills the buffer.
    static T* Strncat(T* Dest, const T* Src, int32 TotalSize) {
        const int32 Len = Strlen(Dest);
        const int32 Room = TotalSize - Len;
        if (Room > 0) Strcpy(Dest + Len, SIZE_T(Room), Src);
        return Dest;
    }

    // In-place case mapping of at most Count characters.
    static T* Strupr(T* Dest, SIZE_T Count) {
        for (T* Char = Dest; Count > 0 && *Char; ++Char, --Count) *Char = TChar<T>::ToUpper(*Char);
        return Dest;
    }
    static T* Strlwr(T* Dest, SIZE_T Count) {
        for (T* Char = Dest; Count > 0 && *Char; ++Char, --Count) *Char = TChar<T>::ToLower(*Char);
        return Dest;
    }

    // ---- Numbers (the C library's wide conversions, in the "C" locale) ----
    // _wtoi: leading white space, optional sign, decimal digits up to the first other character;
    // 0 when there are none; out-of-range values give the nearest int32.
    static int32 Atoi(const T* String);
    static int64 Atoi64(const T* String);
    // _wtof / wcstod: decimal or hexadecimal floating-point text, "inf" and "nan"; 0 when none.
    static float Atof(const T* String);
    static double Atod(const T* String);
    // wcstol with a 32-bit result: Base 0 detects "0x" (16) and "0" (8). End (may be null)
    // receives the position after the last digit read, or String when nothing was read.
    // Out-of-range values give the nearest representable value.
    static int32 Strtoi(const T* String, T** End, int32 Base);
    static int64 Strtoi64(const T* String, T** End, int32 Base);
    // wcstoull: a leading '-' negates modulo 2^64.
    static uint64 Strtoui64(const T* String, T** End, int32 Base);

    // "True", "Yes", "On" give true and "False", "No", "Off" false (ignoring case); any other
    // text gives Atoi(String) != 0. Null counts as empty.
    static bool ToBool(const T* String);
    // One optional '+' or '-', then only decimal digits and at most one '.'. A lone sign and the
    // empty text count as numeric.
    static bool IsNumeric(const T* String);
    // NumSpaces blanks (0 to 255), as the tail of one static text of 255 blanks: valid for the
    // whole process, never to be written. A count outside that range is a fatal error.
    static const T* Spc(int32 NumSpaces);

    // ---- Formatting ----
    // printf-style formatting with the Windows wide-printf meanings (for FCString: %s is TCHAR
    // text, %hs and %S 8-bit text, %c a TCHAR; for FCStringAnsi: %s is 8-bit text, %ls/%ws/%S
    // TCHAR text). 8-bit text is read as UTF-8 (bytes that are not UTF-8 stand for themselves)
    // and TCHAR text is written to 8-bit buffers as UTF-8. Integer sizes follow Windows: %ld is
    // 32-bit; %lld, %I64d, %zd, %jd are 64-bit. %p prints 16 upper-case hex digits. %n writes
    // nothing.
    // Writes at most DestSize - 1 characters and always terminates within DestSize. Returns the
    // number of characters when the whole text fit, else -1 (Dest holds the cut text). A null
    // Dest or DestSize <= 0 returns -1.
    template <typename... ArgTypes>
    static int32 FormatInto(T* Dest, int32 DestSize, CStringDetail::TFormatStringFor<T, ArgTypes...> Format, ArgTypes... Args) {
        return FormatIntoUnchecked(Dest, DestSize, Format.Get(), CStringDetail::PromoteFormatArg(Args)...);
    }
    static int32 FormatIntoV(T* Dest, int32 DestSize, const T* Format, va_list Args);
    static int32 FormatIntoUnchecked(T* Dest, int32 DestSize, const T* Format, ...);

    // FormatInto for a character array, its size taken from the array (the engine's fixed
    // buffers are 1024 characters).
    template <int32 DestSize, typename... ArgTypes>
    static int32 Sprintf(T (&Dest)[DestSize], CStringDetail::TFormatStringFor<T, ArgTypes...> Format, ArgTypes... Args) {
        return FormatIntoUnchecked(Dest, DestSize, Format.Get(), CStringDetail::PromoteFormatArg(Args)...);
    }
};

using FCString = TCString<TCHAR>;
using FCStringAnsi = TCString<ANSICHAR>;
// The name under which callers reach case-insensitive equality of engine text.
using FCharString = TCString<TCHAR>;

extern template struct TCString<TCHAR>;
extern template struct TCString<ANSICHAR>;
