// FText::Format and its argument values: the ordered, named and paired cores and the one
// pattern scanner they share.
#include "Internationalization/Text.h"

#include "Internationalization/TextHistory.h"
#include "TextNumberFormatting.h"

// ---- Argument values ----

FTextArgValue::FTextArgValue(const FText& Value) : Type(ETextArgType::Text), TextValue(new FText(Value)) {}

// Copying UIntValue copies the whole value for the numeric types. A text value is then
// deep-copied, so each argument owns its own FText.
FTextArgValue::FTextArgValue(const FTextArgValue& Other) : Type(Other.Type), UIntValue(Other.UIntValue) {
    if (Type == ETextArgType::Text) TextValue = new FText(*Other.TextValue);
}

// The text pointer is taken over, and Other is reset to Int 0 so that its destructor does not
// delete the text now owned here.
FTextArgValue::FTextArgValue(FTextArgValue&& Other) noexcept : Type(Other.Type), UIntValue(Other.UIntValue) {
    Other.Type = ETextArgType::Int;
    Other.IntValue = 0;
}

FTextArgValue::~FTextArgValue() {
    Release();
}

// Only a Text value owns heap memory. Resetting to Int 0 keeps a second Release, or the destructor
// after this, from deleting it again.
void FTextArgValue::Release() {
    if (Type == ETextArgType::Text) delete TextValue;
    Type = ETextArgType::Int;
    IntValue = 0;
}

FTextArgValue& FTextArgValue::operator=(const FTextArgValue& Other) {
    if (this != &Other) {
        // The copy is made before Release, so if the allocation throws, this value is left
        // unchanged.
        FText* Copy = Other.Type == ETextArgType::Text ? new FText(*Other.TextValue) : nullptr;
        Release();
        Type = Other.Type;
        UIntValue = Other.UIntValue;
        if (Copy) TextValue = Copy;
    }
    return *this;
}

FTextArgValue& FTextArgValue::operator=(FTextArgValue&& Other) noexcept {
    if (this != &Other) {
        Release();
        Type = Other.Type;
        UIntValue = Other.UIntValue;
        Other.Type = ETextArgType::Int;
        Other.IntValue = 0;
    }
    return *this;
}

const FNumberFormatOptions& FNumberFormatOptions::DefaultWithGrouping() {
    static const FNumberFormatOptions Options;
    return Options;
}

const FNumberFormatOptions& FNumberFormatOptions::DefaultNoGrouping() {
    // Built once from default options with only grouping turned off.
    static const FNumberFormatOptions Options = [] {
        FNumberFormatOptions Result;
        Result.bUseGrouping = false;
        return Result;
    }();
    return Options;
}

// ---- Argument getters ----

// How the scanner asks for the value of a placeholder: by its name (the characters between the
// braces) and its index (how many placeholders were closed before it).
class FTextFormatArgGetter {
public:
    // Find returns null when no value exists; the scanner then writes the placeholder back
    // unchanged.
    virtual ~FTextFormatArgGetter() = default;
    virtual const FTextArgValue* Find(const FString& Name, int32 PlaceholderIndex) const = 0;
};

