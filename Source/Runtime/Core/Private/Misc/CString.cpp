// The engine's own printf-style formatter and number conversions for 16-bit and 8-bit text.
// The formatter writes straight into the caller's buffer and counts what did not fit, so one
// pass gives both the cut text and the full length. Integers are formatted here; floating-point
// conversions go through the C library's snprintf (in the "C" locale) and are widened.
#include "Misc/CString.h"

#include "HAL/MemoryOps.h"
#include "Misc/AssertionMacros.h"
#include "Internationalization/Text.h"
#include "Misc/CStringConversion.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <locale.h>

namespace {

// Counts every character of the result and stores those that fit.
template <typename CharType>
struct TFormatSink {
    CharType* Dest;
    int64 Capacity;
    int64 Length = 0;

    FORCEINLINE void Put(CharType Char) {
        if (Length < Capacity) Dest[Length] = Char;
        ++Length;
    }
    void PutRepeat(CharType Char, int64 Count) {
        for (; Count > 0; --Count) Put(Char);
    }
    template <typename SourceCharType>
    void PutAscii(const SourceCharType* Text, int64 Count) {
        for (int64 Index = 0; Index < Count; ++Index) Put(CharType(Text[Index]));
    }
};

enum EFormatFlags : uint32 {
    Flag_Left = 1,      // '-'
    Flag_Plus = 2,      // '+'
    Flag_Space = 4,     // ' '
    Flag_Alternate = 8, // '#'
    Flag_Zero = 16,     // '0'
};

enum class EArgSize { Default, Char, Short, Long, LongLong, LongDouble, Narrow, Wide };

struct FConversion {
    uint32 Flags = 0;
    int32 Width = 0;
    int32 Precision = -1; // -1: not given
    EArgSize Size = EArgSize::Default;
};

template <typename CharType>
void WriteInteger(TFormatSink<CharType>& Sink, const FConversion& Conv, uint64 Magnitude, bool bNegative,
                  bool bSigned, uint32 Base, bool bUpper) {
    char Digits[72];
    int32 NumDigits = 0;
    const char* DigitChars = bUpper ? "0123456789ABCDEF" : "0123456789abcdef";
    for (uint64 Value = Magnitude; Value != 0; Value /= Base) Digits[NumDigits++] = DigitChars[Value % Base];
    // Precision is the minimum number of digits; precision 0 prints nothing for the value 0.
    const int32 MinDigits = Conv.Precision >= 0 ? Conv.Precision : 1;
    int32 LeadingZeros = MinDigits > NumDigits ? MinDigits - NumDigits : 0;

    char Prefix[3];
    int32 PrefixLen = 0;
    if (bSigned) {
        if (bNegative) Prefix[PrefixLen++] = '-';
        else if (Conv.Flags & Flag_Plus) Prefix[PrefixLen++] = '+';
        else if (Conv.Flags & Flag_Space) Prefix[PrefixLen++] = ' ';
    }
    if ((Conv.Flags & Flag_Alternate) && Magnitude != 0 && Base == 16) {
        Prefix[PrefixLen++] = '0';
        Prefix[PrefixLen++] = bUpper ? 'X' : 'x';
    }
    if ((Conv.Flags & Flag_Alternate) && Base == 8 && LeadingZeros == 0 && (NumDigits == 0 || Digits[NumDigits - 1] != '0')) {
        LeadingZeros = 1;
    }

    int64 Body = int64(PrefixLen) + LeadingZeros + NumDigits;
    int64 Padding = Conv.Width > Body ? Conv.Width - Body : 0;
    // The '0' flag pads with zeros after the sign, unless left-justified or a precision is given.
    if ((Conv.Flags & Flag_Zero) && !(Conv.Flags & Flag_Left) && Conv.Precision < 0) {
        LeadingZeros += int32(Padding);
        Padding = 0;
    }
    if (!(Conv.Flags & Flag_Left)) Sink.PutRepeat(CharType(' '), Padding);
    Sink.PutAscii(Prefix, PrefixLen);
    Sink.PutRepeat(CharType('0'), LeadingZeros);
    for (int32 Index = NumDigits - 1; Index >= 0; --Index) Sink.Put(CharType(Digits[Index]));
    if (Conv.Flags & Flag_Left) Sink.PutRepeat(CharType(' '), Padding);
}

void AppendNumber(char*& Out, int32 Value) {
    char Digits[12];
    int32 Count = 0;
    do {
        Digits[Count++] = char('0' + Value % 10);
        Value /= 10;
    } while (Value != 0);
    while (Count > 0) *Out++ = Digits[--Count];
}

template <typename CharType>
void WriteFloat(TFormatSink<CharType>& Sink, const FConversion& Conv, char Conversion, double Value, long double LongValue) {
    // Rebuild the conversion for snprintf; width and precision are passed as numbers.
    char Spec[48];
    char* Out = Spec;
    *Out++ = '%';
    if (Conv.Flags & Flag_Left) *Out++ = '-';
    if (Conv.Flags & Flag_Plus) *Out++ = '+';
    if (Conv.Flags & Flag_Space) *Out++ = ' ';
    if (Conv.Flags & Flag_Alternate) *Out++ = '#';
    if (Conv.Flags & Flag_Zero) *Out++ = '0';
    if (Conv.Width > 0) AppendNumber(Out, Conv.Width);
    if (Conv.Precision >= 0) {
        *Out++ = '.';
        AppendNumber(Out, Conv.Precision);
    }
    const bool bLong = Conv.Size == EArgSize::LongDouble;
    if (bLong) *Out++ = 'L';
    *Out++ = Conversion;
    *Out = 0;

    // snprintf follows LC_NUMERIC; the engine's text always uses '.', so format in "C".
    static locale_t const CLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    const locale_t Previous = uselocale(CLocale);
    char Stack[512];
    int Length = bLong ? std::snprintf(Stack, sizeof(Stack), Spec, LongValue) : std::snprintf(Stack, sizeof(Stack), Spec, Value);
    if (Length < 0) Length = 0;
    if (Length < int(sizeof(Stack))) {
        Sink.PutAscii(Stack, Length);
    } else {
        char* Heap = static_cast<char*>(FMemoryOps::Malloc(SIZE_T(Length) + 1));
        if (bLong) std::snprintf(Heap, SIZE_T(Length) + 1, Spec, LongValue);
        else std::snprintf(Heap, SIZE_T(Length) + 1, Spec, Value);
        Sink.PutAscii(Heap, Length);
        FMemoryOps::Free(Heap);
    }
    uselocale(Previous);
}

// Writes text of either width with padding and precision (a maximum count of output units).
template <typename CharType, typename SourceCharType>
void WriteText(TFormatSink<CharType>& Sink, const FConversion& Conv, const SourceCharType* Text) {
    static const SourceCharType NullText[] = {'(', 'n', 'u', 'l', 'l', ')', 0};
    if (!Text) Text = NullText;
    const int64 MaxUnits = Conv.Precision >= 0 ? Conv.Precision : INT64_MAX;
    int64 Units = 0;
    int64 SourceUnits = 0;
    if constexpr (sizeof(CharType) == sizeof(SourceCharType)) {
        while (Units < MaxUnits && Text[Units]) ++Units;
    } else {
        Units = CStringConversion::ConvertedLength<CharType>(Text, -1, MaxUnits, &SourceUnits);
    }
    const int64 Padding = Conv.Width > Units ? Conv.Width - Units : 0;
    if (!(Conv.Flags & Flag_Left)) Sink.PutRepeat(CharType(' '), Padding);
    if constexpr (sizeof(CharType) == sizeof(SourceCharType)) {
        for (int64 Index = 0; Index < Units; ++Index) Sink.Put(CharType(Text[Index]));
    } else {
        CStringConversion::Convert<CharType>(Text, SourceUnits, Units, [&Sink](CharType Unit) { Sink.Put(Unit); });
    }
    if (Conv.Flags & Flag_Left) Sink.PutRepeat(CharType(' '), Padding);
}

// %s and %c read the buffer's own character type and %S and %C the other one; 'h' forces
// 8-bit and 'l' or 'w' forces TCHAR.
bool IsNarrowArgument(bool bWideBuffer, bool bUpperCaseConversion, EArgSize Size) {
    if (Size == EArgSize::Short) return true;
    if (Size == EArgSize::Long || Size == EArgSize::Wide) return false;
    return bWideBuffer ? bUpperCaseConversion : !bUpperCaseConversion;
}

template <typename CharType>
int64 FormatImpl(CharType* Dest, int64 Capacity, const CharType* Format, va_list Args) {
    constexpr bool bWide = sizeof(CharType) == sizeof(TCHAR);
    TFormatSink<CharType> Sink{Dest, Capacity < 0 ? 0 : Capacity};
    if (!Format) return 0;

    const CharType* Cursor = Format;
    while (*Cursor) {
        if (*Cursor != '%') {
            // Copy the literal run up to the next conversion.
            const CharType* RunEnd = Cursor;
            while (*RunEnd && *RunEnd != '%') ++RunEnd;
            const int64 RunLength = RunEnd - Cursor;
            if (Sink.Length + RunLength <= Sink.Capacity) {
                FMemoryOps::Memcpy(Sink.Dest + Sink.Length, Cursor, SIZE_T(RunLength) * sizeof(CharType));
                Sink.Length += RunLength;
            } else {
                for (const CharType* Char = Cursor; Char < RunEnd; ++Char) Sink.Put(*Char);
            }
            Cursor = RunEnd;
            continue;
        }

        const CharType* const SpecStart = Cursor++;
        if (*Cursor == '%') {
            Sink.Put(CharType('%'));
            ++Cursor;
            continue;
        }

        FConversion Conv;
        for (;; ++Cursor) {
            const CharType Char = *Cursor;
            if (Char == '-') Conv.Flags |= Flag_Left;
            else if (Char == '+') Conv.Flags |= Flag_Plus;
            else if (Char == ' ') Conv.Flags |= Flag_Space;
            else if (Char == '#') Conv.Flags |= Flag_Alternate;
            else if (Char == '0') Conv.Flags |= Flag_Zero;
            else break;
        }
        if (*Cursor == '*') {
            int32 Width = va_arg(Args, int);
            if (Width < 0) {
                Conv.Flags |= Flag_Left;
                Width = Width == INT32_MIN ? INT32_MAX : -Width;
            }
            Conv.Width = Width;
            ++Cursor;
        } else {
            int64 Width = 0;
            for (; *Cursor >= '0' && *Cursor <= '9'; ++Cursor) Width = Width < 100000000 ? Width * 10 + (*Cursor - '0') : Width;
            Conv.Width = int32(Width);
        }
        if (*Cursor == '.') {
            ++Cursor;
            if (*Cursor == '*') {
                const int32 Precision = va_arg(Args, int);
                Conv.Precision = Precision < 0 ? -1 : Precision;
                ++Cursor;
            } else {
                int64 Precision = 0;
                for (; *Cursor >= '0' && *Cursor <= '9'; ++Cursor) Precision = Precision < 100000000 ? Precision * 10 + (*Cursor - '0') : Precision;
                Conv.Precision = int32(Precision);
            }
        }

        // Size prefixes. 'l' is 32-bit for integers, as on Windows (a 64-bit long passed by a
        // caller here still reads correctly while its value fits in 32 bits).
        switch (*Cursor) {
        case 'h':
            ++Cursor;
            if (*Cursor == 'h') {
                ++Cursor;
                Conv.Size = EArgSize::Char;
            } else {
                Conv.Size = EArgSize::Short;
            }
            break;
        case 'l':
            ++Cursor;
            if (*Cursor == 'l') {
                ++Cursor;
                Conv.Size = EArgSize::LongLong;
            } else {
                Conv.Size = EArgSize::Long;
            }
            break;
        case 'w':
            ++Cursor;
            Conv.Size = EArgSize::Wide;
            break;
        case 'L':
            ++Cursor;
            Conv.Size = EArgSize::LongDouble;
            break;
        case 'q':
        case 'j':
        case 'z':
        case 't':
            ++Cursor;
            Conv.Size = EArgSize::LongLong;
            break;
        case 'I':
            if (Cursor[1] == '6' && Cursor[2] == '4') {
                Cursor += 3;
                Conv.Size = EArgSize::LongLong;
            } else if (Cursor[1] == '3' && Cursor[2] == '2') {
                Cursor += 3;
                Conv.Size = EArgSize::Long;
            } else {
                ++Cursor;
                Conv.Size = EArgSize::LongLong; // pointer-sized
            }
            break;
        default:
            break;
        }

        const CharType Conversion = *Cursor;
        if (Conversion) ++Cursor;
        switch (Conversion) {
        case 'd':
        case 'i': {
            int64 Value;
            switch (Conv.Size) {
            case EArgSize::LongLong: Value = va_arg(Args, long long); break;
            case EArgSize::Short: Value = short(va_arg(Args, int)); break;
            case EArgSize::Char: Value = (signed char)(va_arg(Args, int)); break;
            default: Value = va_arg(Args, int); break;
            }
            const bool bNegative = Value < 0;
            const uint64 Magnitude = bNegative ? uint64(0) - uint64(Value) : uint64(Value);
            WriteInteger(Sink, Conv, Magnitude, bNegative, true, 10, false);
            break;
        }
        case 'u':
        case 'x':
        case 'X':
        case 'o': {
            uint64 Value;
            switch (Conv.Size) {
            case EArgSize::LongLong: Value = va_arg(Args, unsigned long long); break;
            case EArgSize::Short: Value = (unsigned short)(va_arg(Args, unsigned int)); break;
            case EArgSize::Char: Value = (unsigned char)(va_arg(Args, unsigned int)); break;
            default: Value = va_arg(Args, unsigned int); break;
            }
            const uint32 Base = Conversion == 'u' ? 10 : Conversion == 'o' ? 8 : 16;
            WriteInteger(Sink, Conv, Value, false, false, Base, Conversion == 'X');
            break;
        }
        case 'p': {
            // Windows prints pointers as 16 upper-case hex digits without a prefix.
            const uint64 Value = uint64(reinterpret_cast<UPTRINT>(va_arg(Args, void*)));
            FConversion PointerConv;
            PointerConv.Flags = Conv.Flags & Flag_Left;
            PointerConv.Width = Conv.Width;
            PointerConv.Precision = 16;
            WriteInteger(Sink, PointerConv, Value, false, false, 16, true);
            break;
        }
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
        case 'a':
        case 'A': {
            if (Conv.Size == EArgSize::LongDouble) {
                WriteFloat(Sink, Conv, char(Conversion), 0.0, va_arg(Args, long double));
            } else {
                WriteFloat(Sink, Conv, char(Conversion), va_arg(Args, double), 0.0L);
            }
            break;
        }
        case 'c':
        case 'C': {
            const int Value = va_arg(Args, int);
            const int64 Padding = Conv.Width > 1 ? Conv.Width - 1 : 0;
            if (!(Conv.Flags & Flag_Left)) Sink.PutRepeat(CharType(' '), Padding);
            if (IsNarrowArgument(bWide, Conversion == 'C', Conv.Size)) {
                const ANSICHAR Char = ANSICHAR(Value);
                if (sizeof(CharType) == 1 || uint8(Char) < 128) Sink.Put(CharType(uint8(Char)));
                else CStringConversion::Convert<CharType>(&Char, 1, 1, [&Sink](CharType Unit) { Sink.Put(Unit); });
            } else {
                const TCHAR Char = TCHAR(Value);
                if (sizeof(CharType) == 2 || Char < 128) Sink.Put(CharType(Char));
                else CStringConversion::Convert<CharType>(&Char, 1, 3, [&Sink](CharType Unit) { Sink.Put(Unit); });
            }
            if (Conv.Flags & Flag_Left) Sink.PutRepeat(CharType(' '), Padding);
            break;
        }
        case 's':
        case 'S': {
            if (IsNarrowArgument(bWide, Conversion == 'S', Conv.Size)) WriteText(Sink, Conv, va_arg(Args, const ANSICHAR*));
            else WriteText(Sink, Conv, va_arg(Args, const TCHAR*));
            break;
        }
        case 'n':
            // Writing the count through a pointer lets a format string write memory; it is
            // refused (as the Windows run time does by default) and the argument skipped.
            (void)va_arg(Args, void*);
            break;
        default:
            // Not a conversion: the text is kept as written and no argument is read.
            for (const CharType* Char = SpecStart; Char < Cursor; ++Char) Sink.Put(*Char);
            break;
        }
    }
    return Sink.Length;
}

// Length of the cut text without a trailing partial character (the first half of a surrogate
// pair, or an incomplete UTF-8 sequence).
template <typename CharType>
int64 WholeCharacterLength(const CharType* Text, int64 Length) {
    if constexpr (sizeof(CharType) == 2) {
        return (Length > 0 && Text[Length - 1] >= 0xD800 && Text[Length - 1] <= 0xDBFF) ? Length - 1 : Length;
    } else {
        for (int64 Back = 1; Back <= 3 && Back <= Length; ++Back) {
            const uint8 Byte = uint8(Text[Length - Back]);
            if ((Byte & 0xC0) == 0x80) continue;
            if (Byte < 0xC0) return Length;
            const int64 Needed = Byte >= 0xF0 ? 4 : Byte >= 0xE0 ? 3 : 2;
            return Needed > Back ? Length - Back : Length;
        }
        return Length;
    }
}

template <typename CharType>
int32 FormatIntoImpl(CharType* Dest, int32 DestSize, const CharType* Format, va_list Args) {
    if (!Dest || DestSize <= 0) return -1;
    const int64 Capacity = int64(DestSize) - 1;
    const int64 Length = FormatImpl(Dest, Capacity, Format, Args);
    if (Length <= Capacity) {
        Dest[Length] = 0;
        return int32(Length);
    }
    Dest[WholeCharacterLength(Dest, Capacity)] = 0;
    return -1;
}

// Integer text in the manner of wcstoull: returns the magnitude saturated at UINT64_MAX.
template <typename CharType>
uint64 ParseInteger(const CharType* String, CharType** End, int32 Base, bool& bOutNegative, bool& bOutOverflow) {
    bOutNegative = false;
    bOutOverflow = false;
    if (End) *End = const_cast<CharType*>(String);
    if (!String || Base < 0 || Base == 1 || Base > 36) return 0;

    const CharType* Cursor = String;
    while (TChar<CharType>::IsWhitespace(*Cursor)) ++Cursor;
    if (*Cursor == '-' || *Cursor == '+') {
        bOutNegative = *Cursor == '-';
        ++Cursor;
    }
    const bool bHexPrefix = Cursor[0] == '0' && (Cursor[1] == 'x' || Cursor[1] == 'X');
    if (Base == 0) Base = bHexPrefix ? 16 : Cursor[0] == '0' ? 8 : 10;
    if (Base == 16 && bHexPrefix) {
        // "0x" counts only when a hex digit follows; otherwise the "0" alone is the number.
        const uint32 Next = uint32(std::make_unsigned_t<CharType>(Cursor[2]));
        if ((Next >= '0' && Next <= '9') || (Next >= 'a' && Next <= 'f') || (Next >= 'A' && Next <= 'F')) Cursor += 2;
    }

    uint64 Value = 0;
    const CharType* DigitsStart = Cursor;
    for (;; ++Cursor) {
        const uint32 Char = uint32(std::make_unsigned_t<CharType>(*Cursor));
        uint32 Digit;
        if (Char >= '0' && Char <= '9') Digit = Char - '0';
        else if (Char >= 'a' && Char <= 'z') Digit = Char - 'a' + 10;
        else if (Char >= 'A' && Char <= 'Z') Digit = Char - 'A' + 10;
        else break;
        if (Digit >= uint32(Base)) break;
        if (!bOutOverflow) {
            if (Value > (UINT64_MAX - Digit) / uint64(Base)) {
                bOutOverflow = true;
                Value = UINT64_MAX;
            } else {
                Value = Value * uint64(Base) + Digit;
            }
        }
    }
    if (Cursor == DigitsStart) {
        bOutNegative = false;
        return 0; // no digits: End stays at String
    }
    if (End) *End = const_cast<CharType*>(Cursor);
    return Value;
}

template <typename CharType>
int64 ParseSigned(const CharType* String, CharType** End, int32 Base, int64 Min, int64 Max) {
    bool bNegative, bOverflow;
    const uint64 Magnitude = ParseInteger(String, End, Base, bNegative, bOverflow);
    if (bNegative) return Magnitude > uint64(0) - uint64(Min) ? Min : int64(uint64(0) - Magnitude);
    return Magnitude > uint64(Max) ? Max : int64(Magnitude);
}

template <typename CharType>
double ParseDouble(const CharType* String) {
    if (!String) return 0.0;
    while (TChar<CharType>::IsWhitespace(*String)) ++String;
    // Copy the run of characters a number can be made of into 8-bit text for strtod.
    int32 Length = 0;
    for (;; ++Length) {
        const uint32 Char = uint32(std::make_unsigned_t<CharType>(String[Length]));
        const bool bNumberChar = (Char >= '0' && Char <= '9') || (Char >= 'a' && Char <= 'z') || (Char >= 'A' && Char <= 'Z') ||
                                 Char == '+' || Char == '-' || Char == '.' || Char == '(' || Char == ')' || Char == '_';
        if (!bNumberChar) break;
    }
    char Stack[128];
    char* Buffer = Length < int32(sizeof(Stack)) ? Stack : static_cast<char*>(FMemoryOps::Malloc(SIZE_T(Length) + 1));
    for (int32 Index = 0; Index < Length; ++Index) Buffer[Index] = char(String[Index]);
    Buffer[Length] = 0;
    static locale_t const CLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    const double Result = strtod_l(Buffer, nullptr, CLocale);
    if (Buffer != Stack) FMemoryOps::Free(Buffer);
    return Result;
}

template <typename CharType>
bool TextEqualsNoCase(const CharType* Text, const char* Word) {
    for (;; ++Text, ++Word) {
        if (TChar<CharType>::ToLower(*Text) != CharType(TChar<ANSICHAR>::ToLower(*Word))) return false;
        if (!*Word) return true;
    }
}

// Whole-text equality with a localised word, both sides lower-cased character by character.
template <typename CharType>
bool TextEqualsLocalizedNoCase(const CharType* Text, const FText& Word) {
    const FString& Display = Word.ToString();
    const TCHAR* WordChars = *Display;
    for (;; ++Text, ++WordChars) {
        if (TChar<TCHAR>::ToLower(TCHAR(*Text)) != TChar<TCHAR>::ToLower(*WordChars)) return false;
        if (!*WordChars) return true;
    }
}

// The localised words for true, yes, false and no; their display strings follow the current
// culture's translations. Made on first use: a text needs the localisation table, which must not
// be asked for before the allocator and the table exist.
struct FLocalizedBoolWords {
    FText True = FText::CreateLocalizedLiteral(u"True", u"Core", u"True");
    FText Yes = FText::CreateLocalizedLiteral(u"Yes", u"Core", u"Yes");
    FText False = FText::CreateLocalizedLiteral(u"False", u"Core", u"False");
    FText No = FText::CreateLocalizedLiteral(u"No", u"Core", u"No");

