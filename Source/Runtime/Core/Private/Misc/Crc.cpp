#include "Misc/Crc.h"

#include <cwctype>

namespace {

constexpr uint32 ReflectedPolynomial = 0xEDB88320u;
constexpr uint32 MsbFirstPolynomial = 0x04C11DB7u;

struct FCrcTables {
    // Reflected[k][i]: the reflected table advanced k further bytes (slicing by 8).
    uint32 Reflected[8][256];
    // Swapped[k][i]: the same for the MSB-first polynomial run on a byte-reversed register, so
    // that both block CRCs share one loop shape.
    uint32 Swapped[8][256];
    // The plain MSB-first table that the case-insensitive string hash runs with.
    uint32 MsbFirst[256];
};

constexpr uint32 ByteSwap(uint32 Value) {
    return (Value >> 24) | ((Value >> 8) & 0xFF00u) | ((Value << 8) & 0xFF0000u) | (Value << 24);
}

constexpr FCrcTables MakeTables() {
    FCrcTables Tables{};
    for (uint32 Index = 0; Index < 256; ++Index) {
        uint32 Reflected = Index;
        uint32 MsbFirst = Index << 24;
        for (int32 Bit = 0; Bit < 8; ++Bit) {
            Reflected = (Reflected & 1) ? (Reflected >> 1) ^ ReflectedPolynomial : Reflected >> 1;
            MsbFirst = (MsbFirst & 0x80000000u) ? (MsbFirst << 1) ^ MsbFirstPolynomial : MsbFirst << 1;
        }
        Tables.Reflected[0][Index] = Reflected;
        Tables.MsbFirst[Index] = MsbFirst;
        Tables.Swapped[0][Index] = ByteSwap(MsbFirst);
    }
    for (int32 Slice = 1; Slice < 8; ++Slice) {
        for (uint32 Index = 0; Index < 256; ++Index) {
            const uint32 PrevReflected = Tables.Reflected[Slice - 1][Index];
            const uint32 PrevSwapped = Tables.Swapped[Slice - 1][Index];
            Tables.Reflected[Slice][Index] = (PrevReflected >> 8) ^ Tables.Reflected[0][PrevReflected & 0xFF];
            Tables.Swapped[Slice][Index] = (PrevSwapped >> 8) ^ Tables.Swapped[0][PrevSwapped & 0xFF];
        }
    }
    return Tables;
}

// Built by the compiler: no start-up work and no initialisation order to worry about.
constexpr FCrcTables Tables = MakeTables();

static_assert(Tables.Reflected[0][1] == 0x77073096u);
static_assert(Tables.Swapped[0][1] == 0xB71DC104u);
static_assert(Tables.MsbFirst[1] == 0x04C11DB7u && Tables.MsbFirst[2] == 0x09823B6Eu);

FORCEINLINE uint32 ReadWord(const uint8* Data) {
    uint32 Word;
    __builtin_memcpy(&Word, Data, sizeof(Word));
    return Word; // little-endian platform
}

// Slicing by 8 over a reflected register: align the read pointer to 4 bytes, then fold 8 bytes
// per step with eight table lookups, then the tail a byte at a time.
FORCEINLINE uint32 SliceBy8(const uint32 (&T)[8][256], const uint8* Data, int32 Length, uint32 C) {
    const int32 Misalignment = int32(reinterpret_cast<UPTRINT>(Data) & 3);
    const int32 InitBytes = Misalignment ? 4 - Misalignment : 0;
    if (Length > InitBytes) {
        Length -= InitBytes;
        for (int32 Index = 0; Index < InitBytes; ++Index) C = T[0][(C ^ *Data++) & 0xFF] ^ (C >> 8);
        for (; Length >= 8; Length -= 8, Data += 8) {
            const uint32 One = ReadWord(Data) ^ C;
            const uint32 Two = ReadWord(Data + 4);
            C = T[7][One & 0xFF] ^ T[6][(One >> 8) & 0xFF] ^ T[5][(One >> 16) & 0xFF] ^ T[4][One >> 24] ^
                T[3][Two & 0xFF] ^ T[2][(Two >> 8) & 0xFF] ^ T[1][(Two >> 16) & 0xFF] ^ T[0][Two >> 24];
        }
    }
    for (; Length > 0; --Length) C = T[0][(C ^ *Data++) & 0xFF] ^ (C >> 8);
    return C;
}

} // namespace

uint32 FCrc::MemoryCrc32Reflected(const void* Data, int32 Length, uint32 CRC) {
    return ~SliceBy8(Tables.Reflected, static_cast<const uint8*>(Data), Length, ~CRC);
}

uint32 FCrc::MemoryCrc32(const void* Data, int32 Length, uint32 CRC) {
    return ByteSwap(~SliceBy8(Tables.Swapped, static_cast<const uint8*>(Data), Length, ~ByteSwap(CRC)));
}

uint32 FCrc::StringCrc32(const TCHAR* Data, uint32 CRC) {
    CRC = ~CRC;
    for (; *Data; ++Data) {
        const uint32 Char = *Data;
        CRC = Tables.Reflected[0][(CRC ^ Char) & 0xFF] ^ (CRC >> 8);
        CRC = Tables.Reflected[0][(CRC ^ (Char >> 8)) & 0xFF] ^ (CRC >> 8);
        // The two high bytes of a 32-bit character are zero.
        CRC = Tables.Reflected[0][CRC & 0xFF] ^ (CRC >> 8);
        CRC = Tables.Reflected[0][CRC & 0xFF] ^ (CRC >> 8);
    }
    return ~CRC;
}

uint32 FCrc::StringCrcNoCase(const TCHAR* Data) {
    uint32 Hash = 0;
    for (; *Data; ++Data) {
        uint32 Char = *Data;
        // ASCII is what towupper maps in every character locale this process runs in (it never
        // changes the C library's "C" locale), and it is most of every key: skip the call there.
        if (Char < 128) {
            Char -= (Char - 'a' < 26u) ? 32 : 0;
        } else {
            Char = uint32(std::towupper(wint_t(Char))) & 0xFFFF;
        }
        Hash = Tables.MsbFirst[(Hash ^ Char) & 0xFF] ^ (Hash >> 8);
        Hash = Tables.MsbFirst[(Hash ^ (Char >> 8)) & 0xFF] ^ (Hash >> 8);
    }
    return Hash;
}