namespace {

// An optional sign, then decimal digits with at most one point anywhere among them; an empty
// remainder counts (so "{}" means argument 0).
bool IsNumericString(const TCHAR* String) {
    // For example, "", "+", "3" and "1.5" pass, while "1.2.3", "x" and "1e3" fail.
    if (*String == u'+' || *String == u'-') ++String;
    bool bSeenPoint = false;
    for (; *String; ++String) {
        if (*String == u'.') {
            if (bSeenPoint) return false;
            bSeenPoint = true;
        } else if (*String < u'0' || *String > u'9') {
            return false;
        }
    }
    return true;
}

// The integer at the start of a numeric string (sign, then digits up to the first other
// character). Values beyond int32 saturate, which no argument array reaches.
int64 ReadLeadingInteger(const TCHAR* String) {
    // Reading stops at the first non-digit, so "2.9" gives 2 and "-1" gives -1. Accumulation stops
    // once the value reaches 2^40.
    bool bNegative = false;
    if (*String == u'+' || *String == u'-') bNegative = *String++ == u'-';
    int64 Value = 0;
    for (; *String >= u'0' && *String <= u'9'; ++String) {
        if (Value < (int64(1) << 40)) Value = Value * 10 + (*String - u'0');
    }
    return bNegative ? -Value : Value;
}

class FOrderedArgGetter final : public FTextFormatArgGetter {
public:
    explicit FOrderedArgGetter(const FTextOrderedArgs& InArguments) : Arguments(InArguments) {}
    const FTextArgValue* Find(const FString& Name, int32 PlaceholderIndex) const override {
        // A name that is not a number refers to the argument at the placeholder's position.
        const int64 Index = IsNumericString(*Name) ? ReadLeadingInteger(*Name) : PlaceholderIndex;
        if (Index < 0 || Index >= Arguments.Num()) return nullptr;
        return &Arguments[int32(Index)];
    }

private:
    const FTextOrderedArgs& Arguments;
};

class FNamedArgGetter final : public FTextFormatArgGetter {
public:
    explicit FNamedArgGetter(const FTextNamedArgs& InArguments) : Arguments(InArguments) {}
    const FTextArgValue* Find(const FString& Name, int32 PlaceholderIndex) const override {
        (void)PlaceholderIndex;
        // The lookup uses the exact characters between the braces; position plays no part.
        return Arguments.Find(Name);
    }

private:
    const FTextNamedArgs& Arguments;
};

// What the arguments will add to the pattern, so the result is allocated once.
template <typename RangeType>
int32 EstimateArgumentLength(const RangeType& Values) {
    // Counts 16 characters for each number and the current display length for each text. Other
    // types add nothing.
    int32 Length = 0;
    for (const FTextArgValue& Value : Values) {
        switch (Value.GetType()) {
            case ETextArgType::Int:
            case ETextArgType::UInt:
            case ETextArgType::Float:
            case ETextArgType::Double: Length += 16; break;
            case ETextArgType::Text: Length += Value.GetTextValue()->ToString().Len(); break;
            default: break;
        }
    }
    return Length;
}

// Adapts the map to a range of its values, so the one estimate template can walk both ordered and
// named arguments.
struct FNamedValues {
    const FTextNamedArgs& Map;
    struct FIterator {
        FTextNamedArgs::TConstIterator It;
        const FTextArgValue& operator*() const { return It.Value(); }
        FIterator& operator++() {
            ++It;
            return *this;
        }
        bool operator!=(const FIterator& Other) const { return It != Other.It; }
    };
    FIterator begin() const { return FIterator{Map.begin()}; }
    FIterator end() const { return FIterator{Map.end()}; }
};

using FHistoryRef = TSharedRef<FTextHistory, ESPMode::ThreadSafe>;

} // namespace

// ---- Cores ----

FText FText::FormatOrdered(const FText& Pattern, const FTextOrderedArgs& Arguments, bool bRebuildArgumentTexts,
                           bool bAsSource) {
    const int32 Estimate = EstimateArgumentLength(Arguments);
    // The history keeps the pattern and the arguments; the text returned by the scanner carries
    // it.
    const FHistoryRef History = MakeShared<FOrderedFormatTextHistory, ESPMode::ThreadSafe>(Pattern, Arguments);
    return FormatWithGetter(Pattern, Estimate, FOrderedArgGetter(Arguments), History, bRebuildArgumentTexts, bAsSource);
}

FText FText::FormatNamed(const FText& Pattern, const FTextNamedArgs& Arguments, bool bRebuildArgumentTexts,
                         bool bAsSource) {
    const int32 Estimate = EstimateArgumentLength(FNamedValues{Arguments});
    const FHistoryRef History = MakeShared<FNamedFormatTextHistory, ESPMode::ThreadSafe>(Pattern, Arguments);
    return FormatWithGetter(Pattern, Estimate, FNamedArgGetter(Arguments), History, bRebuildArgumentTexts, bAsSource);
}

