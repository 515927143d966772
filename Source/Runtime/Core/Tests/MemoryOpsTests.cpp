/*
 * Checks that FMemoryOps::Swap exchanges and FMemoryOps::Copy duplicates exactly the requested
 * number of bytes, for sizes from zero to well beyond 256. Neither may touch the byte just past
 * the range, Copy must return its destination, and swapping a buffer with itself must leave it
 * unchanged.
 */
#include "HAL/MemoryOps.h"

#include <gtest/gtest.h>

#include <vector>

TEST(MemoryOpsTest, CopyAndSwapMoveEveryByte) {
    // Sizes around and well past the chunk the swap works through.
    for (SIZE_T Size : {SIZE_T(0), SIZE_T(1), SIZE_T(255), SIZE_T(256), SIZE_T(257), SIZE_T(100000)}) {
        SCOPED_TRACE(Size);
        // The extra byte after each buffer reveals any write past the requested size.
        std::vector<uint8> A(Size + 1), B(Size + 1);
        for (SIZE_T Index = 0; Index <= Size; ++Index) {
            A[Index] = uint8(Index * 7);
            // A[i] and B[i] never match: that would need 6i + 1 to be a multiple of 256, which no
            // odd number is. A byte that failed to move would therefore always be caught.
            B[Index] = uint8(Index * 13 + 1);
        }
        const std::vector<uint8> OriginalA = A, OriginalB = B;
        FMemoryOps::Swap(A.data(), B.data(), Size);
        for (SIZE_T Index = 0; Index < Size; ++Index) {
            ASSERT_EQ(A[Index], OriginalB[Index]);
            ASSERT_EQ(B[Index], OriginalA[Index]);
        }
        // The byte after the range stays.
        EXPECT_EQ(A[Size], OriginalA[Size]);
        EXPECT_EQ(B[Size], OriginalB[Size]);

        std::vector<uint8> C(Size + 1, 0xEE);
        // Copy returns its destination pointer.
        EXPECT_EQ(FMemoryOps::Copy(C.data(), A.data(), Size), C.data());
        for (SIZE_T Index = 0; Index < Size; ++Index) ASSERT_EQ(C[Index], A[Index]);
        EXPECT_EQ(C[Size], 0xEE);
    }

    uint8 Same[300];
    for (int32 Index = 0; Index < 300; ++Index) Same[Index] = uint8(Index);
    // Exactly overlapping ranges: the buffer is swapped with itself and must come out unchanged.
    FMemoryOps::Swap(Same, Same, sizeof(Same));
    for (int32 Index = 0; Index < 300; ++Index) ASSERT_EQ(Same[Index], uint8(Index));
}
