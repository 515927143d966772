// Platform-independent parts of the keyboard's key names. Any thread.
#pragma once

#include "CoreTypes.h"

class FString;

struct FGenericPlatformInput {
    // Writes pairs (character code, key name) of the printable characters, at most
    // MaxMappings: the digits ("Zero" ... "Nine"), then 'A' to 'Z' when bMapUppercaseKeys, then
    // 'a' to 'z' (named by their capital) when bMapLowercaseKeys, then the punctuation and the
    // accented letters the key table names. Returns the number written (36 plus 26 per letter
    // case asked for, when MaxMappings allows); 0 when an array is missing.
    static uint32 GetPrintableKeyMap(uint16* KeyCodes, FString* KeyNames, uint32 MaxMappings, bool bMapUppercaseKeys,
                                     bool bMapLowercaseKeys);
};
