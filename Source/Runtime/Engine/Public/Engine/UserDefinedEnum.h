// UUserDefinedEnum: an enumeration made as content. Besides the value names it keeps a display
// text per value (possibly fewer texts than values).
#pragma once

#include "Internationalization/Text.h"
#include "UObject/Enum.h"

class UUserDefinedEnum : public UEnum {
    DECLARE_OBJECT_CLASS(UUserDefinedEnum, UEnum)
public:
    // The namespaced form joins the enumeration's name to a short name; an empty or null name
    // gives an empty string.
    FString GenerateFullEnumName(const TCHAR* InEnumName) const override;
    // The display text of Index when there is one, else the value's short name.
    FText GetDisplayTextOfValue(int32 Index) const override;

    TArray<FText> DisplayNames;
};
