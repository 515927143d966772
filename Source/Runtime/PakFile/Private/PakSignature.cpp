#include "PakSignature.h"

#include "Misc/Char.h"

namespace {

struct FPakWords {
    uint32 W[FInt256::NumWords];
};

FPakWords PakWordsOf(const FInt256& Value) {
    FPakWords Out;
    for (int32 Index = 0; Index < FInt256::NumWords; ++Index) Out.W[Index] = Value.GetWord(Index);
    return Out;
}

FInt256 PakMagnitude(const FInt256& Value) {
    FInt256 Out = Value;
    if (Out.IsNegative()) Out.Negate();
    return Out;
}

#ifndef FW_PAK_VERIFY_EXPONENT
#define FW_PAK_VERIFY_EXPONENT ""
#endif
#ifndef FW_PAK_VERIFY_MODULUS
#define FW_PAK_VERIFY_MODULUS ""
#endif

// Build settings arrive as narrow string literals; widen them after expansion.
#define FW_PAK_WIDEN_LITERAL2(Text) u##Text
#define FW_PAK_WIDEN_LITERAL(Text) FW_PAK_WIDEN_LITERAL2(Text)

FPakVerifyKey& PakBuiltInKey() {
    static FPakVerifyKey Key = [] {
        FPakVerifyKey Made;
        Made.Exponent = FPakVerifyKey::ParseHex(FW_PAK_WIDEN_LITERAL(FW_PAK_VERIFY_EXPONENT));
        Made.Modulus = FPakVerifyKey::ParseHex(FW_PAK_WIDEN_LITERAL(FW_PAK_VERIFY_MODULUS));
        return Made;
    }();
    return Key;
}

} // namespace

FInt256 PakSignature::Multiply(const FInt256& A, const FInt256& B) {
    const FPakWords X = PakWordsOf(PakMagnitude(A));
    const FPakWords Y = PakWordsOf(PakMagnitude(B));
    uint32 Product[FInt256::NumWords] = {};
    for (int32 I = 0; I < FInt256::NumWords; ++I) {
        uint64 Carry = 0;
        for (int32 J = 0; I + J < FInt256::NumWords; ++J) {
            const uint64 Sum = uint64(X.W[I]) * Y.W[J] + Product[I + J] + Carry;
            Product[I + J] = uint32(Sum);
            Carry = Sum >> 32;
        }
    }
    FInt256 Result(Product);
    if (A.IsNegative() != B.IsNegative()) Result.Negate();
    return Result;
}

FInt256 PakSignature::Remainder(const FInt256& A, const FInt256& M) {
    FInt256 Quotient = A;
    FInt256 Rest;
    Quotient.DivideWithRemainder(M, Rest);
    FInt256 Back = Multiply(Quotient, M);
    Back.Negate();
    // A + (-(Q * M)), word by word with carries.
    uint32 Words[FInt256::NumWords];
    uint64 Carry = 0;
    for (int32 Index = 0; Index < FInt256::NumWords; ++Index) {
        const uint64 Sum = uint64(A.GetWord(Index)) + Back.GetWord(Index) + Carry;
        Words[Index] = uint32(Sum);
        Carry = Sum >> 32;
    }
    return FInt256(Words);
}

uint8 FPakVerifyKey::DecryptValue(const FInt256& Value) const {
    FInt256 Result = FInt256::One();
    FInt256 Base = Value;
    FPakWords E = PakWordsOf(Exponent);
    auto IsZero = [&E] {
        for (uint32 Word : E.W)
            if (Word) return false;
        return true;
    };
    while (!IsZero()) {
        if (E.W[0] & 1u) Result = PakSignature::Remainder(PakSignature::Multiply(Result, Base), Modulus);
        // One bit right across all eight words.
        for (int32 Index = 0; Index < FInt256::NumWords; ++Index) {
            const uint32 High = Index + 1 < FInt256::NumWords ? E.W[Index + 1] : 0u;
            E.W[Index] = (E.W[Index] >> 1) | (High << 31);
        }
        Base = PakSignature::Remainder(PakSignature::Multiply(Base, Base), Modulus);
    }
    return uint8(Result.GetWord(0) & 0xFFu);
}

FInt256 FPakVerifyKey::ParseHex(const TCHAR* Text) {
    uint32 Words[FInt256::NumWords] = {};
    if (!Text) return FInt256(Words);
    int32 Length = 0;
    while (Text[Length]) ++Length;
    int32 Start = 0;
    if (Length >= 2 && Text[0] == u'0' && (Text[1] == u'x' || Text[1] == u'X')) Start = 2;
    // Four digits per word: a key text has at most 32 digits; further ones have no word.
    for (int32 Digit = 0; Start + Digit < Length && Digit < 4 * FInt256::NumWords; ++Digit) {
        const TCHAR Char = Text[Length - 1 - Digit];
        uint32 Value = 0;
        if (Char >= u'0' && Char <= u'9') {
            Value = uint32(Char - u'0');
        } else if ((Char >= u'a' && Char <= u'f') || (Char >= u'A' && Char <= u'F')) {
            Value = uint32((Char | 0x20) - u'a' + 10);
        }
        Words[Digit / 4] |= Value << (4 * (Digit % 4));
    }
    return FInt256(Words);
}

const FPakVerifyKey& FPakVerifyKey::GetBuiltIn() { return PakBuiltInKey(); }

void FPakVerifyKey::OverrideBuiltIn(const FPakVerifyKey& Key) { PakBuiltInKey() = Key; }
