#include "CoreTypes.h"

#include <gtest/gtest.h>

TEST(AssertionDeathTest, FailedCheckEndsWithExitCode3AndNamesTheExpression) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(check(1 + 1 == 3), ::testing::ExitedWithCode(3), "Assertion failed: 1 \\+ 1 == 3");
}
