/*
 * Checks how the process decides whether it is the first instance: SetupFirstInstance reads the
 * command line and the named instance mutex, IsFirstInstance then answers, and
 * CleanShaderFilesAtStart and HandleFirstInstall act on that answer or on the command line. Each
 * case runs inside EXPECT_EXIT and turns its answer into the child's exit code, so the parent only
 * compares numbers and no process-wide state reaches the next case.
 */
#include "Containers/String.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformMisc.h"
#include "HAL/PlatformProcess.h"
#include "Misc/CommandLine.h"
#include "Misc/Paths.h"
#include "TestPrograms.h"
#include "Win32Error.h"
#include "Win32Threads.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace FirstInstanceTests {

using namespace FwTestPrograms;

// Every case runs in a child process with its own runtime folder: the first-instance state is
// process-wide and the mutex must not be seen by other test runs.
// A child gives back the handles it made before it exits, as a process that closes cleanly
// would; std::exit runs no destructors for them.
void ReleaseOtherInstance(HANDLE Mutex) {
    if (!Mutex) return;
    // The mutex was created with initial ownership, so the creating thread owns it and must
    // release it before closing the last handle.
    ReleaseMutex(Mutex);
    CloseHandle(Mutex);
}

class FirstInstanceTest : public ::testing::Test {
protected:
    // The threadsafe style starts the test binary again for each child instead of forking the
    // running process.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
    FScopedTempFolder Runtime;
    // Declared after Runtime, so the variable is set once the folder exists and is undone before
    // the folder is removed, since members are destroyed in reverse order.
    FScopedEnvironment RuntimeDir{"XDG_RUNTIME_DIR", Runtime.Path.c_str()};
};

TEST_F(FirstInstanceTest, OnlyTheFirstHolderWithoutNeverFirstIsFirst) {
    struct FCase {
        const char16_t* CommandLine;
        bool bOtherInstanceRunning;
        // 1 means IsFirstInstance answered true, 0 false.
        int ExpectedFirst;
    };
    // A plain uncontested launch is first; -NEVERFIRST is never first; a mutex already held
    // elsewhere makes a plain launch not first.
    const FCase Cases[] = {
        {u"", false, 1},
        {u"-NEVERFIRST", false, 0},
        {u"", true, 0},
    };
    for (const FCase& Case : Cases) {
        // The child creates the contending mutex before setup, so setup finds it already held.
        EXPECT_EXIT(
            {
                // Held through a separate lock, as another process would.
                const HANDLE Other =
                    Case.bOtherInstanceRunning ? CreateMutexW(nullptr, TRUE, u"FencewatchEngineInstanceMutex") : nullptr;
                FPlatformProcess::SetupFirstInstance(Case.CommandLine);
                const int Answer = FPlatformProcess::IsFirstInstance() ? 1 : 0;
                ReleaseOtherInstance(Other);
                std::exit(Answer);
            },
            ::testing::ExitedWithCode(Case.ExpectedFirst), "");
    }
}

TEST_F(FirstInstanceTest, NeverFirstLeavesTheMutexForTheNextInstance) {
    // If -NEVERFIRST setup took no mutex, the next CreateMutexW makes a new one and GetLastError
    // stays ERROR_SUCCESS rather than reporting that it already existed, giving exit code 0.
    EXPECT_EXIT(
        {
            FPlatformProcess::SetupFirstInstance(u"-NEVERFIRST");
            const HANDLE Next = CreateMutexW(nullptr, TRUE, u"FencewatchEngineInstanceMutex");
            const int Answer = Next && GetLastError() == ERROR_SUCCESS ? 0 : 1;
            ReleaseOtherInstance(Next);
            std::exit(Answer);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(FirstInstanceTest, CleanShaderFilesDeletesTheWorkingFolderOnlyInAFirstInstance) {
    struct FCase {
        const char16_t* CommandLine;
        bool bOtherInstanceRunning;
        int ExpectedDeleted;
    };
    // Only the plain, uncontested launch deletes; -Multiprocess, -NEVERFIRST and an existing
    // holder each leave the folder.
    const FCase Cases[] = {
        {u"", false, 1},
        {u"-Multiprocess", false, 0},
        {u"-NEVERFIRST", false, 0},
        {u"", true, 0},
    };
    for (const FCase& Case : Cases) {
        // Making the "Job" subfolder as a tree creates the working folder too, so there is
        // something to delete; exit code 2 marks a setup failure that neither expected answer can
        // match. The final DeleteDirectory tidies up whatever remains before the child exits.
        EXPECT_EXIT(
            {
                const HANDLE Other =
                    Case.bOtherInstanceRunning ? CreateMutexW(nullptr, TRUE, u"FencewatchEngineInstanceMutex") : nullptr;
                FCommandLine::Set(Case.CommandLine);
                FPlatformProcess::SetupFirstInstance(Case.CommandLine);
                const FString WorkingDir = FPaths::ShaderWorkingDir();
                IFileManager& FileManager = GetFileManager();
                if (!FileManager.MakeDirectory(*(WorkingDir + u"Job"), true)) std::exit(2);
                FPlatformProcess::CleanShaderFilesAtStart();
                const bool bDeleted = !FileManager.DirectoryExists(*WorkingDir);
                FileManager.DeleteDirectory(*WorkingDir, false, true);
                ReleaseOtherInstance(Other);
                std::exit(bDeleted ? 1 : 0);
            },
            ::testing::ExitedWithCode(Case.ExpectedDeleted), "");
    }
}

TEST_F(FirstInstanceTest, HandleFirstInstallEndsTheRunOnlyForFirstInstall) {
    struct FCase {
        const char16_t* CommandLine;
        int ExpectedAnswer;
    };
    const FCase Cases[] = {
        {u"", 1},
        {u"-firstinstall", 0},
    };
    for (const FCase& Case : Cases) {
        // HandleFirstInstall returning true means the run goes on (exit 1); -firstinstall makes it
        // return false (exit 0).
        EXPECT_EXIT(
            {
                FCommandLine::Set(Case.CommandLine);
                std::exit(FPlatformMisc::HandleFirstInstall() ? 1 : 0);
            },
            ::testing::ExitedWithCode(Case.ExpectedAnswer), "");
    }
}

} // namespace FirstInstanceTests
