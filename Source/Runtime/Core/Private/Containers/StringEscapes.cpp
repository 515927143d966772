#include "Containers/String.h"

namespace StringEscapeDetail {

struct FEscapeRow {
    TCHAR Char;
    const TCHAR* Escaped;
};

// Escaping applies the rows in this order. The backslash comes first so that the backslashes
// the later rows add are not doubled again.
constexpr FEscapeRow EscapeRows[] = {
    {u'\\', u"\\\\"}, {u'\n', u"\\n"}, {u'\r', u"\\r"}, {u'\t', u"\\t"}, {u'\'', u"\\'"}, {u'"', u"\\\""},
};

bool IsHandled(const TArray<TCHAR>* Chars, TCHAR Char) { return !Chars || Chars->Contains(Char); }

} // namespace StringEscapeDetail

FString FString::EscapeCharacters(const TArray<TCHAR>* Chars) const {
    using namespace StringEscapeDetail;
    FString Result(*this);
    if (IsEmpty() || (Chars && Chars->Num() == 0)) return Result;
    for (const FEscapeRow& Row : EscapeRows) {
        if (!IsHandled(Chars, Row.Char)) continue;
        const TCHAR From[2] = {Row.Char, 0};
        Result.ReplaceInline(From, Row.Escaped, ESearchCase::CaseSensitive);
    }
    return Result;
}

FString FString::UnescapeCharacters(const TArray<TCHAR>* Chars) const {
    using namespace StringEscapeDetail;
    if (IsEmpty() || (Chars && Chars->Num() == 0)) return *this;
    // One pass from the left, not one replacement per row: replacing "\n" after "\\" has been
    // written would read the second backslash of "\\n" as the start of a line feed, so an
    // escaped backslash followed by n would not come back as it went in.
    FString Result;
    Result.Reserve(Len());
    const TCHAR* Text = **this;
    for (int32 Index = 0; Index < Len(); ++Index) {
        if (Text[Index] == u'\\' && Index + 1 < Len()) {
            const TCHAR Next = Text[Index + 1];
            const FEscapeRow* Match = nullptr;
            for (const FEscapeRow& Row : EscapeRows) {
                if (Row.Escaped[1] == Next && IsHandled(Chars, Row.Char)) {
                    Match = &Row;
                    break;
                }
            }
            if (Match) {
                Result.AppendChar(Match->Char);
                ++Index;
                continue;
            }
        }
        Result.AppendChar(Text[Index]);
    }
    return Result;
}

FString FString::EscapeQuotes() const {
    if (!Contains(u"\"", ESearchCase::CaseSensitive)) return *this;
    FString Result;
    Result.Reserve(Len() + 8);
    const TCHAR* Text = **this;
    bool bEscaped = false;
    for (int32 Index = 0; Index < Len(); ++Index) {
        const TCHAR Char = Text[Index];
        if (bEscaped) {
            bEscaped = false;
        } else if (Char == u'\\') {
            bEscaped = true;
        } else if (Char == u'"') {
            Result.AppendChar(u'\\');
        }
        Result.AppendChar(Char);
    }
    return Result;
}
