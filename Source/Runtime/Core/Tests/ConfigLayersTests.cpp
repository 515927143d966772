/*
 * Tests how the config layer table is built and how its layers are read, merged and combined with
 * a generated (user-saved) file, plus generated file names, loading by base name and section
 * renaming. Each test runs in a fresh temporary working directory with an empty command line, set
 * up by FTempDirTest. The fixture's path helpers point at an engine config folder and a project
 * config folder inside that directory. Layers wraps BuildSourceLayers, and Generate feeds that
 * table to GenerateFromLayers.
 */
#include "ConfigTestHelpers.h"

#include "Misc/CoreGlobals.h"

using namespace ConfigTest;
using Strings = std::vector<std::u16string>;

// An engine config folder and a project config folder below the temporary directory.
class ConfigLayersTest : public FTempDirTest {
protected:
    // The trailing slash lets a file name be appended directly, as in EngineConfig() +
    // u"Base.ini".
    FString EngineConfig() const { return FPath("Engine/Config/"); }
    FString ProjectConfig() const { return FPath("Game/Config/"); }
    // These return std::string paths for WriteBytes and Exists, while the FString forms above go
    // to the engine calls.
    std::string Engine(const std::string& Name) const { return Path("Engine/Config/" + Name); }
    std::string Project(const std::string& Name) const { return Path("Game/Config/" + Name); }

    // Each call builds a new table keyed by layer number. A null Platform gives the Windows
    // layers, and bRequireDefault marks the default-file layer as required.
    TMap<uint8, FConfigLayerFile> Layers(const TCHAR* Name, const TCHAR* Platform = nullptr, bool bRequireDefault = false) {
        TMap<uint8, FConfigLayerFile> Result;
        BuildSourceLayers(Name, Platform, EngineConfig(), ProjectConfig(), Result, bRequireDefault);
        return Result;
    }

    // A config file generated from the layers of Name and the generated file Generated.
    FConfigFile Generate(const TCHAR* Name, const std::string& Generated, bool& bOutResult) {
        FConfigFile File;
        File.SourceFile = new FConfigFile();
        // The file is returned even when generation fails, so callers can check that it stayed
        // empty.
        bOutResult = File.GenerateFromLayers(Str(Generated), Layers(Name), true);
        return File;
    }
};

