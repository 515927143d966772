#include "TextCultureSeam.h"

#include <unicode/uchar.h>
#include <unicode/ucol.h>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace TextCultureSeam {
namespace {

// One collator per strength, made once from the root rules. ICU's comparison functions only read
// the collator, so the objects are shared by every thread.
struct FRootCollators {
    UCollator* ByLevel[7] = {};

    FRootCollators() {
        static const UColAttributeValue Strengths[7] = {UCOL_DEFAULT, UCOL_PRIMARY, UCOL_SECONDARY, UCOL_TERTIARY,
                                                        UCOL_QUATERNARY, UCOL_IDENTICAL, UCOL_DEFAULT};
        for (int32 Index = 0; Index < 7; ++Index) {
            UErrorCode Status = U_ZERO_ERROR;
            ByLevel[Index] = ucol_open("", &Status);
            // Index 0 is the collator as the culture made it; 6 stands for any unknown level,
            // which asks for the default strength explicitly.
            if (ByLevel[Index] && Index != 0) {
                ucol_setAttribute(ByLevel[Index], UCOL_STRENGTH, Strengths[Index], &Status);
            }
        }
    }
    ~FRootCollators() {
        for (UCollator* Collator : ByLevel) {
            if (Collator) ucol_close(Collator);
        }
    }
};

} // namespace

bool IsWhitespace(TCHAR Char) {
    return u_isWhitespace(UChar32(Char)) != 0;
}

int32 Compare(const FString& A, const FString& B, ETextComparisonLevel::Type Level) {
    static FRootCollators Collators;
    const int32 Index = (Level >= ETextComparisonLevel::Default && Level <= ETextComparisonLevel::Identical) ? int32(Level) : 6;
    const UCollator* Collator = Collators.ByLevel[Index];
    if (!Collator) {
        // No collation data at all: fall back to the ordinal order so sorting stays total.
        const int32 Ordinal = A.Compare(B, ESearchCase::CaseSensitive);
        return Ordinal < 0 ? -1 : (Ordinal > 0 ? 1 : 0);
    }
    return int32(ucol_strcoll(Collator, reinterpret_cast<const UChar*>(*A), A.Len(), reinterpret_cast<const UChar*>(*B),
                              B.Len()));
}

namespace {

// Digit limits applied to the integer part of a plain decimal text: padded with zeros up to the
// minimum, and only the last Maximum digits kept above it.
void AppendIntegerDigits(FString& Out, const char* Digits, int32 Count, const FNumberFormatOptions& Options) {
    const int32 Minimum = Options.MinimumIntegralDigits < 0 ? 0 : Options.MinimumIntegralDigits;
    const int32 Maximum = Options.MaximumIntegralDigits < 0 ? 0 : Options.MaximumIntegralDigits;
    // Leading zeros of "0" count as no digits once padding decides.
    if (Count == 1 && Digits[0] == '0') Count = Minimum > 0 ? 1 : 0;
    for (int32 Pad = Count; Pad < Minimum && Pad < Maximum; ++Pad) Out.AppendChar(u'0');
    const int32 First = Count > Maximum ? Count - Maximum : 0;
    for (int32 Index = First; Index < Count; ++Index) Out.AppendChar(TCHAR(Digits[Index]));
}

void AppendUnsigned(FString& Out, uint64 Magnitude, bool bNegative, const FNumberFormatOptions& Options) {
    char Digits[24];
    const int32 Count = std::snprintf(Digits, sizeof(Digits), "%llu", static_cast<unsigned long long>(Magnitude));
    if (bNegative) Out.AppendChar(u'-');
    AppendIntegerDigits(Out, Digits, Count, Options);
    for (int32 Index = 0; Index < Options.MinimumFractionalDigits; ++Index) {
        if (Index == 0) Out.AppendChar(u'.');
        Out.AppendChar(u'0');
    }
}

void AppendFloating(FString& Out, double Value, const FNumberFormatOptions& Options) {
    if (std::isnan(Value)) {
        Out.Append(u"NaN");
        return;
    }
    if (std::isinf(Value)) {
        Out.Append(Value < 0 ? u"-\u221E" : u"\u221E");
        return;
    }
    int32 MaxFraction = Options.MaximumFractionalDigits < 0 ? 0 : (Options.MaximumFractionalDigits > 40 ? 40 : Options.MaximumFractionalDigits);
    int32 MinFraction = Options.MinimumFractionalDigits < 0 ? 0 : Options.MinimumFractionalDigits;
    if (MinFraction > MaxFraction) MinFraction = MaxFraction; // the maximum wins
    // Rounded to nearest at the maximum fraction digits; the largest doubles need 309 integer
    // digits.
    char Buffer[400];
    const int32 Length = std::snprintf(Buffer, sizeof(Buffer), "%.*f", MaxFraction, std::fabs(Value));
    const char* Point = static_cast<const char*>(std::memchr(Buffer, '.', size_t(Length)));
    const int32 IntegerCount = Point ? int32(Point - Buffer) : Length;
    int32 FractionCount = Point ? Length - IntegerCount - 1 : 0;
    while (FractionCount > MinFraction && Point[FractionCount] == '0') --FractionCount;
    bool bAllZero = true;
    for (int32 Index = 0; Index < Length; ++Index) {
        if (Buffer[Index] >= '1' && Buffer[Index] <= '9') bAllZero = false;
    }
    if (std::signbit(Value) && !bAllZero) Out.AppendChar(u'-');
    AppendIntegerDigits(Out, Buffer, IntegerCount, Options);
    if (FractionCount > 0) {
        Out.AppendChar(u'.');
        for (int32 Index = 1; Index <= FractionCount; ++Index) Out.AppendChar(TCHAR(Point[Index]));
    }
}

} // namespace

void AppendNumber(FString& Out, const FTextArgValue& Value, const FNumberFormatOptions* Options, const FCulturePtr& Culture) {
    // Every culture formats as the invariant one until culture objects exist: no grouping
    // (the invariant culture has none) and a point before the fraction.
    (void)Culture;
    static const FNumberFormatOptions Defaults;
    const FNumberFormatOptions& Used = Options ? *Options : Defaults;
    switch (Value.GetType()) {
        case ETextArgType::Int: {
            const int64 Signed = Value.GetIntValue();
            const uint64 Magnitude = Signed < 0 ? uint64(0) - uint64(Signed) : uint64(Signed);
            AppendUnsigned(Out, Magnitude, Signed < 0, Used);
            break;
        }
        case ETextArgType::UInt: AppendUnsigned(Out, Value.GetUIntValue(), false, Used); break;
        case ETextArgType::Float: AppendFloating(Out, double(Value.GetFloatValue()), Used); break;
        case ETextArgType::Double: AppendFloating(Out, Value.GetDoubleValue(), Used); break;
        default: break;
    }
}

FCulturePtr GetInvariantCulture() {
    return FCulturePtr();
}

FString GetCultureName(const FCulturePtr& Culture) {
    // No culture object can exist before the culture services do, so only null reaches here.
    check(!Culture.IsValid());
    return FString();
}

FCulturePtr FindCulture(const FString& Name) {
    (void)Name;
    return FCulturePtr();
}

} // namespace TextCultureSeam
