#include "Misc/App.h"

#include "Containers/String.h"
#include "Misc/CommandLine.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/EngineBuildSettings.h"
#include "Misc/Paths.h"

#include "FileTestHelpers.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>

TEST(AppTest, BuildDateIsMonthDayAndYear) {
    const FString Date = FApp::GetBuildDate();
    const std::string Narrow(*Date, *Date + Date.Len());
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
    for (const FCase& Case : {FCase{u"", "installed=1 engine=1 userdir=1"},
                              FCase{u"-NotInstalled", "installed=0 engine=0 userdir=0"},
                              FCase{u"-NotInstalled -SaveToUserDir", "installed=0 engine=0 userdir=1"},
                              FCase{u"-NotInstalled -InstalledEngine", "installed=0 engine=1 userdir=0"},
                              FCase{u"-NotInstalled -skiff", "installed=0 engine=1 userdir=0"},
                              FCase{u"-NotInstalled -skiff -NotInstalledEngine", "installed=0 engine=0 userdir=0"}}) {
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

// The build-kind answers are kept for the process, so each is tried in a child process.
TEST(EngineBuildSettingsDeathTest, MarkerFilesDecideTheBuildKindOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    FTempFolder Root;
    Root.MakeFolder("Engine");
    Root.MakeFolder("Engine/Build");
    Root.WriteFile("Engine/Build/SourceDistribution.txt", "");
    FTempFolder EmptyRoot;

    // The root is joined to the marker's path with or without its trailing "/"; the first
    // answer stands whatever root later calls pass.
    EXPECT_EXIT(
        {
            std::fprintf(stderr, "source=%d", FEngineBuildSettings::IsSourceDistribution(Root()) ? 1 : 0);
            std::fprintf(stderr, " again=%d\n", FEngineBuildSettings::IsSourceDistribution(EmptyRoot() + u"/") ? 1 : 0);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "source=1 again=1");
    EXPECT_EXIT(
        {
            std::fprintf(stderr, "source=%d", FEngineBuildSettings::IsSourceDistribution(EmptyRoot() + u"/") ? 1 : 0);
            std::fprintf(stderr, " again=%d\n", FEngineBuildSettings::IsSourceDistribution(Root()) ? 1 : 0);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "source=0 again=0");

    // The engine directory's markers: present for the first calls, removed before the second.
    const FString FullEngineDir = FPaths::ConvertRelativePathToFull(FPaths::EngineDir());
    const std::string EngineDir = ToUtf8ForTest(*FullEngineDir);
    EXPECT_EXIT(
        {
            std::system(("mkdir -p '" + EngineDir + "Build/NotForLicensees'").c_str());
            std::system(("touch '" + EngineDir + "Build/NotForLicensees/CinderInternal.txt' '" + EngineDir +
                         "Build/PerforceBuild.txt'")
                            .c_str());
            const bool bInternal = FEngineBuildSettings::IsInternalBuild();
            const bool bPerforce = FEngineBuildSettings::IsPerforceBuild();
            std::system(("rm -f '" + EngineDir + "Build/NotForLicensees/CinderInternal.txt' '" + EngineDir +
                         "Build/PerforceBuild.txt'")
                            .c_str());
            std::fprintf(stderr, "internal=%d perforce=%d again=%d%d\n", bInternal ? 1 : 0, bPerforce ? 1 : 0,
                         FEngineBuildSettings::IsInternalBuild() ? 1 : 0, FEngineBuildSettings::IsPerforceBuild() ? 1 : 0);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "internal=1 perforce=1 again=11");
    EXPECT_FALSE(FPaths::FileExists(FPaths::EngineDir() + u"Build/PerforceBuild.txt"));
}

// The multiplier is kept for the process, so each configuration is tried in a child process.
TEST(AppVolumeDeathTest, UnfocusedVolumeMultiplierIsReadOnceFromTheEngineIni) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct FCase {
        const TCHAR* Value;
        const char* Expected;
    };
    for (const FCase& Case : {FCase{u"0.25", "first=0.25 again=0.25"}, FCase{nullptr, "first=0 again=0"}}) {
        EXPECT_EXIT(
            {
                FConfigCacheIni Cache(EConfigCacheKind::InMemory);
                GConfig = &Cache;
                GEngineIni = FString(u"AppVolumeEngine.ini");
                if (Case.Value) Cache.SetString(u"Audio", u"UnfocusedVolumeMultiplier", Case.Value, GEngineIni);
                const float First = FApp::GetUnfocusedVolumeMultiplier();
                // A later change of the configuration is not seen.
                Cache.SetString(u"Audio", u"UnfocusedVolumeMultiplier", u"0.75", GEngineIni);
                std::fprintf(stderr, "first=%g again=%g\n", double(First), double(FApp::GetUnfocusedVolumeMultiplier()));
                std::exit(0);
            },
            ::testing::ExitedWithCode(0), Case.Expected);
    }
}
