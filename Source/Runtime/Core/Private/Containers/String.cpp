/*
 * Implements FString, a null-terminated TCHAR string held in a TArray whose element count includes
 * the terminator, while an empty string holds no elements at all rather than a lone terminator.
 * Every mutator keeps that rule, which is why empty input adds nothing and appending to an empty
 * string adds one extra slot. Searching, splitting, replacing and trimming build on FCString
 * routines and on Mid, which clamps its range. Appends and assignments detect source text that
 * lies inside this string's own buffer and copy or re-read it before the buffer can move.
 */
#include "Containers/String.h"

#include "Misc/CStringConversion.h"
#include "Misc/Crc.h"

namespace {

FORCEINLINE bool IsPathSeparator(TCHAR Char) { return Char == u'/' || Char == u'\\'; }

} // namespace

// Null or empty text leaves Data with no elements; otherwise the copy includes the terminator, so
// Count is the length plus one.
FString::FString(const TCHAR* Text) {
    if (Text && *Text) {
        const int32 Count = FCString::Strlen(Text) + 1;
        Data.AddUninitialized(Count);
        FMemoryOps::Memcpy(Data.GetData(), Text, SIZE_T(Count) * sizeof(TCHAR));
    }
}

// Copies exactly Count units without looking for a terminator in Text, then writes its own; a zero
// or negative Count gives an empty string.
FString::FString(int32 Count, const TCHAR* Text) {
    if (Count > 0 && Text) {
        Data.AddUninitialized(Count + 1);
        FMemoryOps::Memcpy(Data.GetData(), Text, SIZE_T(Count) * sizeof(TCHAR));
        Data.GetData()[Count] = 0;
    }
}

FString::FString(const ANSICHAR* Text) {
    if (Text && *Text) {
        // The converted length is measured first so that one allocation holds every output unit
        // plus the terminator, which the callback then fills through Out.
        const int64 Units = CStringConversion::ConvertedLength<TCHAR>(Text, -1, INT32_MAX - 1, nullptr);
        Data.AddUninitialized(int32(Units) + 1);
        TCHAR* Out = Data.GetData();
        CStringConversion::Convert<TCHAR>(Text, -1, Units, [&Out](TCHAR Unit) { *Out++ = Unit; });
        *Out = 0;
    }
}

FString& FString::operator=(const TCHAR* Text) {
    // Assigning the string's own buffer to itself changes nothing.
    if (Text == Data.GetData() && Text) return *this;
    // Text inside this buffer would be lost once Data.Empty runs below, so it is copied into a
    // temporary first.
    if (Text && Text >= Data.GetData() && Text < Data.GetData() + Data.Num()) {
        *this = FString(Text); // a part of this string
        return *this;
    }
    const int32 Count = (Text && *Text) ? FCString::Strlen(Text) + 1 : 0;
    Data.Empty(Count);
    if (Count) {
        Data.AddUninitialized(Count);
        FMemoryOps::Memcpy(Data.GetData(), Text, SIZE_T(Count) * sizeof(TCHAR));
    }
    return *this;
}

void FString::Assign(const FString& Other, int32 ExtraSlack) {
    if (&Other == this) return;
    Data = TArray<TCHAR>(Other.Data, ExtraSlack);
}

FString& FString::AppendCharsGrowing(const TCHAR* Text, int32 Count) {
    if (!Text || Count <= 0) return *this;
    // Appending a part of this string to itself: growth may move the source.
    const bool bAliased = Text >= Data.GetData() && Text < Data.GetData() + Data.Max();
    const PTRINT Offset = bAliased ? Text - Data.GetData() : 0;
    // The old terminator is overwritten; an empty string needs room for one.
    const int32 OldLen = Len();
    // For "ab" (Num 3), appending 2 units gives Num 5: the text lands at index 2 over the old
    // terminator and the new terminator goes at index 4.
    Data.AddUninitialized(Data.Num() ? Count : Count + 1);
    // Growth may reallocate, so the source pointer is rebuilt from its offset into the new buffer.
    if (bAliased) Text = Data.GetData() + Offset;
    TCHAR* Dest = Data.GetData() + OldLen;
    // Memmove because source and destination may share this string's memory.
    if (bAliased) FMemoryOps::Memmove(Dest, Text, SIZE_T(Count) * sizeof(TCHAR));
    else FMemoryOps::Memcpy(Dest, Text, SIZE_T(Count) * sizeof(TCHAR));
    Dest[Count] = 0;
    return *this;
}

