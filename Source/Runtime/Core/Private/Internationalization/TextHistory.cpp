/*
 * Text histories record how a text was produced (a plain source string, a format with its
 * arguments, a number, percent or currency value, or a date and time) so the text can be built
 * again later. Each history keeps BuiltRevision, the localization manager's text revision at its
 * last build. NeedsRebuild compares that with the current revision, and RefreshDisplayString
 * rebuilds through BuildText(false) and writes the result into the shared display string.
 * BuildText(true) gives the source form instead, with the invariant culture for numbers and dates.
 * CollectSourceTexts walks a history down to the texts it was made from.
 */
#include "Internationalization/TextHistory.h"

#include "Internationalization/TextLocalizationManager.h"
#include "Internationalization/Internationalization.h"

// Starts at the current revision, so a new history needs a rebuild only after the next table
// update raises the revision.
FTextHistory::FTextHistory() : BuiltRevision(FTextLocalizationManager::Get().GetTextRevision()) {}

bool FTextHistory::NeedsRebuild() const {
    // Stale once the manager's revision has passed the one this history was built against. After a
    // load BuiltRevision is -1, which is below every revision of zero or more.
    return BuiltRevision < FTextLocalizationManager::Get().GetTextRevision();
}

void FTextHistory::CollectSourceTexts(FText Text, TArray<FText>& OutTexts) const {
    // The base case: a text whose history keeps no inner texts is its own source.
    OutTexts.Add(std::move(Text));
}

void FTextHistory::RefreshDisplayString(const FTextDisplayStringRef& DisplayString) {
    // Read before BuiltRevision is updated, because the update makes NeedsRebuild false. The
    // revision is recorded even when nothing gets rebuilt.
    const bool bStale = NeedsRebuild();
    BuiltRevision = FTextLocalizationManager::Get().GetTextRevision();
    if (!bStale) return;
    const FText NewText = BuildText(false);
    // The display string is shared by every copy of the text, so assigning through it updates them
    // all in place. The copy is skipped when the built text already holds this very string.
    if (&NewText.GetDisplayStringRef().Get() != &DisplayString.Get()) {
        DisplayString.Get() = NewText.GetDisplayStringRef().Get();
    }
}

// ---- Plain ----

FText FPlainTextHistory::BuildText(bool bAsSource) const {
    // Without bAsSource, or with no source string, the result is the shared empty text.
    if (bAsSource && SourceString.IsValid()) return FText::FromString(*SourceString);
    return FText::GetEmpty();
}

// ---- Formats ----

namespace {
// Texts without a history add nothing; a nested format text recurses through its own history.
void CollectFromText(const FText& Text, TArray<FText>& OutTexts) {
    if (const TSharedPtr<FTextHistory, ESPMode::ThreadSafe>& History = Text.GetHistory(); History.IsValid()) {
        History->CollectSourceTexts(Text, OutTexts);
    }
}

void CollectFromValue(const FTextArgValue& Value, TArray<FText>& OutTexts) {
    // Only text arguments carry source texts; number arguments contribute nothing.
    if (const FText* Text = Value.GetTextValue()) CollectFromText(*Text, OutTexts);
}
} // namespace

FText FNamedFormatTextHistory::BuildText(bool bAsSource) const {
    return FText::FormatNamed(SourceFormat, Arguments, true, bAsSource);
}

void FNamedFormatTextHistory::CollectSourceTexts(FText Text, TArray<FText>& OutTexts) const {
    (void)Text;
    // The text itself is not added. Its sources are the format, then each text argument in the
    // container's iteration order.
    CollectFromText(SourceFormat, OutTexts);
    for (const auto& Pair : Arguments) CollectFromValue(Pair.Value, OutTexts);
}

FText FOrderedFormatTextHistory::BuildText(bool bAsSource) const {
    return FText::FormatOrdered(SourceFormat, Arguments, true, bAsSource);
}

void FOrderedFormatTextHistory::CollectSourceTexts(FText Text, TArray<FText>& OutTexts) const {
    (void)Text;
    CollectFromText(SourceFormat, OutTexts);
    for (const FTextArgValue& Value : Arguments) CollectFromValue(Value, OutTexts);
}

