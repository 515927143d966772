/*
 * Checks how FPaths works out the engine, root, game and user directories. Pure functions take the
 * executable's folder and other inputs as arguments, and are fed made-up paths or, where the
 * answer depends on which folders exist, a temporary tree from FTempFolder. The process cases
 * compare the cached values for this program with those functions, and swap GConfig for an
 * in-memory cache to show which directories are worked out again once a configuration is ready,
 * putting the previous GConfig back at the end.
 */
#include "Misc/Paths.h"

#include "HAL/PlatformMisc.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/CoreGlobals.h"
#include "FileTestHelpers.h"
#include "StringTestPrinters.h"

#include <gtest/gtest.h>

namespace DirectoryTests {

// Both sides become FStrings and then UTF-8, so TCHAR literals and FStrings can be compared and a
// failure prints readable text.
#define EXPECT_DIR_EQ(Actual, Expected) EXPECT_EQ(ToUtf8ForTest(*FString(Actual)), ToUtf8ForTest(*FString(Expected)))

// Creates the folder and any missing parents through the shell; single quotes keep names that hold
// spaces together as one argument.
void MakeTree(const FTempFolder& Temp, const std::string& Relative) {
    std::system(("mkdir -p '" + Temp.NativePath(Relative) + "'").c_str());
}

TEST(EngineDirectory, DefaultUnlessOnlyTheInstalledEngineHasBinaries) {
    FTempFolder Temp;
    // An executable seven folders below the temporary folder, so the installed engine's
    // relative path lands inside it.
    const std::string Exe = "a/b/c/d/e/f/g";
    MakeTree(Temp, Exe);
    const FString BaseDir = Temp(Exe.c_str()) + u"/";
    // With no Binaries folder anywhere, the default relative engine path is returned.
    EXPECT_DIR_EQ(FPaths::FindEngineDir(BaseDir), u"../../../Engine/");

    MakeTree(Temp, "Program Files/Cinder Games/4.8/Engine/Binaries");
    // Once only the installed engine has Binaries, it is chosen; seven '..' climb from g back to
    // the temporary folder.
    EXPECT_DIR_EQ(FPaths::FindEngineDir(BaseDir), u"../../../../../../../Program Files/Cinder Games/4.8/Engine/");

    MakeTree(Temp, "a/b/c/d/Engine/Binaries");
    // With both engines holding Binaries, the default is chosen again.
    EXPECT_DIR_EQ(FPaths::FindEngineDir(BaseDir), u"../../../Engine/");

    // The root holds the chosen engine's "Engine" folder.
    EXPECT_DIR_EQ(FPaths::RootDirFor(u"../../../Engine/", BaseDir), Temp("a/b/c/d/"));
    EXPECT_DIR_EQ(FPaths::RootDirFor(u"../../../../../../../Program Files/Cinder Games/4.8/Engine/", BaseDir),
                  Temp("Program Files/Cinder Games/4.8/"));
}

TEST(GameDirectory, FromGameNameProjectFileOrEngineUserDir) {
    const FString BaseDir(u"C:/Games/Fencewatch/Binaries/Win64/");
    // Three levels up from Win64 is C:/Games/, which holds Engine, so that is the root.
    const FString RootDir = FPaths::RootDirFor(u"../../../Engine/", BaseDir);
    EXPECT_DIR_EQ(RootDir, u"C:/Games/");
    const FString UserDir(u"D:/Users/u/AppData/Local/VortanEngine/4.8/");

    // With a game name and no project file, the game folder sits beside Engine under the root,
    // given relative to the executable.
    EXPECT_DIR_EQ(FPaths::GameDirFor(u"", u"Fencewatch", RootDir, BaseDir, UserDir), u"../../../Fencewatch/");
    // A project file below the root is given relative to the executable; elsewhere as it is.
    EXPECT_DIR_EQ(FPaths::GameDirFor(u"C:\\Games\\Other\\Other.uproject", u"Fencewatch", RootDir, BaseDir, UserDir),
                  u"../../../Other/");
    // D:/Projects is not below C:/Games/, so the project's folder is returned as an absolute path.
    EXPECT_DIR_EQ(FPaths::GameDirFor(u"D:/Projects/Mine/Mine.uproject", u"Fencewatch", RootDir, BaseDir, UserDir),
                  u"D:/Projects/Mine/");
    // No game name ("None" counts as none): the engine user directory.
    for (const TCHAR* GameName : {u"", u"none"}) {
        EXPECT_DIR_EQ(FPaths::GameDirFor(u"", GameName, RootDir, BaseDir, UserDir), UserDir);
        // An engine user directory below the root is also given relative to the executable.
        EXPECT_DIR_EQ(FPaths::GameDirFor(u"", GameName, RootDir, BaseDir, u"C:/Games/Engine/"), u"../../../Engine/");
    }
    // An executable that is not two folders below a game folder keeps "../../".
    EXPECT_DIR_EQ(FPaths::GameDirFor(u"", u"Fencewatch", u"C:/Games/", u"C:/Games/Bin/", UserDir), u"../../");
}

TEST(UserDirectories, UserFolderOrEngineAndGameDirectories) {
    const FString Settings(u"C:/Users/u/AppData/Local/");
    // The first flag selects the settings folder and the second picks its shared Common subfolder
    // over the versioned one; with the first flag false the engine directory comes back unchanged.
    EXPECT_DIR_EQ(FPaths::EngineUserDirFor(true, false, u"../../../Engine/", Settings), Settings + u"VortanEngine/4.8/");
    EXPECT_DIR_EQ(FPaths::EngineUserDirFor(true, true, u"../../../Engine/", Settings), Settings + u"VortanEngine/Common/");
    EXPECT_DIR_EQ(FPaths::EngineUserDirFor(false, true, u"../../../Engine/", Settings), u"../../../Engine/");

    const FString GameDir(u"../../../Fencewatch/");
    // With the first flag true the command line is ignored and the game name is appended to the
    // settings folder.
    EXPECT_DIR_EQ(FPaths::GameUserDirFor(true, u"-UserDir=Mine", GameDir, Settings, u"Fencewatch"), Settings + u"Fencewatch/");
    EXPECT_DIR_EQ(FPaths::GameUserDirFor(false, u"-NotInstalled", GameDir, Settings, u"Fencewatch"), GameDir);
    // Otherwise -UserDir=Mine adds Mine below the game directory; without it the game directory
    // itself is used.
    EXPECT_DIR_EQ(FPaths::GameUserDirFor(false, u"-NotInstalled -UserDir=Mine", GameDir, Settings, u"Fencewatch"),
                  u"../../../Fencewatch/Mine/");
}

TEST(ProcessDirectories, FollowTheRulesForThisExecutable) {
    const FString BaseDir(FPlatformProcess::BaseDir());
    // Feeding the pure functions this program's own base folder must give the cached values, so
    // the rules and the cache stay in step.
    EXPECT_DIR_EQ(FPaths::EngineDir(), FPaths::FindEngineDir(BaseDir));
    EXPECT_DIR_EQ(FPaths::RootDir(), FPaths::RootDirFor(FPaths::EngineDir(), BaseDir));
    EXPECT_DIR_EQ(FPaths::EngineConfigDir(), FPaths::EngineDir() + u"Config/");
    EXPECT_DIR_EQ(FPaths::EngineBinariesDir(), FPaths::EngineDir() + u"Binaries/Win64");
    EXPECT_DIR_EQ(FPaths::SandboxesDir(), FPaths::GameDir() + u"Saved/Sandboxes");
    EXPECT_DIR_EQ(FPaths::GeneratedConfigDir(), FPaths::GameUserDir() + u"Saved/Config/");
    EXPECT_DIR_EQ(FPaths::ScreenShotDir(), FPaths::GameUserDir() + u"Saved/Screenshots/WindowsNoEditor/");
    EXPECT_DIR_EQ(FPaths::ShaderWorkingDir(), FPaths::GameDir() + u"Intermediate/Shaders/WorkingDirectory/");
    // The root seen from the executable leads back to the root.
    EXPECT_DIR_EQ(FPaths::ConvertRelativePathToFull(FPaths::GetRelativePathToRoot()), FPaths::RootDir());
}

TEST(ProcessDirectories, GameDirectoryIsWorkedOutAgainOnceTheConfigurationIsReady) {
    FConfigCacheIni* const Previous = GConfig;
    // With no configuration, setting a project file must leave the cached game directory
    // unchanged.
    GConfig = nullptr;
    const FString Before = FPaths::GameDir();
    FPaths::SetProjectFilePath(u"/nowhere\\Proj/Proj.uproject");
    // The stored path has its backslash turned into a forward slash.
    EXPECT_DIR_EQ(FPaths::GetProjectFilePath(), u"/nowhere/Proj/Proj.uproject");
    EXPECT_DIR_EQ(FPaths::GameDir(), Before);

    FConfigCacheIni Cache(EConfigCacheKind::InMemory);
    Cache.bReadyForUse = true;
    // A cache marked ready makes the next GameDir call use the project file.
    GConfig = &Cache;
    // Relative to the executable: the file system's root is an ancestor of the root directory.
    EXPECT_DIR_EQ(FPaths::ConvertRelativePathToFull(FPaths::GameDir()), u"/nowhere/Proj/");

    // Clearing the project path and restoring the previous configuration brings back the original
    // game directory.
    FPaths::SetProjectFilePath(u"");
    EXPECT_FALSE(FPaths::IsProjectFilePathSet());
    GConfig = Previous;
    EXPECT_DIR_EQ(FPaths::GameDir(), Before);
}

TEST(LocalizationPaths, DefaultUntilTheConfigurationIsReadyThenTheConfiguredValues) {
    FConfigCacheIni* const Previous = GConfig;
    GConfig = nullptr;
    const TArray<FString>& Paths = FPaths::GetToolTipLocalizationPaths();
    ASSERT_EQ(Paths.Num(), 1);
    // Before any configuration is ready, one default path under the engine's content folder is
    // returned, and a second call still gives one.
    EXPECT_DIR_EQ(Paths[0], u"../../../Engine/Content/Localization/ToolTips");
    EXPECT_EQ(FPaths::GetToolTipLocalizationPaths().Num(), 1);

    // The editor ini does not exist in this program: once ready, the configured list is empty.
    FConfigCacheIni Cache(EConfigCacheKind::InMemory);
    Cache.bReadyForUse = true;
    GConfig = &Cache;
    EXPECT_EQ(FPaths::GetToolTipLocalizationPaths().Num(), 0);
    GConfig = nullptr;
    // The empty list read from the ready configuration is kept even after GConfig goes back to
    // null.
    EXPECT_EQ(FPaths::GetToolTipLocalizationPaths().Num(), 0);
    GConfig = Previous;
}

} // namespace DirectoryTests
