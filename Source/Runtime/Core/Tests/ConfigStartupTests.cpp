// The global ini files, the console variables applied from ini files, the URL defaults, and the
// upgrade of the shared user configuration with its manifest.
#include "ConfigTestHelpers.h"

#include "HAL/ConsoleManager.h"
#include "Misc/ConfigManifest.h"
#include "Misc/CoreGlobals.h"

using namespace ConfigTest;
using Strings = std::vector<std::u16string>;

namespace ConfigStartupTests {

std::string Narrow(const FString& Text) {
    std::string Result;
    for (const TCHAR Char : Text) Result += char(Char);
    return Result;
}

// A working directory of its own, a configuration cache of the on-disk kind installed as
// GConfig, and an empty shared user configuration folder.
class ConfigStartupTest : public FTempDirTest {
protected:
    void SetUp() override {
        FTempDirTest::SetUp();
        std::system(("rm -rf '" + SharedRoot() + "'").c_str());
        Previous = GConfig;
        PreviousEngineIni = GEngineIniFile;
        GConfig = &Cache;
    }
    void TearDown() override {
        GConfig = Previous;
        GEngineIniFile = PreviousEngineIni;
        std::system(("rm -rf '" + SharedRoot() + "'").c_str());
        FTempDirTest::TearDown();
    }
    // The engine's folder below the user's application data: every engine version's folders.
    static std::string SharedRoot() { return std::string(Narrow(FPaths::ConvertRelativePathToFull(FPlatformProcess::UserSettingsDir()))) + "VortanEngine"; }
    static std::string Shared(const std::string& Name) { return Narrow(FPaths::ConvertRelativePathToFull(GetSharedConfigDir())) + Name; }

