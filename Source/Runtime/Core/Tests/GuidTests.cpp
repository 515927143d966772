#include "Misc/Guid.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>

TEST(GuidTest, EmptyValueIsInvalidAndWordsAreIndexedInOrder) {
    FGuid Guid;
    EXPECT_FALSE(Guid.IsValid());
    Guid = FGuid(0x1A2B3C4D, 0x5E6F7A8B, 0x0C1D2E3F, 0x4A5B6C7D);
    EXPECT_TRUE(Guid.IsValid());
    EXPECT_EQ(Guid[0], 0x1A2B3C4Du);
    EXPECT_EQ(Guid[3], 0x4A5B6C7Du);
    Guid[2] = 7;
    EXPECT_EQ(Guid.C, 7u);
    Guid.Invalidate();
    EXPECT_FALSE(Guid.IsValid());
    EXPECT_TRUE(FGuid(0, 0, 0, 1).IsValid());
    EXPECT_LT(FGuid(1, 9, 9, 9), FGuid(2, 0, 0, 0));
    EXPECT_LT(FGuid(1, 1, 1, 1), FGuid(1, 1, 1, 2));
}

TEST(GuidTest, NewGuidsAreValidAndDistinct) {
    std::set<std::tuple<uint32, uint32, uint32, uint32>> Seen;
    for (int32 Index = 0; Index < 1000; ++Index) {
        const FGuid Guid = FGuid::NewGuid();
        ASSERT_TRUE(Guid.IsValid());
        ASSERT_TRUE(Seen.emplace(Guid.A, Guid.B, Guid.C, Guid.D).second);
    }
}