FText FText::FormatPaired(const FText& Pattern, TArray<FFormatTextArgument> Arguments, bool bRebuildArgumentTexts,
                          bool bAsSource) {
    // Pairs are converted into a named map of text values keyed by each argument name's string.
    // The estimate sums the lengths of their display strings.
    int32 Estimate = 0;
    FTextNamedArgs Named;
    Named.Reserve(Arguments.Num());
    for (const FFormatTextArgument& Pair : Arguments) {
        Estimate += Pair.TextValue.ToString().Len();
        Named.Add(Pair.ArgumentName.ToString(), FTextArgValue(Pair.TextValue));
    }
    const FHistoryRef History = MakeShared<FPairedFormatTextHistory, ESPMode::ThreadSafe>(Pattern, Arguments);
    return FormatWithGetter(Pattern, Estimate, FNamedArgGetter(Named), History, bRebuildArgumentTexts, bAsSource);
}

// The short overloads wrap each text as an ordered argument and format the display form without
// rebuilding the arguments.
FText FText::Format(const FText& Pattern, const FText& Arg0) {
    FTextOrderedArgs Arguments;
    Arguments.Reserve(1);
    Arguments.Add(FTextArgValue(Arg0));
    return FormatOrdered(Pattern, Arguments, false, false);
}

FText FText::Format(const FText& Pattern, const FText& Arg0, const FText& Arg1) {
    FTextOrderedArgs Arguments;
    Arguments.Reserve(2);
    Arguments.Add(FTextArgValue(Arg0));
    Arguments.Add(FTextArgValue(Arg1));
    return FormatOrdered(Pattern, Arguments, false, false);
}

FText FText::Format(const FText& Pattern, const FText& Arg0, const FText& Arg1, const FText& Arg2) {
    FTextOrderedArgs Arguments;
    Arguments.Reserve(3);
    Arguments.Add(FTextArgValue(Arg0));
    Arguments.Add(FTextArgValue(Arg1));
    Arguments.Add(FTextArgValue(Arg2));
    return FormatOrdered(Pattern, Arguments, false, false);
}

FText FText::Format(const FText& Pattern, const FText& Arg0, const FText& Arg1, const FText& Arg2, const FText& Arg3) {
    FTextOrderedArgs Arguments;
    Arguments.Reserve(4);
    Arguments.Add(FTextArgValue(Arg0));
    Arguments.Add(FTextArgValue(Arg1));
    Arguments.Add(FTextArgValue(Arg2));
    Arguments.Add(FTextArgValue(Arg3));
    return FormatOrdered(Pattern, Arguments, false, false);
}

FText FText::Format(const FText& Pattern, const FTextNamedArgs& Arguments) {
    return FormatNamed(Pattern, Arguments, false, false);
}

FText FText::Format(const FText& Pattern, TArray<FFormatTextArgument> Arguments) {
    return FormatPaired(Pattern, std::move(Arguments), false, false);
}

// ---- The scanner ----

