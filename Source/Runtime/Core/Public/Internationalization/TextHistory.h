// Text histories: the recipe by which a text's display string was made (a plain or localised
// string, a format pattern with arguments, a number, a date or time), so that the display string can be rebuilt
// in place once the localisation manager's text revision moves on, and built again in its
// source form. Histories are shared by the copies of a text (atomic counts) and take no lock.
#pragma once

#include "CoreTypes.h"
#include "Internationalization/Text.h"
#include "Misc/DateTime.h"

// The kind byte stored before a history's payload.
namespace ETextHistoryKind {
enum Type : int8 {
    None = -1,
    Plain = 0,
    NamedFormat = 1,
    OrderedFormat = 2,
    PairedFormat = 3,
    Number = 4,
    Percent = 5,
    Currency = 6,
    Date = 7,
    Time = 8,
    DateTime = 9,
};
}

class FTextHistory {
public:
    // Starts at the localisation manager's current text revision.
    FTextHistory();
    virtual ~FTextHistory() = default;
    FTextHistory(const FTextHistory&) = delete;
    FTextHistory& operator=(const FTextHistory&) = delete;

    virtual ETextHistoryKind::Type GetKind() const = 0;
    // The text made again for the current culture, or in its source form (source strings,
    // invariant culture) when bAsSource. The result carries a history of its own.
    virtual FText BuildText(bool bAsSource) const = 0;
    // Saving writes the kind byte, then the payload; loading reads the payload (the reader has
    // already read the kind byte to choose the history).
    virtual void SerializeHistory(FArchive& Ar) = 0;
    // What the display string needs in the archive. By default nothing is stored: loading gives
    // the text a new empty display string and makes the history stale (revision -1).
    virtual void SerializeDisplayString(FArchive& Ar, FTextDisplayStringRef& InOutDisplayString);
    // Whether the display string was built before the current text revision.
    virtual bool NeedsRebuild() const;
    // The source string of a plain history; null for every other kind.
    virtual FTextDisplayStringPtr SharedSourceString() const { return nullptr; }
    // Appends the texts this text was made from (by default Text itself; no duplicate check).
    virtual void CollectSourceTexts(FText Text, TArray<FText>& OutTexts) const;

    // Rebuilds DisplayString in place when stale, and records the current revision either way.
    // Every text that shares the display string object sees the new characters.
    void RefreshDisplayString(const FTextDisplayStringRef& DisplayString);

    // The text revision at which the display string was last built (-1 after loading).
    int32 GetBuiltRevision() const { return BuiltRevision; }

protected:
    // The kind byte, written only when saving.
    void SerializeKind(FArchive& Ar) const;

    int32 BuiltRevision;
};

// A text made from a string or a localised literal. Never rebuilt by a refresh: localised
// display strings are rewritten in place by the localisation manager instead.
class FPlainTextHistory : public FTextHistory {
public:
    FPlainTextHistory() = default;
    // Shares Source (texts made from a string pass their own display string).
    explicit FPlainTextHistory(const FTextDisplayStringRef& Source) : SourceString(Source) {}
    explicit FPlainTextHistory(FString&& Source) : SourceString(MakeShared<FString, ESPMode::ThreadSafe>(std::move(Source))) {}

    ETextHistoryKind::Type GetKind() const override { return ETextHistoryKind::Plain; }
    FText BuildText(bool bAsSource) const override;
    void SerializeHistory(FArchive& Ar) override;
    // Namespace, key and source string; loading takes the localisation table's display string.
    void SerializeDisplayString(FArchive& Ar, FTextDisplayStringRef& InOutDisplayString) override;
    bool NeedsRebuild() const override { return false; }
    FTextDisplayStringPtr SharedSourceString() const override { return SourceString; }

private:
    FTextDisplayStringPtr SourceString;
};

// A text formatted from a pattern with named arguments.
class FNamedFormatTextHistory : public FTextHistory {
public:
    FNamedFormatTextHistory() = default;
    FNamedFormatTextHistory(const FText& InSourceFormat, const FTextNamedArgs& InArguments)
        : SourceFormat(InSourceFormat), Arguments(InArguments) {}

