// The archive forms of texts, their histories and the format-argument types they carry.
#include "Internationalization/Text.h"

#include "Internationalization/TextHistory.h"
#include "Internationalization/TextLocalizationManager.h"
#include "Serialization/Archive.h"
#include "Internationalization/Culture.h"
#include "Internationalization/Internationalization.h"

namespace {

// Package versions that changed the text record.
constexpr int32 VersionTextHistory = 368;      // flags, history kind and payload
// Records from this version up to VersionTextHistory follow the source string with a namespace and
// key; older ones hold the source string alone.
constexpr int32 VersionTextNamespaceKey = 226; // namespace and key after the source string
constexpr int32 VersionCurrencyCode = 389;     // currency histories store their code
constexpr int32 VersionDateTimeZone = 422;     // date histories store their time zone

// Nested texts (format arguments holding formatted texts) are read recursively; a record nested
// deeper than any real text is refused instead of exhausting the stack.
constexpr int32 MaxLoadNesting = 128;
// Per thread, so loads on different threads count their depth separately. It is raised and lowered
// around each history read.
thread_local int32 LoadNesting = 0;

using FHistoryPtr = TSharedPtr<FTextHistory, ESPMode::ThreadSafe>;

// Returns a fresh, default-filled history for a stored kind byte, owned by the caller; None and
// unknown kinds give null.
FTextHistory* NewHistoryOfKind(int8 Kind) {
    switch (Kind) {
        case ETextHistoryKind::Plain: return new FPlainTextHistory();
        case ETextHistoryKind::NamedFormat: return new FNamedFormatTextHistory();
        case ETextHistoryKind::OrderedFormat: return new FOrderedFormatTextHistory();
        case ETextHistoryKind::PairedFormat: return new FPairedFormatTextHistory();
        case ETextHistoryKind::Number: return new FNumberTextHistory();
        case ETextHistoryKind::Percent: return new FPercentTextHistory();
        case ETextHistoryKind::Currency: return new FCurrencyTextHistory();
        case ETextHistoryKind::Date: return new FDateTextHistory();
        case ETextHistoryKind::Time: return new FTimeTextHistory();
        case ETextHistoryKind::DateTime: return new FDateTimeTextHistory();
        default: return nullptr;
    }
}

} // namespace

// A text is stored as its flags, then, from VersionTextHistory on, a kind byte, the history's
// payload and its display-string record. Loading ends by rebuilding the display string.
FArchive& operator<<(FArchive& Ar, FText& Value) {
    const int32 Version = Ar.GetPackageFileVersion();

    if (Ar.IsLoading() && Version < VersionTextHistory) {
        // Older records make the text a plain history over the stored string; without a namespace
        // and key the display string stays as it was.
        FString SourceString;
        Ar << SourceString;
        Value.History = FHistoryPtr(new FPlainTextHistory(FString(SourceString)));
        if (Version >= VersionTextNamespaceKey) {
            FString Namespace, Key;
            Ar << Namespace << Key;
            Value.DisplayString = FTextLocalizationManager::Get().GetDisplayString(Namespace, Key, &SourceString);
        }
    }

    // Never stored: a converted string is only a text for as long as it is in memory.
    if (Ar.IsPersistent()) Value.Flags &= ~int32(ETextFlags::ConvertedFromString);
    // Written after the strip above, which also clears the flag on the text in memory, not only in
    // the archive.
    Ar << Value.Flags;

    bool bReadHistory = true;
    if (Version >= VersionTextHistory) {
        if (Ar.IsSaving()) {
            // A text that has a history writes no kind byte here. SerializeKind, called first in
            // each SerializeHistory, writes it, so the byte precedes the payload either way.
            if (!Value.History.IsValid()) {
                int8 NoneKind = ETextHistoryKind::None;
                Ar << NoneKind;
            }
        } else if (Ar.IsLoading()) {
            int8 Kind = ETextHistoryKind::None;
            Ar << Kind;
            // The kind byte is read before any history exists, which is why SerializeKind only
            // writes. Past MaxLoadNesting, no history is made at all.
            FTextHistory* NewHistory = LoadNesting < MaxLoadNesting ? NewHistoryOfKind(Kind) : nullptr;
            if (NewHistory) {
                Value.History = FHistoryPtr(NewHistory);
            } else {
                // Too deep: what follows in the archive would be misread, so the load is marked
                // failed.
                if (LoadNesting >= MaxLoadNesting) Ar.SetError();
                // An unknown kind: nothing more of this text can be read.
                Value.History.Reset();
                // The text falls back to the shared empty display string, and no payload is read.
                Value.DisplayString = FText::GetEmpty().DisplayString;
                bReadHistory = false;
            }
        }
        if (bReadHistory && Value.History.IsValid()) {
            // Format arguments that hold texts call back into this operator, so the count grows by
            // one per nesting level.
            ++LoadNesting;
            Value.History->SerializeHistory(Ar);
            Value.History->SerializeDisplayString(Ar, Value.DisplayString);
            --LoadNesting;
        }
    }

    // Loaded histories leave BuiltRevision at -1, so this rebuilds the display string against the
    // current culture and tables.
    if (bReadHistory && Ar.IsLoading() && Value.History.IsValid()) {
        Value.History->RefreshDisplayString(Value.DisplayString);
    }

    // Flags the archive whenever the text still needs a localization gather.
    if (Value.NeedsLocalizationGather()) Ar.MarkRequiresLocalizationGather();
    return Ar;
}

