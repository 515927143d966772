/*
 * Tests FFloatRange through a small interval-notation parser: Parse builds bounds from text like
 * "[2, 4)", and the cases check Overlaps in both argument orders, IsEmpty on degenerate ranges,
 * and the enum values and member offsets of the bound types.
 */
#include "Math/FloatRange.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <string>

namespace FloatRangeTests {

// "[2, 4)" style: '[' and ']' inclusive, '(' and ')' exclusive, "inf" an open bound.
FFloatRange Parse(const std::string& Text) {
    // The text must hold a comma and a bracket at each end; nothing here checks that.
    const std::string::size_type Comma = Text.find(',');
    const std::string Low = Text.substr(1, Comma - 1);
    // Example "[2, 4)": Comma is 2, Low is substr(1, 1) = "2", High is substr(3, 6 - 2 - 2) = "
    // 4"; strtof skips the leading space.
    const std::string High = Text.substr(Comma + 1, Text.size() - Comma - 2);
    auto Bound = [](const std::string& Value, bool bInclusive) {
        // Any value containing "inf" becomes an open bound, so the bracket beside it has no
        // effect.
        if (Value.find("inf") != std::string::npos) return FFloatRangeBound::Open();
        const float Number = std::strtof(Value.c_str(), nullptr);
        return bInclusive ? FFloatRangeBound::Inclusive(Number) : FFloatRangeBound::Exclusive(Number);
    };
    // The first character sets the lower bound's inclusivity and the last character the upper's.
    return FFloatRange(Bound(Low, Text.front() == '['), Bound(High, Text.back() == ']'));
}

struct FOverlapCase {
    const char* A;
    const char* B;
    bool bOverlaps;
};

// Touching ends decide the edge cases: "[2, 4]" and "[4, inf)" share 4, but "(2, 4)" excludes it,
// so that pair does not overlap.
TEST(FloatRangeTests, OverlapFollowsBoundTypesAndIsSymmetric) {
    const FOverlapCase Cases[] = {
        {"(2, 4)", "[3, 5]", true},   {"(2, 4)", "[1, 3]", true},   {"(2, 4)", "(1, 3]", true},
        {"(2, 4)", "[1, 3)", true},   {"(2, 4)", "[2, 4]", true},   {"(2, 4)", "(2, 4)", true},
        {"(2, 4)", "(0, 2)", false},  {"(2, 4)", "[0, 2]", false},  {"[2, 4]", "(0, 2)", false},
        {"[2, 4]", "[0, 2]", true},   {"[2, 4]", "(6, 10)", false}, {"[2, 4]", "[4, inf)", true},
        {"(2, 4)", "[4, inf)", false}, {"[1, 3]", "[4, inf)", false}, {"[1, 3]", "(inf, 3)", true},
        {"(6, 10)", "(inf, 3)", false}, {"[3, 3]", "[3, 5]", true},  {"[3, 3]", "(3, 5]", false},
        {"(inf, inf)", "[3, 3]", true}, {"(inf, inf)", "(inf, 0)", true}, {"(inf, inf)", "(inf, inf)", true},
    };
    for (const FOverlapCase& Case : Cases) {
        const FFloatRange A = Parse(Case.A);
        const FFloatRange B = Parse(Case.B);
        EXPECT_EQ(A.Overlaps(B), Case.bOverlaps) << Case.A << " against " << Case.B;
        // Overlaps must agree in both directions, so each case is checked both ways.
        EXPECT_EQ(B.Overlaps(A), Case.bOverlaps) << Case.B << " against " << Case.A;
    }
}

TEST(FloatRangeTests, EmptyRangesOverlapNothing) {
    // Empty means equal ends with at least one excluded, or a lower value above the upper as in
    // "[5, 2]".
    for (const char* Empty : {"(3, 3)", "[3, 3)", "(3, 3]", "[5, 2]"}) {
        const FFloatRange Range = Parse(Empty);
        EXPECT_TRUE(Range.IsEmpty()) << Empty;
        // Each empty range is also tested against itself.
        for (const char* Other : {"(inf, inf)", "[0, 10]", Empty}) {
            EXPECT_FALSE(Range.Overlaps(Parse(Other))) << Empty << " against " << Other;
            EXPECT_FALSE(Parse(Other).Overlaps(Range)) << Other << " against " << Empty;
        }
    }
    // "[3, 3]" holds the single point 3 and counts as non-empty.
    for (const char* NotEmpty : {"[3, 3]", "(inf, inf)", "(5, inf)", "(inf, 2)"}) EXPECT_FALSE(Parse(NotEmpty).IsEmpty()) << NotEmpty;
    // An open bound's value is ignored, even when it lies beyond the other bound.
    EXPECT_FALSE(FFloatRange(FFloatRangeBound(ERangeBoundTypes::Open, 100.0f), FFloatRangeBound::Exclusive(2.0f)).IsEmpty());
}

TEST(FloatRangeTests, BoundsKeepTheirStoredLayout) {
    // The enum fits in one byte with Exclusive 0, Inclusive 1 and Open 2.
    EXPECT_EQ(sizeof(ERangeBoundTypes), 1u);
    EXPECT_EQ(uint8(ERangeBoundTypes::Exclusive), 0);
    EXPECT_EQ(uint8(ERangeBoundTypes::Inclusive), 1);
    EXPECT_EQ(uint8(ERangeBoundTypes::Open), 2);
    // Value at offset 4 means the one-byte type is padded up to the float's alignment.
    EXPECT_EQ(offsetof(FFloatRangeBound, Value), 4u);
    // The upper bound starts exactly one bound's size into the range.
    EXPECT_EQ(offsetof(FFloatRange, UpperBound), sizeof(FFloatRangeBound));
}

} // namespace FloatRangeTests
