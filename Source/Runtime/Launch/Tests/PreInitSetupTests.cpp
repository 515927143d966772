/*
 * Runs PreInit in a child from a folder beside the test program, then checks what it set up. The
 * project argument is gone from the command line, the error history holds its opening text,
 * warnings go to the console feedback device, and the console manager exists. A failing check then
 * ends the child with exit code 3. The parent looks in the game's log file for a warning written
 * just before that failure.
 */
#include "LaunchEngineLoop.h"
#include "LaunchTestProject.h"

#include "HAL/ConsoleManager.h"
#include "Misc/CommandLine.h"
#include "Misc/ConsoleFeedbackDevice.h"
#include "Misc/CoreGlobals.h"
#include "Misc/FeedbackContext.h"
#include "Misc/Paths.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {
// Beside the test program, so that a death test's child (which runs the program again) finds
// the same folder.
std::filesystem::path RunFolder() {
    // The path comes from /proc/self/exe, so it names the same executable in the parent and in the
    // re-run child.
    return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "PreInitSetupRun";
}

// Reads in 4096-byte chunks until fread returns 0; a file that cannot be opened reads as empty.
std::string ReadFile(const std::filesystem::path& Path) {
    std::string Contents;
    if (std::FILE* File = std::fopen(Path.c_str(), "rb")) {
        char Buffer[4096];
        for (size_t Read; (Read = std::fread(Buffer, 1, sizeof(Buffer), File)) > 0;) Contents.append(Buffer, Read);
        std::fclose(File);
    }
    return Contents;
}
} // namespace

TEST(PreInitSetupDeathTest, SetsUpTheCommandLineAndDevicesAndFatalErrorsEndTheRun) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Removes the log of any earlier run, so that only this run's warning can satisfy the final
    // check.
    std::filesystem::remove_all(RunFolder());
    EXPECT_EXIT(
        {
            std::filesystem::create_directories(RunFolder());
            std::filesystem::current_path(RunFolder());
            const int32 ErrorLevel = GMainEngineLoop.PreInit(*WithTestProject(u"-NOCONSOLE \"-map=My House\""));
            const bool bSetUp = ErrorLevel == 0 && std::u16string(FCommandLine::Get()) == u"-NOCONSOLE \"-map=My House\"" &&
                                std::u16string(ErrorHistory) == u"Fatal error!\r\n\r\n" &&
                                WarningOutputDevice == GetConsoleFeedbackDevice() &&
                                FConsoleManager::GetSingleton() &&
                                FConsoleManager::Get().FindConsoleVariable(u"r.DumpingMovie");
            std::fprintf(stderr, "set-up=%d\n", bSetUp ? 1 : 0);
            WarningOutputDevice->LogWithVerbosity(EVerbosityLevel::Warning, u"careful");
            check(!"the run goes wrong");
        },
        ::testing::ExitedWithCode(3), "set-up=1\nAssertion failed: !\"the run goes wrong\" \\[File:.*\\] \\[Line: [0-9]+\\] \n");
    // The warning reached the file log before the process ended.
    const FString LogFile = FPaths::ConvertRelativePathToFull(FPaths::GameLogDir() + u"Fencewatch.log");
    // Narrows by truncating each TCHAR to a char; the log path is ASCII.
    std::string LogPath;
    for (const TCHAR Char : LogFile) LogPath += char(Char);
    const std::string Log = ReadFile(LogPath);
    // The warning appears as a whole "\r\n"-delimited line, without a category.
    EXPECT_NE(Log.find("\r\nWarning: careful\r\n"), std::string::npos) << Log;
}
