/*
 * Stores a text as a shared display string, an optional history that can refresh that string, and
 * flags. Copies share the same display string object rather than duplicating it. Every read
 * through ToString first asks the history to refresh the string, so a history can replace what
 * later reads see. The factories build texts from plain strings, names or localization keys, and
 * the trimming helpers produce new plain texts. FTextSnapshot records the string's identity, the
 * history's built revision and the flags, so a caller can later tell whether a text changed.
 */
#include "Internationalization/Text.h"

#include "Internationalization/TextHistory.h"
#include "Internationalization/TextLocalizationManager.h"
#include "UObject/NameTypes.h"

namespace {
using FHistoryPtr = TSharedPtr<FTextHistory, ESPMode::ThreadSafe>;

FTextDisplayStringRef NewDisplayString(FString&& String) {
    return MakeShared<FString, ESPMode::ThreadSafe>(std::move(String));
}
} // namespace

// ---- Construction ----

FText::FText(FEmptyTag) : DisplayString(NewDisplayString(FString())), Flags(0) {}

// Points at the display string of the single empty text, so every default-constructed text shares
// that one string object until it is reassigned.
FText::FText() : DisplayString(GetEmpty().DisplayString), Flags(0) {}

FText::FText(FString&& String) : DisplayString(NewDisplayString(std::move(String))), Flags(0) {
    // The source string of a text made from a string is its own display string.
    History = MakeShared<FPlainTextHistory, ESPMode::ThreadSafe>(DisplayString);
}

// The display string is looked up in the member initializer while Source is still intact; Source
// is moved into the history only afterwards, in the body.
FText::FText(FString Source, FString Namespace, FString Key, int32 InFlags)
    : DisplayString(FTextLocalizationManager::Get().GetDisplayString(Namespace, Key, &Source)), Flags(InFlags) {
    History = MakeShared<FPlainTextHistory, ESPMode::ThreadSafe>(std::move(Source));
}

FText::FText(FTextDisplayStringRef InDisplayString, TSharedPtr<FTextHistory, ESPMode::ThreadSafe> InHistory, int32 InFlags)
    : DisplayString(std::move(InDisplayString)), History(std::move(InHistory)), Flags(InFlags) {}

FText::FText(const FText& Other) = default;

// The display string reference is copied, not moved, so Other still holds a valid string
// afterwards; only its history is taken.
FText::FText(FText&& Other) noexcept
    : DisplayString(Other.DisplayString), History(std::move(Other.History)), Flags(Other.Flags) {}

FText::~FText() {
    History.Reset();
}

FText& FText::operator=(const FText& Other) {
    DisplayString = Other.DisplayString;
    History = Other.History;
    Flags = Other.Flags;
    return *this;
}

// After the swap, Other holds this text's former display string, so both objects still reference a
// valid string.
FText& FText::operator=(FText&& Other) noexcept {
    if (this != &Other) {
        // Swapping keeps the source's display string valid without taking a new reference.
        FTextDisplayStringRef Mine = DisplayString;
        DisplayString = Other.DisplayString;
        Other.DisplayString = Mine;
        History = std::move(Other.History);
        Flags = Other.Flags;
    }
    return *this;
}

// ---- Factories ----

const FText& FText::GetEmpty() {
    // Function-local: made on first use, safely when threads race for it, destroyed at exit
    // (texts still holding its display string keep that string alive on their own).
    static const FText Empty{FEmptyTag()};
    return Empty;
}

FText FText::FromString(FString String) {
    FText Result(std::move(String));
    Result.Flags |= ETextFlags::CultureInvariant;
    return Result;
}

FText FText::FromName(const FName& Name) {
    return FromString(Name.ToString());
}

FText FText::CreateLocalizedLiteral(const TCHAR* Source, const TCHAR* Namespace, const TCHAR* Key) {
    return FText(FString(Source), FString(Namespace), FString(Key), ETextFlags::LocalizedLiteral);
}

// Found only tests whether the key exists; OutText is built again through the localization manager
// by the constructor, with an empty source when SourceString is null.
bool FText::FindText(const FString& Namespace, const FString& Key, FText& OutText, const FString* SourceString) {
    FTextDisplayStringPtr Found;
    // The table lock is released before the text is made: its constructor takes it again.
    if (!FTextLocalizationManager::Get().FindDisplayString(Namespace, Key, Found)) return false;
    OutText = FText(SourceString ? *SourceString : FString(), Namespace, Key, 0);
    return true;
}

