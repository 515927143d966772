/*
 * Checks the generic platform layer as built here: the fixed platform, shader-format and GPU-brand
 * names, the engine mode name that follows the commandlet global, exit requests, I/O failure
 * handling, the default locale taken from the environment, and a chunk installer that reports
 * every chunk as already local. Tests that change a process-wide global save it and put it back.
 * Tests that end the process, or whose result is read once per process, run inside death-test
 * children.
 */
#include "GenericPlatform/GenericPlatformChunkInstall.h"
#include "GenericPlatform/GenericPlatformMisc.h"
#include "HAL/PlatformMisc.h"
#include "Misc/App.h"
#include "Misc/CoreGlobals.h"

#include "StringTestPrinters.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

TEST(GenericPlatformMisc, PlatformNamesAndModes) {
    // The Windows platform keeps the generic names.
    EXPECT_EQ(FString(FPlatformMisc::GetPlatformName()), FString(u"Win64"));
    EXPECT_EQ(FString(FPlatformMisc::GetDefaultShaderFormat()), FString(u"PCD3D_SM5"));
    EXPECT_EQ(FString(FPlatformMisc::GetGenericGPUBrand()), FString(u"GenericGPUBrand"));

    // GIsRunningCommandlet is process-wide, so it is saved and restored around both mode checks;
    // without that, later tests in the same binary would see the flipped flag.
    const bool bWasCommandlet = GIsRunningCommandlet;
    GIsRunningCommandlet = false;
    EXPECT_EQ(FString(FPlatformMisc::GetEngineModeName()), FString(u"Game"));
    GIsRunningCommandlet = true;
    EXPECT_EQ(FString(FPlatformMisc::GetEngineModeName()), FString(u"Commandlet"));
    GIsRunningCommandlet = bWasCommandlet;
}

TEST(GenericPlatformMisc, AnExitRequestWithoutForceOnlySetsTheFlag) {
    // Restoring bRequestingExit keeps the flag set by this test from reaching later tests in the
    // process.
    const bool bWasRequesting = bRequestingExit;
    bRequestingExit = false;
    FGenericPlatformMisc::RequestExit(false);
    EXPECT_TRUE(bRequestingExit);
    bRequestingExit = bWasRequesting;
}

TEST(GenericPlatformMiscDeathTest, ForcedExitsAndFileFailuresEndTheProcess) {
    // The threadsafe style runs each death check in a fresh run of the test binary, so the child
    // does not inherit state this process has already changed.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A forced exit ends by abort, so the child dies of SIGABRT rather than exiting with a code,
    // while HandleIOFailure exits with code 3 and prints the file name to stderr, or 'Unknown
    // file' for null.
    EXPECT_EXIT(FGenericPlatformMisc::RequestExit(true), testing::KilledBySignal(SIGABRT), "");
    EXPECT_EXIT(FGenericPlatformMisc::HandleIOFailure(u"Saved/Game.sav"), testing::ExitedWithCode(3),
                "I/O failure operating on 'Saved/Game.sav'");
    EXPECT_EXIT(FGenericPlatformMisc::HandleIOFailure(nullptr), testing::ExitedWithCode(3),
                "I/O failure operating on 'Unknown file'");
}

TEST(GenericPlatformMiscDeathTest, TheDefaultLocaleFollowsTheEnvironment) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The locale is read from the environment once per process, so each case runs in a child.
    auto ExitsWithLocale = [](const char* Environment, const char16_t* Expected) {
        // Overwrite flag 1 replaces any LC_ALL the child inherited; the encoding suffix in
        // de_CH.UTF-8 is expected to be dropped, leaving de_CH.
        setenv("LC_ALL", Environment, 1);
        std::exit(FGenericPlatformMisc::GetDefaultLocale() == FString(Expected) ? 0 : 1);
    };
    EXPECT_EXIT(ExitsWithLocale("de_CH.UTF-8", u"de_CH"), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(ExitsWithLocale("pt_BR", u"pt_BR"), testing::ExitedWithCode(0), "");
}

TEST(GenericChunkInstaller, EveryChunkIsInstalledLocally) {
    FGenericChunkInstaller Installer;
    IPlatformChunkInstall& Install = Installer;
    // 0xFFFFFFFF is the largest chunk id, so no id tested here is out of range for the generic
    // installer.
    for (uint32 Chunk : {0u, 7u, 0xFFFFFFFFu}) {
        EXPECT_EQ(Install.GetChunkLocation(Chunk), EChunkLocation::LocalFast);
        EXPECT_EQ(Install.GetChunkProgress(Chunk, EChunkProgressReportingType::PercentageComplete), 100.0f);
        EXPECT_EQ(Install.GetChunkProgress(Chunk, EChunkProgressReportingType::ETA), 0.0f);
    }
    EXPECT_TRUE(Install.GetProgressReportingTypeSupported(EChunkProgressReportingType::PercentageComplete));
    EXPECT_FALSE(Install.GetProgressReportingTypeSupported(EChunkProgressReportingType::ETA));

    // The callback can never be told anything: it is dropped and no handle comes back.
    bool bCalled = false;
    const FDelegateHandle Handle =
        Install.SetChunkInstallDelegate(3, FPlatformChunkInstallCompleteDelegate::CreateLambda([&bCalled](uint32) { bCalled = true; }));
    EXPECT_FALSE(Handle.IsValid());
    EXPECT_FALSE(bCalled);
    Install.RemoveChunkInstallDelegate(3, Handle);

    EXPECT_EQ(Install.GetCurrentInstall(), nullptr);
    EXPECT_FALSE(Install.PrioritizeChunk(3));
    EXPECT_FALSE(Install.IsInstallPaused());
    // DebugStartNextChunk returns true even though nothing has been queued or prioritized.
    EXPECT_TRUE(Install.DebugStartNextChunk());
}
