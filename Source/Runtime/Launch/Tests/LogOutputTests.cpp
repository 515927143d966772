// The log time mode of start-up and the standard-output log device.
#include "LaunchEngineLoop.h"
#include "Misc/CommandLine.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/CoreGlobals.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace LogOutputTests {

// InitLogTimes takes the mode from LogFiles/LogTimes in the engine ini. "SinceStart" in any letter
// case gives 2, "True" or "Yes" gives 1, and any other text, such as "Later", gives 0. Any of the
// three switches overrides the ini.
TEST(LogOutputDeathTest, LogTimesComeFromTheIniUnlessASwitchDecides) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct FCase {
        // When set, the value replaces the base one in the loaded engine ini before InitLogTimes
        // reads it.
        const TCHAR* IniValue; // null: the engine's base value (False)
        const TCHAR* CmdLine;
        int32 Expected;
    };
    const FCase Cases[] = {
        {nullptr, u"", 0},
        {u"SinceStart", u"", 2},
        {u"sincestart", u"", 2},
        {u"True", u"", 1},
        {u"Yes", u"", 1},
        {u"Later", u"", 0},
        {u"SinceStart", u"-NOLOGTIMES", 0},
        {u"False", u"-LOGTIMESINCESTART", 2},
        // The first switch of the fixed order wins, not the first on the line.
        {nullptr, u"-NOLOGTIMES -LOGTIMES", 1},
        {nullptr, u"-LOGTIMESINCESTART -NOLOGTIMES", 0},
    };
    // The command line and GConfig are process-wide, so each case gets its own child.
    for (const FCase& Case : Cases) {
        // The trailing newline in the expected text stops "mode=1" from matching a longer number.
        EXPECT_EXIT(
            {
                FCommandLine::Set(Case.CmdLine);
                FConfigCacheIni::InitializeGlobalConfig();
                if (Case.IniValue) GConfig->SetString(u"LogFiles", u"LogTimes", Case.IniValue, GEngineIni);
                InitLogTimes();
                std::fprintf(stderr, "mode=%d\n", int(GLogTimeMode));
                std::exit(0);
            },
            ::testing::ExitedWithCode(0), "mode=" + std::to_string(Case.Expected) + "\n");
    }
}

// Fatal, Error, Warning and Display are printed with their level names, Log only when the device
// allows it and with no level name, and Verbose and VeryVerbose never. Each line starts with a
// newline instead of ending with one.
TEST(LogOutputTests, StandardOutputShowsDisplayAndWorseAndLogLinesOnlyWhenAllowed) {
    for (const bool bAllowLog : {false, true}) {
        FStdOutLogDevice Device(bAllowLog);
        testing::internal::CaptureStdout();
        Device.Serialize(u"fatal", EVerbosityLevel::Fatal, FName(u"LogTest"));
        Device.Serialize(u"error", EVerbosityLevel::Error, FName(u"LogTest"));
        Device.Serialize(u"warning", EVerbosityLevel::Warning, FName(u"LogTest"));
        Device.Serialize(u"display", EVerbosityLevel::Display, FName(u"LogTest"));
        Device.Serialize(u"log \u00e9t\u00e9", EVerbosityLevel::Log, FName(u"LogTest"));
        Device.Serialize(u"verbose", EVerbosityLevel::Verbose, FName(u"LogTest"));
        Device.Serialize(u"very verbose", EVerbosityLevel::VeryVerbose, FName(u"LogTest"));
        const std::string Out = testing::internal::GetCapturedStdout();
        // The non-ASCII Log text is expected as its UTF-8 bytes, two per accented letter.
        const std::string Expected = std::string("\nLogTest:Fatal: fatal\nLogTest:Error: error\nLogTest:Warning: warning"
                                                 "\nLogTest:Display: display") +
                                     (bAllowLog ? "\nLogTest: log \xc3\xa9t\xc3\xa9" : "");
        EXPECT_EQ(Out, Expected) << "allow=" << bAllowLog;
    }
}

} // namespace LogOutputTests
