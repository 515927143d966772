// FText: the value type of every text a user may see. Its characters live in a display string
// that copies share (copying a text never copies characters); its history (FTextHistory)
// remembers how it was made so the display string can be rebuilt when the localisation changes;
// its flags say whether it is culture invariant, transient or came from a string property.
// Threading: texts may be copied, assigned and destroyed on any thread (shared references count
// atomically); a text is read and rebuilt on the thread that owns it.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/Map.h"
#include "Containers/String.h"
#include "Internationalization/CulturePointer.h"
#include "Templates/SharedPointer.h"

class FArchive;
class FDateTime;
class FName;
class FTimespan;
class FText;
class FTextHistory;
struct FFormatTextArgument;
class FTextFormatArgGetter;

// The shared display string of a text; identity matters (texts of one namespace and key share
// one object, which the localisation manager rewrites in place).
using FTextDisplayStringRef = TSharedRef<FString, ESPMode::ThreadSafe>;
using FTextDisplayStringPtr = TSharedPtr<FString, ESPMode::ThreadSafe>;

namespace ETextFlags {
enum Type : int32 {
    // Made at run time (formatting, a trim of a converted string); never stored or gathered.
    Transient = 1 << 0,
    // The same in every culture (made from a string or a name); never gathered.
    CultureInvariant = 1 << 1,
    // Loaded from a string property into a text property; never stored.
    ConvertedFromString = 1 << 2,
    // Made from a literal with namespace and key.
    LocalizedLiteral = 1 << 3,
};
}

// Strictness of a text comparison; each level is a collation strength of the current culture.
// Any other value compares at the collator's default strength.
namespace ETextComparisonLevel {
enum Type : int32 {
    Default = 0,    // the culture's own collator
    Primary = 1,    // base letters only
    Secondary = 2,  // base letters and accents, case ignored
    Tertiary = 3,   // letters, accents and case
    Quaternary = 4,
    Identical = 5,
};
}

// How digits beyond the maximum fraction digits are rounded; other values mean HalfToEven.
enum class ERoundingMode : int32 {
    HalfToEven = 0,
    HalfFromZero = 1,
    HalfToZero = 2,
    FromZero = 3,
    ToZero = 4,
    ToNegativeInfinity = 5,
    ToPositiveInfinity = 6,
};

// Grouping, rounding and digit limits of number texts.
struct FNumberFormatOptions {
    bool bUseGrouping = true;
    ERoundingMode RoundingMode = ERoundingMode::HalfToEven;
    int32 MinimumIntegralDigits = 1;
    int32 MaximumIntegralDigits = 324;
    int32 MinimumFractionalDigits = 0;
    int32 MaximumFractionalDigits = 3;

    bool operator==(const FNumberFormatOptions& Other) const {
        return bUseGrouping == Other.bUseGrouping && RoundingMode == Other.RoundingMode &&
               MinimumIntegralDigits == Other.MinimumIntegralDigits && MaximumIntegralDigits == Other.MaximumIntegralDigits &&
               MinimumFractionalDigits == Other.MinimumFractionalDigits &&
               MaximumFractionalDigits == Other.MaximumFractionalDigits;
    }
    bool operator!=(const FNumberFormatOptions& Other) const { return !(*this == Other); }

    // The shared records of the defaults with and without grouping (made on first use).
    static const FNumberFormatOptions& DefaultWithGrouping();
    static const FNumberFormatOptions& DefaultNoGrouping();
};

// The length of form of a date or time text (ICU's short, medium, long and full styles); Default
// is medium with the culture's prepared formatter. Other values mean medium.
namespace EDateTimeStyle {
enum Type : int32 { Default = 0, Short = 1, Medium = 2, Long = 3, Full = 4 };
}

namespace ETextArgType {
enum Type : int32 { Int = 0, UInt = 1, Float = 2, Double = 3, Text = 4 };
}

