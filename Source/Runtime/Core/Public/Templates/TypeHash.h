// GetTypeHash: the 32-bit hash every set and map uses for its keys, and HashCombine for
// building the hash of a compound key. Types used as keys add their own GetTypeHash overload
// next to the type, found by argument-dependent lookup.
#pragma once

#include "CoreTypes.h"

#include <cstring>
#include <type_traits>

// Bob Jenkins' 96-bit mix over (A, 0x9E3779B9, C), returning the third word: a cheap mix in
// which every input bit affects every output bit.
FORCEINLINE constexpr uint32 HashCombine(uint32 A, uint32 C) {
    uint32 B = 0x9e3779b9u;
    A -= B; A -= C; A ^= (C >> 13);
    B -= C; B -= A; B ^= (A << 8);
    C -= A; C -= B; C ^= (B >> 13);
    A -= B; A -= C; A ^= (C >> 12);
    B -= C; B -= A; B ^= (A << 16);
    C -= A; C -= B; C ^= (B >> 5);
    A -= B; A -= C; A ^= (C >> 3);
    B -= C; B -= A; B ^= (A << 10);
    C -= A; C -= B; C ^= (B >> 15);
    return C;
}
FORCEINLINE constexpr uint32 CombineHashes(uint32 A, uint32 C) { return HashCombine(A, C); }

// Integers and characters of at most 32 bits hash to their own value.
FORCEINLINE constexpr uint32 GetTypeHash(int8 Value) { return uint32(Value); }
FORCEINLINE constexpr uint32 GetTypeHash(uint8 Value) { return Value; }
FORCEINLINE constexpr uint32 GetTypeHash(int16 Value) { return uint32(Value); }
FORCEINLINE constexpr uint32 GetTypeHash(uint16 Value) { return Value; }
FORCEINLINE constexpr uint32 GetTypeHash(int32 Value) { return uint32(Value); }
FORCEINLINE constexpr uint32 GetTypeHash(uint32 Value) { return Value; }
FORCEINLINE constexpr uint32 GetTypeHash(char Value) { return uint32(uint8(Value)); }
FORCEINLINE constexpr uint32 GetTypeHash(char16_t Value) { return Value; }
FORCEINLINE constexpr uint32 GetTypeHash(char32_t Value) { return Value; }
FORCEINLINE constexpr uint32 GetTypeHash(bool Value) { return Value ? 1u : 0u; }
// 64-bit values fold the high word in so keys differing only there still spread.
FORCEINLINE constexpr uint32 GetTypeHash(uint64 Value) { return uint32(Value) + uint32(Value >> 32) * 23u; }
FORCEINLINE constexpr uint32 GetTypeHash(int64 Value) { return GetTypeHash(uint64(Value)); }
FORCEINLINE constexpr uint32 GetTypeHash(long long Value) { return GetTypeHash(uint64(Value)); }
FORCEINLINE constexpr uint32 GetTypeHash(unsigned long long Value) { return GetTypeHash(uint64(Value)); }

FORCEINLINE uint32 GetTypeHash(float Value) {
    uint32 Bits;
    std::memcpy(&Bits, &Value, sizeof(Bits));
    return Bits;
}
FORCEINLINE uint32 GetTypeHash(double Value) {
    uint64 Bits;
    std::memcpy(&Bits, &Value, sizeof(Bits));
    return GetTypeHash(Bits);
}

// Allocations are at least 16-byte aligned, so the low four bits carry nothing.
FORCEINLINE uint32 GetTypeHash(const void* Pointer) {
    const UPTRINT Bits = reinterpret_cast<UPTRINT>(Pointer);
    return GetTypeHash(uint64(Bits >> 4));
}
template <typename T>
FORCEINLINE uint32 GetTypeHash(T* Pointer) {
    return GetTypeHash(static_cast<const void*>(Pointer));
}

template <typename EnumType, typename = std::enable_if_t<std::is_enum_v<EnumType>>>
FORCEINLINE constexpr uint32 GetTypeHash(EnumType Value) {
    return GetTypeHash(static_cast<std::underlying_type_t<EnumType>>(Value));
}
