// FText: the value type of every text a user may see. Its characters live in a display string
// that copies share (copying a text never copies characters); its history (FTextHistory)
// remembers how it was made so the display string can be rebuilt when the localisation changes;
// its flags say whether it is culture invariant, transient or came from a string property.
// Threading: texts may be copied, assigned and destroyed on any thread (shared references count
// atomically); a text is read and rebuilt on the thread that owns it.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/String.h"
#include "Templates/SharedPointer.h"

class FName;
class FTextHistory;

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
    struct FEmptyTag {};
    explicit FText(FEmptyTag);
    // A text with the given display string, history and flags (no plain history is made).
    FText(FTextDisplayStringRef InDisplayString, TSharedPtr<FTextHistory, ESPMode::ThreadSafe> InHistory, int32 InFlags);
    static FText MakeTrimmed(const FText& Text, bool bPreceding, bool bTrailing);

    FTextDisplayStringRef DisplayString;
    TSharedPtr<FTextHistory, ESPMode::ThreadSafe> History;
    int32 Flags;
};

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
