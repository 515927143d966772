#include "Containers/String.h"

namespace StringWildcardDetail {

// '*' and '?' are plain characters for case folding, so the searches can be case-sensitive.
int32 FindWildcard(const FString& Pattern, ESearchDir SearchDir) {
    const int32 Star = Pattern.Find(u"*", ESearchCase::CaseSensitive, SearchDir);
    const int32 Question = Pattern.Find(u"?", ESearchCase::CaseSensitive, SearchDir);
    if (SearchDir == ESearchDir::FromEnd) return Star > Question ? Star : Question;
    if (Star == INDEX_NONE) return Question;
    if (Question == INDEX_NONE) return Star;
    return Star < Question ? Star : Question;
}

} // namespace StringWildcardDetail

bool FString::MatchesWildcard(const FString& InWildcard, ESearchCase SearchCase) const {
    using namespace StringWildcardDetail;
    FString Wildcard(InWildcard);
    FString Target(*this);

    const int32 LastWildcard = FindWildcard(Wildcard, ESearchDir::FromEnd);
    if (LastWildcard == INDEX_NONE) {
        return SearchCase == ESearchCase::IgnoreCase ? FCharString::CompareNoCase(*Target, *Wildcard) == 0
                                                     : FCString::Strcmp(*Target, *Wildcard) == 0;
    }

    // The literal text around the wildcards must match exactly where it stands, which also
    // keeps the recursion below to the part between the first and the last wildcard.
    if (LastWildcard + 1 < Wildcard.Len()) {
        const FString Suffix = Wildcard.RightChop(LastWildcard + 1);
        if (!Target.EndsWith(Suffix, SearchCase)) return false;
        Wildcard = Wildcard.Left(LastWildcard + 1);
        Target = Target.LeftChop(Suffix.Len());
    }
    const int32 FirstWildcard = FindWildcard(Wildcard, ESearchDir::FromStart);
    if (FirstWildcard > 0) {
        const FString Prefix = Wildcard.Left(FirstWildcard);
        if (!Target.StartsWith(Prefix, SearchCase)) return false;
        Wildcard = Wildcard.RightChop(FirstWildcard);
        Target = Target.RightChop(FirstWildcard);
    }

    const TCHAR WildChar = Wildcard[0];
    Wildcard = Wildcard.RightChop(1);
    if (Wildcard.IsEmpty()) return WildChar == u'*' || Target.Len() < 2;

    // '?' may stand for nothing or one character, '*' for any number.
    const int32 MaxSkip = (WildChar == u'?' && Target.Len() > 1) ? 1 : Target.Len();
    for (int32 Skip = 0; Skip <= MaxSkip; ++Skip) {
        if (Target.RightChop(Skip).MatchesWildcard(Wildcard, SearchCase)) return true;
    }
    return false;
}
