// Regular expressions over engine strings (ICU's syntax, case-sensitive, no multi-line or
// dot-all mode). A matcher keeps the compiled pattern it was made from alive. Positions are
// 16-bit unit offsets into the input. Handles are used by one thread at a time.
#pragma once

#include "CoreTypes.h"
#include "Templates/SharedPointer.h"

class FString;

class FRegexPattern {
public:
    // A pattern that does not compile matches nothing.
    explicit FRegexPattern(const FString& SourceString);

    // Whether the pattern compiled.
    bool IsValid() const;

private:
    friend class FRegexMatcher;
    struct FImplementation;
    TSharedRef<FImplementation> Implementation;
};

class FRegexMatcher {
public:
    // Copies Input; the search starts before its first character.
    FRegexMatcher(const FRegexPattern& Pattern, const FString& Input);

    // Advances to the next match; false when there is none.
    bool FindNext();
    // Positions of the current match; -1 without one.
    int32 GetMatchStart();
    int32 GetMatchEnd();
    int32 GetGroupStart(int32 GroupIndex);
    int32 GetGroupEnd(int32 GroupIndex);
    int32 GetRegionStart();
    int32 GetRegionEnd();
    // Restricts the search to [Start, End) and restarts it.
    void SetRegion(int32 Start, int32 End);

private:
    struct FImplementation;
    TSharedRef<FImplementation> Implementation;
};