FArchive& operator<<(FArchive& Ar, FTextArgValue& Value) {
    // The type travels as a single byte.
    int8 TypeByte = int8(Value.Type);
    Ar << TypeByte;
    if (Ar.IsLoading()) {
        // Frees any value held before, such as an owned text, before the type changes.
        Value.Release();
        Value.Type = int32(TypeByte); // sign-extended
    }
    switch (Value.Type) {
        case ETextArgType::Int: Ar << Value.IntValue; break;
        case ETextArgType::UInt: Ar << Value.UIntValue; break;
        case ETextArgType::Float: Ar << Value.FloatValue; break;
        case ETextArgType::Double: Ar << Value.DoubleValue; break;
        case ETextArgType::Text:
            // Loading allocates the nested text, now owned by the value. It is read with the text
            // operator, which counts nesting depth.
            if (Ar.IsLoading()) Value.TextValue = new FText();
            Ar << *Value.TextValue;
            break;
        default: break; // an unknown type carries no value
    }
    return Ar;
}

FArchive& operator<<(FArchive& Ar, FNumberFormatOptions& Value) {
    // Read and written through locals, so the fields' own types need not match the archive's bool
    // and int8. The order is grouping, rounding, integral limits, then fractional limits.
    bool bUseGrouping = Value.bUseGrouping;
    Ar << bUseGrouping;
    int8 RoundingMode = int8(Value.RoundingMode);
    Ar << RoundingMode;
    Ar << Value.MinimumIntegralDigits << Value.MaximumIntegralDigits;
    Ar << Value.MinimumFractionalDigits << Value.MaximumFractionalDigits;
    if (Ar.IsLoading()) {
        Value.bUseGrouping = bUseGrouping;
        Value.RoundingMode = ERoundingMode(int32(RoundingMode));
    }
    return Ar;
}

FArchive& operator<<(FArchive& Ar, FFormatTextArgument& Value) {
    // The name first, then the text.
    return Ar << Value.ArgumentName << Value.TextValue;
}

FArchive& operator<<(FArchive& Ar, FTextNamedArgs& Value) {
    int32 Count = Value.Num();
    Ar << Count;
    if (Ar.IsLoading()) {
        // Each entry takes at least its name's count and a type byte.
        Value.Empty();
        // Loading stops before reserving when the archive cannot hold Count entries of 5 bytes
        // each, so a bad count allocates nothing. The loop also stops at the first error, keeping
        // the entries read so far.
        if (!Ar.CanLoadCount(Count, 5)) return Ar;
        Value.Reserve(Count);
        for (int32 Index = 0; Index < Count && !Ar.IsError(); ++Index) {
            FString Name;
            FTextArgValue Argument;
            Ar << Name << Argument;
            Value.Add(std::move(Name), std::move(Argument));
        }
    } else {
        // Saving writes each name and value in the map's iteration order.
        for (auto& Pair : Value) Ar << Pair.Key << Pair.Value;
    }
    return Ar;
}

// ---- Histories ----

namespace {
// The culture's full name; empty for none. Loading looks the name up without falling back to
// the default culture, so an unknown name leaves the history on the current culture.
void SerializeHistoryCultureName(FArchive& Ar, FCulturePtr& Culture) {
    // Saving writes the culture's name, or an empty one; loading always reads one.
    FString CultureName = (Ar.IsSaving() && Culture.IsValid()) ? Culture->GetName() : FString();
    Ar << CultureName;
    if (Ar.IsLoading()) {
        // Reset first, so an empty name leaves the history without a culture.
        Culture.Reset();
        if (CultureName.Len() > 0) {
            if (FInternationalization* Internationalization = FInternationalization::Get()) {
                Culture = Internationalization->GetImplementation().FindOrMakeCulture(CultureName, false);
            }
        }
    }
}
} // namespace

// Only saving writes here; on load, operator<< for FText has already read the byte to choose the
// history type.
void FTextHistory::SerializeKind(FArchive& Ar) const {
    if (Ar.IsSaving()) {
        int8 Kind = int8(GetKind());
        Ar << Kind;
    }
}

// The base history stores nothing for its display string. Loading gives a fresh, unshared empty
// string and marks the history stale with -1.
void FTextHistory::SerializeDisplayString(FArchive& Ar, FTextDisplayStringRef& InOutDisplayString) {
    if (Ar.IsLoading()) {
        // Built by the refresh that follows the load.
        BuiltRevision = -1;
        InOutDisplayString = MakeShared<FString, ESPMode::ThreadSafe>();
    }
}

void FPlainTextHistory::SerializeHistory(FArchive& Ar) {
    SerializeKind(Ar);
}

