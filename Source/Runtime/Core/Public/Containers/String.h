// FString: the engine's dynamic text, a TArray of TCHAR holding the characters and one
// terminating zero (Num counts the terminator; Len is Num - 1, or 0 for Num 0). The empty string
// has no storage and reads as "". Equality (==) and ordering (<) ignore case; Equals and Compare
// take an explicit ESearchCase. Case-insensitive operations fold with the C library's wide
// mappings. Not thread-safe.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Misc/CString.h"
#include "Templates/TypeHash.h"

#include <cstdarg>

// Usable both as ESearchCase and as ESearchCase::Type. Any value other than IgnoreCase counts as
// case-sensitive.
struct ESearchCase {
    enum Type : int32 { CaseSensitive = 0, IgnoreCase = 1 };
    constexpr ESearchCase(Type InValue) : Value(InValue) {}
    constexpr operator Type() const { return Value; }
    Type Value;
};

// Usable both as ESearchDir and as ESearchDir::Type. Any value other than FromEnd searches from
// the start.
struct ESearchDir {
    enum Type : int32 { FromStart = 0, FromEnd = 1 };
    constexpr ESearchDir(Type InValue) : Value(InValue) {}
    constexpr operator Type() const { return Value; }
    Type Value;
};

class FString {
public:
    using ElementType = TCHAR;

    FString() = default;
    FString(const FString&) = default;
    FString(FString&&) noexcept = default;
    // Copies Len + 1 characters; nothing for a null or empty text.
    FString(const TCHAR* Text);
    // The first Count characters of Text (which must hold at least that many).
    FString(int32 Count, const TCHAR* Text);
    // 8-bit text read as UTF-8 (bytes that are not UTF-8 stand for the character of that value).
    explicit FString(const ANSICHAR* Text);
    ~FString() = default;

    FString& operator=(const FString&) = default;
    FString& operator=(FString&&) noexcept = default;
    // Exact copy: the capacity becomes the text's length plus one.
    FString& operator=(const TCHAR* Text);
    // Exact copy of Other with ExtraSlack more characters of capacity.
    void Assign(const FString& Other, int32 ExtraSlack = 0);

    // ---- Access ----
    // The text; "" for the empty string. Valid until the string changes.
    FORCEINLINE const TCHAR* operator*() const { return Data.Num() ? Data.GetData() : u""; }
    FORCEINLINE TArray<TCHAR>& GetCharArray() { return Data; }
    FORCEINLINE const TArray<TCHAR>& GetCharArray() const { return Data; }
    FORCEINLINE int32 Len() const { return Data.Num() ? Data.Num() - 1 : 0; }
    FORCEINLINE bool IsEmpty() const { return Data.Num() <= 1; }
    FORCEINLINE bool IsValidIndex(int32 Index) const { return Index >= 0 && Index < Len(); }
    // Index must be below Len (fatal otherwise).
    FORCEINLINE TCHAR& operator[](int32 Index) {
        if (FW_UNLIKELY(!IsValidIndex(Index))) ArrayDetail::OnInvalidIndex(Index, Len());
        return Data.GetData()[Index];
    }
    FORCEINLINE const TCHAR& operator[](int32 Index) const {
        if (FW_UNLIKELY(!IsValidIndex(Index))) ArrayDetail::OnInvalidIndex(Index, Len());
        return Data.GetData()[Index];
    }
    SIZE_T GetAllocatedSize() const { return Data.GetAllocatedSize(); }

    // ---- Capacity ----
    // Frees the text; the capacity becomes Slack characters (counting the terminator).
    void Empty(int32 Slack = 0) { Data.Empty(Slack); }
    // Clears the text, keeping room for NewReservedSize characters.
    void Reset(int32 NewReservedSize = 0) { Data.Reset(NewReservedSize > 0 ? NewReservedSize + 1 : 0); }
    void Reserve(int32 CharacterCount) {
        if (CharacterCount > 0) Data.Reserve(CharacterCount + 1);
    }
    void Shrink() { Data.Shrink(); }

