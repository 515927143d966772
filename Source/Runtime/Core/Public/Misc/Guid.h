// A 128-bit globally unique identifier: four 32-bit words A, B, C, D, in that order in memory.
// The all-zero value is the invalid (empty) identifier.
#pragma once

#include "CoreTypes.h"

struct FGuid {
    uint32 A = 0;
    uint32 B = 0;
    uint32 C = 0;
    uint32 D = 0;

    constexpr FGuid() = default;
    constexpr FGuid(uint32 InA, uint32 InB, uint32 InC, uint32 InD) : A(InA), B(InB), C(InC), D(InD) {}

    constexpr bool IsValid() const { return (A | B | C | D) != 0; }
    constexpr void Invalidate() { A = B = C = D = 0; }

    // The words by index 0 to 3.
    uint32& operator[](int32 Index);
    const uint32& operator[](int32 Index) const;

    constexpr bool operator==(const FGuid& Other) const {
        return A == Other.A && B == Other.B && C == Other.C && D == Other.D;
    }
    constexpr bool operator!=(const FGuid& Other) const { return !(*this == Other); }
    // Orders by A, then B, C and D.
    constexpr bool operator<(const FGuid& Other) const {
        if (A != Other.A) return A < Other.A;
        if (B != Other.B) return B < Other.B;
        if (C != Other.C) return C < Other.C;
        return D < Other.D;
    }

    // A fresh identifier from the platform's GUID source. Any thread may call it.
    static FGuid NewGuid();
};
