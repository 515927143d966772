/*
 * Backs FCulture with FIcuCulture, which builds ICU number, currency, percent and date formatters,
 * collators and break iterators for one locale on first request and keeps them in member slots
 * under a single lock. Getters return the kept object when the request matches its defaults, and
 * otherwise a clone or new object adjusted by ApplyOptions, a currency code, a strength, a style
 * or a time zone. Decimal formatters for other option sets go into a small least-recently-used
 * list keyed by FNumberFormatOptions, which GetTypeHash makes usable as a TMap key. Small helpers
 * translate engine enums into ICU's and fall back to ICU defaults for unknown values.
 */
#include "IcuCulture.h"

#include "Containers/StringConv.h"
#include "IcuUtils.h"
#include "Internationalization/Culture.h"

#include <unicode/numfmt.h>
#include <unicode/timezone.h>

namespace IcuCultureDetail {

// Each engine mode maps to the ICU mode of the same meaning, e.g. HalfFromZero rounds 2.5 to 3 and
// -2.5 to -3, as kRoundHalfUp does; unknown values fall back to half-to-even.
icu::DecimalFormat::ERoundingMode ToIcuRoundingMode(ERoundingMode Mode) {
    switch (Mode) {
        case ERoundingMode::HalfToEven: return icu::DecimalFormat::kRoundHalfEven;
        case ERoundingMode::HalfFromZero: return icu::DecimalFormat::kRoundHalfUp;
        case ERoundingMode::HalfToZero: return icu::DecimalFormat::kRoundHalfDown;
        case ERoundingMode::FromZero: return icu::DecimalFormat::kRoundUp;
        case ERoundingMode::ToZero: return icu::DecimalFormat::kRoundDown;
        case ERoundingMode::ToNegativeInfinity: return icu::DecimalFormat::kRoundFloor;
        case ERoundingMode::ToPositiveInfinity: return icu::DecimalFormat::kRoundCeiling;
        default: return icu::DecimalFormat::kRoundHalfEven;
    }
}

// Default and any unlisted style become kMedium.
icu::DateFormat::EStyle ToIcuDateStyle(EDateTimeStyle::Type Style) {
    switch (Style) {
        case EDateTimeStyle::Short: return icu::DateFormat::kShort;
        case EDateTimeStyle::Long: return icu::DateFormat::kLong;
        case EDateTimeStyle::Full: return icu::DateFormat::kFull;
        default: return icu::DateFormat::kMedium;
    }
}

// Default and unlisted levels leave the collator's own strength to ICU.
UColAttributeValue ToIcuStrength(ETextComparisonLevel::Type Level) {
    switch (Level) {
        case ETextComparisonLevel::Primary: return UCOL_PRIMARY;
        case ETextComparisonLevel::Secondary: return UCOL_SECONDARY;
        case ETextComparisonLevel::Tertiary: return UCOL_TERTIARY;
        case ETextComparisonLevel::Quaternary: return UCOL_QUATERNARY;
        case ETextComparisonLevel::Identical: return UCOL_IDENTICAL;
        default: return UCOL_DEFAULT;
    }
}

// The order matters: ICU moves a contradicting earlier bound, so with a minimum above the
// maximum the maximum, applied last, wins.
void ApplyOptions(icu::NumberFormat& Format, const FNumberFormatOptions& Options) {
    Format.setGroupingUsed(Options.bUseGrouping);
    Format.setRoundingMode(ToIcuRoundingMode(Options.RoundingMode));
    Format.setMinimumIntegerDigits(Options.MinimumIntegralDigits);
    // E.g. a minimum of 5 followed by a maximum of 3 lowers the minimum to 3, so 12345 prints as
    // 345.
    Format.setMaximumIntegerDigits(Options.MaximumIntegralDigits);
    Format.setMinimumFractionDigits(Options.MinimumFractionalDigits);
    Format.setMaximumFractionDigits(Options.MaximumFractionalDigits);
}

// A decimal-type format created by ICU's factory; null when ICU made another kind or nothing.
icu::DecimalFormat* AsDecimal(icu::NumberFormat* Format) {
    // The factory may hand back a subclass other than DecimalFormat; such a result is freed here,
    // so the caller ends up owning a DecimalFormat or nothing.
    icu::DecimalFormat* Decimal = dynamic_cast<icu::DecimalFormat*>(Format);
    if (!Decimal) delete Format;
    return Decimal;
}

FIcuCulture::FDecimalFormatterPtr CloneWithOptions(const icu::DecimalFormat& Source, const FNumberFormatOptions& Options) {
    // The clone is independent of Source, so applying options never alters the shared default
    // formatter.
    icu::DecimalFormat* Clone = Source.clone();
    if (!Clone) return nullptr;
    ApplyOptions(*Clone, Options);
    return FIcuCulture::FDecimalFormatterPtr(Clone);
}

// Canonical identifier of a zone name; empty when ICU cannot canonicalise it.
icu::UnicodeString CanonicalZone(const icu::UnicodeString& Zone) {
    icu::UnicodeString Canonical;
    UErrorCode Status = U_ZERO_ERROR;
    // Lets two spellings of one zone, such as an alias and its canonical name, compare equal.
    icu::TimeZone::getCanonicalID(Zone, Canonical, Status);
    if (U_FAILURE(Status)) Canonical.remove();
    return Canonical;
}

} // namespace IcuCultureDetail