// ---- Reading ----

const FString& FText::ToString() const {
    Rebuild();
    return *DisplayString;
}

void FText::Rebuild() const {
    if (History.IsValid()) History->RefreshDisplayString(DisplayString);
}

// A text without a history returns its display string as is. Otherwise the history builds the text
// with true, and that text's ToString is returned.
FString FText::BuildInvariantString() const {
    if (!History.IsValid()) return *DisplayString;
    const FText SourceText = History->BuildText(true);
    return SourceText.ToString();
}

bool FText::IsEmptyOrWhitespace() const {
    for (const TCHAR Char : *DisplayString) {
        if (!IsWhitespace(Char)) return false;
    }
    return true;
}

// Culture-invariant and transient texts are never gathered. The check prefers the history's shared
// source string and falls back to the display string, so a source of "  " or "" returns false.
bool FText::NeedsLocalizationGather() const {
    if (Flags & (ETextFlags::CultureInvariant | ETextFlags::Transient)) return false;
    const FTextDisplayStringPtr Source = History.IsValid() ? History->SharedSourceString() : nullptr;
    const FString& String = Source.IsValid() ? *Source : *DisplayString;
    for (const TCHAR Char : String) {
        if (!IsWhitespace(Char)) return true;
    }
    return false; // empty or all white space
}


// ---- Trimming ----

FText FText::MakeTrimmed(const FText& Text, bool bPreceding, bool bTrailing) {
    // ToString refreshes through the history first, so trimming sees the current display string.
    // For "  ab ", Start ends at 2 and End at 4, which gives "ab". For an all-white-space string,
    // Start reaches End and the result is empty.
    const FString& String = Text.ToString();
    int32 Start = 0;
    int32 End = String.Len();
    if (bPreceding) {
        while (Start < End && IsWhitespace(String[Start])) ++Start;
    }
    if (bTrailing) {
        while (End > Start && IsWhitespace(String[End - 1])) --End;
    }
    FText Result(FString(End - Start, *String + Start));
    // The plain-string constructor leaves the flags at 0. The result is then marked Transient if
    // the input was ConvertedFromString, and CultureInvariant otherwise.
    Result.Flags |= (Text.Flags & ETextFlags::ConvertedFromString) ? ETextFlags::Transient : ETextFlags::CultureInvariant;
    return Result;
}

FText FText::TrimPreceding(const FText& Text) {
    return MakeTrimmed(Text, true, false);
}

FText FText::TrimTrailing(const FText& Text) {
    return MakeTrimmed(Text, false, true);
}

FText FText::TrimPrecedingAndTrailing(const FText& Text) {
    return MakeTrimmed(Text, true, true);
}

// ---- Snapshot ----

int32 FTextSnapshot::GetHistoryRevision(const FText& Text) {
    // A text without a history reports -1, so its revision can be compared the same way as one
    // with a history.
    return Text.History.IsValid() ? Text.History->GetBuiltRevision() : -1;
}

FTextSnapshot::FTextSnapshot(const FText& Text)
    : DisplayString(Text.DisplayString), HistoryRevision(GetHistoryRevision(Text)), Flags(uint32(Text.Flags)) {}

// Rebuild runs first so that a pending refresh is counted. Identity compares string object
// addresses, so equal contents held in a different string object do not match.
bool FTextSnapshot::IsIdenticalTo(const FText& Text) const {
    Text.Rebuild();
    return DisplayString.IsValid() && DisplayString.Get() == &Text.DisplayString.Get() &&
           HistoryRevision == GetHistoryRevision(Text) && Flags == uint32(Text.Flags);
}

bool FTextSnapshot::IsDisplayStringEqualTo(const FText& Text) const {
    Text.Rebuild();
    // Both the history revision and the exact contents must match; the contents are compared
    // case-sensitively.
    if (HistoryRevision != GetHistoryRevision(Text) || !DisplayString.IsValid()) return false;
    return DisplayString->Equals(*Text.DisplayString, ESearchCase::CaseSensitive);
}
