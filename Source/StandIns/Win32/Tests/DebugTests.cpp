#include "Win32Debug.h"

#include <gtest/gtest.h>

// Tests run without a tracer, so the channel is silent and IsDebuggerPresent reads the tracer
// field as 0. (Under a debugger this test is meant to fail loudly rather than pass silently.)
TEST(Win32Debug, WithoutADebuggerTheChannelIsSilent) {
    EXPECT_EQ(IsDebuggerPresent(), FALSE);
    ::testing::internal::CaptureStderr();
    OutputDebugStringW(u"nobody listens");
    OutputDebugStringW(nullptr);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}
