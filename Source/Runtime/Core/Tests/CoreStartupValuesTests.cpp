// Values Core sets up before main: the blank runs of text export and the run's identifiers.
#include "Misc/App.h"
#include "Misc/CString.h"
#include "Misc/CoreGlobals.h"
#include "Misc/Guid.h"

#include <gtest/gtest.h>

TEST(CoreStartupValues, BlankRunsEndAtTheOneTerminator) {
    for (const int32 Count : {0, 1, 4, 255}) {
        const TCHAR* Wide = FCString::Spc(Count);
        const ANSICHAR* Ansi = FCStringAnsi::Spc(Count);
        EXPECT_EQ(FCString::Strlen(Wide), Count);
        EXPECT_EQ(FCStringAnsi::Strlen(Ansi), Count);
        for (int32 Index = 0; Index < Count; ++Index) {
            ASSERT_EQ(Wide[Index], u' ');
            ASSERT_EQ(Ansi[Index], ' ');
        }
        // All runs are tails of one text: they share its terminator.
        EXPECT_EQ(Wide + Count, FCString::Spc(0));
        EXPECT_EQ(Ansi + Count, FCStringAnsi::Spc(0));
    }
}

TEST(CoreStartupValuesDeathTest, BlankRunLongerThanTheTextIsFatal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(FCString::Spc(256), "256 blanks asked");
    EXPECT_DEATH(FCStringAnsi::Spc(-1), "-1 blanks asked");
}

TEST(CoreStartupValues, IdentifiersAndStartTimeExistBeforeMain) {
    const FGuid& Instance = FApp::GetInstanceId();
    const FGuid& Session = FApp::GetSessionId();
    EXPECT_TRUE(Instance.IsValid());
    EXPECT_TRUE(Session.IsValid());
    EXPECT_FALSE(Instance == Session);
    EXPECT_EQ(&Instance, &FApp::GetInstanceId());
    // Every time of the program is counted from 2^24 seconds on.
    EXPECT_GE(GStartTime, 16777216.0);
}
