#include "Math/VectorConstants.h"

#include <bit>

constinit const FVectorConstantBits GVectorConstantBits[int32(EVectorConstant::Count)] = {
#define FW_VECTOR_CONSTANT_BITS(Name, X, Y, Z, W) {{uint32(X), uint32(Y), uint32(Z), uint32(W)}},
    FW_VECTOR_CONSTANTS(FW_VECTOR_CONSTANT_BITS)
#undef FW_VECTOR_CONSTANT_BITS
};

const TCHAR* GetVectorConstantName(int32 Index) {
    static constexpr const TCHAR* Names[] = {
#define FW_VECTOR_CONSTANT_NAME(Name, X, Y, Z, W) TEXT(#Name),
        FW_VECTOR_CONSTANTS(FW_VECTOR_CONSTANT_NAME)
#undef FW_VECTOR_CONSTANT_NAME
    };
    return Index >= 0 && Index < int32(EVectorConstant::Count) ? Names[Index] : nullptr;
}

// Stored as its bits rather than computed at start-up, so that it reads right before any
// static initialiser has run.
constinit const float GTwoSqrtPi = std::bit_cast<float>(0x4062DFC5u);
