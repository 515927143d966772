// What pre-initialisation makes of the first arguments and the movie-dump switches.
#include "Engine/Engine.h"
#include "HAL/ConsoleManager.h"
#include "LaunchEngineLoop.h"
#include "LaunchTestProject.h"
#include "Misc/CommandLine.h"
#include "Misc/CoreGlobals.h"
#include "Misc/Paths.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace PreInitCommandLineTests {

// Copies each TCHAR into one char by plain truncation; the command lines compared here are ASCII.
std::string NarrowText(const FString& Text) {
    std::string Out;
    for (const TCHAR Char : Text) Out += char(Char);
    return Out;
}

// PreInit drops a first token that is the game's name, in any letter case, or its project file.
// Another first token, such as "Other", stays on the command line. Each case reports error 1
// because -firstinstall ends the run.
TEST(PreInitCommandLineDeathTest, AFirstArgumentNamingTheGameOrItsProjectIsDropped) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct FCase {
        const TCHAR* Arguments;
        const char* Expected;
    };
    // Each run ends no later than at "-firstinstall" (the game's default project file is not
    // where a test program looks), after the command line is settled.
    const FCase Cases[] = {
        {u"fencewatch -NOCONSOLE -firstinstall", "cmd=\\[-NOCONSOLE -firstinstall\\]"},
        {u"Fencewatch.uproject -NOCONSOLE -firstinstall", "cmd=\\[-NOCONSOLE -firstinstall\\]"},
        {u"Other -NOCONSOLE -firstinstall", "cmd=\\[Other -NOCONSOLE -firstinstall\\]"},
        {u"-NOCONSOLE -firstinstall", "cmd=\\[-NOCONSOLE -firstinstall\\]"},
    };
    // PreInit sets the process-wide command line, so each case runs in its own child.
    for (const FCase& Case : Cases) {
        EXPECT_EXIT(
            {
                const int32 ErrorLevel = GMainEngineLoop.PreInit(Case.Arguments);
                std::fprintf(stderr, "error=%d cmd=[%s]\n", int(ErrorLevel), NarrowText(FCommandLine::Get()).c_str());
                GMainEngineLoop.Exit();
                std::exit(0);
            },
            ::testing::ExitedWithCode(0), std::string("error=1 ") + Case.Expected);
    }
}

// With -DUMPMOVIE, or with -MATINEESSCAPTURE and any value, the dump flag prints as -1 and screen
// messages go off. Without them the flag is 0 and messages stay on.
TEST(PreInitCommandLineDeathTest, AMovieDumpTurnsOnScreenMessagesOff) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct FCase {
        const TCHAR* Arguments;
        const char* Expected;
    };
    const FCase Cases[] = {
        {u"-NOCONSOLE -nullrhi", "error=0 dump=0 messages=1"},
        {u"-NOCONSOLE -nullrhi -DUMPMOVIE", "error=0 dump=-1 messages=0"},
        {u"-NOCONSOLE -nullrhi -MATINEESSCAPTURE=Intro", "error=0 dump=-1 messages=0"},
    };
    // Each PreInit runs in its own child, so the globals it sets do not carry over between cases.
    for (const FCase& Case : Cases) {
        EXPECT_EXIT(
            {
                const int32 ErrorLevel = GMainEngineLoop.PreInit(*WithTestProject(Case.Arguments));
                std::fprintf(stderr, "error=%d dump=%d messages=%d\n", int(ErrorLevel), int(GIsDumpingMovie),
                             int(GAreScreenMessagesEnabled));
                GMainEngineLoop.Exit();
                std::exit(0);
            },
            ::testing::ExitedWithCode(0), Case.Expected);
    }
}

} // namespace PreInitCommandLineTests