    FConfigCacheIni Cache{EConfigCacheKind::OnDisk};
    FConfigCacheIni* Previous = nullptr;
    FString PreviousEngineIni;
};

// No engine or project file of this base name exists, so only its generated file counts.
const TCHAR* const TestBaseName = u"StartupTestOnly";

TEST_F(ConfigStartupTest, GlobalIniIsCachedUnderItsGeneratedNameAndWrittenBack) {
    const std::string Generated = GeneratedPath(std::string("WindowsNoEditor/") + "StartupTestOnly.ini");
    WriteBytes(Generated, "[IniVersion]\n0=1\n[S]\nA=1\n");
    const FString GeneratedDir = FPaths::GeneratedConfigDir();

    FCommandLine::Set(u"-Multiprocess");
    FString Name;
    ASSERT_TRUE(FConfigCacheIni::LoadGlobalIni(Name, TestBaseName, nullptr, false, false, true, *GeneratedDir));
    EXPECT_EQ(Narrow(FPaths::ConvertRelativePathToFull(Name)), Generated);
    FConfigFile* File = Cache.FindInCache(Name);
    ASSERT_NE(File, nullptr);
    EXPECT_EQ(std::u16string(*File->Name.ToString()), TestBaseName);
    // A child process of a multi-process run reads but never writes.
    EXPECT_EQ(ReadBytes(Generated), "[IniVersion]\n0=1\n[S]\nA=1\n");

    // Loaded once: a second load keeps what the cache holds.
    File->SetString(u"S", u"A", u"changed");
    ASSERT_TRUE(FConfigCacheIni::LoadGlobalIni(Name, TestBaseName, nullptr, false, false, true, *GeneratedDir));
    EXPECT_EQ(Values(*Cache.FindInCache(Name), u"S", u"A"), (Strings{u"changed"}));

    // A forced reload replaces it, and without "Multiprocess" the regenerated file is written:
    // it holds nothing of its own.
    FCommandLine::Set(u"");
    ASSERT_TRUE(FConfigCacheIni::LoadGlobalIni(Name, TestBaseName, nullptr, true, false, true, *GeneratedDir));
    EXPECT_EQ(Values(*Cache.FindInCache(Name), u"S", u"A"), (Strings{u"1"}));
    EXPECT_EQ(ReadBytes(Generated), "\r\n");
}

TEST_F(ConfigStartupTest, DamagedGeneratedFileLoadsWhatItCan) {
    const std::string Generated = GeneratedPath(std::string("WindowsNoEditor/") + "StartupTestOnly.ini");
    std::string Damaged("\xFF\xFE\x00garbage\x00\xC3[\n", 13);
    Damaged = std::string("[Broken\nno equals sign\n=no key\n[Numbers]\nInt=12x\nFloat=not a float\nQuote=\"unbalanced\n"
                          "Brace={open\n\xFF\xFE\x01\x80\n[Unknown.Section]\nKey\n[After]\nKept=yes\n") + Damaged;
    WriteBytes(Generated, Damaged);
    FString Name;
    ASSERT_TRUE(FConfigCacheIni::LoadGlobalIni(Name, TestBaseName, nullptr, false, false, true, *FPaths::GeneratedConfigDir()));
    EXPECT_EQ(Cache.GetStr(u"After", u"Kept", Name), u"yes");
    int32 Int = -1;
    float Float = -1.0f;
    EXPECT_TRUE(Cache.GetInt(u"Numbers", u"Int", Int, Name));
    EXPECT_EQ(Int, 12);
    EXPECT_TRUE(Cache.GetFloat(u"Numbers", u"Float", Float, Name));
    EXPECT_EQ(Float, 0.0f);
    EXPECT_EQ(Cache.GetStr(u"Numbers", u"Quote", Name), u"unbalanced");
}

TEST_F(ConfigStartupTest, ConsoleVariablesFromTheEngineIni) {
    FConsoleManager& Manager = FConsoleManager::Get();
    IConsoleVariable* Existing = Manager.RegisterIntVariable(u"cfgstart.Existing", 1, u"", 0);
    IConsoleVariable* Higher = Manager.RegisterIntVariable(u"cfgstart.Higher", 1, u"", 0);
    Higher->Set(u"2", EConsoleSetBy::Console);
    WriteBytes(Path("Engine.ini"), "[ConsoleVariables]\n"
                                   "cfgstart.Existing=5\n"
                                   "cfgstart.Higher=9\n"
                                   "cfgstart.Suffixed_3=7\n"
                                   "cfgstart.Later=later value\n"
                                   "broken line without equals\n"
                                   "cfgstart.NoValue=\n");
    IConsoleVariable* Suffixed = Manager.RegisterIntVariable(u"cfgstart.Suffixed", 1, u"", 0);
    GEngineIniFile = FPath("Engine.ini");
    ApplyConsoleVariablesFromIni();

    EXPECT_EQ(Existing->GetInt(), 5);
    EXPECT_EQ(Existing->GetFlags() & 0xFF000000u, EConsoleSetBy::ConsoleVariablesIni);
    EXPECT_EQ(Higher->GetInt(), 2);
    EXPECT_EQ(Suffixed->GetInt(), 7);
    // A name no code registered waits, hidden, for its variable.
    EXPECT_EQ(Manager.FindConsoleVariable(u"cfgstart.Later"), nullptr);
    IConsoleVariable* Later = Manager.RegisterStringVariable(u"cfgstart.Later", u"default", u"help", 0);
    EXPECT_EQ(std::u16string(*Later->GetString()), u"later value");
}

TEST_F(ConfigStartupTest, UrlDefaultsPreferThePortOption) {
    WriteBytes(Path("Engine.ini"), "[URL]\nProtocol=fw\nName=Player\nPort=7777\nSaveExt=usa\n");
    GEngineIniFile = FPath("Engine.ini");
    FUrlDefaults Defaults;
    Defaults.LoadFromConfig();
    EXPECT_EQ(std::u16string(*Defaults.Protocol), u"fw");
    EXPECT_EQ(std::u16string(*Defaults.Host), u"");
    EXPECT_EQ(Defaults.Port, 7777);

    FCommandLine::Set(u"-Port=8888,9");
    Defaults.LoadFromConfig();
    EXPECT_EQ(Defaults.Port, 8888);
    FCommandLine::Set(u"-Port=seven");
    Defaults.LoadFromConfig();
    EXPECT_EQ(Defaults.Port, 0);
}

TEST_F(ConfigStartupTest, FirstStartCopiesTheNearestOlderVersionAndWritesTheManifest) {
    const std::string Older = SharedRoot() + "/4.6/Saved/Config/WindowsNoEditor/";
    WriteBytes(Older + "EditorSettings.ini", "[Old]\nK=4.6\n");
    WriteBytes(SharedRoot() + "/4.2/Saved/Config/WindowsNoEditor/Other.ini", "[Old]\nK=4.2\n");
    UpgradeConfigManifest();
    EXPECT_EQ(ReadBytes(Shared("EditorSettings.ini")), "[Old]\nK=4.6\n");
    EXPECT_FALSE(Exists(Shared("Other.ini")));
    // The game has a name, so both steps ran.
    EXPECT_EQ(ReadBytes(Shared("Manifest.ini")), "[Manifest]\r\nVersion=2\r\n\r\n\r\n");

    // A current manifest is left alone and no step runs.
    WriteBytes(Shared("Manifest.ini"), "[Manifest]\nVersion=2\n");
    WriteBytes(Shared("EditorGameAgnostic.ini"), "[A]\nK=1\n");
    UpgradeConfigManifest();
    EXPECT_EQ(ReadBytes(Shared("Manifest.ini")), "[Manifest]\nVersion=2\n");
    EXPECT_TRUE(Exists(Shared("EditorGameAgnostic.ini")));
}

TEST_F(ConfigStartupTest, UnknownManifestVersionsRunEveryStep) {
    for (const char* Version : {"5", "-1", "two"}) {
        std::system(("rm -rf '" + SharedRoot() + "'").c_str());
        WriteBytes(Shared("Manifest.ini"), std::string("[Manifest]\nVersion=") + Version + "\n");
        WriteBytes(Shared("EditorGameAgnostic.ini"), "[/Script/VortanEd.EditorGameAgnosticSettings]\nK=1\n");
        UpgradeConfigManifest();
        // Moved, then the section renamed inside it.
        EXPECT_FALSE(Exists(Shared("EditorGameAgnostic.ini"))) << Version;
        EXPECT_EQ(ReadBytes(Shared("EditorSettings.ini")), "[/Script/VortanEd.EditorSettings]\r\nK=1\r\n\r\n\r\n") << Version;
        EXPECT_EQ(ReadBytes(Shared("Manifest.ini")), "[Manifest]\r\nVersion=2\r\n\r\n\r\n") << Version;
    }
}

TEST_F(ConfigStartupTest, ProjectEditorFilesMoveOrMergeIntoTheSharedFolder) {
    WriteBytes(Shared("Manifest.ini"), "[Manifest]\nVersion=1\n");
    const std::string Project = GeneratedPath("WindowsNoEditor/");
    WriteBytes(Project + "EditorLayout.ini", "[Layout]\nA=project\n");
    WriteBytes(Project + "EditorKeyBindings.ini", "[Keys]\nB=project\n");
    WriteBytes(Shared("EditorKeyBindings.ini"), "[Keys]\nB=shared\nC=shared\n");
    UpgradeConfigManifest();
    EXPECT_FALSE(Exists(Project + "EditorLayout.ini"));
    EXPECT_EQ(ReadBytes(Shared("EditorLayout.ini")), "[Layout]\nA=project\n");
    // Merged: the project's file wins key by key and stays where it was.
    EXPECT_EQ(ReadBytes(Shared("EditorKeyBindings.ini")), "[Keys]\r\nB=project\r\nC=shared\r\n\r\n\r\n");
    EXPECT_TRUE(Exists(Project + "EditorKeyBindings.ini"));

    // Without a game name the step waits for a later start.
    WriteBytes(Shared("Manifest.ini"), "[Manifest]\nVersion=1\n");
    TCHAR SavedName[64];
    FCString::Strcpy(SavedName, 64, GGameName);
    GGameName[0] = 0;
    UpgradeConfigManifest();
    FCString::Strcpy(GGameName, 64, SavedName);
    EXPECT_EQ(ReadBytes(Shared("Manifest.ini")), "[Manifest]\nVersion=1\n");
}

TEST_F(ConfigStartupTest, MergingAFileWithoutKeyLinesWritesNothing) {
    WriteBytes(Path("Base.ini"), "[S]\nA=1\n");
    WriteBytes(Path("Update.ini"), "; nothing\n[S]\n");
    MergeIniFileInto(FPath("Base.ini"), FPath("Update.ini"), FPath("Out.ini"));
    EXPECT_FALSE(Exists(Path("Out.ini")));
    WriteBytes(Path("Update.ini"), "[S]\n+A=2\n");
    MergeIniFileInto(FPath("Base.ini"), FPath("Update.ini"), FPath("Out.ini"));
    EXPECT_EQ(ReadBytes(Path("Out.ini")), "[S]\r\nA=1\r\nA=2\r\n\r\n\r\n");
}

} // namespace ConfigStartupTests
