/*
 * Checks values FApp decides once per process: the format of the build date, and how the install
 * switches on the command line set FApp::IsInstalled, FApp::IsEngineInstalled and
 * FPaths::ShouldSaveToUserDir.
 */
#include "Misc/App.h"

#include "Containers/String.h"
#include "Misc/CommandLine.h"
#include "Misc/Paths.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>

TEST(AppTest, BuildDateIsMonthDayAndYear) {
    const FString Date = FApp::GetBuildDate();
    const std::string Narrow(*Date, *Date + Date.Len());
    // The pattern is a three-letter month, a day padded with a space or a leading 1–3, and a
    // four-digit year.
    EXPECT_TRUE(std::regex_match(Narrow, std::regex("(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) [ 123][0-9] [0-9]{4}")))
        << Narrow;
    EXPECT_FALSE(GIsRunningCommandlet);
}

// The answers are kept for the process, so each command line is tried in a child process.
TEST(AppInstalledDeathTest, InstalledRunAndInstalledEngineFollowTheSwitches) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct FCase {
        const TCHAR* CmdLine;
        const char* Expected;
    };
    // An empty command line means installed. -NotInstalled turns all three off. -SaveToUserDir,
    // -InstalledEngine or -skiff each bring one back, and -NotInstalledEngine cancels -skiff.
    for (const FCase& Case : {FCase{u"", "installed=1 engine=1 userdir=1"},
                              FCase{u"-NotInstalled", "installed=0 engine=0 userdir=0"},
                              FCase{u"-NotInstalled -SaveToUserDir", "installed=0 engine=0 userdir=1"},
                              FCase{u"-NotInstalled -InstalledEngine", "installed=0 engine=1 userdir=0"},
                              FCase{u"-NotInstalled -skiff", "installed=0 engine=1 userdir=0"},
                              FCase{u"-NotInstalled -skiff -NotInstalledEngine", "installed=0 engine=0 userdir=0"}}) {
        // The child prints both sets of answers to stderr and exits 0. EXPECT_EXIT matches stderr
        // against both lines, so the second command line must leave every answer unchanged.
        EXPECT_EXIT(
            {
                FCommandLine::Set(Case.CmdLine);
                std::fprintf(stderr, "installed=%d engine=%d userdir=%d\n", FApp::IsInstalled() ? 1 : 0,
                             FApp::IsEngineInstalled() ? 1 : 0, FPaths::ShouldSaveToUserDir() ? 1 : 0);
                // Later command lines change nothing.
                FCommandLine::Set(u"-InstalledEngine -SaveToUserDir");
                std::fprintf(stderr, "again installed=%d engine=%d userdir=%d\n", FApp::IsInstalled() ? 1 : 0,
                             FApp::IsEngineInstalled() ? 1 : 0, FPaths::ShouldSaveToUserDir() ? 1 : 0);
                std::exit(0);
            },
            ::testing::ExitedWithCode(0), std::string(Case.Expected) + "\nagain " + Case.Expected);
    }
}