FText FPairedFormatTextHistory::BuildText(bool bAsSource) const {
    return FText::FormatPaired(SourceFormat, Arguments, true, bAsSource);
}

void FPairedFormatTextHistory::CollectSourceTexts(FText Text, TArray<FText>& OutTexts) const {
    (void)Text;
    CollectFromText(SourceFormat, OutTexts);
    // Every paired argument contributes its text value.
    for (const FFormatTextArgument& Pair : Arguments) CollectFromText(Pair.TextValue, OutTexts);
}

// ---- Numbers ----

namespace {
// The invariant culture, or a null culture when no internationalization object exists.
FCulturePtr GetSourceCulture() {
    FInternationalization* Internationalization = FInternationalization::Get();
    return Internationalization ? Internationalization->GetInvariantCulture() : FCulturePtr();
}
} // namespace

FCulturePtr FNumericTextHistory::GetBuildCulture(bool bAsSource) const {
    return bAsSource ? GetSourceCulture() : TargetCulture;
}

FText FNumberTextHistory::BuildText(bool bAsSource) const {
    const FCulturePtr Culture = GetBuildCulture(bAsSource);
    // Int, UInt, Float and Double each go to the matching overload; text and unknown argument
    // types build an empty text.
    switch (SourceValue.GetType()) {
        case ETextArgType::Int: return FText::AsNumber(SourceValue.GetIntValue(), FormatOptions, Culture);
        case ETextArgType::UInt: return FText::AsNumber(SourceValue.GetUIntValue(), FormatOptions, Culture);
        case ETextArgType::Float: return FText::AsNumber(SourceValue.GetFloatValue(), FormatOptions, Culture);
        case ETextArgType::Double: return FText::AsNumber(SourceValue.GetDoubleValue(), FormatOptions, Culture);
        default: return FText::GetEmpty();
    }
}

FText FPercentTextHistory::BuildText(bool bAsSource) const {
    const FCulturePtr Culture = GetBuildCulture(bAsSource);
    // Only floating-point values format as percents; integer values build an empty text.
    switch (SourceValue.GetType()) {
        case ETextArgType::Float: return FText::AsPercent(SourceValue.GetFloatValue(), FormatOptions, Culture);
        case ETextArgType::Double: return FText::AsPercent(SourceValue.GetDoubleValue(), FormatOptions, Culture);
        default: return FText::GetEmpty();
    }
}

FText FCurrencyTextHistory::BuildText(bool bAsSource) const {
    const FCulturePtr Culture = GetBuildCulture(bAsSource);
    switch (SourceValue.GetType()) {
        case ETextArgType::Int: return FText::AsCurrency(SourceValue.GetIntValue(), CurrencyCode, FormatOptions, Culture);
        case ETextArgType::UInt: return FText::AsCurrency(SourceValue.GetUIntValue(), CurrencyCode, FormatOptions, Culture);
        case ETextArgType::Float: return FText::AsCurrency(SourceValue.GetFloatValue(), CurrencyCode, FormatOptions, Culture);
        case ETextArgType::Double: return FText::AsCurrency(SourceValue.GetDoubleValue(), CurrencyCode, FormatOptions, Culture);
        default: return FText::GetEmpty();
    }
}

// ---- Dates and times ----

FCulturePtr FChronoTextHistory::GetBuildCulture(bool bAsSource) const {
    // Same rule as the numeric histories: the source form uses the invariant culture, otherwise
    // TargetCulture.
    return bAsSource ? GetSourceCulture() : TargetCulture;
}

FText FDateTextHistory::BuildText(bool bAsSource) const {
    // Date texts use DateStyle alone. The time history uses TimeStyle and the date-time history
    // uses both, each with the stored TimeZone.
    return FText::AsDate(SourceDateTime, DateStyle, TimeZone, GetBuildCulture(bAsSource));
}

FText FTimeTextHistory::BuildText(bool bAsSource) const {
    return FText::AsTime(SourceDateTime, TimeStyle, TimeZone, GetBuildCulture(bAsSource));
}

FText FDateTimeTextHistory::BuildText(bool bAsSource) const {
    return FText::AsDateTime(SourceDateTime, DateStyle, TimeStyle, TimeZone, GetBuildCulture(bAsSource));
}
