// Copying runs of bits between byte buffers. Bit k of a buffer is bit (k & 7) of byte k >> 3,
// least significant bit first: the numbering of the bit streams and of the name table's object.
#pragma once

#include "CoreTypes.h"

// Copies BitCount bits from Src (starting at bit SrcBit) to Dest (starting at bit DestBit).
// Every destination bit outside the copied range keeps its value; only bytes that hold copied
// bits are read or written. A count of 0 or less does nothing. The ranges must not overlap.
void BitsCopy(uint8* Dest, int64 DestBit, const uint8* Src, int64 SrcBit, int64 BitCount);
