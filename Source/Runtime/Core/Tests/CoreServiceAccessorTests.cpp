// The accessors of the optional development services and the dispatch-table guard.
#include "Misc/CoreMisc.h"

#include <gtest/gtest.h>

namespace CoreServiceAccessorTests {

// With no development services installed, the unchecked accessors give null instead of ending the
// process.
TEST(CoreServiceAccessorsTest, UncheckedAccessorsReturnNull) {
    EXPECT_EQ(GetDerivedDataCache(), nullptr);
    EXPECT_EQ(GetTargetPlatformManager(), nullptr);
}

TEST(CoreServiceAccessorsDeathTest, CheckedAccessorsEndTheProcessWithTheirMessage) {
    // The threadsafe style re-runs the test binary for the child, so the death is not started from
    // a forked multithreaded process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The message is matched as a regex, hence the escaped dot.
    EXPECT_EXIT(GetDerivedDataCacheChecked(), ::testing::ExitedWithCode(3),
                "Derived Data Cache was requested, but not available\\.");
    EXPECT_EXIT(GetTargetPlatformManagerChecked(), ::testing::ExitedWithCode(3),
                "Target platform manager was requested, but not available\\.");
}

TEST(CoreServiceAccessorsDeathTest, DispatchTableGuardNeedsTheFlag) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(EnsureRetrievingDispatchTable(), ::testing::ExitedWithCode(3),
                "This should be used only during vtable ptr retrieval process\\.");
    // With the flag set, the guard returns normally.
    GIsRetrievingDispatchTable = true;
    EnsureRetrievingDispatchTable();
    // Cleared again so that later tests see the flag false.
    GIsRetrievingDispatchTable = false;
}

} // namespace CoreServiceAccessorTests