// One format argument: a number or a text. A text value owns a heap copy of its text.
class FTextArgValue {
public:
    FTextArgValue() : Type(ETextArgType::Int), IntValue(0) {}
    FTextArgValue(int32 Value) : Type(ETextArgType::Int), IntValue(Value) {}
    FTextArgValue(int64 Value) : Type(ETextArgType::Int), IntValue(Value) {}
    FTextArgValue(uint32 Value) : Type(ETextArgType::UInt), UIntValue(Value) {}
    FTextArgValue(uint64 Value) : Type(ETextArgType::UInt), UIntValue(Value) {}
    FTextArgValue(float Value) : Type(ETextArgType::Float), UIntValue(0) { FloatValue = Value; }
    FTextArgValue(double Value) : Type(ETextArgType::Double), DoubleValue(Value) {}
    FTextArgValue(const FText& Value);
    FTextArgValue(const FTextArgValue& Other);
    FTextArgValue(FTextArgValue&& Other) noexcept;
    ~FTextArgValue();
    FTextArgValue& operator=(const FTextArgValue& Other);
    FTextArgValue& operator=(FTextArgValue&& Other) noexcept;

    ETextArgType::Type GetType() const { return ETextArgType::Type(Type); }
    int64 GetIntValue() const { return IntValue; }
    uint64 GetUIntValue() const { return UIntValue; }
    float GetFloatValue() const { return FloatValue; }
    double GetDoubleValue() const { return DoubleValue; }
    // The text of a Text value; null for the other types.
    const FText* GetTextValue() const { return Type == ETextArgType::Text ? TextValue : nullptr; }

private:
    friend FArchive& operator<<(FArchive& Ar, FTextArgValue& Value);
    void Release();

    int32 Type;
    union {
        int64 IntValue;
        uint64 UIntValue;
        float FloatValue;
        double DoubleValue;
        FText* TextValue;
    };
};

// "{N}" takes the value at index N.
using FTextOrderedArgs = TArray<FTextArgValue>;
// Names compare and hash ignoring case; adding a name that is present in any case replaces the
// entry, name and value.
using FTextNamedArgs = TMap<FString, FTextArgValue>;

class FText {
public:
    // Shares the display string of the shared empty text; allocates nothing.
    FText();
    // A text showing String (moved into a new display string) with a plain history whose source
    // string is that same display string; flags 0.
    explicit FText(FString&& String);
    // A localised text: the display string is the localisation manager's shared string for
    // (Namespace, Key), registered with Source; the plain history keeps its own copy of Source.
    FText(FString Source, FString Namespace, FString Key, int32 InFlags);
    FText(const FText& Other);
    // Shares the source's display string (the source keeps it) and takes over its history.
    FText(FText&& Other) noexcept;
    ~FText();
    FText& operator=(const FText& Other);
    // Swaps the display strings (the source keeps a valid one) and takes over the history.
    FText& operator=(FText&& Other) noexcept;

    // ---- Factories ----
    // The shared empty text (made on first use, lives until process exit).
    static const FText& GetEmpty();
    // A culture-invariant text showing String, whatever it holds.
    static FText FromString(FString String);
    // FromString of Name.ToString() (with the "_N" suffix of a numbered name).
    static FText FromName(const FName& Name);
    // The text of a literal with namespace and key, flagged LocalizedLiteral. Null pointers count
    // as empty strings.
    static FText CreateLocalizedLiteral(const TCHAR* Source, const TCHAR* Namespace, const TCHAR* Key);
    // When the localisation table has an entry for (Namespace, Key), makes OutText a localised
    // text for it (flags 0) and returns true; otherwise false with OutText unchanged. A non-empty
    // SourceString whose hash differs from the entry's resets the entry to it; null or empty
    // leaves the entry alone.
    static bool FindText(const FString& Namespace, const FString& Key, FText& OutText,
                         const FString* SourceString = nullptr);