FString& FString::AppendChar(TCHAR Char) {
    // A zero character is ignored, since it would end the text early.
    if (Char != 0) {
        // An empty string has no terminator yet, so two slots are added: the character and a
        // terminator.
        if (Data.Num() == 0) {
            Data.AddUninitialized(2);
            Data.GetData()[0] = Char;
            Data.GetData()[1] = 0;
        } else {
            // The character takes the old terminator's slot, just before the added one, and the
            // terminator moves into the added slot.
            const int32 Index = Data.AddUninitialized(1) - 1;
            Data.GetData()[Index] = Char;
            Data.GetData()[Index + 1] = 0;
        }
    }
    return *this;
}

void FString::AppendInt(int32 Value) {
    TCHAR Buffer[16];
    TCHAR* const End = Buffer + 16;
    TCHAR* Cursor = End;
    // Widened to int64 so negating the most negative int32 does not overflow; the 16-unit buffer
    // fits its ten digits and a sign.
    int64 Magnitude = Value;
    const bool bNegative = Magnitude < 0;
    if (bNegative) Magnitude = -Magnitude;
    // Digits are written backwards from the end of the buffer: for -42 the loop writes '2' then
    // '4', and the sign goes in front, giving "-42".
    do {
        *--Cursor = TCHAR(u'0' + Magnitude % 10);
        Magnitude /= 10;
    } while (Magnitude != 0);
    if (bNegative) *--Cursor = u'-';
    AppendChars(Cursor, int32(End - Cursor));
}

FString& FString::operator/=(const TCHAR* Text) {
    if (Text && Text >= Data.GetData() && Text < Data.GetData() + Data.Num()) {
        const FString Copy(Text); // a part of this string, which the separator may move
        return *this /= *Copy;
    }
    // A separator is added only when the string has at least one character and does not already
    // end in '/' or '\': "a" /= "b" and "a/" /= "b" both give "a/b", and an empty string simply
    // becomes the appended text.
    if (Data.Num() > 1 && !IsPathSeparator(Data.GetData()[Len() - 1])) AppendChar(u'/');
    return Append(Text);
}

void FString::InsertAt(int32 Index, TCHAR Char) {
    // Index may equal Len, which inserts at the end.
    if (FW_UNLIKELY(Index < 0 || Index > Len())) ArrayDetail::OnInvalidIndex(Index, Len());
    if (Char == 0) return;
    // An empty string has no terminator to insert before, so it is built whole from the character.
    if (Data.Num() == 0) {
        *this = Chr(Char);
        return;
    }
    Data.Insert(Char, Index);
}

void FString::InsertAt(int32 Index, const FString& Text) {
    if (FW_UNLIKELY(Index < 0 || Index > Len())) ArrayDetail::OnInvalidIndex(Index, Len());
    if (Text.IsEmpty()) return;
    // Assigning the whole text gives an empty string its terminator, which an insert alone would
    // not.
    if (Data.Num() == 0) {
        *this = Text;
        return;
    }
    Data.Insert(Text.Data.GetData(), Text.Len(), Index);
}

void FString::RemoveAt(int32 Index, int32 Count, bool bAllowShrinking) {
    if (Count <= 0) return;
    // int64 keeps Index + Count from overflowing before the comparison.
    if (FW_UNLIKELY(Index < 0 || int64(Index) + Count > Len())) ArrayDetail::OnInvalidIndex(Index, Len());
    // Removing every character also removes the terminator, so the string returns to its
    // zero-element empty form; without shrinking, Empty is asked to keep the current capacity.
    if (Count == Len()) {
        Data.Empty(bAllowShrinking ? 0 : Data.Max());
        return;
    }
    Data.RemoveAt(Index, Count, bAllowShrinking);
}

