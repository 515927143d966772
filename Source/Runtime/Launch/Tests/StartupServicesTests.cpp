// The start-up brings up localisation once the configuration is loaded and runs the smoke tests
// that the command line or the engine ini force.
#include "LaunchEngineLoop.h"
#include "LaunchTestProject.h"

#include "Internationalization/Culture.h"
#include "Internationalization/Internationalization.h"
#include "Internationalization/TextLocalizationManager.h"
#include "Misc/AutomationTest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace StartupServicesTests {

// Counts this process's runs of FStartupSmoke; each death-test child starts again from 0.
int32 GSmokeRuns = 0;
// Registered as a game-context smoke test, so start-up runs it only when it is forced.
IMPLEMENT_SIMPLE_AUTOMATION_TEST(FStartupSmoke, u"Launch.StartupSmoke", ATF_GameContext | ATF_SmokeTest)
bool FStartupSmoke::RunTest(const FString&) {
    ++GSmokeRuns;
    return true;
}

// After PreInit the current culture is valid and text localisation is initialised either way. The
// smoke test runs once with -bForceSmokeTests and not at all without it.
TEST(StartupServicesDeathTest, LocalisationIsReadyAndForcedSmokeTestsRun) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const bool bForce : {false, true}) {
        EXPECT_EXIT(
            {
                GMainEngineLoop.PreInit(*WithTestProject(bForce ? u"-NOCONSOLE -bForceSmokeTests" : u"-NOCONSOLE"));
                FInternationalization* Internationalization = FInternationalization::Get();
                const bool bCulture = Internationalization && Internationalization->GetCurrentCulture().IsValid();
                const bool bLocalization = FTextLocalizationManager::Get().IsInitialized();
                std::fprintf(stderr, "culture=%d localization=%d smoke=%d\n", bCulture ? 1 : 0, bLocalization ? 1 : 0,
                             int(GSmokeRuns));
                std::exit(0);
            },
            ::testing::ExitedWithCode(0),
            bForce ? "culture=1 localization=1 smoke=1" : "culture=1 localization=1 smoke=0");
    }
}

} // namespace StartupServicesTests
