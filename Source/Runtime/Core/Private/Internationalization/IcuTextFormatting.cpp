// Numbers, percentages, currency amounts, dates and times as texts, and the culture services of
// FText (collation, white space), all through the current or the given culture's ICU objects.
#include "Internationalization/Text.h"

#include "IcuCulture.h"
#include "IcuUtils.h"
#include "Internationalization/Culture.h"
#include "Internationalization/Internationalization.h"
#include "Internationalization/TextHistory.h"
#include "Misc/DateTime.h"
#include "Misc/Timespan.h"
#include "TextNumberFormatting.h"

#include <unicode/fmtable.h>
#include <unicode/uchar.h>

namespace IcuTextFormattingDetail {

// The explicit culture wins; otherwise the current culture is used, or null when no
// FInternationalization exists. In that case every caller below leaves the display string empty
// but still builds the history.
FCulturePtr ResolveCulture(const FCulturePtr& Culture) {
    if (Culture.IsValid()) return Culture;
    FInternationalization* Internationalization = FInternationalization::Get();
    return Internationalization ? Internationalization->GetCurrentCulture() : FCulturePtr();
}

// The ICU value of an argument: integers as 64-bit (an unsigned value keeps its bits, so one
// above the largest int64 shows as negative), floating values as double. False for a text.
bool ToFormattable(const FTextArgValue& Value, icu::Formattable& Out) {
    // Worked number: a UInt of 18446744073709551615 (all bits set) reaches ICU as -1. A Float is
    // widened to double before formatting, so it keeps only float precision.
    switch (Value.GetType()) {
        case ETextArgType::Int: Out.setInt64(Value.GetIntValue()); return true;
        case ETextArgType::UInt: Out.setInt64(int64(Value.GetUIntValue())); return true;
        case ETextArgType::Float: Out.setDouble(double(Value.GetFloatValue())); return true;
        case ETextArgType::Double: Out.setDouble(Value.GetDoubleValue()); return true;
        default: return false;
    }
}

// Nothing is appended when the formatter is null or the value is not numeric, so Out keeps
// whatever the caller already put in it.
void AppendFormatted(FString& Out, const icu::NumberFormat* Formatter, const FTextArgValue& Value) {
    icu::Formattable Number;
    if (!Formatter || !ToFormattable(Value, Number)) return;
    icu::UnicodeString Formatted;
    UErrorCode Status = U_ZERO_ERROR;
    Formatter->format(Number, Formatted, Status);
    IcuUtils::AppendFromIcuString(Formatted, Out);
}

// ICU's dates are milliseconds since 1970-01-01 00:00:00 UTC; whole seconds only, the fraction
// dropped toward 1970.
UDate ToIcuDate(const FDateTime& DateTime) {
    // Ticks are 100 ns, so 10,000,000 make a second. Example: 1970-01-01 00:00:01.5 is 15,000,000
    // ticks past TicksAt1970, which divides to 1 and gives 1000 ms. The same distance before 1970
    // gives -1 and so -1000 ms.
    constexpr int64 TicksAt1970 = 621355968000000000LL;
    return double((DateTime.GetTicks() - TicksAt1970) / 10000000) * 1000.0;
}

// The formatter carries its own pattern and time zone; a null formatter gives an empty string.
FString FormatDate(const FIcuCulture::FDateFormatterPtr& Formatter, const FDateTime& DateTime) {
    FString Result;
    if (!Formatter.IsValid()) return Result;
    icu::UnicodeString Formatted;
    Formatter->format(ToIcuDate(DateTime), Formatted);
    IcuUtils::ConvertFromIcuString(Formatted, Result);
    return Result;
}

} // namespace IcuTextFormattingDetail

using namespace IcuTextFormattingDetail;

// The display string and the history go into one text. The history keeps the inputs (value,
// options, the caller's culture) rather than the formatted string, and the text is flagged
// transient.
FText FText::MakeFormatted(FString&& Display, const TSharedRef<FTextHistory, ESPMode::ThreadSafe>& History) {
    return FText(MakeShared<FString, ESPMode::ThreadSafe>(std::move(Display)), History, ETextFlags::Transient);
}