    // ---- Appending ----
    // Appends Count characters of Text (which may point into this string). Nothing for Count 0.
    FORCEINLINE FString& AppendChars(const TCHAR* Text, int32 Count) {
        const int32 OldNum = Data.Num();
        if (OldNum > 0 && Count > 0 && Text && Count <= Data.Max() - OldNum) {
            // Room without growing: the old terminator is overwritten and a new one written.
            TCHAR* Dest = Data.GetData() + OldNum - 1;
            FMemoryOps::Memmove(Dest, Text, SIZE_T(Count) * sizeof(TCHAR));
            Dest[Count] = 0;
            Data.AddUninitialized(Count);
            return *this;
        }
        return AppendCharsGrowing(Text, Count);
    }
    FString& Append(const TCHAR* Text) { return AppendChars(Text, FCString::Strlen(Text)); }
    FString& Append(const TCHAR* Text, int32 Count) { return AppendChars(Text, Count); }
    FString& Append(const FString& Text) { return AppendChars(Text.Data.GetData(), Text.Len()); }
    // The zero character is not appended.
    FString& AppendChar(TCHAR Char);
    // Appends the decimal text of Value (-2147483648 included).
    void AppendInt(int32 Value);
    FString& operator+=(const TCHAR* Text) { return Append(Text); }
    FString& operator+=(const FString& Text) { return Append(Text); }
    FString& operator+=(TCHAR Char) { return AppendChar(Char); }
    // Path join: adds a '/' unless this string is empty or already ends in '/' or '\'.
    FString& operator/=(const TCHAR* Text);
    FString& operator/=(const FString& Text) { return *this /= *Text; }

    void InsertAt(int32 Index, TCHAR Char);
    void InsertAt(int32 Index, const FString& Text);
    void RemoveAt(int32 Index, int32 Count = 1, bool bAllowShrinking = true);

    // ---- Comparison ----
    bool Equals(const FString& Other, ESearchCase SearchCase = ESearchCase::CaseSensitive) const {
        if (Len() != Other.Len()) return false;
        return SearchCase == ESearchCase::IgnoreCase ? FCString::Stricmp(**this, *Other) == 0
                                                     : FCString::Strcmp(**this, *Other) == 0;
    }
    // Negative, 0 or positive as this string orders before, equal to or after Other.
    int32 Compare(const FString& Other, ESearchCase SearchCase = ESearchCase::CaseSensitive) const {
        return SearchCase == ESearchCase::IgnoreCase ? FCString::Stricmp(**this, *Other) : FCString::Strcmp(**this, *Other);
    }
    friend bool operator==(const FString& A, const FString& B) {
        return A.Len() == B.Len() && FCharString::CompareNoCase(*A, *B) == 0;
    }
    friend bool operator==(const FString& A, const TCHAR* B) { return FCharString::CompareNoCase(*A, B ? B : u"") == 0; }
    friend bool operator==(const TCHAR* A, const FString& B) { return B == A; }
    friend bool operator!=(const FString& A, const FString& B) { return !(A == B); }
    friend bool operator!=(const FString& A, const TCHAR* B) { return !(A == B); }
    friend bool operator!=(const TCHAR* A, const FString& B) { return !(B == A); }
    friend bool operator<(const FString& A, const FString& B) { return FCString::Stricmp(*A, *B) < 0; }
    friend bool operator<(const FString& A, const TCHAR* B) { return FCString::Stricmp(*A, B ? B : u"") < 0; }
    friend bool operator<(const TCHAR* A, const FString& B) { return FCString::Stricmp(A ? A : u"", *B) < 0; }
    friend bool operator>(const FString& A, const FString& B) { return B < A; }
    friend bool operator<=(const FString& A, const FString& B) { return !(B < A); }
    friend bool operator>=(const FString& A, const FString& B) { return !(A < B); }

    // ---- Searching ----
    // Index of SubStr counted from the start of the string, or INDEX_NONE (also for a null
    // SubStr). FromStart begins at StartPosition clamped to 0 .. Len - 1 (0 when INDEX_NONE);
    // case-sensitive, an empty SubStr matches there, ignoring case it is never found. FromEnd
    // finds the last match lying wholly before StartPosition (Len when INDEX_NONE or beyond).
    int32 Find(const TCHAR* SubStr, ESearchCase SearchCase = ESearchCase::IgnoreCase,
               ESearchDir SearchDir = ESearchDir::FromStart, int32 StartPosition = INDEX_NONE) const;
    int32 Find(const FString& SubStr, ESearchCase SearchCase = ESearchCase::IgnoreCase,
               ESearchDir SearchDir = ESearchDir::FromStart, int32 StartPosition = INDEX_NONE) const {
        return Find(*SubStr, SearchCase, SearchDir, StartPosition);
    }
    bool Contains(const TCHAR* SubStr, ESearchCase SearchCase = ESearchCase::IgnoreCase,
                  ESearchDir SearchDir = ESearchDir::FromStart) const {
        return Find(SubStr, SearchCase, SearchDir) != INDEX_NONE;
    }
    bool Contains(const FString& SubStr, ESearchCase SearchCase = ESearchCase::IgnoreCase,
                  ESearchDir SearchDir = ESearchDir::FromStart) const {
        return Find(*SubStr, SearchCase, SearchDir) != INDEX_NONE;
    }
    bool FindChar(TCHAR Char, int32& OutIndex) const;
    bool FindLastChar(TCHAR Char, int32& OutIndex) const;
    // Index of the last of the first Count characters that satisfies the predicate.
    template <typename PredicateType>
    int32 FindLastCharByPredicate(PredicateType Pred, int32 Count) const {
        const TCHAR* Text = **this;
        for (int32 Index = (Count < Len() ? Count : Len()) - 1; Index >= 0; --Index) {
            if (Pred(Text[Index])) return Index;
        }
        return INDEX_NONE;
    }
    template <typename PredicateType>
    int32 FindLastCharByPredicate(PredicateType Pred) const { return FindLastCharByPredicate(Pred, Len()); }

