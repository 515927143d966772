/*
 * Exposes FText conversions, comparisons, localization lookup and trimming to script, and
 * registers the natives whose parameters the reflection system can already describe. Each native
 * is a thin wrapper that forwards its arguments to FText; the number natives first turn their
 * arguments into FNumberFormatOptions, and the three date-time natives share one zone string. The
 * float, currency, percent, date, timespan and Format natives are defined here but left out of the
 * registration block. No state is kept between calls apart from the function-local zone string.
 */
#include "ScriptLibraries/DeroreTextLibrary.h"

#include "UObject/BoolProperty.h"
#include "UObject/NativeClass.h"
#include "UObject/NumericProperty.h"
#include "UObject/StrProperty.h"

// The strings after the flags name the native's parameters in order: Conv_IntToText gets four
// names for its four parameters, and GetEmptyText gets none because it takes none.
IMPLEMENT_OBJECT_CLASS(UDeroreTextLibrary, u"/Script/Engine", CLF_None) {
    // Every registered native gets these same flags, so each can be called from script and is
    // public.
    constexpr uint32 Flags = FNF_ScriptCallable | FNF_Public;
    using T = UDeroreTextLibrary;
    // Natives taking rounding modes, dates or argument arrays are described once those have
    // reflected parameter kinds.
    Builder.Function<&T::Conv_BoolToText>(u"Conv_BoolToText", Flags, u"InBool");
    Builder.Function<&T::Conv_ByteToText>(u"Conv_ByteToText", Flags, u"Value");
    Builder.Function<&T::Conv_IntToText>(u"Conv_IntToText", Flags, u"Value", u"bUseGrouping", u"MinimumIntegralDigits", u"MaximumIntegralDigits");
    Builder.Function<&T::Conv_NameToText>(u"Conv_NameToText", Flags, u"InName");
    Builder.Function<&T::Conv_StringToText>(u"Conv_StringToText", Flags, u"InString");
    Builder.Function<&T::Conv_TextToString>(u"Conv_TextToString", Flags, u"InText");
    Builder.Function<&T::EqualEqual_TextText>(u"EqualEqual_TextText", Flags, u"A", u"B");
    Builder.Function<&T::NotEqual_TextText>(u"NotEqual_TextText", Flags, u"A", u"B");
    Builder.Function<&T::EqualEqual_IgnoreCase_TextText>(u"EqualEqual_IgnoreCase_TextText", Flags, u"A", u"B");
    Builder.Function<&T::NotEqual_IgnoreCase_TextText>(u"NotEqual_IgnoreCase_TextText", Flags, u"A", u"B");
    // OutText is filled by FText::FindText, and the returned bool tells whether an entry for
    // Namespace and Key was found.
    Builder.Function<&T::FindTextInLocalizationTable>(u"FindTextInLocalizationTable", Flags, u"Namespace", u"Key", u"OutText");
    Builder.Function<&T::GetEmptyText>(u"GetEmptyText", Flags);
    Builder.Function<&T::TextIsEmpty>(u"TextIsEmpty", Flags, u"InText");
    Builder.Function<&T::TextIsTransient>(u"TextIsTransient", Flags, u"InText");
    Builder.Function<&T::TextIsCultureInvariant>(u"TextIsCultureInvariant", Flags, u"InText");
    Builder.Function<&T::TextTrimPreceding>(u"TextTrimPreceding", Flags, u"InText");
    Builder.Function<&T::TextTrimTrailing>(u"TextTrimTrailing", Flags, u"InText");
    Builder.Function<&T::TextTrimPrecedingAndTrailing>(u"TextTrimPrecedingAndTrailing", Flags, u"InText");
}