void TextNumberFormatting::AppendNumber(FString& Out, const FTextArgValue& Value, const FNumberFormatOptions* Options,
                                        const FCulturePtr& Culture) {
    // Options may be null; it is passed unchanged to the culture's decimal formatter, which takes
    // its grouping and digit counts from it.
    const FCulturePtr Resolved = ResolveCulture(Culture);
    if (!Resolved.IsValid()) return;
    const FIcuCulture::FDecimalFormatterPtr Formatter = Resolved->GetIcuCulture().GetDecimalFormatter(Options);
    AppendFormatted(Out, Formatter.Get(), Value);
}

// ---- Culture services of texts ----

bool FText::IsWhitespace(TCHAR Char) {
    // Applies ICU's white-space property to one UTF-16 unit, so the character is judged on its
    // own, without the text around it.
    return u_isWhitespace(UChar32(Char)) != 0;
}

// Collates with the current culture, not with the culture any formatted text was made in. Both
// branches return only -1, 0 or 1.
int32 FText::Compare(const FText& Other, ETextComparisonLevel::Type ComparisonLevel) const {
    const FString& A = *DisplayString;
    const FString& B = *Other.DisplayString;
    const FCulturePtr Culture = ResolveCulture(FCulturePtr());
    // The collator is chosen by comparison level, so one culture can give different orders at
    // different levels.
    const FIcuCulture::FCollatorPtr Collator = Culture.IsValid() ? Culture->GetIcuCulture().GetCollator(ComparisonLevel) : nullptr;
    if (!Collator.IsValid()) {
        // No collation data at all: the ordinal order keeps sorting total.
        const int32 Ordinal = A.Compare(B, ESearchCase::CaseSensitive);
        // The ordinal difference is reduced to its sign so that callers see the same range as from
        // the collator.
        return Ordinal < 0 ? -1 : (Ordinal > 0 ? 1 : 0);
    }
    UErrorCode Status = U_ZERO_ERROR;
    // Lengths are passed explicitly, so the strings need no terminator. ICU's collation result is
    // already -1, 0 or 1, and the status is not consulted.
    return int32(Collator->compare(*A, A.Len(), *B, B.Len(), Status));
}

// ---- Numbers ----

FText FText::MakeNumber(const FTextArgValue& Value, const FNumberFormatOptions* Options, const FCulturePtr& TargetCulture) {
    FString Display;
    TextNumberFormatting::AppendNumber(Display, Value, Options, TargetCulture);
    // The history gets TargetCulture as passed, not the resolved culture, so a null target stays
    // null there.
    return MakeFormatted(std::move(Display), MakeShared<FNumberTextHistory, ESPMode::ThreadSafe>(Value, Options, TargetCulture));
}

FText FText::MakePercent(const FTextArgValue& Value, const FNumberFormatOptions* Options, const FCulturePtr& TargetCulture) {
    FString Display;
    // ICU's percent formatter scales by 100, so 0.25 shows as 25 percent in the culture's style.
    if (const FCulturePtr Culture = ResolveCulture(TargetCulture); Culture.IsValid()) {
        AppendFormatted(Display, Culture->GetIcuCulture().GetPercentFormatter(Options).Get(), Value);
    }
    return MakeFormatted(std::move(Display), MakeShared<FPercentTextHistory, ESPMode::ThreadSafe>(Value, Options, TargetCulture));
}

FText FText::MakeCurrency(const FTextArgValue& Value, const FString& CurrencyCode, const FNumberFormatOptions* Options,
                          const FCulturePtr& TargetCulture) {
    FString Display;
    if (const FCulturePtr Culture = ResolveCulture(TargetCulture); Culture.IsValid()) {
        // The culture builds a formatter for this currency code and these options; a null one
        // leaves the display empty.
        AppendFormatted(Display, Culture->GetIcuCulture().GetCurrencyFormatter(CurrencyCode, Options).Get(), Value);
    }
    return MakeFormatted(std::move(Display),
                         MakeShared<FCurrencyTextHistory, ESPMode::ThreadSafe>(Value, CurrencyCode, Options, TargetCulture));
}