// ---- Searching ----

int32 FString::Find(const TCHAR* SubStr, ESearchCase SearchCase, ESearchDir SearchDir, int32 StartPosition) const {
    // A null SubStr gives INDEX_NONE in either direction.
    if (!SubStr) return INDEX_NONE;
    const int32 Length = Len();
    if (SearchDir != ESearchDir::FromEnd) {
        const TCHAR* Start = **this;
        // Forward search: INDEX_NONE starts at the beginning, any other position is clamped into 0
        // to Len-1, and the result is an offset from the start of the string, not from
        // StartPosition.
        if (StartPosition != INDEX_NONE && Length > 0) {
            Start += StartPosition < 0 ? 0 : (StartPosition > Length - 1 ? Length - 1 : StartPosition);
        }
        const TCHAR* Match = SearchCase == ESearchCase::IgnoreCase ? FCString::FindIgnoreCase(Start, SubStr)
                                                                   : FCString::Strstr(Start, SubStr);
        return Match ? int32(Match - **this) : INDEX_NONE;
    }

    if (SearchCase == ESearchCase::IgnoreCase) {
        // Both texts are folded once, then searched exactly.
        return ToUpper().Find(FString(SubStr).ToUpper(), ESearchCase::CaseSensitive, ESearchDir::FromEnd, StartPosition);
    }

    const int32 SearchLen = FCString::Strlen(SubStr);
    // Backward search: a match must end at or before Limit; INDEX_NONE or a position past the end
    // means the whole string.
    const int32 Limit = (StartPosition == INDEX_NONE || StartPosition > Length) ? Length : StartPosition;
    const TCHAR* Text = **this;
    // The first candidate is the last start at which all of SubStr fits before Limit: searching
    // "abcab" for "ab" with Limit 5, Index begins at 3 and matches there.
    for (int32 Index = Limit - (SearchLen > 1 ? SearchLen : 1); Index >= 0; --Index) {
        int32 Matched = 0;
        while (Matched < SearchLen && Text[Index + Matched] == SubStr[Matched]) ++Matched;
        if (Matched == SearchLen) return Index;
    }
    return INDEX_NONE;
}

bool FString::FindChar(TCHAR Char, int32& OutIndex) const {
    const TCHAR* Text = **this;
    const int32 Length = Len();
    for (int32 Index = 0; Index < Length; ++Index) {
        if (Text[Index] == Char) {
            OutIndex = Index;
            return true;
        }
    }
    // On a miss OutIndex is set to INDEX_NONE rather than left unchanged.
    OutIndex = INDEX_NONE;
    return false;
}

bool FString::FindLastChar(TCHAR Char, int32& OutIndex) const {
    const TCHAR* Text = **this;
    // Scans from the last character down, so the highest matching index is reported.
    for (int32 Index = Len() - 1; Index >= 0; --Index) {
        if (Text[Index] == Char) {
            OutIndex = Index;
            return true;
        }
    }
    OutIndex = INDEX_NONE;
    return false;
}

bool FString::StartsWith(const TCHAR* Prefix, ESearchCase SearchCase) const {
    // A null or empty prefix never matches.
    if (!Prefix || !*Prefix) return false;
    const SIZE_T PrefixLen = SIZE_T(FCString::Strlen(Prefix));
    // The comparison is bounded by the prefix length; a shorter string differs at its terminator
    // and so fails.
    return SearchCase == ESearchCase::IgnoreCase ? FCString::Strnicmp(**this, Prefix, PrefixLen) == 0
                                                 : FCString::Strncmp(**this, Prefix, PrefixLen) == 0;
}

