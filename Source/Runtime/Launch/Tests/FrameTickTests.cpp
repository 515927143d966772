// The frame helpers of the engine loop's tick.
#include "HAL/ConsoleManager.h"
#include "HAL/PlatformTime.h"
#include "LaunchEngineLoop.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace FrameTickTests {

TEST(FrameTickDeathTest, TheFrameTimeAverageStartsFromTimeZeroAndDecaysByAQuarterPerFrame) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const double Before = FPlatformTime::Seconds();
            UpdateFrameTimeAverage();
            // The first measurement spans the whole clock: a quarter of it, in milliseconds.
            const bool bFirstHuge = GFrameTimeAverageMs >= 0.25f * float(Before * 1000.0) * 0.99f;
            const float First = GFrameTimeAverageMs;
            UpdateFrameTimeAverage();
            // A frame right after it takes almost no time: three quarters of the average remain.
            const bool bDecayed = GFrameTimeAverageMs >= 0.75f * First && GFrameTimeAverageMs < 0.76f * First;
            const bool bRate = GFrameRateAverage == 1000.0f / GFrameTimeAverageMs;
            std::fprintf(stderr, "huge=%d decayed=%d rate=%d\n", int(bFirstHuge), int(bDecayed), int(bRate));
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "huge=1 decayed=1 rate=1");
}

TEST(FrameTickTests, IdlingNeedsTheSettingAndAnotherProgramInFront) {
    IConsoleVariable* Idle = FConsoleManager::Get().FindConsoleVariable(u"t.IdleWhenNotForeground");
    ASSERT_NE(Idle, nullptr);
    ASSERT_EQ(Idle->GetInt(), 0);
    EXPECT_FALSE(ShouldIdleInBackground());
    Idle->Set(u"1", EConsoleSetBy::Console);
    // The test program has no window: whatever is in front is not this process's.
    EXPECT_TRUE(ShouldIdleInBackground());
    Idle->Set(u"0", EConsoleSetBy::Console);
    EXPECT_FALSE(ShouldIdleInBackground());
}

} // namespace FrameTickTests
