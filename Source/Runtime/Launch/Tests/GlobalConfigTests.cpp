// The executable's start-up loads the global configurations: the engine's base files, the
// user's generated files over them, and the console variables and log settings they hold.
#include "LaunchEngineLoop.h"
#include "LaunchTestProject.h"

#include "HAL/ConsoleManager.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/CoreGlobals.h"
#include "Misc/Paths.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace GlobalConfigTests {

// Copies each TCHAR into one char by plain truncation; enough for the ASCII folder and file paths
// this test builds.
std::string Narrow(const FString& Text) {
    std::string Result;
    for (const TCHAR Char : Text) Result += char(Char);
    return Result;
}

// Parent folders are created first so that a nested ini can be written into an empty tree. Any old
// file is truncated, and binary mode keeps the "\r\n" endings byte for byte.
void WriteFile(const std::filesystem::path& Path, const std::string& Bytes) {
    std::filesystem::create_directories(Path.parent_path());
    std::ofstream(Path, std::ios::binary | std::ios::trunc) << Bytes;
}

// Reads the whole file unchanged; a missing file reads as an empty string.
std::string ReadFile(const std::filesystem::path& Path) {
    std::ifstream Stream(Path, std::ios::binary);
    std::ostringstream Out;
    Out << Stream.rdbuf();
    return Out.str();
}

// The user Engine.ini overrides one base key, Port, and holds three console variables: the
// restricted r.DumpingMovie, fw.Registered (registered before start-up), and fw.NotRegistered
// (registered only afterwards).
TEST(GlobalConfigDeathTest, UserSettingsOverTheBaseFilesTakeEffectAndStayTheUsers) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The test program's user folder, shared with the child that runs the start-up.
    const std::filesystem::path Generated = Narrow(FPaths::ConvertRelativePathToFull(FPaths::GeneratedConfigDir()));
    // Clears any earlier run's generated files, so the user settings seen are exactly the ones
    // written below.
    std::filesystem::remove_all(Generated);
    WriteFile(Generated / "WindowsNoEditor/Engine.ini", "[URL]\r\nPort=9999\r\n\r\n"
                                                        "[ConsoleVariables]\r\nr.DumpingMovie=1\r\nfw.Registered=5\r\nfw.NotRegistered=kept\r\n\r\n");
    // In the child, Name "Player" can only come from the base files and Port 9999 from the user
    // file. fw.Registered takes 5, marked as set by the console-variables ini. fw.NotRegistered,
    // registered after start-up, still receives the pending value "kept".
    EXPECT_EXIT(
        {
            // As a module's static registration would, before the start-up.
            IConsoleVariable* Registered = FConsoleManager::Get().RegisterIntVariable(u"fw.Registered", 0, u"", 0);
            const int32 ErrorLevel = GMainEngineLoop.PreInit(*WithTestProject(u"-NOCONSOLE"));
            FString Name;
            int32 Port = 0;
            // The ini loader never sets a restricted variable.
            IConsoleVariable* DumpingMovie = FConsoleManager::Get().FindConsoleVariable(u"r.DumpingMovie");
            const bool bLoaded = ErrorLevel == 0 && GConfig && GConfig->bReadyForUse &&
                                 GConfig->GetString(u"URL", u"Name", Name, GEngineIni) && Name == u"Player" &&
                                 GConfig->GetInt(u"URL", u"Port", Port, GEngineIni) && Port == 9999 &&
                                 GConfig->FindInCache(GGameUserSettingsIniFile) && GConfig->FindInCache(GInputIniFile);
            const bool bVariables = DumpingMovie && DumpingMovie->GetInt() == 0 && Registered->GetInt() == 5 &&
                                    (Registered->GetFlags() & EConsoleSetBy::Mask) == EConsoleSetBy::ConsoleVariablesIni &&
                                    FConsoleManager::Get().RegisterStringVariable(u"fw.NotRegistered", u"", u"", 0)->GetString() == u"kept";
            EngineProcessCleanup();
            std::fprintf(stderr, "loaded=%d variables=%d\n", bLoaded ? 1 : 0, bVariables ? 1 : 0);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "loaded=1 variables=1");
    // Written back with the user's differences only: nothing of the base files joined them.
    const std::string Engine = ReadFile(Generated / "WindowsNoEditor/Engine.ini");
    // (The UI application of the game run adds the accessibility state it restores at exit.)
    EXPECT_EQ(Engine.substr(0, Engine.find("[WindowsApplication.Accessibility]")),
              "[URL]\r\nPort=9999\r\n\r\n[ConsoleVariables]\r\nr.DumpingMovie=1\r\nfw.Registered=5\r\nfw.NotRegistered=kept\r\n\r\n");
    // AsyncIOBandwidthLimit is absent from the user file, and the check relies on that: if it
    // appears, base values were copied into the user file.
    EXPECT_EQ(Engine.find("AsyncIOBandwidthLimit"), std::string::npos) << Engine;
    // Start-up also creates the user's GameUserSettings.ini, which the child already found in the
    // cache.
    EXPECT_TRUE(std::filesystem::exists(Generated / "WindowsNoEditor/GameUserSettings.ini"));
}

TEST(GlobalConfigDeathTest, CommandLineNamesTheEngineIniAndMultiprocessWritesNothing) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::filesystem::path Folder = std::filesystem::temp_directory_path() / "fw-launch-engineini";
    std::filesystem::remove_all(Folder);
    const std::string Custom = "[URL]\r\nPort=1234\r\n";
    WriteFile(Folder / "My Engine.ini", Custom);
    // The quotes enclose the whole switch, so the space in "My Engine.ini" does not split it into
    // two tokens.
    const std::string CmdLine = "-NOCONSOLE -Multiprocess \"-EngineINI=" + (Folder / "My Engine.ini").string() + "\"";
    EXPECT_EXIT(
        {
            GMainEngineLoop.PreInit(*WithTestProject(*FString(CmdLine.c_str())));
            int32 Port = 0;
            const bool bUsed = Narrow(GEngineIniFile) == (Folder / "My Engine.ini").string() &&
                               GConfig->GetInt(u"URL", u"Port", Port, GEngineIni) && Port == 1234;
            std::fprintf(stderr, "used=%d\n", bUsed ? 1 : 0);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "used=1");
    // The file is byte for byte what was written, so the -Multiprocess run saved nothing back to
    // it.
    EXPECT_EQ(ReadFile(Folder / "My Engine.ini"), Custom);
    std::filesystem::remove_all(Folder);
}

} // namespace GlobalConfigTests