using namespace IcuCultureDetail;

// Combines all six option fields in a fixed order so that FNumberFormatOptions can key the decimal
// cache's TMap.
uint32 GetTypeHash(const FNumberFormatOptions& Options) {
    uint32 Hash = GetTypeHash(Options.bUseGrouping);
    Hash = HashCombine(Hash, GetTypeHash(int32(Options.RoundingMode)));
    Hash = HashCombine(Hash, GetTypeHash(Options.MinimumIntegralDigits));
    Hash = HashCombine(Hash, GetTypeHash(Options.MaximumIntegralDigits));
    Hash = HashCombine(Hash, GetTypeHash(Options.MinimumFractionalDigits));
    Hash = HashCombine(Hash, GetTypeHash(Options.MaximumFractionalDigits));
    return Hash;
}

// ---- FCulture ----

FCulture::FCulture(const FString& CanonicalName) : Implementation(new FIcuCulture(CanonicalName)) {}

FCulture::~FCulture() = default;

FString FCulture::GetName() const {
    return IcuUtils::WidenIcuName(Implementation->GetLocale().getName());
}

uint32 FCulture::GetLCID() const {
    return Implementation->GetLocale().getLCID();
}

// Builds names from most to least specific, e.g. zh_Hans_CN gives zh_Hans_CN, zh_CN, zh_Hans, zh;
// a locale with only a language gives just that language.
TArray<FString> FCulture::GetPrioritizedParentCultureNames() const {
    const icu::Locale& Locale = Implementation->GetLocale();
    const FString Language = IcuUtils::WidenIcuName(Locale.getLanguage());
    const FString Script = IcuUtils::WidenIcuName(Locale.getScript());
    const FString Country = IcuUtils::WidenIcuName(Locale.getCountry());
    const FString Separator(u"_");
    TArray<FString> Names;
    if (!Script.IsEmpty() && !Country.IsEmpty()) Names.Add(Language + Separator + Script + Separator + Country);
    if (!Country.IsEmpty()) Names.Add(Language + Separator + Country);
    if (!Script.IsEmpty()) Names.Add(Language + Separator + Script);
    Names.Add(Language);
    return Names;
}

// ICU's identifier for an unknown zone.
FString GetInvariantTimeZoneName() {
    return FString(u"Etc/Unknown");
}

// ---- FIcuCulture ----

FIcuCulture::FIcuCulture(const FString& CanonicalName) : Locale(FTCHARToANSI(*CanonicalName).Get()) {}

FIcuCulture::~FIcuCulture() = default;

// Filled once per culture; a failed or non-decimal creation leaves the slot null, so the next call
// tries again.
void FIcuCulture::FillDefaultDecimal() {
    if (DefaultDecimal.IsValid()) return;
    UErrorCode Status = U_ZERO_ERROR;
    if (icu::DecimalFormat* Format = AsDecimal(icu::NumberFormat::createInstance(Locale, Status))) {
        DefaultDecimal = FDecimalFormatterPtr(Format);
    }
}

