// 32-bit checksums and string hashes. The two block CRCs are not interchangeable: stored keys
// and network values were made with one or the other, so each caller keeps to its variant.
// All operations are pure functions over caller memory; any thread may call them.
#pragma once

#include "CoreTypes.h"

struct FCrc {
    // The standard CRC-32 (reflected, polynomial 0xEDB88320, as zlib and PNG compute it).
    // Passing a result back as CRC continues the checksum over the concatenated input; an empty
    // block returns CRC unchanged.
    static uint32 MemoryCrc32Reflected(const void* Data, int32 Length, uint32 CRC = 0);

    // The MSB-first CRC-32 of polynomial 0x04C11DB7 with the CRC-32/BZIP2 parameters. Chains
    // like MemoryCrc32Reflected.
    static uint32 MemoryCrc32(const void* Data, int32 Length, uint32 CRC = 0);

    // The standard CRC-32 of a terminated string, each character taken as four little-endian
    // bytes. Localisation resources store these values, so they must not change.
    static uint32 StringCrc32(const TCHAR* Data, uint32 CRC = 0);

    // Case-insensitive hash of a terminated string (characters upper-cased with towupper); keys
    // every case-insensitive map and set. Not a standard CRC; an empty string gives 0.
    static uint32 StringCrcNoCase(const TCHAR* Data);
};