namespace {

// The float, currency and percent natives all take the same six format arguments, and this helper
// copies them into a fresh options struct so those natives fill the fields identically.
FNumberFormatOptions MakeNumberOptions(ERoundingMode RoundingMode, bool bUseGrouping, int32 MinimumIntegralDigits, int32 MaximumIntegralDigits,
                                       int32 MinimumFractionalDigits, int32 MaximumFractionalDigits) {
    FNumberFormatOptions Options;
    Options.RoundingMode = RoundingMode;
    Options.bUseGrouping = bUseGrouping;
    Options.MinimumIntegralDigits = MinimumIntegralDigits;
    Options.MaximumIntegralDigits = MaximumIntegralDigits;
    Options.MinimumFractionalDigits = MinimumFractionalDigits;
    Options.MaximumFractionalDigits = MaximumFractionalDigits;
    return Options;
}

// Texts keep the clock time they are given: the script's date-times carry no zone.
const FString& UnknownTimeZone() {
    // The string is built on first use and the same reference is handed to the date, date-time and
    // time natives.
    static const FString Zone(u"Etc/Unknown");
    return Zone;
}

} // namespace

FText UDeroreTextLibrary::Conv_BoolToText(bool InBool) {
    // The words are localized literals in the namespace "Derore" under the keys True and False, so
    // a translation can replace them; "true" and "false" are the source strings.
    return InBool ? FText::CreateLocalizedLiteral(u"true", u"Derore", u"True") : FText::CreateLocalizedLiteral(u"false", u"Derore", u"False");
}

// A byte is at most 255, so grouping could never add a separator, and the default no-grouping
// options are used as they are.
FText UDeroreTextLibrary::Conv_ByteToText(uint8 Value) { return FText::AsNumber(Value, &FNumberFormatOptions::DefaultNoGrouping()); }

// Only grouping and the integral digit limits come from the caller; rounding and the fractional
// digit fields keep the FNumberFormatOptions defaults. For example, Value 7 with
// MinimumIntegralDigits 3 pads to "007".
FText UDeroreTextLibrary::Conv_IntToText(int32 Value, bool bUseGrouping, int32 MinimumIntegralDigits, int32 MaximumIntegralDigits) {
    FNumberFormatOptions Options;
    Options.bUseGrouping = bUseGrouping;
    Options.MinimumIntegralDigits = MinimumIntegralDigits;
    Options.MaximumIntegralDigits = MaximumIntegralDigits;
    // Options is a local, and its address is only used for the length of this call.
    return FText::AsNumber(Value, &Options);
}

FText UDeroreTextLibrary::Conv_FloatToText(float Value, ERoundingMode RoundingMode, bool bUseGrouping, int32 MinimumIntegralDigits,
                                           int32 MaximumIntegralDigits, int32 MinimumFractionalDigits, int32 MaximumFractionalDigits) {
    const FNumberFormatOptions Options = MakeNumberOptions(RoundingMode, bUseGrouping, MinimumIntegralDigits, MaximumIntegralDigits,
                                                           MinimumFractionalDigits, MaximumFractionalDigits);
    return FText::AsNumber(Value, &Options);
}

// CurrencyCode is passed through to FText::AsCurrency, which picks the currency symbol from it;
// the digit and rounding rules come from the same helper as the plain float native.
FText UDeroreTextLibrary::AsCurrency_Float(float Value, ERoundingMode RoundingMode, bool bUseGrouping, int32 MinimumIntegralDigits,
                                           int32 MaximumIntegralDigits, int32 MinimumFractionalDigits, int32 MaximumFractionalDigits,
                                           const FString& CurrencyCode) {
    const FNumberFormatOptions Options = MakeNumberOptions(RoundingMode, bUseGrouping, MinimumIntegralDigits, MaximumIntegralDigits,
                                                           MinimumFractionalDigits, MaximumFractionalDigits);
    return FText::AsCurrency(Value, CurrencyCode, &Options);
}

// The int32 overload of FText::AsCurrency is chosen here, but the fractional digit arguments are
// still applied through the same options.
FText UDeroreTextLibrary::AsCurrency_Integer(int32 Value, ERoundingMode RoundingMode, bool bUseGrouping, int32 MinimumIntegralDigits,
                                             int32 MaximumIntegralDigits, int32 MinimumFractionalDigits, int32 MaximumFractionalDigits,
                                             const FString& CurrencyCode) {
    const FNumberFormatOptions Options = MakeNumberOptions(RoundingMode, bUseGrouping, MinimumIntegralDigits, MaximumIntegralDigits,
                                                           MinimumFractionalDigits, MaximumFractionalDigits);
    return FText::AsCurrency(Value, CurrencyCode, &Options);
}