TEST_F(ConfigLayersTest, LayerTableNamesAndOrder) {
    const TMap<uint8, FConfigLayerFile> Table = Layers(u"Game");
    std::vector<int> Numbers;
    for (const auto& Pair : Table) Numbers.push_back(Pair.Key);
    // The default table has 15 entries, and numbers 3 and 5 are absent from it.
    EXPECT_EQ(Numbers, (std::vector<int>{0, 1, 2, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
    // Names are made absolute before comparing, because the expected paths are absolute.
    auto Name = [&](uint8 Number) { return std::u16string(*FPaths::ConvertRelativePathToFull(Table.FindChecked(Number).FileName)); };
    EXPECT_EQ(Name(0), *(EngineConfig() + u"Base.ini"));
    EXPECT_EQ(Name(1), *(EngineConfig() + u"BaseGame.ini"));
    EXPECT_EQ(Name(4), *(ProjectConfig() + u"DefaultGame.ini"));
    EXPECT_EQ(Name(8), *(EngineConfig() + u"Windows/WindowsGame.ini"));
    EXPECT_EQ(Name(13), *(ProjectConfig() + u"NoRedist/Windows/WindowsGame.ini"));
    // The user layer sits below the user settings folder, outside the temporary directory.
    EXPECT_EQ(Name(14), *(FString(FPlatformProcess::UserSettingsDir()) + u"Vortan Engine/Engine/Config/UserGame.ini"));
    EXPECT_EQ(Name(16), *(ProjectConfig() + u"UserGame.ini"));
    EXPECT_TRUE(Table.FindChecked(0).bRequired);
    EXPECT_FALSE(Table.FindChecked(4).bRequired);
    EXPECT_TRUE(Layers(u"Game", nullptr, true).FindChecked(4).bRequired);

    // No platform layers with an empty platform name; another name replaces "Windows".
    EXPECT_EQ(Layers(u"Game", u"").Num(), 9);
    EXPECT_EQ(std::u16string(*Layers(u"Game", u"Mac").FindChecked(11).FileName), *(ProjectConfig() + u"Mac/MacGame.ini"));
}

TEST_F(ConfigLayersTest, BuildingATableDeletesTheObsoleteNoRedistBaseFile) {
    // An engine NoRedist base file is removed by building any table, and so is its folder once
    // empty.
    WriteBytes(Engine("NoRedist/BaseGame.ini"), "[S]\nA=1\n");
    Layers(u"Game");
    EXPECT_FALSE(Exists(Engine("NoRedist/BaseGame.ini")));
    EXPECT_FALSE(Exists(Engine("NoRedist")));
    // A folder still holding other files stays.
    WriteBytes(Engine("NoRedist/BaseGame.ini"), "");
    WriteBytes(Engine("NoRedist/Keep.txt"), "");
    Layers(u"Game");
    EXPECT_TRUE(Exists(Engine("NoRedist/Keep.txt")));
}

TEST_F(ConfigLayersTest, LayersAreReadThenMergedInOrder) {
    // A is overridden in layer order: base, engine, then Windows. Arr gets e1 and p1 appended, and
    // -Arr=b0 removes b0, which leaves {e1, p1}.
    WriteBytes(Engine("Base.ini"), "[Core]\nA=base\n+Arr=b0\n");
    WriteBytes(Engine("BaseGame.ini"), "[Core]\nA=engine\n+Arr=e1\n[Core.Log]\nLogX=Log\n");
    WriteBytes(Project("DefaultGame.ini"), "[Core]\n+Arr=p1\n-Arr=b0\n!Gone=x\n[/Script/Fencewatch.Game]\nSpeed=3\n");
    WriteBytes(Project("Windows/WindowsGame.ini"), "[Core]\nA=windows\n");
    FConfigFile Target;
    ASSERT_TRUE(LoadSourceLayers(Layers(u"Game"), Target));
    EXPECT_EQ(Values(Target, u"Core", u"A"), (Strings{u"windows"}));
    EXPECT_EQ(Values(Target, u"Core", u"Arr"), (Strings{u"e1", u"p1"}));
    EXPECT_EQ(Values(Target, u"/Script/Fencewatch.Game", u"Speed"), (Strings{u"3"}));
    // Every layer of the table is recorded, even the files that do not exist on disk.
    EXPECT_EQ(Target.SourceLayers.Num(), 15);

    // Only the base file: nothing is loaded, and that is no failure.
    FConfigFile Untouched;
    // The Input table finds only Base.ini on disk, so the target's existing section survives and
    // the call still succeeds.
    Untouched.ParseIniText(FString(u"[Kept]\nK=v"));
    ASSERT_TRUE(LoadSourceLayers(Layers(u"Input"), Untouched));
    EXPECT_EQ(SectionNames(Untouched), (Strings{u"Kept"}));
    EXPECT_EQ(Untouched.SourceLayers.Num(), 0);

    // A missing base file fails once any other layer exists.
    std::system(("rm '" + Engine("Base.ini") + "'").c_str());
    FConfigFile Failed;
    EXPECT_FALSE(LoadSourceLayers(Layers(u"Game"), Failed));
    // So does a missing default file that the caller requires.
    WriteBytes(Engine("Base.ini"), "");
    WriteBytes(Engine("BaseInput.ini"), "[I]\nX=1\n");
    EXPECT_FALSE(LoadSourceLayers(Layers(u"Input", nullptr, true), Failed));
}

TEST_F(ConfigLayersTest, GeneratedFileKeepsTheUsersChangesAndGainsNewKeys) {
    WriteBytes(Engine("Base.ini"), "");
    WriteBytes(Project("DefaultGame.ini"), "[Video]\nWidth=1280\nHeight=720\nNew=1\n");
    const std::string Generated = GeneratedPath("WindowsNoEditor/Game.ini");
    // The generated file holds a user change (Width=1920) and a section that no layer has.
    WriteBytes(Generated, "[Video]\nWidth=1920\n[Mine]\nK=v\n");
    bool bResult = false;
    FConfigFile File = Generate(u"Game", Generated, bResult);
    ASSERT_TRUE(bResult);
    EXPECT_EQ(Values(File, u"Video", u"Width"), (Strings{u"1920"}));
    // The user's Width wins over the layer's 1280, and New is added from the layers, which leaves
    // the file dirty.
    EXPECT_EQ(Values(File, u"Video", u"New"), (Strings{u"1"}));
    EXPECT_TRUE(File.bDirty);
    ASSERT_TRUE(File.Write(Str(Generated)));
    // Only what differs from the layers is written: Width=1920 and [Mine]. Height and New are left
    // out. Lines end in CRLF, each section is followed by a blank line, and one more blank line
    // ends the file.
    EXPECT_EQ(ReadBytes(Generated), "[Video]\r\nWidth=1920\r\n\r\n[Mine]\r\nK=v\r\n\r\n\r\n");

    // A failed layer load leaves the destination as it was.
    std::system(("rm '" + Engine("Base.ini") + "'").c_str());
    // Base.ini is gone, so loading the layers fails and the returned file has no sections.
    FConfigFile Failed = Generate(u"Game", Generated, bResult);
    EXPECT_FALSE(bResult);
    EXPECT_EQ(Failed.Num(), 0);
}

TEST_F(ConfigLayersTest, OldLayoutOrSwitchRegeneratesFromTheLayers) {
    WriteBytes(Engine("Base.ini"), "");
    WriteBytes(Project("DefaultGame.ini"), "[Video]\nWidth=1280\n");
    const std::string Generated = GeneratedPath("WindowsNoEditor/Game.ini");
    // A generated file containing either old section name is thrown away, and the layers alone
    // decide its values.
    for (const char* OldSection : {"iniversion", "Engine.Engine"}) {
        WriteBytes(Generated, std::string("[") + OldSection + "]\n0=1\n[Video]\nWidth=1920\n");
        bool bResult = false;
        FConfigFile File = Generate(u"Game", Generated, bResult);
        ASSERT_TRUE(bResult);
        EXPECT_EQ(Values(File, u"Video", u"Width"), (Strings{u"1280"})) << OldSection;
        ASSERT_TRUE(File.Write(Str(Generated)));
        // Nothing differs from the layers, so only a blank line is written.
        EXPECT_EQ(ReadBytes(Generated), "\r\n") << OldSection;
    }

    // This flag forces the same regeneration even without an old section.
    FCommandLine::Set(u"-REGENERATEINIS");
    WriteBytes(Generated, "[Video]\nWidth=1920\n");
    bool bResult = false;
    FConfigFile File = Generate(u"Game", Generated, bResult);
    EXPECT_EQ(Values(File, u"Video", u"Width"), (Strings{u"1280"}));
}

TEST_F(ConfigLayersTest, DeclinedUpdateLeavesTheGeneratedFileAsRead) {
    WriteBytes(Engine("Base.ini"), "");
    WriteBytes(Project("DefaultGame.ini"), "[Video]\nWidth=1280\nNew=1\n");
    const std::string Generated = GeneratedPath("WindowsNoEditor/Game.ini");
    WriteBytes(Generated, "[Video]\nWidth=1920\n");
    // Nobody answers the prompt in an unattended run: the answer is no.
    FCommandLine::Set(u"-NOAUTOINIUPDATE");
    const bool bWasUnattended = GIsUnattended;
    // The global is restored before the assertions, so a failing check cannot leave it changed.
    GIsUnattended = true;
    bool bResult = false;
    FConfigFile File = Generate(u"Game", Generated, bResult);
    GIsUnattended = bWasUnattended;
    ASSERT_TRUE(bResult);
    // The update was declined: New is not added and the file is not marked dirty.
    EXPECT_TRUE(Values(File, u"Video", u"New").empty());
    EXPECT_FALSE(File.bDirty);
}

TEST_F(ConfigLayersTest, GeneratedFileNames) {
    // Without a platform, the file goes in the WindowsNoEditor folder below the given directory.
    EXPECT_EQ(std::u16string(*FPaths::ConvertRelativePathToFull(GetGeneratedIniFilename(u"Engine", nullptr, FPath("Saved/Config/")))),
              *FPath("Saved/Config/WindowsNoEditor/Engine.ini"));
    EXPECT_EQ(std::u16string(*FPaths::ConvertRelativePathToFull(GetGeneratedIniFilename(u"Engine", u"Linux", FPath("G/")))),
              *FPath("G/Linux/Engine.ini"));
    // The command line names the file; a comma ends the value.
    FCommandLine::Set(u"-EngineINI=/elsewhere/My.ini,x -GameINI=\"/other place/G.ini\"");
    EXPECT_EQ(std::u16string(*GetGeneratedIniFilename(u"Engine", nullptr, FPath("G/"))), u"/elsewhere/My.ini");
    EXPECT_EQ(std::u16string(*GetGeneratedIniFilename(u"Game", nullptr, FPath("G/"))), u"/other place/G.ini");
}

TEST_F(ConfigLayersTest, LoadIniByBaseNameWithAndWithoutLayers) {
    WriteBytes(Project("Plugin.ini"), "[P]\nK=1\n");
    FConfigFile Single;
    // Not layered: Plugin.ini is read directly from the project folder, whose path is passed here
    // without a trailing slash.
    LoadIniByBaseName(Single, u"Plugin", EngineConfig(), FPath("Game/Config"), false, nullptr);
    EXPECT_EQ(Values(Single, u"P", u"K"), (Strings{u"1"}));
    EXPECT_EQ(std::u16string(*Single.Name.ToString()), u"Plugin");

    FConfigFile Missing;
    // A missing file still sets the name and leaves the file empty.
    LoadIniByBaseName(Missing, u"Nothing", EngineConfig(), FPath("Game/Config"), false, nullptr);
    EXPECT_EQ(Missing.Num(), 0);
    EXPECT_EQ(std::u16string(*Missing.Name.ToString()), u"Nothing");

    WriteBytes(Engine("Base.ini"), "[B]\nX=0\n");
    WriteBytes(Project("DefaultPlugin.ini"), "[P]\nK=2\n");
    FConfigFile Layered;
    // Layered: Base.ini and DefaultPlugin.ini are merged and Plugin.ini is ignored, so K is 2.
    LoadIniByBaseName(Layered, u"Plugin", EngineConfig(), ProjectConfig(), true, nullptr);
    EXPECT_EQ(Values(Layered, u"P", u"K"), (Strings{u"2"}));
    EXPECT_EQ(Values(Layered, u"B", u"X"), (Strings{u"0"}));
}

TEST_F(ConfigLayersTest, RenameSectionMovesOrFillsIn) {
    FConfigFile File;
    File.ParseIniText(FString(u"[Old]\nA=1\nA=2\nB=3\n[Other]\nC=4"));
    // The old name matches regardless of case. The renamed section moves to the end with its
    // duplicate keys, and the file is marked dirty.
    File.RenameSection(u"old", u"New");
    EXPECT_EQ(SectionNames(File), (Strings{u"Other", u"New"}));
    EXPECT_EQ(Pairs(File, u"New"), (Strings{u"A=1", u"A=2", u"B=3"}));
    EXPECT_TRUE(File.bDirty);

    FConfigFile Both;
    Both.ParseIniText(FString(u"[Old]\nA=1\nA=2\nB=3\n[New]\nB=9"));
    // When the target section exists, only keys missing from it are added, each with its first
    // value. B=9 is kept, A=1 is added, and the old section stays.
    Both.RenameSection(u"Old", u"New");
    EXPECT_EQ(Pairs(Both, u"New"), (Strings{u"B=9", u"A=1"}));
    EXPECT_EQ(Pairs(Both, u"Old"), (Strings{u"A=1", u"A=2", u"B=3"}));

    FConfigFile None;
    // Renaming a missing section changes nothing, so the file stays clean.
    None.RenameSection(u"Old", u"New");
    EXPECT_FALSE(None.bDirty);
}