// Plain texts store a namespace, a key and a source string, and loading looks the display string
// up in the localization manager.
void FPlainTextHistory::SerializeDisplayString(FArchive& Ar, FTextDisplayStringRef& InOutDisplayString) {
    if (Ar.IsLoading()) {
        BuiltRevision = -1;
        FString Namespace, Key, Source;
        Ar << Namespace << Key << Source;
        // An empty stored source leaves SourceString unset, so GetDisplayString receives null.
        if (Source.Len() > 0) SourceString = MakeShared<FString, ESPMode::ThreadSafe>(std::move(Source));
        InOutDisplayString = FTextLocalizationManager::Get().GetDisplayString(Namespace, Key, SourceString.Get());
    } else if (Ar.IsSaving()) {
        FString Namespace, Key;
        // The namespace and key come from the display string's registration. For an unregistered
        // string the lookup fails and both are written empty.
        FTextLocalizationManager::Get().FindNamespaceAndKeyFromDisplayString(InOutDisplayString, Namespace, Key);
        FString Source = SourceString.IsValid() ? *SourceString : FString();
        Ar << Namespace << Key << Source;
    }
}

void FNamedFormatTextHistory::SerializeHistory(FArchive& Ar) {
    SerializeKind(Ar);
    // The format, then the arguments; text arguments recurse through the text operator.
    Ar << SourceFormat << Arguments;
}

void FOrderedFormatTextHistory::SerializeHistory(FArchive& Ar) {
    SerializeKind(Ar);
    Ar << SourceFormat << Arguments;
}

void FPairedFormatTextHistory::SerializeHistory(FArchive& Ar) {
    SerializeKind(Ar);
    Ar << SourceFormat << Arguments;
}

// Order: the value, an int32 flag saying whether options follow, the options, then the culture
// name.
void FNumericTextHistory::SerializeNumericPayload(FArchive& Ar) {
    Ar << SourceValue;
    int32 bHasOptions = FormatOptions ? 1 : 0;
    Ar << bHasOptions;
    if (bHasOptions) {
        if (Ar.IsLoading()) {
            // Loading replaces any options held before with freshly read ones.
            delete FormatOptions;
            FormatOptions = new FNumberFormatOptions();
        }
        Ar << *FormatOptions;
    }
    SerializeHistoryCultureName(Ar, TargetCulture);
}

void FNumberTextHistory::SerializeHistory(FArchive& Ar) {
    SerializeKind(Ar);
    SerializeNumericPayload(Ar);
}

void FPercentTextHistory::SerializeHistory(FArchive& Ar) {
    SerializeKind(Ar);
    SerializeNumericPayload(Ar);
}

void FCurrencyTextHistory::SerializeHistory(FArchive& Ar) {
    SerializeKind(Ar);
    // Written ahead of the numeric payload. Records older than VersionCurrencyCode hold no code,
    // and the current one is left as it was.
    if (Ar.GetPackageFileVersion() >= VersionCurrencyCode) Ar << CurrencyCode;
    SerializeNumericPayload(Ar);
}

void FChronoTextHistory::SerializeStyle(FArchive& Ar, EDateTimeStyle::Type& Style) {
    // Stored as one signed byte and widened back on load.
    int8 StyleByte = int8(Style);
    Ar << StyleByte;
    if (Ar.IsLoading()) Style = EDateTimeStyle::Type(int32(StyleByte));
}

void FChronoTextHistory::SerializeCultureName(FArchive& Ar) {
    SerializeHistoryCultureName(Ar, TargetCulture);
}

namespace {
void SerializeDateTimeTicks(FArchive& Ar, FDateTime& Value) {
    // A date is stored as its int64 tick count.
    int64 Ticks = Value.GetTicks();
    Ar << Ticks;
    if (Ar.IsLoading()) Value = FDateTime(Ticks);
}
} // namespace

// Ticks, date style, time zone (only from VersionDateTimeZone on), then the culture name. The time
// and date-time histories read their zone at every version.
void FDateTextHistory::SerializeHistory(FArchive& Ar) {
    SerializeKind(Ar);
    SerializeDateTimeTicks(Ar, SourceDateTime);
    SerializeStyle(Ar, DateStyle);
    if (Ar.GetPackageFileVersion() >= VersionDateTimeZone) Ar << TimeZone;
    SerializeCultureName(Ar);
}

void FTimeTextHistory::SerializeHistory(FArchive& Ar) {
    SerializeKind(Ar);
    SerializeDateTimeTicks(Ar, SourceDateTime);
    SerializeStyle(Ar, TimeStyle);
    Ar << TimeZone;
    SerializeCultureName(Ar);
}

void FDateTimeTextHistory::SerializeHistory(FArchive& Ar) {
    SerializeKind(Ar);
    SerializeDateTimeTicks(Ar, SourceDateTime);
    SerializeStyle(Ar, DateStyle);
    SerializeStyle(Ar, TimeStyle);
    Ar << TimeZone;
    SerializeCultureName(Ar);
}
