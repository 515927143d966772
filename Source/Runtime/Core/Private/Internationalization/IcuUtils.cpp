/*
 * Converts text between engine strings and ICU strings, which are both UTF-16. Each direction
 * first scans for unpaired surrogates. Text without any is copied unit for unit straight into the
 * other side's buffer; only text with one goes through ICU's "UTF-16LE" converter, which is opened
 * and closed on each call. The value-returning forms wrap the in-place ones, and appending uses
 * the same scan before falling back to a full conversion into a temporary string.
 */
#include "IcuUtils.h"

#include "HAL/MemoryOps.h"

#include <unicode/ucnv.h>

namespace IcuUtils {
namespace {

// Whether the units hold a surrogate without its partner. Only such text is changed by the
// "UTF-16LE" converter (it substitutes U+FFFD); everything else crosses unchanged, so a plain
// copy gives the converter's result without opening it.
bool HasUnpairedSurrogate(const char16_t* Units, int32 Count) {
    // Example: D83D DE00 is a pair and is skipped in one step; a lone DC00, or a D83D as the last
    // unit, returns true.
    for (int32 Index = 0; Index < Count; ++Index) {
        const char16_t Unit = Units[Index];
        if (Unit < 0xD800 || Unit > 0xDFFF) continue;
        if (Unit <= 0xDBFF && Index + 1 < Count && Units[Index + 1] >= 0xDC00 && Units[Index + 1] <= 0xDFFF) {
            ++Index;
            continue;
        }
        return true;
    }
    return false;
}

} // namespace

void ConvertToIcuString(const FString& Source, icu::UnicodeString& Destination, bool bNullTerminate) {
    const int32 Length = Source.Len();
    if (Length == 0) {
        Destination.remove();
        return;
    }
    const char16_t* Units = *Source;
    if (!HasUnpairedSurrogate(Units, Length)) {
        // One unit more than the text is requested so the optional zero fits;
        // releaseBuffer(Length) then sets the length without counting it.
        char16_t* Buffer = Destination.getBuffer(Length + 1);
        if (!Buffer) return;
        FMemoryOps::Memcpy(Buffer, Units, SIZE_T(Length) * sizeof(char16_t));
        if (bNullTerminate) Buffer[Length] = 0;
        Destination.releaseBuffer(Length);
        return;
    }
    UErrorCode Status = U_ZERO_ERROR;
    UConverter* Converter = ucnv_open("UTF-16LE", &Status);
    if (!Converter || U_FAILURE(Status)) return;
    // A UTF-16 source never needs more units than it has; the extra one holds the zero.
    const int32 Capacity = Length * 2;
    char16_t* Buffer = Destination.getBuffer(Capacity + 1);
    if (Buffer) {
        Status = U_ZERO_ERROR;
        // The source is handed over as Length * 2 bytes. The count is clamped to the buffer so
        // that the zero written after it stays within the Capacity + 1 units reserved.
        int32 Converted = ucnv_toUChars(Converter, Buffer, Capacity, reinterpret_cast<const char*>(Units), Length * 2, &Status);
        if (Converted > Capacity) Converted = Capacity;
        if (Converted < 0) Converted = 0;
        if (bNullTerminate) Buffer[Converted] = 0;
        Destination.releaseBuffer(Converted);
    }
    ucnv_close(Converter);
}

icu::UnicodeString ConvertToIcuString(const FString& Source, bool bNullTerminate) {
    icu::UnicodeString Result;
    ConvertToIcuString(Source, Result, bNullTerminate);
    return Result;
}

void ConvertFromIcuString(const icu::UnicodeString& Source, FString& Destination) {
    const int32 Length = Source.length();
    if (Length == 0) {
        Destination.Empty();
        return;
    }
    const char16_t* Units = Source.getBuffer();
    TArray<TCHAR>& Chars = Destination.GetCharArray();
    if (Units && !HasUnpairedSurrogate(Units, Length)) {
        // Length + 1 leaves room for the trailing zero that FString's array expects.
        Chars.SetNum(Length + 1, false);
        FMemoryOps::Memcpy(Chars.GetData(), Units, SIZE_T(Length) * sizeof(char16_t));
        Chars[Length] = 0;
        return;
    }
    UErrorCode Status = U_ZERO_ERROR;
    UConverter* Converter = ucnv_open("UTF-16LE", &Status);
    if (!Converter || U_FAILURE(Status)) return;
    // Room is sized from the converter's largest output per unit plus some slack. The array holds
    // half that many TCHARs, since each one is two bytes.
    const int32 CapacityBytes = int32(ucnv_getMaxCharSize(Converter)) * (Length + 10);
    Chars.SetNum(CapacityBytes / 2, false);
    Status = U_ZERO_ERROR;
    int32 Bytes = ucnv_fromUChars(Converter, reinterpret_cast<char*>(Chars.GetData()), CapacityBytes, Units, Length, &Status);
    if (Bytes < 0) Bytes = 0;
    int32 Converted = Bytes / 2;
    // The count is clamped to leave one slot for the zero, and the array is then shrunk to exactly
    // the characters plus that zero.
    if (Converted >= Chars.Num()) Converted = Chars.Num() - 1;
    Chars[Converted] = 0;
    Chars.SetNum(Converted + 1, false);
    ucnv_close(Converter);
}

FString ConvertFromIcuString(const icu::UnicodeString& Source) {
    FString Result;
    ConvertFromIcuString(Source, Result);
    return Result;
}

FString WidenIcuName(const char* Name) {
    FString Result;
    if (!Name || !*Name) return Result;
    int32 Length = 0;
    while (Name[Length]) ++Length;
    TArray<TCHAR>& Chars = Result.GetCharArray();
    Chars.SetNum(Length + 1, false);
    for (int32 Index = 0; Index < Length; ++Index) {
        const uint8 Byte = uint8(Name[Index]);
        // Example: the bytes 'e', 'n', 0xC3 widen to "en?".
        Chars[Index] = Byte > 127 ? u'?' : TCHAR(Byte);
    }
    Chars[Length] = 0;
    return Result;
}

} // namespace IcuUtils

namespace IcuUtils {
void AppendFromIcuString(const icu::UnicodeString& Source, FString& Destination) {
    const int32 Length = Source.length();
    if (Length == 0) return;
    const char16_t* Units = Source.getBuffer();
    if (Units && !HasUnpairedSurrogate(Units, Length)) {
        // The fast path appends straight from ICU's buffer, with no temporary FString.
        Destination.AppendChars(Units, Length);
        return;
    }
    FString Converted;
    ConvertFromIcuString(Source, Converted);
    Destination.Append(Converted);
}
} // namespace IcuUtils