    // False for an empty prefix; a shorter string does not match.
    bool StartsWith(const TCHAR* Prefix, ESearchCase SearchCase = ESearchCase::IgnoreCase) const;
    bool StartsWith(const FString& Prefix, ESearchCase SearchCase = ESearchCase::IgnoreCase) const {
        return StartsWith(*Prefix, SearchCase);
    }
    // False for an empty suffix or one longer than the string.
    bool EndsWith(const TCHAR* Suffix, ESearchCase SearchCase = ESearchCase::IgnoreCase) const;
    bool EndsWith(const FString& Suffix, ESearchCase SearchCase = ESearchCase::IgnoreCase) const {
        return EndsWith(*Suffix, SearchCase);
    }
    // Removes the prefix / suffix when present; returns whether it did.
    bool RemoveFromStart(const TCHAR* Prefix, ESearchCase SearchCase = ESearchCase::IgnoreCase);
    bool RemoveFromStart(const FString& Prefix, ESearchCase SearchCase = ESearchCase::IgnoreCase) {
        return RemoveFromStart(*Prefix, SearchCase);
    }
    bool RemoveFromEnd(const TCHAR* Suffix, ESearchCase SearchCase = ESearchCase::IgnoreCase);
    bool RemoveFromEnd(const FString& Suffix, ESearchCase SearchCase = ESearchCase::IgnoreCase) {
        return RemoveFromEnd(*Suffix, SearchCase);
    }

    // Splits at the first (FromStart) or last (FromEnd) occurrence of Separator. Returns false
    // and leaves the outputs unchanged when it does not occur. Either output may be null.
    bool Split(const FString& Separator, FString* OutLeft, FString* OutRight,
               ESearchCase SearchCase = ESearchCase::IgnoreCase, ESearchDir SearchDir = ESearchDir::FromStart) const;

    // ---- Splitting into arrays (Out is emptied first; returns Out.Num()) ----
    // Pieces between case-sensitive occurrences of Delimiter, left to right; empty pieces are
    // dropped when bCullEmpty. An empty string or delimiter gives no pieces.
    int32 ParseIntoArray(TArray<FString>& Out, const TCHAR* Delimiter, bool bCullEmpty = true) const;
    // At each position the delimiters are tried in the order given (empty ones ignored).
    int32 ParseIntoArrayMulti(TArray<FString>& Out, const TCHAR* const* Delimiters, int32 NumDelimiters,
                              bool bCullEmpty = true) const;
    int32 ParseIntoArray(TArray<FString>& Out, const TCHAR* const* Delimiters, int32 NumDelimiters,
                         bool bCullEmpty = true) const {
        return ParseIntoArrayMulti(Out, Delimiters, NumDelimiters, bCullEmpty);
    }
    // Breaks at "\r\n", "\r" or "\n".
    int32 ParseIntoArrayLines(TArray<FString>& Out, bool bCullEmpty = true) const;
    // Breaks at space, tab, carriage return, line feed and ExtraDelimiter (when not empty).
    int32 ParseIntoArrayWS(TArray<FString>& Out, const TCHAR* ExtraDelimiter = nullptr, bool bCullEmpty = true) const;
    // Removes the empty strings; returns the number left.
    static int32 CullArray(TArray<FString>* Array);
    static FString Join(const TArray<FString>& Parts, const TCHAR* Separator);

    // ---- Replacing ----
    // Left-to-right, non-overlapping. A copy unchanged when this string is empty, From is null
    // or empty, or To is null.
    FString Replace(const TCHAR* From, const TCHAR* To, ESearchCase SearchCase = ESearchCase::IgnoreCase) const;
    // In place; returns the number of replacements. 0 when this string is empty, From is null or
    // empty, To is null, or (case-sensitive) From equals To.
    int32 ReplaceInline(const TCHAR* From, const TCHAR* To, ESearchCase SearchCase = ESearchCase::IgnoreCase);

