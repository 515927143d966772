// Signed pak archives: the container layout (every 262144 data bytes followed by a 640-byte
// signature of 20 256-bit values) and the verification key. Value i of a chunk's signature,
// raised to the key's exponent modulo its modulus, has byte i of the SHA-1 of the chunk's data
// as its lowest 8 bits. The arithmetic keeps only the low 256 bits of products, so a usable
// modulus stays below 2^127.
#pragma once

#include "CoreTypes.h"
#include "Math/Int256.h"

namespace PakSignature {
constexpr int64 ChunkDataSize = 262144;
constexpr int32 NumSignatureValues = 20;
constexpr int64 SignatureSize = NumSignatureValues * 32;
constexpr int64 ChunkStride = ChunkDataSize + SignatureSize;

// Chunks of a signed file of FileSize bytes.
inline int64 GetChunkCount(int64 FileSize) { return (FileSize + ChunkStride - 1) / ChunkStride; }
// The logical stream's size (signatures taken out).
inline int64 GetLogicalSize(int64 FileSize) { return FileSize - SignatureSize * GetChunkCount(FileSize); }
// Data bytes of the last chunk of a signed file.
inline int64 GetLastChunkDataSize(int64 FileSize) {
    const int64 Rest = FileSize % ChunkStride;
    return Rest != 0 ? Rest - SignatureSize : ChunkDataSize;
}

// Low 256 bits of the product of the magnitudes, negated when exactly one operand is negative.
FInt256 Multiply(const FInt256& A, const FInt256& B);
// A - (A / M) * M with the quotient truncated toward zero.
FInt256 Remainder(const FInt256& A, const FInt256& M);
} // namespace PakSignature

struct FPakVerifyKey {
    FInt256 Exponent;
    FInt256 Modulus;

    // A key with a zero exponent or modulus counts as no key.
    bool IsValid() const { return !Exponent.IsZero() && !Modulus.IsZero(); }
    // Value^Exponent mod Modulus, lowest 8 bits: the digest byte a signature value stands for.
    uint8 DecryptValue(const FInt256& Value) const;

    // A key text: optional "0x"/"0X", then at most 32 hexadecimal digits, taken from the last
    // backwards, four digits (16 bits) into each 32-bit word. Other characters count as 0.
    static FInt256 ParseHex(const TCHAR* Text);

    // The key this build verifies with, from the build settings FW_PAK_VERIFY_EXPONENT and
    // FW_PAK_VERIFY_MODULUS (none by default).
    static const FPakVerifyKey& GetBuiltIn();
    // Replaces the built-in key for the rest of the run: for tools and tests that make their own
    // signed archives. Call before archives are mounted.
    static void OverrideBuiltIn(const FPakVerifyKey& Key);
};
