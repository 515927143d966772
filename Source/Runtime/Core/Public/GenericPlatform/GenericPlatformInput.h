// Input services shared by every platform: the printable characters a keyboard layer maps to
// key names.
#pragma once

#include "CoreTypes.h"

class FString;

struct FGenericPlatformInput {
    // Writes pairs (character code, key name) into KeyCodes and KeyNames, at most MaxMappings
    // of them, in this order: the digits "Zero" to "Nine", 'A' to 'Z' when bMapUppercaseKeys,
    // 'a' to 'z' (named by their upper-case letter) when bMapLowercaseKeys, then the punctuation
    // and accented characters. Returns the number written: 36 plus 26 for each letter case
    // wanted, when MaxMappings allows it.
    static uint32 GetPrintableKeyMap(uint16* KeyCodes, FString* KeyNames, uint32 MaxMappings, bool bMapUppercaseKeys,
                                     bool bMapLowercaseKeys);
};