FText FText::AsNumber(uint8 Value, const FNumberFormatOptions* Options, const FCulturePtr& TargetCulture) {
    // A uint8 widens to a signed int64 and so formats as Int.
    return MakeNumber(FTextArgValue(int64(Value)), Options, TargetCulture);
}
FText FText::AsNumber(int32 Value, const FNumberFormatOptions* Options, const FCulturePtr& TargetCulture) {
    return MakeNumber(FTextArgValue(int64(Value)), Options, TargetCulture);
}
FText FText::AsNumber(uint32 Value, const FNumberFormatOptions* Options, const FCulturePtr& TargetCulture) {
    // A uint32 widens to uint64 and keeps the UInt type; it always fits, so the int64 cast in
    // ToFormattable loses nothing.
    return MakeNumber(FTextArgValue(uint64(Value)), Options, TargetCulture);
}
FText FText::AsNumber(float Value, const FNumberFormatOptions* Options, const FCulturePtr& TargetCulture) {
    return MakeNumber(FTextArgValue(Value), Options, TargetCulture);
}
FText FText::AsNumber(double Value, const FNumberFormatOptions* Options, const FCulturePtr& TargetCulture) {
    return MakeNumber(FTextArgValue(Value), Options, TargetCulture);
}
FText FText::AsNumber(int64 Value, const FNumberFormatOptions* Options, const FCulturePtr& TargetCulture) {
    return MakeNumber(FTextArgValue(Value), Options, TargetCulture);
}
FText FText::AsNumber(uint64 Value, const FNumberFormatOptions* Options, const FCulturePtr& TargetCulture) {
    return MakeNumber(FTextArgValue(Value), Options, TargetCulture);
}

FText FText::AsPercent(float Value, const FNumberFormatOptions* Options, const FCulturePtr& TargetCulture) {
    return MakePercent(FTextArgValue(Value), Options, TargetCulture);
}
FText FText::AsPercent(double Value, const FNumberFormatOptions* Options, const FCulturePtr& TargetCulture) {
    return MakePercent(FTextArgValue(Value), Options, TargetCulture);
}

FText FText::AsCurrency(int32 Value, const FString& CurrencyCode, const FNumberFormatOptions* Options,
                        const FCulturePtr& TargetCulture) {
    // An int32 amount widens to int64 before it reaches the currency formatter.
    return MakeCurrency(FTextArgValue(int64(Value)), CurrencyCode, Options, TargetCulture);
}
FText FText::AsCurrency(float Value, const FString& CurrencyCode, const FNumberFormatOptions* Options,
                        const FCulturePtr& TargetCulture) {
    return MakeCurrency(FTextArgValue(Value), CurrencyCode, Options, TargetCulture);
}
FText FText::AsCurrency(double Value, const FString& CurrencyCode, const FNumberFormatOptions* Options,
                        const FCulturePtr& TargetCulture) {
    return MakeCurrency(FTextArgValue(Value), CurrencyCode, Options, TargetCulture);
}
FText FText::AsCurrency(int64 Value, const FString& CurrencyCode, const FNumberFormatOptions* Options,
                        const FCulturePtr& TargetCulture) {
    return MakeCurrency(FTextArgValue(Value), CurrencyCode, Options, TargetCulture);
}
FText FText::AsCurrency(uint64 Value, const FString& CurrencyCode, const FNumberFormatOptions* Options,
                        const FCulturePtr& TargetCulture) {
    return MakeCurrency(FTextArgValue(Value), CurrencyCode, Options, TargetCulture);
}

// ---- Dates and times ----

FText FText::AsDate(const FDateTime& DateTime, EDateTimeStyle::Type DateStyle, const FString& TimeZone,
                    const FCulturePtr& TargetCulture) {
    const FCulturePtr Culture = ResolveCulture(TargetCulture);
    // Style and time zone select the culture's date formatter. A null culture leaves the display
    // empty, while the history is still made with TargetCulture as passed.
    FString Display = Culture.IsValid() ? FormatDate(Culture->GetIcuCulture().GetDateFormatter(DateStyle, TimeZone), DateTime)
                                        : FString();
    return MakeFormatted(std::move(Display),
                         MakeShared<FDateTextHistory, ESPMode::ThreadSafe>(DateTime, DateStyle, TimeZone, TargetCulture));
}