bool FString::EndsWith(const TCHAR* Suffix, ESearchCase SearchCase) const {
    if (!Suffix || !*Suffix) return false;
    const int32 SuffixLen = FCString::Strlen(Suffix);
    // The length check keeps Tail inside the string; the full compare then works because Tail and
    // Suffix both end at a terminator.
    if (SuffixLen > Len()) return false;
    const TCHAR* Tail = **this + Len() - SuffixLen;
    return SearchCase == ESearchCase::IgnoreCase ? FCharString::CompareNoCase(Tail, Suffix) == 0
                                                 : FCString::Strcmp(Tail, Suffix) == 0;
}

bool FString::RemoveFromStart(const TCHAR* Prefix, ESearchCase SearchCase) {
    // Removal happens only after a match, so a failed call leaves the string untouched.
    if (!Prefix || !*Prefix || !StartsWith(Prefix, SearchCase)) return false;
    RemoveAt(0, FCString::Strlen(Prefix));
    return true;
}

bool FString::RemoveFromEnd(const TCHAR* Suffix, ESearchCase SearchCase) {
    if (!Suffix || !*Suffix || !EndsWith(Suffix, SearchCase)) return false;
    const int32 SuffixLen = FCString::Strlen(Suffix);
    RemoveAt(Len() - SuffixLen, SuffixLen);
    return true;
}

bool FString::Split(const FString& Separator, FString* OutLeft, FString* OutRight, ESearchCase SearchCase,
                    ESearchDir SearchDir) const {
    // The first match in the chosen direction splits, and the separator goes to neither side:
    // "a=b=c" split on "=" gives "a" and "b=c" from the start, "a=b" and "c" from the end.
    const int32 Index = Find(*Separator, SearchCase, SearchDir, INDEX_NONE);
    if (Index == INDEX_NONE) return false;
    // Built before either output is written: an output may be this string.
    FString Left = Mid(0, Index);
    FString Right = Mid(Index + Separator.Len());
    if (OutLeft) *OutLeft = std::move(Left);
    if (OutRight) *OutRight = std::move(Right);
    return true;
}

// ---- Splitting into arrays ----

int32 FString::ParseIntoArray(TArray<FString>& Out, const TCHAR* Delimiter, bool bCullEmpty) const {
    // Out is cleared even when nothing is parsed, so an empty string or empty delimiter returns 0
    // with Out empty.
    Out.Empty();
    if (IsEmpty() || !Delimiter || !*Delimiter) return 0;
    const int32 DelimiterLen = FCString::Strlen(Delimiter);
    const TCHAR* Start = Data.GetData();
    // Each piece runs from Start up to the next delimiter, and the search resumes after it: "a,,b"
    // on "," gives "a", "", "b", or "a", "b" when culling.
    while (const TCHAR* At = FCString::Strstr(Start, Delimiter)) {
        if (!bCullEmpty || At > Start) Out.Emplace(int32(At - Start), Start);
        Start = At + DelimiterLen;
    }
    // The text after the last delimiter is the final piece, so "a," without culling yields "a" and
    // "".
    if (!bCullEmpty || *Start) Out.Emplace(Start);
    return Out.Num();
}

int32 FString::ParseIntoArrayMulti(TArray<FString>& Out, const TCHAR* const* Delimiters, int32 NumDelimiters,
                                   bool bCullEmpty) const {
    Out.Empty();
    if (IsEmpty()) return 0;
    const TCHAR* const Text = Data.GetData();
    const int32 Length = Len();
    int32 PieceStart = 0;
    // Index advances past a whole delimiter on a match and by one unit otherwise, so matched
    // delimiters never overlap.
    for (int32 Index = 0; Index < Length;) {
        int32 MatchedLen = 0;
        // The first delimiter in array order that matches at Index wins, so a longer delimiter has
        // to be listed before any delimiter that is its prefix.
        for (int32 DelimiterIndex = 0; DelimiterIndex < NumDelimiters; ++DelimiterIndex) {
            const TCHAR* Delimiter = Delimiters[DelimiterIndex];
            const int32 DelimiterLen = FCString::Strlen(Delimiter);
            // Strncmp stops at the text's terminator, so a delimiter longer than the remaining
            // text fails; empty delimiters are skipped because they would match without advancing.
            if (DelimiterLen > 0 && FCString::Strncmp(Text + Index, Delimiter, SIZE_T(DelimiterLen)) == 0) {
                MatchedLen = DelimiterLen;
                break;
            }
        }
        if (MatchedLen > 0) {
            if (!bCullEmpty || Index > PieceStart) Out.Emplace(Index - PieceStart, Text + PieceStart);
            Index += MatchedLen;
            PieceStart = Index;
        } else {
            ++Index;
        }
    }
    if (!bCullEmpty || PieceStart < Length) Out.Emplace(Length - PieceStart, Text + PieceStart);
    return Out.Num();
}

