// How the Windows platform describes the desktop's monitors: the native size a monitor reports
// in its identification block (EDID).
#pragma once

#include "CoreTypes.h"

struct FWindowsDisplayMetrics {
    // The size of the first detailed timing of an EDID block (byte 54 on): width = high nibble of
    // byte 58 x 256 + byte 56, height = high nibble of byte 61 x 256 + byte 59. False for a block
    // too short to hold it.
    static bool NativeSizeFromEDID(const uint8* Block, int32 BlockSize, int32& OutWidth, int32& OutHeight);
};