FText FText::FormatWithGetter(const FText& Pattern, int32 EstimatedArgumentLength, const FTextFormatArgGetter& Getter,
                              const TSharedRef<FTextHistory, ESPMode::ThreadSafe>& FormatHistory,
                              bool bRebuildArgumentTexts, bool bAsSource) {
    // The display string is read in place (the caller's pattern keeps it alive); only the source
    // form has to be built.
    FString SourcePattern;
    // The source form is built only when asked for. The display form is read from the pattern in
    // place.
    if (bAsSource) SourcePattern = Pattern.BuildInvariantString();
    const FString& PatternString = bAsSource ? SourcePattern : Pattern.ToString();

    FString Result;
    Result.Reserve(PatternString.Len() + EstimatedArgumentLength + 9);

    // The backtick escapes: Normal, AfterBacktick, EscapedRun (braces literal), AfterBacktickInRun.
    enum class EEscape { Normal, AfterBacktick, EscapedRun, AfterBacktickInRun };
    constexpr TCHAR Backtick = u'`';
    EEscape Escape = EEscape::Normal;
    // bBlockOpen is true between an unescaped "{" and its "}". BlockName collects the characters
    // between them. PlaceholderIndex counts closed blocks.
    bool bBlockOpen = false;
    FString BlockName;
    int32 PlaceholderIndex = 0;

    // The index advances for every closed block, found or not, so positional lookups stay aligned
    // with the placeholders in the pattern.
    const auto CloseBlock = [&] {
        const FTextArgValue* Value = Getter.Find(BlockName, PlaceholderIndex);
        ++PlaceholderIndex;
        if (!Value) {
            // No value: the placeholder stays as written.
            Result.AppendChar(u'{');
            Result.Append(BlockName);
            Result.AppendChar(u'}');
        } else if (Value->GetType() == ETextArgType::Text) {
            const FText& Text = *Value->GetTextValue();
            // Rebuild lets the argument's history refresh the argument's display string before it
            // is appended.
            if (bRebuildArgumentTexts) Text.Rebuild();
            if (bAsSource) {
                Result.Append(Text.BuildInvariantString());
            } else {
                Result.Append(Text.ToString());
            }
        } else {
            // Numbers always take the current culture with its default options, also for the
            // source form.
            TextNumberFormatting::AppendNumber(Result, *Value, nullptr, FCulturePtr());
        }
        BlockName.Reset();
        bBlockOpen = false;
    };
    // Outside a block, "{" opens one and any other character is copied, including a lone "}".
    // Inside a block, "}" closes it and everything else is added to the name.
    const auto HandleNormally = [&](TCHAR Char) {
        if (!bBlockOpen) {
            if (Char == u'{') {
                bBlockOpen = true;
            } else {
                Result.AppendChar(Char);
            }
        } else if (Char == u'}') {
            CloseBlock();
        } else {
            BlockName.AppendChar(Char);
        }
    };

    const TCHAR* const Chars = *PatternString;
    const int32 NumChars = PatternString.Len();
    for (int32 Index = 0; Index < NumChars; ++Index) {
        const TCHAR Char = Chars[Index];
        // The fast path applies only in the Normal state and stops at a backtick, a brace or a
        // zero character; those go through the state machine one at a time.
        if (Escape == EEscape::Normal && Char != Backtick && Char != u'{' && Char != u'}' && Char != 0) {
            // A run of ordinary characters goes to the result or the block name in one append.
            int32 End = Index + 1;
            while (End < NumChars && Chars[End] != Backtick && Chars[End] != u'{' && Chars[End] != u'}' && Chars[End] != 0) ++End;
            (bBlockOpen ? BlockName : Result).AppendChars(Chars + Index, End - Index);
            Index = End - 1;
            continue;
        }
        switch (Escape) {
            case EEscape::Normal:
                // A backtick only changes state here; what it means depends on the character that
                // follows.
                if (Char == Backtick) {
                    Escape = EEscape::AfterBacktick;
                } else {
                    HandleNormally(Char);
                }
                break;
            case EEscape::AfterBacktick:
                // A doubled backtick yields one literal backtick, so "``" becomes "`".
                if (Char == Backtick) {
                    Escape = EEscape::Normal;
                    HandleNormally(Char);
                } else if (Char == u'{' || Char == u'}') {
                    Result.AppendChar(Char);
                    Escape = EEscape::EscapedRun;
                } else {
                    // A backtick before any other character is kept, so "`a" stays "`a".
                    Result.AppendChar(Backtick);
                    Escape = EEscape::Normal;
                    HandleNormally(Char);
                }
                break;
            case EEscape::EscapedRun:
                // Inside an escaped run, braces are copied literally until a backtick followed by
                // a character other than a backtick.
                if (Char == Backtick) {
                    Escape = EEscape::AfterBacktickInRun;
                } else {
                    Result.AppendChar(Char);
                }
                break;
            case EEscape::AfterBacktickInRun:
                // In a run, "``" keeps one backtick and stays in the run.
                if (Char == Backtick) {
                    Result.AppendChar(Backtick);
                    Escape = EEscape::EscapedRun;
                } else {
                    Escape = EEscape::Normal;
                    HandleNormally(Char);
                }
                break;
        }
    }
    // An unterminated block and a pending escape are dropped.

    return FText(MakeShared<FString, ESPMode::ThreadSafe>(std::move(Result)), FormatHistory, ETextFlags::Transient);
}