    // ---- Reading ----
    // The display string, rebuilt first when the history is out of date. Valid while the text
    // refers to it (the object is shared and may be rewritten in place by a rebuild).
    const FString& ToString() const;
    // The same rebuild without reading.
    void Rebuild() const;
    // The text in its source form (source strings, invariant culture).
    FString BuildInvariantString() const;
    // Neither reads through a rebuild.
    bool IsEmpty() const { return DisplayString->IsEmpty(); }
    bool IsEmptyOrWhitespace() const;
    bool IsTransient() const { return (Flags & ETextFlags::Transient) != 0; }
    bool IsCultureInvariant() const { return (Flags & ETextFlags::CultureInvariant) != 0; }
    // Whether the text should be collected for translation: not culture invariant, not transient
    // and its source (or display) string holds something other than white space.
    bool NeedsLocalizationGather() const;
    // White space as the Unicode library classifies it, one 16-bit unit at a time.
    static bool IsWhitespace(TCHAR Char);

    // ---- Formatting ----
    // Replaces the placeholders of Pattern ("{Name}", "{0}") by the arguments; numbers are
    // formatted for the current culture, texts contribute their display strings. A backtick
    // escapes braces (a run of literal braces until the next single backtick) and itself. A
    // placeholder without a value stays as written; an unterminated one disappears. The result
    // is Transient and keeps the pattern and a copy of the arguments, so it is formatted again
    // when the culture changes.
    static FText Format(const FText& Pattern, const FText& Arg0);
    static FText Format(const FText& Pattern, const FText& Arg0, const FText& Arg1);
    static FText Format(const FText& Pattern, const FText& Arg0, const FText& Arg1, const FText& Arg2);
    static FText Format(const FText& Pattern, const FText& Arg0, const FText& Arg1, const FText& Arg2, const FText& Arg3);
    static FText Format(const FText& Pattern, const FTextNamedArgs& Arguments);
    // Pairs of name and value texts (the script form); a later pair replaces an earlier one of
    // the same name in any case.
    static FText Format(const FText& Pattern, TArray<FFormatTextArgument> Arguments);

    // The cores the histories rebuild with: bRebuildArgumentTexts refreshes argument texts before
    // use; bAsSource formats the pattern and text arguments in their source forms.
    static FText FormatOrdered(const FText& Pattern, const FTextOrderedArgs& Arguments, bool bRebuildArgumentTexts,
                               bool bAsSource);
    static FText FormatNamed(const FText& Pattern, const FTextNamedArgs& Arguments, bool bRebuildArgumentTexts,
                             bool bAsSource);
    static FText FormatPaired(const FText& Pattern, TArray<FFormatTextArgument> Arguments, bool bRebuildArgumentTexts,
                              bool bAsSource);

    // ---- Numbers (Transient texts with a number history) ----
    // Options null: the culture's defaults. Culture null: the current culture, followed through
    // later culture changes.
    static FText AsNumber(uint8 Value, const FNumberFormatOptions* Options = nullptr, const FCulturePtr& TargetCulture = FCulturePtr());
    static FText AsNumber(int32 Value, const FNumberFormatOptions* Options = nullptr, const FCulturePtr& TargetCulture = FCulturePtr());
    static FText AsNumber(uint32 Value, const FNumberFormatOptions* Options = nullptr, const FCulturePtr& TargetCulture = FCulturePtr());
    static FText AsNumber(float Value, const FNumberFormatOptions* Options = nullptr, const FCulturePtr& TargetCulture = FCulturePtr());
    static FText AsNumber(double Value, const FNumberFormatOptions* Options = nullptr, const FCulturePtr& TargetCulture = FCulturePtr());
    static FText AsNumber(int64 Value, const FNumberFormatOptions* Options = nullptr, const FCulturePtr& TargetCulture = FCulturePtr());
    static FText AsNumber(uint64 Value, const FNumberFormatOptions* Options = nullptr, const FCulturePtr& TargetCulture = FCulturePtr());
    // Value 1.0 is one hundred percent.
    static FText AsPercent(float Value, const FNumberFormatOptions* Options = nullptr, const FCulturePtr& TargetCulture = FCulturePtr());
    static FText AsPercent(double Value, const FNumberFormatOptions* Options = nullptr, const FCulturePtr& TargetCulture = FCulturePtr());
    // CurrencyCode: an ISO 4217 code, empty for the culture's own currency. A uint64 above the
    // largest int64 formats as negative.
    static FText AsCurrency(int32 Value, const FString& CurrencyCode, const FNumberFormatOptions* Options = nullptr,
                            const FCulturePtr& TargetCulture = FCulturePtr());
    static FText AsCurrency(float Value, const FString& CurrencyCode, const FNumberFormatOptions* Options = nullptr,
                            const FCulturePtr& TargetCulture = FCulturePtr());
    static FText AsCurrency(double Value, const FString& CurrencyCode, const FNumberFormatOptions* Options = nullptr,
                            const FCulturePtr& TargetCulture = FCulturePtr());
    static FText AsCurrency(int64 Value, const FString& CurrencyCode, const FNumberFormatOptions* Options = nullptr,
                            const FCulturePtr& TargetCulture = FCulturePtr());
    static FText AsCurrency(uint64 Value, const FString& CurrencyCode, const FNumberFormatOptions* Options = nullptr,
                            const FCulturePtr& TargetCulture = FCulturePtr());

