// The compile-time check of printf-style formatting (FString::Printf, FCString::FormatInto,
// FOutputDevice::LogFormat and their kin): only values that survive C variadic passing may be
// formatted, and every integer argument must have the width its conversion reads. An int64
// given to %d prints its low half and shifts every later argument; an int32 given to %lld reads
// eight bytes of which four are garbage. Format literals are checked where they are written; a
// format known only at run time (a pointer) passes unchecked.
#pragma once

#include "CoreTypes.h"

#include <cstddef>
#include <type_traits>
#include <utility>

namespace CStringDetail {

// Only values that survive C variadic passing may be formatted; an FString passed where its
// text (*String) was meant is rejected at compile time instead of printing garbage.
template <typename ArgType>
inline constexpr bool IsFormatArg = std::is_arithmetic_v<ArgType> || std::is_pointer_v<ArgType> ||
                                    std::is_enum_v<ArgType> || std::is_null_pointer_v<ArgType>;

// Small integers and enums are promoted to int before they reach the variadic call, as the
// reader of %d expects.
template <typename ArgType>
FORCEINLINE constexpr auto PromoteFormatArg(ArgType Value) {
    if constexpr (std::is_enum_v<ArgType>) {
        return +static_cast<std::underlying_type_t<ArgType>>(Value);
    } else if constexpr (std::is_integral_v<ArgType>) {
        return +Value;
    } else {
        return Value;
    }
}

// What one variadic argument is, as far as the width check cares.
enum class EFormatArgWidth : uint8 { Int32, Int64, NotAnInteger };

template <typename ArgType>
constexpr EFormatArgWidth FormatArgWidthOf() {
    using Promoted = decltype(PromoteFormatArg(std::declval<ArgType>()));
    if constexpr (!std::is_integral_v<Promoted>) return EFormatArgWidth::NotAnInteger;
    else return sizeof(Promoted) == 8 ? EFormatArgWidth::Int64 : EFormatArgWidth::Int32;
}

// Walks Format as the formatter does (flags, width and precision, '*' reading an int, the size
// prefixes h hh l ll w L q j z t I I32 I64) and answers false when an integer argument's width
// differs from what its conversion reads: %d %i %u %x %X %o %c and '*' read 32 bits, the same
// with ll q j z t I or I64 read 64 ('l' is 32-bit, as on Windows). Arguments that are not
// integers, conversions that read no integer, and missing or extra arguments are not judged
// here.
template <typename CharType>
constexpr bool IntegerWidthsFit(const CharType* Format, const EFormatArgWidth* Widths, int32 NumArgs) {
    if (!Format) return true;
    int32 Arg = 0;
    // The argument Arg is read as an integer of 32 (bWide false) or 64 bits.
    auto Fits = [&](bool bWide) {
        if (Arg >= NumArgs) return true;
        const EFormatArgWidth Width = Widths[Arg++];
        return Width == EFormatArgWidth::NotAnInteger || (Width == EFormatArgWidth::Int64) == bWide;
    };
    const CharType* Cursor = Format;
    while (*Cursor) {
        if (*Cursor++ != '%') continue;
        if (*Cursor == '%') {
            ++Cursor;
            continue;
        }
        while (*Cursor == '-' || *Cursor == '+' || *Cursor == ' ' || *Cursor == '#' || *Cursor == '0') ++Cursor;
        if (*Cursor == '*') {
            if (!Fits(false)) return false;
            ++Cursor;
        }
        while (*Cursor >= '0' && *Cursor <= '9') ++Cursor;
        if (*Cursor == '.') {
            ++Cursor;
            if (*Cursor == '*') {
                if (!Fits(false)) return false;
                ++Cursor;
            }
            while (*Cursor >= '0' && *Cursor <= '9') ++Cursor;
        }
        bool bWide = false;
        switch (*Cursor) {
        case 'h':
            ++Cursor;
            if (*Cursor == 'h') ++Cursor;
            break;
        case 'l':
            ++Cursor;
            if (*Cursor == 'l') {
                ++Cursor;
                bWide = true;
            }
            break;
        case 'w':
        case 'L': ++Cursor; break;
        case 'q':
        case 'j':
        case 'z':
        case 't':
            ++Cursor;
            bWide = true;
            break;
        case 'I':
            if (Cursor[1] == '3' && Cursor[2] == '2') {
                Cursor += 3;
            } else {
                Cursor += (Cursor[1] == '6' && Cursor[2] == '4') ? 3 : 1;
                bWide = true;
            }
            break;
        default: break;
        }
        const CharType Conversion = *Cursor;
        if (Conversion) ++Cursor;
        switch (Conversion) {
        case 'd': case 'i': case 'u': case 'x': case 'X': case 'o':
            if (!Fits(bWide)) return false;
            break;
        case 'c': case 'C':
            if (!Fits(false)) return false;
            break;
        case 'p': case 'f': case 'F': case 'e': case 'E': case 'g': case 'G': case 'a': case 'A':
        case 's': case 'S': case 'n':
            ++Arg;
            break;
        default: break; // not a conversion: no argument is read
        }
    }
    return true;
}

template <typename CharType, typename... ArgTypes>
constexpr bool IntegerWidthsFit(const CharType* Format) {
    if constexpr (sizeof...(ArgTypes) == 0) {
        return true;
    } else {
        constexpr EFormatArgWidth Widths[] = {FormatArgWidthOf<ArgTypes>()...};
        return IntegerWidthsFit(Format, Widths, int32(sizeof...(ArgTypes)));
    }
}

// Called only when a format literal fails the check, which makes the call a compile error that
// names the fault.
void AnIntegerArgumentDoesNotHaveTheWidthItsConversionReads();

// A format for ArgTypes. A literal is checked at compile time; a pointer (a format made at run
// time) is taken as it is.
template <typename CharType, typename... ArgTypes>
class TFormatString {
public:
    template <std::size_t N>
    consteval TFormatString(const CharType (&Literal)[N]) : Format(Literal) {
        static_assert((IsFormatArg<ArgTypes> && ...),
                      "Format arguments must be numbers, characters, enums or pointers (pass *String for an FString)");
        if (!IntegerWidthsFit<CharType, ArgTypes...>(Literal)) AnIntegerArgumentDoesNotHaveTheWidthItsConversionReads();
    }
    template <typename PointerType, typename = std::enable_if_t<std::is_convertible_v<PointerType, const CharType*>>>
    TFormatString(PointerType RuntimeFormat) : Format(RuntimeFormat) {
        static_assert((IsFormatArg<ArgTypes> && ...),
                      "Format arguments must be numbers, characters, enums or pointers (pass *String for an FString)");
    }

    const CharType* Get() const { return Format; }

private:
    const CharType* Format;
};

// The parameter type of a formatting function: ArgTypes are deduced from the arguments alone.
template <typename CharType, typename... ArgTypes>
using TFormatStringFor = TFormatString<CharType, std::type_identity_t<ArgTypes>...>;

} // namespace CStringDetail
