// The game name and the project file given as the first argument.
#include "LaunchEngineLoop.h"
#include "Misc/CommandLine.h"
#include "Misc/CoreGlobals.h"
#include "Misc/Paths.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace GameProjectNameTests {

// Copies each TCHAR into one char by plain truncation, so only ASCII text comes through unchanged;
// the paths and names here are ASCII, and the result also labels failing cases.
std::string Narrow(const FString& Text) {
    std::string Out;
    for (const TCHAR Char : Text) Out += char(Char);
    return Out;
}

TEST(GameProjectNameTests, OnlyAFirstTokenEndingInTheProjectExtensionNamesAProject) {
    struct FCase {
        const TCHAR* CmdLine;
        bool bFound;
        const char* Path;
        const char* Game;
    };
    // Only the first token counts, after any leading spaces, and only if it ends in ".uproject" in
    // any letter case; quotes around it are removed. A switch such as "-Fencewatch.uproject",
    // another extension, or a project after a switch leaves both outputs empty.
    const FCase Cases[] = {
        {u"", false, "", ""},
        {u"  Games/Fencewatch/Fencewatch.uproject -nullrhi", true, "Games/Fencewatch/Fencewatch.uproject", "Fencewatch"},
        {u"\"C:/My Games/fencewatch.UPROJECT\"", true, "C:/My Games/fencewatch.UPROJECT", "fencewatch"},
        {u"-Fencewatch.uproject", false, "", ""},
        {u"Fencewatch.uplugin", false, "", ""},
        {u"-nullrhi Fencewatch.uproject", false, "", ""},
    };
    for (const FCase& Case : Cases) {
        // Both outputs start as "stale", so each not-found case shows that FindProjectArgument
        // empties them rather than leaving them untouched.
        FString Path = u"stale";
        FString Game = u"stale";
        EXPECT_EQ(FindProjectArgument(Case.CmdLine, Path, Game), Case.bFound) << Narrow(Case.CmdLine);
        EXPECT_EQ(Narrow(Path), Case.Path);
        EXPECT_EQ(Narrow(Game), Case.Game);
    }
}

TEST(GameProjectNameDeathTest, TheProjectFileOfTheGameSetsTheNameAndPath) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The game name and project path are process globals, so the run happens in a child. With no
    // project, the name stays "Fencewatch" and no path is set. Afterwards the project's base name
    // becomes the game name in its own letter case, and the path has backslashes turned into
    // forward slashes.
    EXPECT_EXIT(
        {
            FCommandLine::Set(u"");
            SetGameNameFromCommandLine(u"");
            const std::string Before = Narrow(GGameName) + "|" + (FPaths::IsProjectFilePathSet() ? "set" : "unset");
            SetGameNameFromCommandLine(u"Games\\FENCEWATCH.uproject -nullrhi");
            std::fprintf(stderr, "%s %s|%s\n", Before.c_str(), Narrow(GGameName).c_str(),
                         Narrow(FPaths::GetProjectFilePath()).c_str());
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "Fencewatch\\|unset FENCEWATCH\\|Games/FENCEWATCH.uproject");
}

// A project whose name is not the game's ends the process with exit code 3 and this message, so it
// runs in a child.
TEST(GameProjectNameDeathTest, AnotherGamesProjectIsFatal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            FCommandLine::Set(u"");
            SetGameNameFromCommandLine(u"Other.uproject");
        },
        ::testing::ExitedWithCode(3), "Non-agnostic games cannot load projects on cooked platforms - try running VT4Game.");
}

} // namespace GameProjectNameTests