    // ---- Dates and times (Transient texts with a date, time or date-time history) ----
    // The fraction of a second is dropped (toward 1970). TimeZone: an ICU zone identifier, empty
    // for the machine's zone; "Etc/Unknown" (GetInvariantTimeZoneName) shows the clock time of
    // DateTime unchanged. Culture null: the current culture, followed through culture changes.
    static FText AsDate(const FDateTime& DateTime, EDateTimeStyle::Type DateStyle = EDateTimeStyle::Default,
                        const FString& TimeZone = FString(), const FCulturePtr& TargetCulture = FCulturePtr());
    static FText AsTime(const FDateTime& DateTime, EDateTimeStyle::Type TimeStyle = EDateTimeStyle::Default,
                        const FString& TimeZone = FString(), const FCulturePtr& TargetCulture = FCulturePtr());
    static FText AsDateTime(const FDateTime& DateTime, EDateTimeStyle::Type DateStyle = EDateTimeStyle::Default,
                            EDateTimeStyle::Type TimeStyle = EDateTimeStyle::Default, const FString& TimeZone = FString(),
                            const FCulturePtr& TargetCulture = FCulturePtr());
    // Hours:minutes:seconds through the localised pattern "Timespan"/"FormatPattern"; hours are
    // not reduced modulo 24, minutes and seconds are two-digit numbers of the resolved culture.
    static FText AsTimespan(const FTimespan& Timespan, const FCulturePtr& TargetCulture = FCulturePtr());

    // ---- Comparison (display strings as they are, by the current culture's collation) ----
    // Negative, 0 or positive as this text sorts before, with or after Other.
    int32 Compare(const FText& Other, ETextComparisonLevel::Type ComparisonLevel = ETextComparisonLevel::Default) const;
    bool IsEqualTo(const FText& Other, ETextComparisonLevel::Type ComparisonLevel = ETextComparisonLevel::Default) const {
        return Compare(Other, ComparisonLevel) == 0;
    }
    bool IsEqualToIgnoringCase(const FText& Other) const { return IsEqualTo(Other, ETextComparisonLevel::Secondary); }

    // ---- Trimming (new texts: Transient when Text came from a string property, else
    // CultureInvariant) ----
    static FText TrimPreceding(const FText& Text);
    static FText TrimTrailing(const FText& Text);
    static FText TrimPrecedingAndTrailing(const FText& Text);

