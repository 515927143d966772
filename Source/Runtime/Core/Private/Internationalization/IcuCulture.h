// FIcuCulture: the ICU services bound to one culture's locale. Every service is made on first
// request and kept; requests with non-default settings get a configured copy (ICU clone) of the
// kept object, and decimal formatters for arbitrary options live in a 10-entry LRU cache.
// Callers format or compare with what they receive and never change it, except a copy that was
// made for them alone.
#pragma once

#include "CoreTypes.h"
#include "Containers/Map.h"
#include "Containers/String.h"
#include "HAL/CriticalSection.h"
#include "Internationalization/Text.h"
#include "Templates/SharedPointer.h"

#include <unicode/brkiter.h>
#include <unicode/coll.h>
#include <unicode/datefmt.h>
#include <unicode/decimfmt.h>
#include <unicode/locid.h>

namespace EBreakIteratorKind {
enum Type : int32 { Character = 0, Word = 1, Line = 2, Sentence = 3, Title = 4 };
}

uint32 GetTypeHash(const FNumberFormatOptions& Options);

class FIcuCulture {
public:
    using FDecimalFormatterPtr = TSharedPtr<const icu::DecimalFormat, ESPMode::ThreadSafe>;
    using FNumberFormatterPtr = TSharedPtr<const icu::NumberFormat, ESPMode::ThreadSafe>;
    using FDateFormatterPtr = TSharedPtr<const icu::DateFormat, ESPMode::ThreadSafe>;
    using FCollatorPtr = TSharedPtr<const icu::Collator, ESPMode::ThreadSafe>;
    using FBreakIteratorPtr = TSharedPtr<icu::BreakIterator, ESPMode::ThreadSafe>;

    explicit FIcuCulture(const FString& CanonicalName);
    ~FIcuCulture();
    FIcuCulture(const FIcuCulture&) = delete;
    FIcuCulture& operator=(const FIcuCulture&) = delete;

    const icu::Locale& GetLocale() const { return Locale; }

    // Each getter may return null when ICU cannot make the object (no locale data at all).
    // Options null: the culture's own default formatter.
    FDecimalFormatterPtr GetDecimalFormatter(const FNumberFormatOptions* Options);
    // An empty code keeps the culture's currency; a code is an ISO 4217 code.
    FNumberFormatterPtr GetCurrencyFormatter(const FString& CurrencyCode, const FNumberFormatOptions* Options);
    FNumberFormatterPtr GetPercentFormatter(const FNumberFormatOptions* Options);
    // An empty zone is ICU's default zone. Default style with the default zone shares the kept
    // formatter; anything else makes a new one.
    FDateFormatterPtr GetDateFormatter(EDateTimeStyle::Type DateStyle, const FString& TimeZone);
    FDateFormatterPtr GetTimeFormatter(EDateTimeStyle::Type TimeStyle, const FString& TimeZone);
    FDateFormatterPtr GetDateTimeFormatter(EDateTimeStyle::Type DateStyle, EDateTimeStyle::Type TimeStyle,
                                           const FString& TimeZone);
    FCollatorPtr GetCollator(ETextComparisonLevel::Type Level);
    // The template iterator of Kind (callers clone it); null for a kind outside the five.
    FBreakIteratorPtr GetBreakIterator(EBreakIteratorKind::Type Kind);

private:
    struct FDecimalCacheNode {
        FNumberFormatOptions Key;
        FDecimalFormatterPtr Formatter;
        FDecimalCacheNode* Older = nullptr; // toward the tail
        FDecimalCacheNode* Newer = nullptr; // toward the head
    };
    // Least recently used decimal formatters for option sets other than the two shared records.
    struct FDecimalFormatterCache {
        static constexpr int32 MaxNumElements = 10;
        TMap<FNumberFormatOptions, FDecimalCacheNode*> Map;
        FDecimalCacheNode* Head = nullptr;
        FDecimalCacheNode* Tail = nullptr;

        ~FDecimalFormatterCache();
        FDecimalCacheNode* Find(const FNumberFormatOptions& Key);
        void MoveToHead(FDecimalCacheNode* Node);
        void Add(const FNumberFormatOptions& Key, const FDecimalFormatterPtr& Formatter);
    };

    FDateFormatterPtr GetDateTypeFormatter(FDateFormatterPtr& Slot, int32 Kind, EDateTimeStyle::Type DateStyle,
                                           EDateTimeStyle::Type TimeStyle, const FString& TimeZone);
    void FillDefaultDecimal();

    icu::Locale Locale;
    FBreakIteratorPtr BreakIterators[5];
    FCollatorPtr Collator;
    FDecimalFormatterPtr DefaultDecimal;
    FDecimalFormatterPtr GroupingDecimal;
    FDecimalFormatterPtr NoGroupingDecimal;
    FDecimalFormatterCache DecimalCache;
    // Guards the decimal cache and the first filling of every slot (two threads may ask for the
    // same service first; each slot must be made once). Re-entrant.
    FCriticalSection Lock;
    FNumberFormatterPtr Currency;
    FNumberFormatterPtr Percent;
    FDateFormatterPtr Date;
    FDateFormatterPtr Time;
    FDateFormatterPtr DateTime;
};