    // ---- Building ----
    // printf-style formatting (see FCString::FormatInto for the conversions). Results up to 511
    // characters are formatted on the stack; longer ones allocate only the result.
    template <typename... ArgTypes>
    static FString FromFormat(CStringDetail::TFormatStringFor<TCHAR, ArgTypes...> Format, ArgTypes... Args) {
        return FromFormatUnchecked(Format.Get(), CStringDetail::PromoteFormatArg(Args)...);
    }
    template <typename... ArgTypes>
    static FString Printf(CStringDetail::TFormatStringFor<TCHAR, ArgTypes...> Format, ArgTypes... Args) {
        return FromFormatUnchecked(Format.Get(), CStringDetail::PromoteFormatArg(Args)...);
    }
    static FString FromFormatUnchecked(const TCHAR* Format, ...);
    static FString FromFormatV(const TCHAR* Format, va_list Args);
    // "%f" without trailing zeros, keeping one digit after the point: 1.5, 2.0, 0.1. Zero of
    // either sign and NaN give "0.0".
    static FString FromFloat(double Value);
    static FString FromInt(int32 Value);
    // One character; the empty string for the zero character.
    static FString Chr(TCHAR Char);
    // Count copies of Char.
    static FString ChrN(int32 Count, TCHAR Char);

    // ---- Transforming (copies) ----
    FString ToUpper() const;
    FString ToLower() const;
    void ToUpperInline();
    void ToLowerInline();
    // Trim this string in place (white space as iswspace) and return a copy of the result.
    FString TrimLeading();
    FString TrimTrailing();
    FString Trim() { return TrimLeading(); }
    // Cuts the string after its first zero character.
    void TrimToNullTerminator();
    // Without one enclosing double quote at each end; bOutQuotesRemoved tells whether any was.
    FString TrimQuotes(bool* bOutQuotesRemoved = nullptr) const;
    // Spaces before (LeftPad) or after (RightPad) up to Count characters; a copy when Len >= Count.
    FString LeftPad(int32 Count) const;
    FString RightPad(int32 Count) const;
    // Reverses in place.
    FString& Reverse();
    FString& ReverseString() { return Reverse(); }

    // Substrings, counts and positions clamped to the string.
    FString Left(int32 Count) const { return Mid(0, Count); }
    FString LeftChop(int32 Count) const { return Mid(0, Len() - Count); }
    FString Right(int32 Count) const;
    FString RightChop(int32 Count) const { return Mid(Count); }
    FString Mid(int32 Start, int32 Count = 2147483647) const;

    // False for the empty string, else FCString::IsNumeric.
    bool IsNumeric() const { return !IsEmpty() && FCString::IsNumeric(**this); }
    bool ToBool() const { return FCString::ToBool(**this); }

    // ---- Wildcards and escapes ----
    // Whether this string matches Wildcard, where '*' stands for any run of characters and '?'
    // for at most one ('a?' matches "a" and "ab" but not "abc"). A pattern without either is
    // compared whole. The time grows with the number of '*' in the pattern.
    bool MatchesWildcard(const FString& Wildcard, ESearchCase SearchCase = ESearchCase::IgnoreCase) const;
    // Replaces backslash, line feed, carriage return, tab, apostrophe and double quote by their
    // backslash forms (\\, \n, \r, \t, \', \"). With Chars given, only those of the six it holds
    // are handled; an empty Chars (or an empty string) gives an unchanged copy.
    FString EscapeCharacters(const TArray<TCHAR>* Chars = nullptr) const;
    // The inverse of EscapeCharacters with the same Chars: each backslash form of a handled
    // character becomes that character, read left to right so that an escaped backslash is
    // never taken as the start of another form. Other backslashes stay.
    FString UnescapeCharacters(const TArray<TCHAR>* Chars = nullptr) const;
    // Puts a backslash before every double quote that is not already preceded by one (a
    // backslash protects the character after it).
    FString EscapeQuotes() const;

    // ---- Iteration over the characters (without the terminator) ----
    TCHAR* begin() { return Data.GetData(); }
    const TCHAR* begin() const { return Data.GetData(); }
    TCHAR* end() { return Data.GetData() + Len(); }
    const TCHAR* end() const { return Data.GetData() + Len(); }

private:
    FString& AppendCharsGrowing(const TCHAR* Text, int32 Count);

    TArray<TCHAR> Data;
};

template <>
struct TIsTriviallyRelocatable<FString> {
    static constexpr bool Value = true;
};

FString operator+(const FString& A, const FString& B);
FString operator+(FString&& A, const FString& B);
FString operator+(const FString& A, const TCHAR* B);
FString operator+(FString&& A, const TCHAR* B);
FString operator+(const TCHAR* A, const FString& B);
// Path join: A, a '/' unless A is empty or ends in '/' or '\', then B.
FString operator/(const FString& A, const FString& B);
FString operator/(const FString& A, const TCHAR* B);

// Case-insensitive, matching ==: each character upper-cased, its low and then high byte fed
// through a CRC-32 table of polynomial 0x04C11DB7.
uint32 GetTypeHash(const FString& String);