// The lookup runs in this order: the default for null options, then the two shared grouping
// records, then the cache, then a fresh clone that is added to the cache. The lock covers all of
// it because even a cache hit relinks the list.
FIcuCulture::FDecimalFormatterPtr FIcuCulture::GetDecimalFormatter(const FNumberFormatOptions* Options) {
    FScopeLock ScopeLock(&Lock);
    FillDefaultDecimal();
    // If ICU could not make the default, every request gets that null.
    if (!Options || !DefaultDecimal.IsValid()) return DefaultDecimal;
    if (*Options == FNumberFormatOptions::DefaultWithGrouping()) {
        if (!GroupingDecimal.IsValid()) GroupingDecimal = CloneWithOptions(*DefaultDecimal, *Options);
        return GroupingDecimal;
    }
    if (*Options == FNumberFormatOptions::DefaultNoGrouping()) {
        if (!NoGroupingDecimal.IsValid()) NoGroupingDecimal = CloneWithOptions(*DefaultDecimal, *Options);
        return NoGroupingDecimal;
    }
    // A hit moves to the head, making it the last to be evicted; a cached null formatter falls
    // through and is rebuilt.
    if (FDecimalCacheNode* Node = DecimalCache.Find(*Options)) {
        DecimalCache.MoveToHead(Node);
        if (Node->Formatter.IsValid()) return Node->Formatter;
    }
    // May be null when cloning fails; Add then stores or replaces the entry with that null.
    const FDecimalFormatterPtr Formatter = CloneWithOptions(*DefaultDecimal, *Options);
    DecimalCache.Add(*Options, Formatter);
    return Formatter;
}

FIcuCulture::FNumberFormatterPtr FIcuCulture::GetCurrencyFormatter(const FString& CurrencyCode,
                                                                   const FNumberFormatOptions* Options) {
    // The lock covers only the first creation and the copy of the shared pointer; cloning and
    // configuring run outside it on the caller's own copy.
    FNumberFormatterPtr Shared;
    {
        FScopeLock ScopeLock(&Lock);
        if (!Currency.IsValid()) {
            UErrorCode Status = U_ZERO_ERROR;
            if (icu::NumberFormat* Format = icu::NumberFormat::createCurrencyInstance(Locale, Status)) {
                Currency = FNumberFormatterPtr(Format);
            }
        }
        Shared = Currency;
    }
    // With an empty code and no options the shared formatter is returned as is, and the caller
    // must not change it.
    if (!Shared.IsValid() || (CurrencyCode.IsEmpty() && !Options)) return Shared;
    icu::NumberFormat* Clone = Shared->clone();
    if (!Clone) return nullptr;
    if (!CurrencyCode.IsEmpty()) {
        icu::UnicodeString Code;
        // getTerminatedBuffer supplies the null-terminated UTF-16 code that setCurrency reads.
        IcuUtils::ConvertToIcuString(CurrencyCode, Code, true);
        UErrorCode Status = U_ZERO_ERROR;
        Clone->setCurrency(Code.getTerminatedBuffer(), Status);
    }
    // Options go onto the clone only, so a caller's settings never reach the shared formatter.
    if (Options) ApplyOptions(*Clone, *Options);
    return FNumberFormatterPtr(Clone);
}

FIcuCulture::FNumberFormatterPtr FIcuCulture::GetPercentFormatter(const FNumberFormatOptions* Options) {
    FNumberFormatterPtr Shared;
    {
        FScopeLock ScopeLock(&Lock);
        if (!Percent.IsValid()) {
            UErrorCode Status = U_ZERO_ERROR;
            if (icu::NumberFormat* Format = icu::NumberFormat::createPercentInstance(Locale, Status)) {
                Percent = FNumberFormatterPtr(Format);
            }
        }
        Shared = Percent;
    }
    // No options share the kept formatter; any options get a configured clone.
    if (!Shared.IsValid() || !Options) return Shared;
    icu::NumberFormat* Clone = Shared->clone();
    if (!Clone) return nullptr;
    ApplyOptions(*Clone, *Options);
    return FNumberFormatterPtr(Clone);
}

namespace IcuCultureDetail {
// Selects which ICU factory CreateDateType calls; DateTimeKind also serves for any other value.
enum EDateTypeKind { DateKind, TimeKind, DateTimeKind };

// DateKind uses only DateStyle and TimeKind only TimeStyle; the other style is passed but ignored.
icu::DateFormat* CreateDateType(int32 Kind, icu::DateFormat::EStyle DateStyle, icu::DateFormat::EStyle TimeStyle,
                                const icu::Locale& Locale) {
    switch (Kind) {
        case DateKind: return icu::DateFormat::createDateInstance(DateStyle, Locale);
        case TimeKind: return icu::DateFormat::createTimeInstance(TimeStyle, Locale);
        default: return icu::DateFormat::createDateTimeInstance(DateStyle, TimeStyle, Locale);
    }
}
} // namespace IcuCultureDetail