int32 FString::ParseIntoArrayLines(TArray<FString>& Out, bool bCullEmpty) const {
    // "\r\n" comes before "\r" so a Windows line ending counts as one break, not two with an empty
    // line between.
    static const TCHAR* const LineEndings[] = {u"\r\n", u"\r", u"\n"};
    return ParseIntoArrayMulti(Out, LineEndings, 3, bCullEmpty);
}

int32 FString::ParseIntoArrayWS(TArray<FString>& Out, const TCHAR* ExtraDelimiter, bool bCullEmpty) const {
    const TCHAR* Delimiters[] = {u" ", u"\t", u"\r", u"\n", ExtraDelimiter};
    // The fifth slot is used only when ExtraDelimiter is non-empty; each whitespace unit is its
    // own delimiter, so "a  b" without culling gives "a", "", "b".
    const int32 NumDelimiters = (ExtraDelimiter && *ExtraDelimiter) ? 5 : 4;
    return ParseIntoArrayMulti(Out, Delimiters, NumDelimiters, bCullEmpty);
}

int32 FString::CullArray(TArray<FString>* Array) {
    if (!Array) return 0;
    // Returns how many elements remain after the empty ones are removed; a null array gives 0.
    Array->RemoveAll([](const FString& Element) { return Element.IsEmpty(); });
    return Array->Num();
}

FString FString::Join(const TArray<FString>& Parts, const TCHAR* Separator) {
    FString Result;
    int32 Total = 0;
    const int32 SeparatorLen = FCString::Strlen(Separator);
    // The total counts one separator more than is written; it only sizes the reservation.
    for (const FString& Part : Parts) Total += Part.Len() + SeparatorLen;
    Result.Reserve(Total);
    for (int32 Index = 0; Index < Parts.Num(); ++Index) {
        // Separators go only between parts, so a single part gets none and an empty array yields
        // an empty string.
        if (Index > 0) Result.AppendChars(Separator, SeparatorLen);
        Result.Append(Parts[Index]);
    }
    return Result;
}

// ---- Replacing ----

namespace {
const TCHAR* FindNext(const TCHAR* Text, const TCHAR* From, ESearchCase SearchCase) {
    return SearchCase == ESearchCase::IgnoreCase ? FCString::FindIgnoreCase(Text, From) : FCString::Strstr(Text, From);
}

// Appends Source with every match of From replaced by To; returns the number of matches.
int32 AppendReplaced(FString& Result, const TCHAR* Source, const TCHAR* From, const TCHAR* To, ESearchCase SearchCase) {
    const int32 FromLen = FCString::Strlen(From);
    const int32 ToLen = FCString::Strlen(To);
    int32 Count = 0;
    const TCHAR* Cursor = Source;
    // Matches are found left to right and the search resumes after each one, so matches never
    // overlap and inserted text is never rescanned: "aaa" with "aa" to "b" gives "ba" and a count
    // of 1.
    while (const TCHAR* Match = FindNext(Cursor, From, SearchCase)) {
        Result.AppendChars(Cursor, int32(Match - Cursor));
        Result.AppendChars(To, ToLen);
        Cursor = Match + FromLen;
        ++Count;
    }
    // Appends the rest after the last match, or all of Source when nothing matched.
    Result.Append(Cursor);
    return Count;
}
} // namespace