    ETextHistoryKind::Type GetKind() const override { return ETextHistoryKind::NamedFormat; }
    FText BuildText(bool bAsSource) const override;
    void SerializeHistory(FArchive& Ar) override;
    void CollectSourceTexts(FText Text, TArray<FText>& OutTexts) const override;

private:
    FText SourceFormat;
    FTextNamedArgs Arguments;
};

// A text formatted from a pattern with ordered arguments.
class FOrderedFormatTextHistory : public FTextHistory {
public:
    FOrderedFormatTextHistory() = default;
    FOrderedFormatTextHistory(const FText& InSourceFormat, const FTextOrderedArgs& InArguments)
        : SourceFormat(InSourceFormat), Arguments(InArguments) {}

    ETextHistoryKind::Type GetKind() const override { return ETextHistoryKind::OrderedFormat; }
    FText BuildText(bool bAsSource) const override;
    void SerializeHistory(FArchive& Ar) override;
    void CollectSourceTexts(FText Text, TArray<FText>& OutTexts) const override;

private:
    FText SourceFormat;
    FTextOrderedArgs Arguments;
};

// A text formatted from a pattern with name/value text pairs.
class FPairedFormatTextHistory : public FTextHistory {
public:
    FPairedFormatTextHistory() = default;
    FPairedFormatTextHistory(const FText& InSourceFormat, const TArray<FFormatTextArgument>& InArguments)
        : SourceFormat(InSourceFormat), Arguments(InArguments) {}

    ETextHistoryKind::Type GetKind() const override { return ETextHistoryKind::PairedFormat; }
    FText BuildText(bool bAsSource) const override;
    void SerializeHistory(FArchive& Ar) override;
    void CollectSourceTexts(FText Text, TArray<FText>& OutTexts) const override;

private:
    FText SourceFormat;
    TArray<FFormatTextArgument> Arguments;
};

// What the number, percent and currency kinds share: the value (its tag says which numeric type
// it had), the options (owned; null for the culture's defaults) and the culture (null: the
// current culture at build time, so the text follows culture changes).
class FNumericTextHistory : public FTextHistory {
public:
    ~FNumericTextHistory() override { delete FormatOptions; }

protected:
    FNumericTextHistory() = default;
    FNumericTextHistory(const FTextArgValue& InSourceValue, const FNumberFormatOptions* InFormatOptions,
                        const FCulturePtr& InTargetCulture)
        : SourceValue(InSourceValue), FormatOptions(InFormatOptions ? new FNumberFormatOptions(*InFormatOptions) : nullptr),
          TargetCulture(InTargetCulture) {}
    // The culture to build with: the invariant culture for the source form.
    FCulturePtr GetBuildCulture(bool bAsSource) const;
    // Value, has-options flag, options when present, culture name.
    void SerializeNumericPayload(FArchive& Ar);

    FTextArgValue SourceValue;
    FNumberFormatOptions* FormatOptions = nullptr;
    FCulturePtr TargetCulture;
};

class FNumberTextHistory : public FNumericTextHistory {
public:
    FNumberTextHistory() = default;
    FNumberTextHistory(const FTextArgValue& InSourceValue, const FNumberFormatOptions* InFormatOptions,
                       const FCulturePtr& InTargetCulture)
        : FNumericTextHistory(InSourceValue, InFormatOptions, InTargetCulture) {}

    ETextHistoryKind::Type GetKind() const override { return ETextHistoryKind::Number; }
    // A value that is not a number builds the empty text.
    FText BuildText(bool bAsSource) const override;
    void SerializeHistory(FArchive& Ar) override;
};

// A percentage; only Float and Double values build (anything else builds the empty text).
class FPercentTextHistory : public FNumericTextHistory {
public:
    FPercentTextHistory() = default;
    FPercentTextHistory(const FTextArgValue& InSourceValue, const FNumberFormatOptions* InFormatOptions,
                        const FCulturePtr& InTargetCulture)
        : FNumericTextHistory(InSourceValue, InFormatOptions, InTargetCulture) {}

    ETextHistoryKind::Type GetKind() const override { return ETextHistoryKind::Percent; }
    FText BuildText(bool bAsSource) const override;
    void SerializeHistory(FArchive& Ar) override;
};

