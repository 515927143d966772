/*
 * Checks that check, checkf and LowLevelFatalError end the process with exit code 3 and print the
 * failed expression or the printf-style formatted message.
 */
#include "CoreTypes.h"

#include <gtest/gtest.h>

TEST(AssertionDeathTest, FailedCheckEndsWithExitCode3AndNamesTheExpression) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The expected text is a regular expression, so each + is escaped.
    EXPECT_EXIT(check(1 + 1 == 3), ::testing::ExitedWithCode(3), "Assertion failed: 1 \\+ 1 == 3");
}

TEST(AssertionDeathTest, FatalMessagesAreFormatted) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(LowLevelFatalError(__FILE__, __LINE__, u"Ran out of memory allocating %llu bytes with alignment %u",
                                   1234ull, 16u),
                ::testing::ExitedWithCode(3), "Ran out of memory allocating 1234 bytes with alignment 16");
    const int32 Value = 7;
    EXPECT_EXIT(checkf(Value == 8, u"Value was %d, %s", Value, u"not 8"), ::testing::ExitedWithCode(3),
                "Value was 7, not 8");
}
