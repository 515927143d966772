// Whether a run is the game or a commandlet, and the commandlet's run.
#include "Commandlets/Commandlet.h"
#include "LaunchEngineLoop.h"
#include "LaunchTestProject.h"
#include "Misc/CoreGlobals.h"
#include "UObject/BoolProperty.h"
#include "UObject/NativeClass.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

class ULaunchTestJobCommandlet : public UCommandlet {
    DECLARE_OBJECT_CLASS(ULaunchTestJobCommandlet, UCommandlet)
public:
    int32 Main(const FString& Params) override { return Params.Contains(u"-fail") ? 5 : 0; }
};
IMPLEMENT_OBJECT_CLASS(ULaunchTestJobCommandlet, u"/Script/LaunchTests", CLF_None) {}

class ULaunchTestEditorCommandlet : public UCommandlet {
    DECLARE_OBJECT_CLASS(ULaunchTestEditorCommandlet, UCommandlet)
public:
    ULaunchTestEditorCommandlet(const FObjectInitializer& Initializer) : UCommandlet(Initializer) { IsEditor = true; }
};
IMPLEMENT_OBJECT_CLASS(ULaunchTestEditorCommandlet, u"/Script/LaunchTests", CLF_None) {}

namespace CommandletRunTests {

TEST(CommandletRunTests, SplitCommandLineSeparatesSwitchesFromTokens) {
    TArray<FString> Tokens;
    TArray<FString> Switches;
    SplitCommandLine(u"Map1 -run=Cook \"two words\" -nullrhi x", Tokens, Switches);
    ASSERT_EQ(Tokens.Num(), 3);
    EXPECT_TRUE(Tokens[0] == u"Map1" && Tokens[1] == u"two words" && Tokens[2] == u"x");
    ASSERT_EQ(Switches.Num(), 2);
    EXPECT_TRUE(Switches[0] == u"run=Cook" && Switches[1] == u"nullrhi");
}

TEST(CommandletRunDeathTest, CommandletsRunInsteadOfTheGame) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct FCase {
        const TCHAR* CmdLine;
        const char* Expected;
    };
    const FCase Cases[] = {
        // Both explicit forms name the class; the job's result is the process's, no frame runs.
        {u"-run=LaunchTestJob -NOCONSOLE -nullrhi", "error=0 commandlet=1 exit=1 frames=0"},
        {u"LaunchTestJobCommandlet -NOCONSOLE -nullrhi -fail", "error=5 commandlet=1 exit=1 frames=0"},
        {u"-NOCONSOLE -nullrhi -run=launchtestjobcommandlet", "error=0 commandlet=1 exit=1 frames=0"},
        // The short name works too, because the object system registers every compiled-in class
        // when its module loads, before the run kind is decided.
        {u"LaunchTestJob -NOCONSOLE -nullrhi -fail", "error=5 commandlet=1 exit=1 frames=0"},
        // No such class: the run fails with 1 and asks to exit.
        {u"-run=NoSuchThing -NOCONSOLE -nullrhi", "error=1 commandlet=1 exit=1 frames=0"},
        // An editor-only commandlet cannot run in the game.
        {u"-run=LaunchTestEditor -NOCONSOLE -nullrhi", "error=1 commandlet=1 exit=1 frames=0"},
    };
    for (const FCase& Case : Cases) {
        EXPECT_EXIT(
            {
                const int32 ErrorLevel = RunEngine(*ExeWithTestProject(Case.CmdLine));
                std::fprintf(stderr, "error=%d commandlet=%d exit=%d frames=%llu\n", int(ErrorLevel), int(GRunsCommandlet),
                             int(GExitRequested), (unsigned long long)GGameFrameCount);
                std::exit(0);
            },
            ::testing::ExitedWithCode(0), Case.Expected);
    }
}

} // namespace CommandletRunTests
