/*
 * Answers culture-name questions through ICU's C locale functions. Every entry point narrows the
 * engine string into a fixed 8-bit buffer and lets ICU canonicalize it. HasCultureData opens ICU's
 * resource bundle for that canonical form. GetPrioritizedNames splits the canonical form into
 * language, script and country, then rebuilds the shorter names from those parts.
 */
#include "Internationalization/LocalizationCultureNames.h"

#include <unicode/uloc.h>
#include <unicode/ures.h>

namespace LocalizationCultureNames {
namespace {

// ICU's plain functions take 8-bit names; a character above 127 becomes '?'.
void Narrow(const FString& Name, char (&Out)[ULOC_FULLNAME_CAPACITY]) {
    int32 Length = 0;
    for (const TCHAR Char : Name) {
        // Stops one short of the buffer's end so the zero always fits; a longer name is cut off
        // there.
        if (Length + 1 >= int32(sizeof(Out))) break;
        Out[Length++] = Char < 0x80 ? char(Char) : '?';
    }
    Out[Length] = 0;
}

// One part of a locale name through an ICU getter; empty on any failure.
template <typename FunctionType>
FString LocalePart(FunctionType Function, const char* Locale) {
    char Buffer[ULOC_FULLNAME_CAPACITY] = {};
    UErrorCode Status = U_ZERO_ERROR;
    const int32_t Length = Function(Locale, Buffer, int32_t(sizeof(Buffer)), &Status);
    if (U_FAILURE(Status) || Length <= 0 || Length >= int32_t(sizeof(Buffer))) return FString();
    return FString(Buffer);
}

} // namespace

FString Canonicalize(const FString& Name) {
    char Narrowed[ULOC_FULLNAME_CAPACITY];
    Narrow(Name, Narrowed);
    char Canonical[64] = {};
    UErrorCode Status = U_ZERO_ERROR;
    const int32_t Length = uloc_canonicalize(Narrowed, Canonical, int32_t(sizeof(Canonical)), &Status);
    // A form that does not fit is not one ICU could take back either.
    if (U_FAILURE(Status) || Length <= 0 || Length >= int32_t(sizeof(Canonical))) return FString();
    return FString(Canonical);
}

bool HasCultureData(const FString& Name) {
    char Locale[ULOC_FULLNAME_CAPACITY];
    Narrow(Canonicalize(Name), Locale);
    UErrorCode Status = U_ZERO_ERROR;
    UResourceBundle* Bundle = ures_open(nullptr, Locale, &Status);
    if (!Bundle) return false;
    // A fall-back to a parent locale is only a warning, so it still counts as the culture's own
    // data; only ICU's default-locale warning does not.
    const bool bOwnData = U_SUCCESS(Status) && Status != U_USING_DEFAULT_WARNING;
    ures_close(Bundle);
    return bOwnData;
}

TArray<FString> GetPrioritizedNames(const FString& Name) {
    char Locale[ULOC_FULLNAME_CAPACITY];
    Narrow(Canonicalize(Name), Locale);
    const FString Language = LocalePart(&uloc_getLanguage, Locale);
    const FString Script = LocalePart(&uloc_getScript, Locale);
    const FString Country = LocalePart(&uloc_getCountry, Locale);
    TArray<FString> Names;
    // Example: "zh-Hans-CN" canonicalizes to zh_Hans_CN and gives zh_Hans_CN, zh_CN, zh_Hans, zh
    // in that order.
    if (!Script.IsEmpty() && !Country.IsEmpty()) Names.Add(FString::Printf(u"%s_%s_%s", *Language, *Script, *Country));
    if (!Country.IsEmpty()) Names.Add(FString::Printf(u"%s_%s", *Language, *Country));
    if (!Script.IsEmpty()) Names.Add(FString::Printf(u"%s_%s", *Language, *Script));
    Names.Add(Language);
    return Names;
}

} // namespace LocalizationCultureNames
