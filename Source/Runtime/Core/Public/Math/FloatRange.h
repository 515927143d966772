// FFloatRange: a range of floats whose two bounds are each inclusive, exclusive or open (no
// bound), and the test whether two such ranges meet. Used to find what meets a time range.
// Plain value types; nothing allocates. Ranges holding NaN give unspecified answers.
#pragma once

#include "CoreTypes.h"

// One byte, as stored.
enum class ERangeBoundTypes : uint8 {
    Exclusive = 0,
    Inclusive = 1,
    // No bound: the value is ignored.
    Open = 2,
};

struct FFloatRangeBound {
    ERangeBoundTypes Type = ERangeBoundTypes::Open;
    float Value = 0.0f;

    constexpr FFloatRangeBound() = default;
    constexpr FFloatRangeBound(ERangeBoundTypes InType, float InValue) : Type(InType), Value(InValue) {}

    static constexpr FFloatRangeBound Inclusive(float InValue) { return {ERangeBoundTypes::Inclusive, InValue}; }
    static constexpr FFloatRangeBound Exclusive(float InValue) { return {ERangeBoundTypes::Exclusive, InValue}; }
    static constexpr FFloatRangeBound Open() { return {ERangeBoundTypes::Open, 0.0f}; }

    constexpr bool IsOpen() const { return Type == ERangeBoundTypes::Open; }
    constexpr bool IsInclusive() const { return Type == ERangeBoundTypes::Inclusive; }
    constexpr bool IsExclusive() const { return Type == ERangeBoundTypes::Exclusive; }
};

struct FFloatRange {
    FFloatRangeBound LowerBound;
    FFloatRangeBound UpperBound;

    // Both bounds open: every value.
    constexpr FFloatRange() = default;
    constexpr FFloatRange(const FFloatRangeBound& InLower, const FFloatRangeBound& InUpper)
        : LowerBound(InLower), UpperBound(InUpper) {}

    // Never with an open bound; otherwise when the lower value is above the upper one, or both
    // are equal and either bound is exclusive.
    constexpr bool IsEmpty() const {
        if (LowerBound.IsOpen() || UpperBound.IsOpen()) return false;
        if (LowerBound.Value > UpperBound.Value) return true;
        return LowerBound.Value == UpperBound.Value && (LowerBound.IsExclusive() || UpperBound.IsExclusive());
    }

    // Whether some value lies in both ranges; false when either is empty. Symmetric.
    constexpr bool Overlaps(const FFloatRange& Other) const {
        if (IsEmpty() || Other.IsEmpty()) return false;
        return Reaches(UpperBound, Other.LowerBound) && Reaches(Other.UpperBound, LowerBound);
    }

private:
    // Whether an upper bound lies at or beyond a lower bound of the other range: touching values
    // meet only when both bounds take them.
    static constexpr bool Reaches(const FFloatRangeBound& Upper, const FFloatRangeBound& Lower) {
        if (Upper.IsOpen() || Lower.IsOpen()) return true;
        if (Upper.IsInclusive() && Lower.IsInclusive()) return Upper.Value >= Lower.Value;
        return Upper.Value > Lower.Value;
    }
};
