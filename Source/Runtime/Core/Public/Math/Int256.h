// FInt256: a signed 256-bit integer for the public-key arithmetic that verifies signed pak
// archives. Eight 32-bit words, least significant first, in two's complement: bit 255 (the top
// bit of word 7) is the sign. A plain value; any thread.
#pragma once

#include "CoreTypes.h"

class FInt256 {
public:
    static constexpr int32 NumWords = 8;

    constexpr FInt256() : Words{} {}
    // Sign-extended into the upper words.
    constexpr FInt256(int64 Value) : Words{} {
        const uint32 Fill = Value < 0 ? 0xFFFFFFFFu : 0u;
        Words[0] = uint32(uint64(Value));
        Words[1] = uint32(uint64(Value) >> 32);
        for (int32 Index = 2; Index < NumWords; ++Index) Words[Index] = Fill;
    }
    // Word 0 is the least significant.
    explicit constexpr FInt256(const uint32 (&InWords)[NumWords]) : Words{} {
        for (int32 Index = 0; Index < NumWords; ++Index) Words[Index] = InWords[Index];
    }

    // The value 1.
    static const FInt256& One();

    // Two's-complement negation in place; the most negative value stays as it is.
    void Negate();
    // Signed comparison: this > Other.
    bool IsGreater(const FInt256& Other) const;
    // This becomes the quotient, truncated toward zero, and OutRemainder the remainder. When
    // |this| >= |Divisor| the remainder is never negative (-100 / 7 gives -14 remainder 2);
    // otherwise the quotient is 0 and the remainder is this value, sign and all (-5 / 7 gives 0
    // remainder -5). Dividing by zero gives quotient 0 and the dividend as the remainder.
    void DivideWithRemainder(const FInt256& Divisor, FInt256& OutRemainder);

    bool IsNegative() const { return (Words[NumWords - 1] & 0x80000000u) != 0; }
    bool IsZero() const;
    uint32 GetWord(int32 Index) const { return Words[Index]; }
    bool operator==(const FInt256& Other) const;
    bool operator!=(const FInt256& Other) const { return !(*this == Other); }

private:
    uint32 Words[NumWords];
};
