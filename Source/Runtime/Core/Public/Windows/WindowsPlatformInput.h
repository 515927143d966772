// The keyboard's key names on Windows: virtual-key codes to the engine's key names. Any thread.
#pragma once

#include "CoreTypes.h"
#include "GenericPlatform/GenericPlatformInput.h"

struct FWindowsPlatformInput : FGenericPlatformInput {
    // Fills parallel arrays with at most MaxMappings (code, name) pairs: the fixed keys, then the
    // keys whose character the keyboard layout decides and that the printable map does not name
    // (named by their character). Returns the number written; 0 when an array is missing.
    static uint32 GetKeyMap(uint16* KeyCodes, FString* KeyNames, uint32 MaxMappings);
    // The printable map with upper-case letters and without lower-case ones.
    static uint32 GetCharKeyMap(uint16* KeyCodes, FString* KeyNames, uint32 MaxMappings);
};

typedef FWindowsPlatformInput FPlatformInput;
