/*
 * Implements signed 256-bit integer arithmetic held as 32-bit words in two's complement, with word
 * 0 the least significant. Division works on magnitudes: both operands are made non-negative and
 * copied into the unsigned FU256 helper. The helper divides by shift-and-subtract, and the
 * quotient's sign is restored at the end.
 */
#include "Math/Int256.h"

namespace {

// The magnitudes below are treated as unsigned 256-bit numbers: the most negative value's
// magnitude, 2^255, has its top bit set.
struct FU256 {
    uint32 W[FInt256::NumWords];
};

// The most significant differing word decides: the result is 1 if A is larger, -1 if smaller, and
// 0 when all words are equal.
int32 CompareU256(const FU256& A, const FU256& B) {
    for (int32 Index = FInt256::NumWords - 1; Index >= 0; --Index) {
        if (A.W[Index] != B.W[Index]) return A.W[Index] > B.W[Index] ? 1 : -1;
    }
    return 0;
}

void ShiftLeftU256(FU256& A) {
    for (int32 Index = FInt256::NumWords - 1; Index > 0; --Index) A.W[Index] = (A.W[Index] << 1) | (A.W[Index - 1] >> 31);
    A.W[0] <<= 1;
}

// Logical: the top bit becomes 0.
void ShiftRightU256(FU256& A) {
    for (int32 Index = 0; Index < FInt256::NumWords - 1; ++Index) A.W[Index] = (A.W[Index] >> 1) | (A.W[Index + 1] << 31);
    A.W[FInt256::NumWords - 1] >>= 1;
}

// A wrapped 64-bit difference has bit 63 set exactly when the word went below zero, and that bit
// becomes the next word's borrow. Callers subtract only when A >= B, so no borrow leaves the top
// word.
void SubtractU256(FU256& A, const FU256& B) {
    uint64 Borrow = 0;
    for (int32 Index = 0; Index < FInt256::NumWords; ++Index) {
        const uint64 Difference = uint64(A.W[Index]) - B.W[Index] - Borrow;
        A.W[Index] = uint32(Difference);
        Borrow = (Difference >> 63) & 1;
    }
}

bool IsZeroU256(const FU256& A) {
    for (uint32 Word : A.W) {
        if (Word != 0) return false;
    }
    return true;
}

FU256 ToU256(const FInt256& Value) {
    FU256 Result;
    for (int32 Index = 0; Index < FInt256::NumWords; ++Index) Result.W[Index] = Value.GetWord(Index);
    return Result;
}

FU256 MagnitudeU256(const FInt256& Value) {
    FInt256 Copy = Value;
    if (Copy.IsNegative()) Copy.Negate();
    return ToU256(Copy);
}

} // namespace

const FInt256& FInt256::One() {
    static const FInt256 Value(1);
    return Value;
}

bool FInt256::IsZero() const {
    for (uint32 Word : Words) {
        if (Word != 0) return false;
    }
    return true;
}

bool FInt256::operator==(const FInt256& Other) const {
    for (int32 Index = 0; Index < NumWords; ++Index) {
        if (Words[Index] != Other.Words[Index]) return false;
    }
    return true;
}

// Forms the two's complement: each word is inverted and One is added, its single 1 in word 0
// rippling upward through the carry. Zero maps back to zero.
void FInt256::Negate() {
    const FInt256& Increment = One();
    uint64 Carry = 0;
    for (int32 Index = 0; Index < NumWords; ++Index) {
        const uint64 Sum = uint64(~Words[Index]) + Increment.Words[Index] + Carry;
        Words[Index] = uint32(Sum);
        Carry = Sum >> 32;
    }
}

bool FInt256::IsGreater(const FInt256& Other) const {
    // Opposite signs settle the comparison at once. With the same sign, unsigned word order
    // matches signed order in two's complement.
    if (IsNegative() != Other.IsNegative()) return !IsNegative();
    for (int32 Index = NumWords - 1; Index >= 0; --Index) {
        if (Words[Index] != Other.Words[Index]) return Words[Index] > Other.Words[Index];
    }
    return false;
}

// Replaces *this with the quotient, truncated toward zero. Example 13 / 3: Shifted climbs 3, 6, 12
// and overshoots at 24, so it steps back to 12 with Bit 4. Subtracting gives 13 - 12 = 1 and sets
// bit 4. The values 6 and 3 then exceed 1, so the quotient is 4 and the remainder 1.
void FInt256::DivideWithRemainder(const FInt256& Divisor, FInt256& OutRemainder) {
    if (Divisor.IsZero()) {
        // The long division below would never end.
        OutRemainder = *this;
        *this = FInt256();
        return;
    }
    FU256 Rest = MagnitudeU256(*this);
    FU256 Shifted = MagnitudeU256(Divisor);
    const int32 Order = CompareU256(Rest, Shifted);
    if (Order < 0) {
        OutRemainder = *this;
        *this = FInt256();
        return;
    }
    const bool bNegativeQuotient = IsNegative() != Divisor.IsNegative();
    if (Order == 0) {
        OutRemainder = FInt256();
        *this = FInt256(bNegativeQuotient ? -1 : 1);
        return;
    }

    // Align the divisor's top bit with the dividend's. The shift stops at bit 255 as well: the
    // magnitude of the most negative dividend is 2^255, and shifting past it would lose the
    // divisor's bits and never end.
    FU256 Bit = ToU256(One());
    while (CompareU256(Shifted, Rest) <= 0 && (Shifted.W[NumWords - 1] & 0x80000000u) == 0) {
        ShiftLeftU256(Shifted);
        ShiftLeftU256(Bit);
    }
    // The climb stops either once Shifted passes Rest or when it reaches the top bit. Only the
    // first case needs one step back.
    if (CompareU256(Shifted, Rest) > 0) {
        ShiftRightU256(Shifted);
        ShiftRightU256(Bit);
    }
    FU256 Quotient = {};
    while (!IsZeroU256(Bit)) {
        if (CompareU256(Rest, Shifted) >= 0) {
            SubtractU256(Rest, Shifted);
            for (int32 Index = 0; Index < NumWords; ++Index) Quotient.W[Index] |= Bit.W[Index];
        }
        ShiftRightU256(Shifted);
        ShiftRightU256(Bit);
    }
    OutRemainder = FInt256(Rest.W);
    *this = FInt256(Quotient.W);
    if (bNegativeQuotient) Negate();
}