    static const FLocalizedBoolWords& Get() {
        static const FLocalizedBoolWords Words;
        return Words;
    }
};

} // namespace

// Reads whole aligned 8-byte words, which may extend past the terminator but never past its
// page; address checking would flag those bytes, so it is off here.
__attribute__((no_sanitize("address"))) int32 CStringDetail::StrlenWide(const TCHAR* String) {
    const TCHAR* Cursor = String;
    // One character at a time up to an 8-byte boundary (a misaligned text never reaches one
    // and is read entirely this way).
    while (UPTRINT(Cursor) & 7) {
        if (!*Cursor) return int32(Cursor - String);
        ++Cursor;
    }
    for (;; Cursor += 4) {
        uint64 Word;
        __builtin_memcpy(&Word, Cursor, sizeof(Word));
        // Non-zero exactly when one of the four 16-bit lanes is zero.
        if ((Word - 0x0001000100010001ull) & ~Word & 0x8000800080008000ull) break;
    }
    while (*Cursor) ++Cursor;
    return int32(Cursor - String);
}

int64 CStringDetail::FormatCore(TCHAR* Dest, int64 Capacity, const TCHAR* Format, va_list Args) {
    return FormatImpl(Dest, Capacity, Format, Args);
}
int64 CStringDetail::FormatCore(ANSICHAR* Dest, int64 Capacity, const ANSICHAR* Format, va_list Args) {
    return FormatImpl(Dest, Capacity, Format, Args);
}