// FText::AsPercent treats Value as a fraction, so 0.25 is shown as 25 percent.
FText UDeroreTextLibrary::AsPercent_Float(float Value, ERoundingMode RoundingMode, bool bUseGrouping, int32 MinimumIntegralDigits,
                                          int32 MaximumIntegralDigits, int32 MinimumFractionalDigits, int32 MaximumFractionalDigits) {
    const FNumberFormatOptions Options = MakeNumberOptions(RoundingMode, bUseGrouping, MinimumIntegralDigits, MaximumIntegralDigits,
                                                           MinimumFractionalDigits, MaximumFractionalDigits);
    return FText::AsPercent(Value, &Options);
}

FText UDeroreTextLibrary::AsDate_DateTime(const FDateTime& InDateTime) {
    return FText::AsDate(InDateTime, EDateTimeStyle::Default, UnknownTimeZone());
}
FText UDeroreTextLibrary::AsDateTime_DateTime(const FDateTime& In) {
    return FText::AsDateTime(In, EDateTimeStyle::Default, EDateTimeStyle::Default, UnknownTimeZone());
}
FText UDeroreTextLibrary::AsTime_DateTime(const FDateTime& In) { return FText::AsTime(In, EDateTimeStyle::Default, UnknownTimeZone()); }
// No zone is passed because a timespan is a duration, not a clock time.
FText UDeroreTextLibrary::AsTimespan_Timespan(const FTimespan& InTimespan) { return FText::AsTimespan(InTimespan); }

FText UDeroreTextLibrary::Conv_NameToText(FName InName) { return FText::FromName(InName); }
FText UDeroreTextLibrary::Conv_StringToText(const FString& InString) { return FText::FromString(InString); }
// The returned string is the text's display string in the current culture.
FString UDeroreTextLibrary::Conv_TextToString(const FText& InText) { return InText.ToString(); }

// The NotEqual natives are exact negations of the matching EqualEqual natives, so each pair always
// gives opposite answers for the same A and B.
bool UDeroreTextLibrary::EqualEqual_TextText(const FText& A, const FText& B) { return A.IsEqualTo(B); }
bool UDeroreTextLibrary::NotEqual_TextText(const FText& A, const FText& B) { return !A.IsEqualTo(B); }
bool UDeroreTextLibrary::EqualEqual_IgnoreCase_TextText(const FText& A, const FText& B) { return A.IsEqualToIgnoringCase(B); }
bool UDeroreTextLibrary::NotEqual_IgnoreCase_TextText(const FText& A, const FText& B) { return !A.IsEqualToIgnoringCase(B); }

bool UDeroreTextLibrary::FindTextInLocalizationTable(const FString& Namespace, const FString& Key, FText& OutText) {
    return FText::FindText(Namespace, Key, OutText);
}

// InPattern is taken by value, and the arguments array is passed to FText::Format unchanged.
FText UDeroreTextLibrary::Format(FText InPattern, const TArray<FFormatTextArgument>& InArgs) { return FText::Format(InPattern, InArgs); }

FText UDeroreTextLibrary::GetEmptyText() { return FText::GetEmpty(); }
// Emptiness is decided by the display string, so a text that resolves to an empty string counts as
// empty.
bool UDeroreTextLibrary::TextIsEmpty(const FText& InText) { return InText.ToString().IsEmpty(); }
bool UDeroreTextLibrary::TextIsTransient(const FText& InText) { return InText.IsTransient(); }
bool UDeroreTextLibrary::TextIsCultureInvariant(const FText& InText) { return InText.IsCultureInvariant(); }
// The three trim natives return new texts, and InText is left unchanged.
FText UDeroreTextLibrary::TextTrimPreceding(const FText& InText) { return FText::TrimPreceding(InText); }
FText UDeroreTextLibrary::TextTrimTrailing(const FText& InText) { return FText::TrimTrailing(InText); }
FText UDeroreTextLibrary::TextTrimPrecedingAndTrailing(const FText& InText) { return FText::TrimPrecedingAndTrailing(InText); }