FString FString::Replace(const TCHAR* From, const TCHAR* To, ESearchCase SearchCase) const {
    // A null To would be read as text; it leaves the string unchanged, as in ReplaceInline.
    if (IsEmpty() || !From || !*From || !To) return *this;
    FString Result;
    AppendReplaced(Result, Data.GetData(), From, To, SearchCase);
    return Result;
}

int32 FString::ReplaceInline(const TCHAR* From, const TCHAR* To, ESearchCase SearchCase) {
    if (IsEmpty() || !From || !*From || !To) return 0;
    // With identical From and To compared case-sensitively the text cannot change, so 0 is
    // returned without counting; when ignoring case a match may differ from To and must still be
    // overwritten.
    if (SearchCase != ESearchCase::IgnoreCase && FCString::Strcmp(From, To) == 0) return 0;

    const int32 FromLen = FCString::Strlen(From);
    const int32 ToLen = FCString::Strlen(To);
    // Equal lengths are overwritten in place, with no reallocation and no shift of the remaining
    // text.
    if (FromLen == ToLen) {
        int32 Count = 0;
        TCHAR* const Text = Data.GetData();
        TCHAR* const End = Text + Len();
        TCHAR* Cursor = Text;
        while (const TCHAR* Match = FindNext(Cursor, From, SearchCase)) {
            TCHAR* const Hit = const_cast<TCHAR*>(Match);
            FMemoryOps::Memcpy(Hit, To, SIZE_T(ToLen) * sizeof(TCHAR));
            ++Count;
            Cursor = Hit + FromLen;
            // Stops once the cursor reaches the terminator, so nothing past the text is searched.
            if (Cursor >= End) break;
        }
        return Count;
    }

    // A probe first, so a string without matches is neither moved nor rebuilt.
    if (!FindNext(Data.GetData(), From, SearchCase)) return 0;
    // Moving into Copy keeps the source text alive while this string is rebuilt from it.
    const FString Copy = std::move(*this);
    Data.Empty(Copy.Len());
    return AppendReplaced(*this, Copy.Data.GetData(), From, To, SearchCase);
}

// ---- Building ----

FString FString::FromFormatUnchecked(const TCHAR* Format, ...) {
    va_list Args;
    va_start(Args, Format);
    FString Result = FromFormatV(Format, Args);
    va_end(Args);
    return Result;
}

FString FString::FromFormatV(const TCHAR* Format, va_list Args) {
    constexpr int32 StackSize = 512;
    TCHAR Stack[StackSize];
    va_list Retry;
    // Formatting consumes Args, so a copy is taken before the first pass for a second pass when
    // the stack buffer is too small.
    va_copy(Retry, Args);
    const int64 Length = CStringDetail::FormatCore(Stack, StackSize - 1, Format, Args);
    FString Result;
    // Output that fit the stack buffer is copied out; a length of zero or below leaves the result
    // empty.
    if (Length <= StackSize - 1) {
        if (Length > 0) Result.AppendChars(Stack, int32(Length));
    } else {
        // The formatter reports the full length, so one allocation of the result suffices.
        checkf(Length < 2147483647, u"Formatted text too long");
        // The second pass writes straight into the result, sized for the full text plus the
        // terminator written after it.
        Result.Data.AddUninitialized(int32(Length) + 1);
        CStringDetail::FormatCore(Result.Data.GetData(), Length, Format, Retry);
        Result.Data.GetData()[Length] = 0;
    }
    va_end(Retry);
    return Result;
}

