// The name a log line's category goes by. It has the shape of the engine's name type (made
// from text, "none" by default, IsNone, ToString, case-insensitive equality) so that it can
// become that type without touching the code that logs. A name made here keeps a pointer to
// its text: give it text of static storage (category names are literals).
#pragma once

#include "CoreTypes.h"

class FString;

class FLogCategoryName {
public:
    // The "none" name: lines without a category.
    constexpr FLogCategoryName() : Text(nullptr) {}
    // An empty or null text gives "none".
    constexpr FLogCategoryName(const TCHAR* InText) : Text(InText && *InText ? InText : nullptr) {}

    constexpr bool IsNone() const { return Text == nullptr; }
    // The name's text; empty for "none".
    FString ToString() const;
    // Names compare without regard to case.
    bool operator==(const FLogCategoryName& Other) const;
    bool operator!=(const FLogCategoryName& Other) const { return !(*this == Other); }

private:
    const TCHAR* Text;
};