    // ---- Plumbing for the property system, the archive form and the histories ----
    int32 GetFlags() const { return Flags; }
    // Set by the property loader when a string property's value is loaded into a text.
    void MarkConvertedFromString() { Flags |= ETextFlags::ConvertedFromString; }
    // The history (null for the empty text and texts loaded without one). Shared with copies.
    const TSharedPtr<FTextHistory, ESPMode::ThreadSafe>& GetHistory() const { return History; }
    const FTextDisplayStringRef& GetDisplayStringRef() const { return DisplayString; }

private:
    friend class FTextHistory;
    friend class FTextSnapshot;
    friend FArchive& operator<<(FArchive& Ar, FText& Value);
    struct FEmptyTag {};
    explicit FText(FEmptyTag);
    // A text with the given display string, history and flags (no plain history is made).
    FText(FTextDisplayStringRef InDisplayString, TSharedPtr<FTextHistory, ESPMode::ThreadSafe> InHistory, int32 InFlags);
    static FText MakeTrimmed(const FText& Text, bool bPreceding, bool bTrailing);
    static FText MakeNumber(const FTextArgValue& Value, const FNumberFormatOptions* Options, const FCulturePtr& TargetCulture);
    // A Transient text showing Display with History.
    static FText MakeFormatted(FString&& Display, const TSharedRef<FTextHistory, ESPMode::ThreadSafe>& History);
    static FText MakePercent(const FTextArgValue& Value, const FNumberFormatOptions* Options, const FCulturePtr& TargetCulture);
    static FText MakeCurrency(const FTextArgValue& Value, const FString& CurrencyCode, const FNumberFormatOptions* Options,
                              const FCulturePtr& TargetCulture);
    // The one pattern scanner behind every format.
    static FText FormatWithGetter(const FText& Pattern, int32 EstimatedArgumentLength, const FTextFormatArgGetter& Getter,
                                  const TSharedRef<FTextHistory, ESPMode::ThreadSafe>& FormatHistory,
                                  bool bRebuildArgumentTexts, bool bAsSource);

    FTextDisplayStringRef DisplayString;
    TSharedPtr<FTextHistory, ESPMode::ThreadSafe> History;
    int32 Flags;
};

// A name/value pair of the script form of Format ("FormatTextArgument").
struct FFormatTextArgument {
    FText ArgumentName;
    FText TextValue;
};

// The earlier spelling of FText::CreateLocalizedLiteral, kept so that callers written against it
// still build.
inline FText CreateLocalizedTextLiteral(const TCHAR* Source, const TCHAR* Namespace, const TCHAR* Key) {
    return FText::CreateLocalizedLiteral(Source, Namespace, Key);
}

// ---- Archive forms (the same operator saves and loads) ----
// Flags, history kind, the history's payload and its display-string data; texts of older
// package versions are read as source, namespace, key and flags. Loaded texts with a history are
// rebuilt at once for the current culture. Sets the archive's localisation-gather flag for texts
// that need gathering.
FArchive& operator<<(FArchive& Ar, FText& Value);
// Type byte, then the value of that type (a text record for Text).
FArchive& operator<<(FArchive& Ar, FTextArgValue& Value);
FArchive& operator<<(FArchive& Ar, FNumberFormatOptions& Value);
// Name text, then value text; arrays of pairs and FTextOrderedArgs use the counted array form.
FArchive& operator<<(FArchive& Ar, FFormatTextArgument& Value);
// Count, then name and value of each entry in storage order.
FArchive& operator<<(FArchive& Ar, FTextNamedArgs& Value);

// What a text looked like: lets a widget tell cheaply whether a text it shows has changed.
class FTextSnapshot {
public:
    FTextSnapshot() = default;
    // Does not rebuild the text first.
    explicit FTextSnapshot(const FText& Text);

    // The text, rebuilt, still uses this very display string, history revision and flags.
    bool IsIdenticalTo(const FText& Text) const;
    // The text, rebuilt, has this history revision and equal characters (case-sensitive).
    bool IsDisplayStringEqualTo(const FText& Text) const;

private:
    static int32 GetHistoryRevision(const FText& Text);

    FTextDisplayStringPtr DisplayString;
    int32 HistoryRevision = -1;
    uint32 Flags = 0;
};