template <typename T>
int32 TCString<T>::FormatIntoV(T* Dest, int32 DestSize, const T* Format, va_list Args) {
    return FormatIntoImpl(Dest, DestSize, Format, Args);
}

template <typename T>
int32 TCString<T>::FormatIntoUnchecked(T* Dest, int32 DestSize, const T* Format, ...) {
    va_list Args;
    va_start(Args, Format);
    const int32 Result = FormatIntoImpl(Dest, DestSize, Format, Args);
    va_end(Args);
    return Result;
}

template <typename T>
int32 TCString<T>::Atoi(const T* String) {
    return int32(ParseSigned(String, static_cast<T**>(nullptr), 10, INT32_MIN, INT32_MAX));
}

template <typename T>
int64 TCString<T>::Atoi64(const T* String) {
    return ParseSigned(String, static_cast<T**>(nullptr), 10, INT64_MIN, INT64_MAX);
}

template <typename T>
float TCString<T>::Atof(const T* String) {
    return float(ParseDouble(String));
}

template <typename T>
double TCString<T>::Atod(const T* String) {
    return ParseDouble(String);
}

template <typename T>
int32 TCString<T>::Strtoi(const T* String, T** End, int32 Base) {
    return int32(ParseSigned(String, End, Base, INT32_MIN, INT32_MAX));
}

