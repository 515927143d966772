// The positioning rule every handle of the platform file chain keeps, checked alike for each
// handle type (physical, read-cache, logging, pak entry, sandbox, the tests' memory handle):
// SeekFromEnd(D) stands at the end plus D, so 0 is the end and a negative D counts back from
// it, and an offset that would lie before the start fails without moving the handle.
#pragma once

#include "GenericPlatform/GenericPlatformFile.h"

#include <gtest/gtest.h>

#include <string>

namespace FileHandleSeekConvention {

// Contents: the bytes of the file Handle is open on, at least 8 of them.
inline void ExpectSeekFromEndCountsBackFromTheEnd(IFileHandle& Handle, const std::string& Contents, const std::string& Label) {
    const int64 Size = int64(Contents.size());
    ASSERT_GE(Size, 8) << Label;
    ASSERT_EQ(Handle.Size(), Size) << Label;
    struct FCase {
        int64 Offset;
        bool bMoves;
        int64 Position;
    };
    const FCase Cases[] = {
        {0, true, Size}, {-1, true, Size - 1}, {-4, true, Size - 4}, {-Size, true, 0}, {-Size - 1, false, 2},
    };
    for (const FCase& Case : Cases) {
        const std::string Where = Label + ", offset " + std::to_string(Case.Offset);
        ASSERT_TRUE(Handle.Seek(2)) << Where;
        EXPECT_EQ(Handle.SeekFromEnd(Case.Offset), Case.bMoves) << Where;
        EXPECT_EQ(Handle.Tell(), Case.Position) << Where;
        // The handle reads from where it says it stands.
        if (Case.Position < Size) {
            uint8 Byte = 0;
            EXPECT_TRUE(Handle.Read(&Byte, 1)) << Where;
            EXPECT_EQ(char(Byte), Contents[size_t(Case.Position)]) << Where;
        }
    }
}

} // namespace FileHandleSeekConvention