FText FText::AsTime(const FDateTime& DateTime, EDateTimeStyle::Type TimeStyle, const FString& TimeZone,
                    const FCulturePtr& TargetCulture) {
    const FCulturePtr Culture = ResolveCulture(TargetCulture);
    FString Display = Culture.IsValid() ? FormatDate(Culture->GetIcuCulture().GetTimeFormatter(TimeStyle, TimeZone), DateTime)
                                        : FString();
    return MakeFormatted(std::move(Display),
                         MakeShared<FTimeTextHistory, ESPMode::ThreadSafe>(DateTime, TimeStyle, TimeZone, TargetCulture));
}

FText FText::AsDateTime(const FDateTime& DateTime, EDateTimeStyle::Type DateStyle, EDateTimeStyle::Type TimeStyle,
                        const FString& TimeZone, const FCulturePtr& TargetCulture) {
    const FCulturePtr Culture = ResolveCulture(TargetCulture);
    // Date and time styles are chosen separately, so a short date can pair with a long time.
    FString Display =
        Culture.IsValid() ? FormatDate(Culture->GetIcuCulture().GetDateTimeFormatter(DateStyle, TimeStyle, TimeZone), DateTime)
                          : FString();
    return MakeFormatted(std::move(Display), MakeShared<FDateTimeTextHistory, ESPMode::ThreadSafe>(
                                                 DateTime, DateStyle, TimeStyle, TimeZone, TargetCulture));
}

FText FText::AsTimespan(const FTimespan& Timespan, const FCulturePtr& TargetCulture) {
    const FCulturePtr Culture = ResolveCulture(TargetCulture);
    // The pattern is looked up as a localised literal, so a culture may reorder the three parts or
    // change the separators between them.
    const FText Pattern = FText::CreateLocalizedLiteral(u"{Hours}:{Minutes}:{Seconds}", u"Timespan", u"FormatPattern");

    FNumberFormatOptions TwoDigits;
    // Minimum and maximum are both 2, so single digits are padded: 5 minutes shows as 05.
    TwoDigits.MinimumIntegralDigits = 2;
    TwoDigits.MaximumIntegralDigits = 2;

    const int64 Ticks = Timespan.GetTicks();
    // Example: 1 h 2 min 3 s is 37,230,000,000 ticks. Hours is 1.034 truncated to 1, TotalMinutes
    // is 62 and TotalSeconds is 3723.
    const int32 Hours = int32(double(Ticks) * (1.0 / 36000000000.0));
    const int64 TotalMinutes = Ticks / 600000000;
    const int64 TotalSeconds = Ticks / 10000000;
    // Minutes and seconds are the remainders modulo 60: 62 - 60 gives 2 and 3723 - 3720 gives 3,
    // shown as 02 and 03. Hours are not wrapped at 24, so 25 hours stay 25.
    const int32 Minutes = int32(TotalMinutes - 60 * (TotalMinutes / 60));
    const int32 Seconds = int32(TotalSeconds - 60 * (TotalSeconds / 60));

    // The hours follow the current culture at each rebuild; minutes and seconds are bound to the
    // culture resolved now.
    FTextNamedArgs Arguments;
    // Hours goes in as a plain number without the two-digit options, so one hour shows as 1, not
    // 01.
    Arguments.Add(FString(u"Hours"), FTextArgValue(Hours));
    Arguments.Add(FString(u"Minutes"), FTextArgValue(FText::AsNumber(Minutes, &TwoDigits, Culture)));
    Arguments.Add(FString(u"Seconds"), FTextArgValue(FText::AsNumber(Seconds, &TwoDigits, Culture)));
    return FText::FormatNamed(Pattern, Arguments, false, false);
}