FString FString::FromFloat(double Value) {
    // Zero of either sign and NaN print as 0 (a NaN compares unequal to itself).
    if (Value == 0.0 || Value != Value) Value = 0.0;
    // %f gives six decimals, which the loop below trims: "2.000000" becomes "2.0" and "1.500000"
    // becomes "1.5".
    FString Result = FromFormat(u"%f", Value);
    // Drop trailing zeros, keeping one directly after the point.
    int32 TrimIndex = 0;
    const TCHAR* Text = *Result;
    // Walking back from the end, TrimIndex marks the first of the trailing zeros; the walk stops
    // at a non-zero unit or at the zero right after the point.
    for (int32 Index = Result.Len() - 1; Index >= 2; --Index) {
        if (Text[Index] == u'0' && Text[Index - 1] != u'.') TrimIndex = Index;
        else break;
    }
    if (TrimIndex > 0) Result.RemoveAt(TrimIndex, Result.Len() - TrimIndex, false);
    return Result;
}

FString FString::FromInt(int32 Value) {
    FString Result;
    Result.AppendInt(Value);
    return Result;
}

FString FString::Chr(TCHAR Char) {
    FString Result;
    Result.AppendChar(Char);
    return Result;
}

FString FString::ChrN(int32 Count, TCHAR Char) {
    FString Result;
    // A zero character or non-positive count gives an empty string rather than a terminator-only
    // one.
    if (Count > 0 && Char != 0) {
        Result.Data.AddUninitialized(Count + 1);
        TCHAR* Text = Result.Data.GetData();
        for (int32 Index = 0; Index < Count; ++Index) Text[Index] = Char;
        Text[Count] = 0;
    }
    return Result;
}

// ---- Transforming ----

FString FString::ToUpper() const {
    FString Result(*this);
    Result.ToUpperInline();
    return Result;
}

FString FString::ToLower() const {
    FString Result(*this);
    Result.ToLowerInline();
    return Result;
}

void FString::ToUpperInline() {
    const int32 Length = Len();
    TCHAR* Text = Data.GetData();
    for (int32 Index = 0; Index < Length; ++Index) Text[Index] = FChar::ToUpper(Text[Index]);
}

void FString::ToLowerInline() {
    const int32 Length = Len();
    TCHAR* Text = Data.GetData();
    for (int32 Index = 0; Index < Length; ++Index) Text[Index] = FChar::ToLower(Text[Index]);
}

// Changes this string and also returns a copy of the result; a string of only whitespace ends up
// empty through Mid(Length).
FString FString::TrimLeading() {
    const int32 Length = Len();
    const TCHAR* Text = **this;
    int32 Count = 0;
    while (Count < Length && FChar::IsWhitespace(Text[Count])) ++Count;
    if (Count > 0) *this = Mid(Count);
    return *this;
}

// Like TrimLeading, this changes the string itself and returns a copy.
FString FString::TrimTrailing() {
    const TCHAR* Text = **this;
    int32 End = Len();
    while (End > 0 && FChar::IsWhitespace(Text[End - 1])) --End;
    if (End < Len()) *this = Left(End);
    return *this;
}

void FString::TrimToNullTerminator() {
    if (Data.Num() == 0) return;
    // Strlen stops at the first zero unit, which can come before the array's end when zeros were
    // written into the buffer.
    const int32 Length = FCString::Strlen(Data.GetData());
    // Nothing before the first zero: Empty gives the zero-element form instead of a lone
    // terminator.
    if (Length == 0) {
        Empty();
    } else if (Length < Len()) {
        // Keeps the first terminator and drops everything after it: for elements "ab\0cd\0",
        // Strlen gives 2 and the three elements from index 3 are removed.
        Data.RemoveAt(Length + 1, Data.Num() - Length - 1);
    }
}

FString FString::TrimQuotes(bool* bOutQuotesRemoved) const {
    const int32 Length = Len();
    const TCHAR* Text = **this;
    int32 Start = 0;
    int32 Count = Length;
    bool bRemoved = false;
    // Each end is checked on its own, so one quote is enough to set bOutQuotesRemoved: "a" in
    // quotes gives a, and a followed by a quote also gives a.
    if (Length > 0 && Text[0] == u'"') {
        ++Start;
        --Count;
        bRemoved = true;
    }
    // Requiring two characters keeps a lone quote from being removed twice; a single quote becomes
    // empty with Start 1 and Count 0.
    if (Length >= 2 && Text[Length - 1] == u'"') {
        --Count;
        bRemoved = true;
    }
    if (bOutQuotesRemoved) *bOutQuotesRemoved = bRemoved;
    return Mid(Start, Count);
}