template <typename T>
int64 TCString<T>::Strtoi64(const T* String, T** End, int32 Base) {
    return ParseSigned(String, End, Base, INT64_MIN, INT64_MAX);
}

template <typename T>
uint64 TCString<T>::Strtoui64(const T* String, T** End, int32 Base) {
    bool bNegative, bOverflow;
    const uint64 Magnitude = ParseInteger(String, End, Base, bNegative, bOverflow);
    if (bOverflow) return UINT64_MAX;
    return bNegative ? uint64(0) - Magnitude : Magnitude;
}

template <typename T>
bool TCString<T>::ToBool(const T* String) {
    static const T Empty[] = {0};
    if (!String) String = Empty;
    // The true side is tested first, so a translation that equals an English word of the other
    // meaning reads as true.
    if (TextEqualsNoCase(String, "True") || TextEqualsNoCase(String, "Yes") || TextEqualsNoCase(String, "On")) return true;
    if (*String && !TChar<T>::IsDigit(*String)) {
        const FLocalizedBoolWords& Words = FLocalizedBoolWords::Get();
        if (TextEqualsLocalizedNoCase(String, Words.True) || TextEqualsLocalizedNoCase(String, Words.Yes)) return true;
        if (TextEqualsNoCase(String, "False") || TextEqualsNoCase(String, "No") || TextEqualsNoCase(String, "Off")) return false;
        if (TextEqualsLocalizedNoCase(String, Words.False) || TextEqualsLocalizedNoCase(String, Words.No)) return false;
    }
    return Atoi(String) != 0;
}

