#include "Internationalization/Regex.h"

#include "Containers/String.h"
#include "IcuUtils.h"
#include "Internationalization/Internationalization.h"

#include <unicode/regex.h>

struct FRegexPattern::FImplementation {
    // Null when the pattern did not compile.
    TSharedPtr<icu::RegexPattern> Pattern;
};

struct FRegexMatcher::FImplementation {
    // The compiled pattern is kept alive by every matcher made from it: ICU's matcher reads it
    // for its whole life, and a pattern handle may well go before its matchers.
    TSharedPtr<icu::RegexPattern> Pattern;
    // Declared before the matcher so that it is destroyed after it: the matcher reads it.
    icu::UnicodeString Input;
    TSharedPtr<icu::RegexMatcher> Matcher;

    ~FImplementation() { Matcher.Reset(); }
};

FRegexPattern::FRegexPattern(const FString& SourceString) : Implementation(new FImplementation()) {
    // ICU objects are made only once ICU runs on the engine's allocator.
    FInternationalization::Get();
    const icu::UnicodeString Source = IcuUtils::ConvertToIcuString(SourceString, true);
    UErrorCode Status = U_ZERO_ERROR;
    icu::RegexPattern* Compiled = icu::RegexPattern::compile(Source, 0, Status);
    if (Compiled && U_FAILURE(Status)) {
        delete Compiled;
        Compiled = nullptr;
    }
    if (Compiled) Implementation->Pattern = TSharedPtr<icu::RegexPattern>(Compiled);
}

bool FRegexPattern::IsValid() const {
    return Implementation->Pattern.IsValid();
}

FRegexMatcher::FRegexMatcher(const FRegexPattern& Pattern, const FString& Input) : Implementation(new FImplementation()) {
    IcuUtils::ConvertToIcuString(Input, Implementation->Input, true);
    if (!Pattern.Implementation->Pattern.IsValid()) return;
    UErrorCode Status = U_ZERO_ERROR;
    icu::RegexMatcher* Matcher = Pattern.Implementation->Pattern->matcher(Implementation->Input, Status);
    if (Matcher && U_FAILURE(Status)) {
        delete Matcher;
        Matcher = nullptr;
    }
    if (Matcher) {
        Implementation->Pattern = Pattern.Implementation->Pattern;
        Implementation->Matcher = TSharedPtr<icu::RegexMatcher>(Matcher);
    }
}

namespace IcuRegexDetail {
// ICU reports a position call without a current match through the status; the engine's answer
// for "no such position" is -1.
int32 PositionOrNone(int32 Position, UErrorCode Status) {
    return U_FAILURE(Status) ? -1 : Position;
}
} // namespace IcuRegexDetail

bool FRegexMatcher::FindNext() {
    return Implementation->Matcher.IsValid() && Implementation->Matcher->find();
}

int32 FRegexMatcher::GetMatchStart() {
    if (!Implementation->Matcher.IsValid()) return -1;
    UErrorCode Status = U_ZERO_ERROR;
    const int32 Position = Implementation->Matcher->start(Status);
    return IcuRegexDetail::PositionOrNone(Position, Status);
}

int32 FRegexMatcher::GetMatchEnd() {
    if (!Implementation->Matcher.IsValid()) return -1;
    UErrorCode Status = U_ZERO_ERROR;
    const int32 Position = Implementation->Matcher->end(Status);
    return IcuRegexDetail::PositionOrNone(Position, Status);
}

int32 FRegexMatcher::GetGroupStart(int32 GroupIndex) {
    if (!Implementation->Matcher.IsValid()) return -1;
    UErrorCode Status = U_ZERO_ERROR;
    const int32 Position = Implementation->Matcher->start(GroupIndex, Status);
    return IcuRegexDetail::PositionOrNone(Position, Status);
}

int32 FRegexMatcher::GetGroupEnd(int32 GroupIndex) {
    if (!Implementation->Matcher.IsValid()) return -1;
    UErrorCode Status = U_ZERO_ERROR;
    const int32 Position = Implementation->Matcher->end(GroupIndex, Status);
    return IcuRegexDetail::PositionOrNone(Position, Status);
}

int32 FRegexMatcher::GetRegionStart() {
    return Implementation->Matcher.IsValid() ? Implementation->Matcher->regionStart() : -1;
}

int32 FRegexMatcher::GetRegionEnd() {
    return Implementation->Matcher.IsValid() ? Implementation->Matcher->regionEnd() : -1;
}

void FRegexMatcher::SetRegion(int32 Start, int32 End) {
    if (!Implementation->Matcher.IsValid()) return;
    UErrorCode Status = U_ZERO_ERROR;
    Implementation->Matcher->region(Start, End, Status);
}
