/*
 * Checks that GetProcessTimes reports this process's start, a zero exit while it runs and CPU time
 * that grows with work, and that timeBeginPeriod accepts 1 ms but not 0.
 */
#include "Win32Process.h"
#include "Win32Time.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {
// Joins the two 32-bit halves into one count of 100 ns ticks.
std::uint64_t Ticks(const FILETIME& Time) { return std::uint64_t(Time.dwHighDateTime) << 32 | Time.dwLowDateTime; }

} // namespace

TEST(Win32Time, ProcessTimesAreOfThisProcessAndCountItsWork) {
    FILETIME Now, Creation, Exit, Kernel, User;
    ASSERT_TRUE(GetProcessTimes(GetCurrentProcess(), &Creation, &Exit, &Kernel, &User));
    GetSystemTimeAsFileTime(&Now);
    EXPECT_LE(Ticks(Creation), Ticks(Now));
    EXPECT_EQ(Ticks(Exit), 0u);
    // 1601 to 1970 and a bit: a date, not an interval.
    EXPECT_GT(Ticks(Now), 116444736000000000ull);

    const std::uint64_t UserBefore = Ticks(User);
    const auto Until = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
    // volatile keeps the busy loop's work from being removed, so 100 ms of CPU time is really
    // spent.
    volatile std::uint64_t Spin = 0;
    while (std::chrono::steady_clock::now() < Until) Spin = Spin + 1;
    FILETIME Creation2;
    ASSERT_TRUE(GetProcessTimes(GetCurrentProcess(), &Creation2, &Exit, &Kernel, &User));
    EXPECT_GT(Ticks(User) + Ticks(Kernel), UserBefore);
    // The start does not move between readings (beyond the kernel's 10 ms ticks).
    const std::int64_t Drift = std::int64_t(Ticks(Creation2)) - std::int64_t(Ticks(Creation));
    // 200000 ticks of 100 ns are 20 ms.
    EXPECT_LT(Drift < 0 ? -Drift : Drift, 200000);
    // A handle that names no process fails.
    EXPECT_FALSE(GetProcessTimes(reinterpret_cast<HANDLE>(std::intptr_t(12345)), &Creation, &Exit, &Kernel, &User));

    EXPECT_EQ(timeBeginPeriod(1), TIMERR_NOERROR);
    EXPECT_EQ(timeBeginPeriod(0), TIMERR_NOCANDO);
}
