// FText: display text that may come from the localisation tables. This is the small core of
// the type that the lowest layer needs (a display string made from a plain string or from a
// localised literal); formatting, histories and culture changes belong to the localisation
// system and join it there. Not thread-safe; copies are independent.
#pragma once

#include "CoreTypes.h"
#include "Containers/String.h"

class FText {
public:
    // The empty text.
    FText() = default;

    // A culture-invariant text showing String.
    static FText FromString(const FString& String);
    static FText FromString(FString&& String);

    // The display string. Valid while the text lives and is not assigned.
    const FString& ToString() const { return DisplayString; }
    bool IsEmpty() const { return DisplayString.IsEmpty(); }

private:
    FString DisplayString;
};

// The text of a localised literal: the entry of the localisation tables under (Namespace, Key)
// when there is one, else a text showing Source. Null arguments count as empty. While no
// localisation resources are loaded every literal shows its source.
FText CreateLocalizedTextLiteral(const TCHAR* Source, const TCHAR* Namespace, const TCHAR* Key);