template <typename T>
bool TCString<T>::IsNumeric(const T* String) {
    if (!String) return true;
    if (*String == '-' || *String == '+') ++String;
    bool bHasDot = false;
    for (; *String; ++String) {
        if (*String == '.') {
            if (bHasDot) return false;
            bHasDot = true;
        } else if (!TChar<T>::IsDigit(*String)) {
            return false;
        }
    }
    return true;
}

namespace CStringDetail {
// 255 blanks and the terminator, filled at compile time so that text export may indent before
// any start-up code has run.
template <typename T>
struct TSpaces {
    static constexpr int32 MaxSpaces = 255;
    T Chars[MaxSpaces + 1];
    constexpr TSpaces() : Chars{} {
        for (int32 Index = 0; Index < MaxSpaces; ++Index) Chars[Index] = T(' ');
    }
};
constexpr TSpaces<TCHAR> GSpacesWide;
constexpr TSpaces<ANSICHAR> GSpacesAnsi;
} // namespace CStringDetail

template <typename T>
const T* TCString<T>::Spc(int32 NumSpaces) {
    constexpr int32 MaxSpaces = CStringDetail::TSpaces<T>::MaxSpaces;
    checkf(NumSpaces >= 0 && NumSpaces <= MaxSpaces, TEXT("Spc: %d blanks asked, at most %d available"), NumSpaces,
           MaxSpaces);
    if constexpr (sizeof(T) == 1) {
        return CStringDetail::GSpacesAnsi.Chars + MaxSpaces - NumSpaces;
    } else {
        return CStringDetail::GSpacesWide.Chars + MaxSpaces - NumSpaces;
    }
}

template struct TCString<TCHAR>;
template struct TCString<ANSICHAR>;