FIcuCulture::FDateFormatterPtr FIcuCulture::GetDateTypeFormatter(FDateFormatterPtr& Slot, int32 Kind,
                                                                 EDateTimeStyle::Type DateStyle,
                                                                 EDateTimeStyle::Type TimeStyle, const FString& TimeZone) {
    // Each slot's kept formatter is made once, with medium styles and the default zone at that
    // moment.
    FDateFormatterPtr Shared;
    {
        FScopeLock ScopeLock(&Lock);
        if (!Slot.IsValid()) {
            if (icu::DateFormat* Format = CreateDateType(Kind, icu::DateFormat::kMedium, icu::DateFormat::kMedium, Locale)) {
                Format->adoptTimeZone(icu::TimeZone::createDefault());
                Slot = FDateFormatterPtr(Format);
            }
        }
        Shared = Slot;
    }
    if (!Shared.IsValid()) return Shared;

    // An explicit zone that canonicalises to the kept formatter's zone counts as the default, e.g.
    // an alias of the same zone, so it can still share the kept formatter.
    bool bDefaultZone = TimeZone.IsEmpty();
    icu::UnicodeString Zone;
    if (!bDefaultZone) {
        Zone = IcuUtils::ConvertToIcuString(TimeZone, true);
        icu::UnicodeString SharedZone;
        Shared->getTimeZone().getID(SharedZone);
        bDefaultZone = CanonicalZone(Zone) == CanonicalZone(SharedZone);
    }
    // Only the styles the kind uses must be Default: a date formatter ignores TimeStyle and a time
    // formatter ignores DateStyle.
    const bool bDefaultStyles = (Kind == TimeKind || DateStyle == EDateTimeStyle::Default) &&
                                (Kind == DateKind || TimeStyle == EDateTimeStyle::Default);
    if (bDefaultStyles && bDefaultZone) return Shared;

    // A new formatter rather than a clone, because ICU fixes the styles when it creates a
    // formatter.
    icu::DateFormat* Format = CreateDateType(Kind, ToIcuDateStyle(DateStyle), ToIcuDateStyle(TimeStyle), Locale);
    if (!Format) return nullptr;
    Format->adoptTimeZone(bDefaultZone ? icu::TimeZone::createDefault() : icu::TimeZone::createTimeZone(Zone));
    return FDateFormatterPtr(Format);
}

FIcuCulture::FDateFormatterPtr FIcuCulture::GetDateFormatter(EDateTimeStyle::Type DateStyle, const FString& TimeZone) {
    // Each entry point passes its own slot, so date, time and date-time formatters are kept apart.
    return GetDateTypeFormatter(Date, DateKind, DateStyle, EDateTimeStyle::Default, TimeZone);
}

FIcuCulture::FDateFormatterPtr FIcuCulture::GetTimeFormatter(EDateTimeStyle::Type TimeStyle, const FString& TimeZone) {
    return GetDateTypeFormatter(Time, TimeKind, EDateTimeStyle::Default, TimeStyle, TimeZone);
}

FIcuCulture::FDateFormatterPtr FIcuCulture::GetDateTimeFormatter(EDateTimeStyle::Type DateStyle, EDateTimeStyle::Type TimeStyle,
                                                                 const FString& TimeZone) {
    return GetDateTypeFormatter(DateTime, DateTimeKind, DateStyle, TimeStyle, TimeZone);
}

FIcuCulture::FCollatorPtr FIcuCulture::GetCollator(ETextComparisonLevel::Type Level) {
    FCollatorPtr Shared;
    {
        FScopeLock ScopeLock(&Lock);
        if (!Collator.IsValid()) {
            UErrorCode Status = U_ZERO_ERROR;
            if (icu::Collator* Made = icu::Collator::createInstance(Locale, Status)) Collator = FCollatorPtr(Made);
        }
        Shared = Collator;
    }
    // The Default level shares the kept collator; any other level gets a clone with only its
    // strength changed, e.g. Primary makes "a" and "A" compare equal.
    if (!Shared.IsValid() || Level == ETextComparisonLevel::Default) return Shared;
    icu::Collator* Clone = Shared->clone();
    if (!Clone) return nullptr;
    UErrorCode Status = U_ZERO_ERROR;
    Clone->setAttribute(UCOL_STRENGTH, ToIcuStrength(Level), Status);
    return FCollatorPtr(Clone);
}