// A currency amount; the code is empty for the culture's own currency.
class FCurrencyTextHistory : public FNumericTextHistory {
public:
    FCurrencyTextHistory() = default;
    FCurrencyTextHistory(const FTextArgValue& InSourceValue, const FString& InCurrencyCode,
                         const FNumberFormatOptions* InFormatOptions, const FCulturePtr& InTargetCulture)
        : FNumericTextHistory(InSourceValue, InFormatOptions, InTargetCulture), CurrencyCode(InCurrencyCode) {}

    ETextHistoryKind::Type GetKind() const override { return ETextHistoryKind::Currency; }
    FText BuildText(bool bAsSource) const override;
    // The code is stored before the numeric payload, and only from package version 389 on.
    void SerializeHistory(FArchive& Ar) override;

private:
    FString CurrencyCode;
};

// What the date kinds share: the date-time, its time zone (empty: the machine's) and culture
// (null: the current culture at build time). Styles are stored as one signed byte each.
class FChronoTextHistory : public FTextHistory {
protected:
    FChronoTextHistory() = default;
    FChronoTextHistory(const FDateTime& InSourceDateTime, const FString& InTimeZone, const FCulturePtr& InTargetCulture)
        : SourceDateTime(InSourceDateTime), TimeZone(InTimeZone), TargetCulture(InTargetCulture) {}
    FCulturePtr GetBuildCulture(bool bAsSource) const;
    static void SerializeStyle(FArchive& Ar, EDateTimeStyle::Type& Style);
    void SerializeCultureName(FArchive& Ar);

    FDateTime SourceDateTime;
    FString TimeZone;
    FCulturePtr TargetCulture;
};

class FDateTextHistory : public FChronoTextHistory {
public:
    FDateTextHistory() = default;
    FDateTextHistory(const FDateTime& InSourceDateTime, EDateTimeStyle::Type InDateStyle, const FString& InTimeZone,
                     const FCulturePtr& InTargetCulture)
        : FChronoTextHistory(InSourceDateTime, InTimeZone, InTargetCulture), DateStyle(InDateStyle) {}

    ETextHistoryKind::Type GetKind() const override { return ETextHistoryKind::Date; }
    FText BuildText(bool bAsSource) const override;
    // The time zone is stored only from package version 422 on.
    void SerializeHistory(FArchive& Ar) override;

private:
    EDateTimeStyle::Type DateStyle = EDateTimeStyle::Default;
};

class FTimeTextHistory : public FChronoTextHistory {
public:
    FTimeTextHistory() = default;
    FTimeTextHistory(const FDateTime& InSourceDateTime, EDateTimeStyle::Type InTimeStyle, const FString& InTimeZone,
                     const FCulturePtr& InTargetCulture)
        : FChronoTextHistory(InSourceDateTime, InTimeZone, InTargetCulture), TimeStyle(InTimeStyle) {}

    ETextHistoryKind::Type GetKind() const override { return ETextHistoryKind::Time; }
    FText BuildText(bool bAsSource) const override;
    void SerializeHistory(FArchive& Ar) override;

private:
    EDateTimeStyle::Type TimeStyle = EDateTimeStyle::Default;
};

class FDateTimeTextHistory : public FChronoTextHistory {
public:
    FDateTimeTextHistory() = default;
    FDateTimeTextHistory(const FDateTime& InSourceDateTime, EDateTimeStyle::Type InDateStyle,
                         EDateTimeStyle::Type InTimeStyle, const FString& InTimeZone, const FCulturePtr& InTargetCulture)
        : FChronoTextHistory(InSourceDateTime, InTimeZone, InTargetCulture), DateStyle(InDateStyle),
          TimeStyle(InTimeStyle) {}

    ETextHistoryKind::Type GetKind() const override { return ETextHistoryKind::DateTime; }
    FText BuildText(bool bAsSource) const override;
    void SerializeHistory(FArchive& Ar) override;

private:
    EDateTimeStyle::Type DateStyle = EDateTimeStyle::Default;
    EDateTimeStyle::Type TimeStyle = EDateTimeStyle::Default;
};