FString FString::LeftPad(int32 Count) const {
    // Count is the target total length; a string already that long or longer is returned
    // unchanged.
    const int32 Pad = Count - Len();
    if (Pad <= 0) return *this;
    FString Result = ChrN(Pad, u' ');
    Result.Append(*this);
    return Result;
}

FString FString::RightPad(int32 Count) const {
    const int32 Pad = Count - Len();
    if (Pad <= 0) return *this;
    FString Result(*this);
    Result.Reserve(Count);
    for (int32 Index = 0; Index < Pad; ++Index) Result.AppendChar(u' ');
    return Result;
}

FString& FString::Reverse() {
    const int32 Length = Len();
    // Swaps units from both ends toward the middle; shorter strings are already their own reverse.
    if (Length >= 2) {
        TCHAR* Front = Data.GetData();
        TCHAR* Back = Front + Length - 1;
        for (; Front < Back; ++Front, --Back) {
            const TCHAR Temp = *Front;
            *Front = *Back;
            *Back = Temp;
        }
    }
    return *this;
}

FString FString::Right(int32 Count) const {
    const int32 Length = Len();
    // Count is clamped to 0 through Len, so "hello".Right(3) is Mid(2, 3), giving "llo", and
    // Right(10) is the whole string.
    const int32 Clamped = Count < 0 ? 0 : (Count > Length ? Length : Count);
    return Mid(Length - Clamped, Clamped);
}

FString FString::Mid(int32 Start, int32 Count) const {
    const int32 Length = Len();
    // Start is clamped into 0 through Len and End is computed in int64 so Start + Count cannot
    // overflow: "hello".Mid(3, 10) gives First 3, End 5, "lo".
    const int64 First = Start < 0 ? 0 : (Start > Length ? Length : Start);
    int64 End = int64(First) + (Count < 0 ? 0 : Count);
    if (End > Length) End = Length;
    // An empty or inverted range gives a string with no elements.
    if (End <= First) return FString();
    return FString(int32(End - First), **this + First);
}

// ---- Free operators ----

FString operator+(const FString& A, const FString& B) {
    FString Result;
    // Reserving the combined length lets both appends run without growing.
    Result.Reserve(A.Len() + B.Len());
    Result.Append(A);
    Result.Append(B);
    return Result;
}

FString operator+(FString&& A, const FString& B) {
    // The rvalue overloads reuse A's buffer and append onto it.
    FString Result(std::move(A));
    Result.Append(B);
    return Result;
}

FString operator+(const FString& A, const TCHAR* B) {
    const int32 BLen = FCString::Strlen(B);
    FString Result;
    Result.Reserve(A.Len() + BLen);
    Result.Append(A);
    Result.AppendChars(B, BLen);
    return Result;
}

FString operator+(FString&& A, const TCHAR* B) {
    FString Result(std::move(A));
    Result.Append(B);
    return Result;
}

FString operator+(const TCHAR* A, const FString& B) {
    const int32 ALen = FCString::Strlen(A);
    FString Result;
    Result.Reserve(ALen + B.Len());
    Result.AppendChars(A, ALen);
    Result.Append(B);
    return Result;
}

FString operator/(const FString& A, const FString& B) {
    // Joins through /=, so its separator rule applies.
    FString Result(A);
    Result /= B;
    return Result;
}

FString operator/(const FString& A, const TCHAR* B) {
    FString Result(A);
    Result /= B;
    return Result;
}

// The hash ignores letter case, so "ABC" and "abc" hash the same.
uint32 GetTypeHash(const FString& String) { return FCrc::StringCrcNoCase(*String); }