FIcuCulture::FBreakIteratorPtr FIcuCulture::GetBreakIterator(EBreakIteratorKind::Type Kind) {
    // Rejects values outside the five kinds before they index the five-slot array.
    if (Kind < EBreakIteratorKind::Character || Kind > EBreakIteratorKind::Title) return nullptr;
    FScopeLock ScopeLock(&Lock);
    // A reference into the array, so the slot filled here is the one that is kept.
    FBreakIteratorPtr& Slot = BreakIterators[Kind];
    if (!Slot.IsValid()) {
        UErrorCode Status = U_ZERO_ERROR;
        icu::BreakIterator* Made = nullptr;
        switch (Kind) {
            case EBreakIteratorKind::Character: Made = icu::BreakIterator::createCharacterInstance(Locale, Status); break;
            case EBreakIteratorKind::Word: Made = icu::BreakIterator::createWordInstance(Locale, Status); break;
            case EBreakIteratorKind::Line: Made = icu::BreakIterator::createLineInstance(Locale, Status); break;
            case EBreakIteratorKind::Sentence: Made = icu::BreakIterator::createSentenceInstance(Locale, Status); break;
            case EBreakIteratorKind::Title: Made = icu::BreakIterator::createTitleInstance(Locale, Status); break;
        }
        // A failed creation leaves the slot empty and returns null, and the next request tries
        // again.
        if (Made) Slot = FBreakIteratorPtr(Made);
    }
    // Returns the kept template itself, not a copy; Lend clones it before use.
    return Slot;
}

// ---- Decimal formatter cache ----

FIcuCulture::FDecimalFormatterCache::~FDecimalFormatterCache() {
    // Walks from head to tail through the Older links, freeing each node together with its
    // formatter reference.
    for (FDecimalCacheNode* Node = Head; Node;) {
        FDecimalCacheNode* Older = Node->Older;
        delete Node;
        Node = Older;
    }
}

FIcuCulture::FDecimalCacheNode* FIcuCulture::FDecimalFormatterCache::Find(const FNumberFormatOptions& Key) {
    FDecimalCacheNode** Found = Map.Find(Key);
    return Found ? *Found : nullptr;
}

void FIcuCulture::FDecimalFormatterCache::MoveToHead(FDecimalCacheNode* Node) {
    // The head is already the most recent.
    if (Node == Head) return;
    // Unlink (the node is not the head, so it has a newer neighbour).
    Node->Newer->Older = Node->Older;
    // A node with no older neighbour is the tail, so the tail moves to its newer neighbour.
    if (Node->Older) {
        Node->Older->Newer = Node->Newer;
    } else {
        Tail = Node->Newer;
    }
    // Relinks the node in front of the old head, which exists because the node was in the list
    // without being the head.
    Node->Older = Head;
    Node->Newer = nullptr;
    if (Head) Head->Newer = Node;
    Head = Node;
}

// An existing key has its formatter replaced and moves to the head, so the list does not grow.
void FIcuCulture::FDecimalFormatterCache::Add(const FNumberFormatOptions& Key, const FDecimalFormatterPtr& Formatter) {
    if (FDecimalCacheNode* Existing = Find(Key)) {
        Existing->Formatter = Formatter;
        MoveToHead(Existing);
        return;
    }
    // Once the cache holds 10 entries, the tail (the least recently used) is unlinked, removed
    // from the map and freed before the new node goes in. E.g. with 10 keys cached, an eleventh
    // evicts the one touched longest ago.
    if (Map.Num() >= MaxNumElements && Tail) {
        FDecimalCacheNode* Evicted = Tail;
        Map.Remove(Evicted->Key);
        Tail = Evicted->Newer;
        if (Tail) {
            Tail->Older = nullptr;
        } else {
            Head = nullptr;
        }
        delete Evicted;
    }
    // New nodes enter at the head with no newer neighbour; the first node is both head and tail.
    FDecimalCacheNode* Node = new FDecimalCacheNode{Key, Formatter, Head, nullptr};
    if (Head) Head->Newer = Node;
    Head = Node;
    if (!Tail) Tail = Node;
    Map.Add(Key, Node);
}
