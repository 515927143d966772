// Text services over names: the forbidden-character check with its reason for the user, and
// display labels made from identifiers.
#include "Containers/String.h"
#include "Internationalization/Text.h"
#include "Misc/CString.h"
#include "Misc/Char.h"
#include "UObject/NameTypes.h"

bool FName::CheckInvalidCharacters(const FName& Name, FString InvalidChars, FText* OutReason) {
    const FString Text = Name.ToString();
    FString Found;
    for (int32 Index = 0; Index < InvalidChars.Len(); ++Index) {
        const TCHAR Char[2] = {InvalidChars[Index], 0};
        // Each offending character is reported once, whatever its case or count in the list.
        if (Found.Contains(Char, ESearchCase::CaseSensitive)) continue;
        if (Text.Contains(Char, ESearchCase::IgnoreCase)) Found.AppendChar(Char[0]);
    }
    if (Found.IsEmpty()) return true;
    if (OutReason) {
        // Namespace "Core", key "NameContainsInvalidCharacters": shown as its source text
        // until the localisation system formats texts with arguments.
        FString Reason(u"Name may not contain the following characters: {IllegalNameCharacters}");
        Reason.ReplaceInline(u"{IllegalNameCharacters}", *Found, ESearchCase::CaseSensitive);
        *OutReason = FText::FromString(std::move(Reason));
    }
    return false;
}

namespace {
// The joining words that stay in lower case after a blank, tried in this order.
const TCHAR* const Articles[] = {u"In", u"As", u"To", u"Or", u"At", u"On", u"If", u"Be",
                                 u"By", u"The", u"For", u"And", u"With", u"When", u"From"};

// Whether one of the articles starts at Chars[Index] as a word of its own: followed by a
// capital, digit, symbol or blank but not by a lower-case letter or the end ("SwitchOn" keeps
// its "On"). Count is the identifier's length without the terminator.
bool ArticleStartsAt(const TCHAR* Chars, int32 Count, int32 Index) {
    const int32 Remaining = Count - Index + 1; // counting the terminator
    for (const TCHAR* Article : Articles) {
        const int32 ArticleLen = FCString::Strlen(Article);
        if (ArticleLen >= Remaining) continue;
        const TCHAR After = Chars[Index + ArticleLen];
        if (After == 0 || FChar::IsLower(After)) continue;
        if (FCString::Strncmp(Chars + Index, Article, ArticleLen) == 0) return true;
    }
    return false;
}
} // namespace

FString& FName::MakeDisplayString(FString& Out, const FString& Identifier, bool bIsBool) {
    if (&Out == &Identifier) {
        const FString Copy = Identifier;
        return MakeDisplayString(Out, Copy, bIsBool);
    }
    const TCHAR* const Chars = *Identifier;
    const int32 Count = Identifier.Len();
    Out.Empty(Count + Count / 2);

    bool bInRun = false;
    bool bLastWasSpace = false;
    bool bLastWasOpenParen = false;
    // The terminator takes part so that the last character's flags are settled the same way.
    for (int32 Index = 0; Index <= Count; ++Index) {
        TCHAR Char = Chars[Index];
        if (Index == 0 && bIsBool && Char == u'b' && Count > 0 && FChar::IsUpper(Chars[1])) continue;

        const bool bUpperOrDigit = FChar::IsUpper(Char) || FChar::IsDigit(Char);
        if (bUpperOrDigit && !bInRun && !bLastWasOpenParen) {
            if (!bLastWasSpace && !Out.IsEmpty()) {
                Out.AppendChar(u' ');
                bLastWasSpace = true;
            }
            bInRun = true;
        }
        if (FChar::IsLower(Char)) bInRun = false;
        if (Char == u'_') {
            Char = u' ';
            bInRun = true;
        }

        if (Out.IsEmpty()) {
            Char = FChar::ToUpper(Char);
        } else if (bLastWasSpace || bLastWasOpenParen) {
            Char = ArticleStartsAt(Chars, Count, Index) ? FChar::ToLower(Char) : FChar::ToUpper(Char);
        }
        bLastWasSpace = Char == u' ';
        bLastWasOpenParen = Char == u'(';
        if (Char != 0) Out.AppendChar(Char);
    }
    return Out;
}
