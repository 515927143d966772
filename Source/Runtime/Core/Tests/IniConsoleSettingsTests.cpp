// Console variable settings applied from ini sections: levels, restricted variables, name
// suffixes, the placeholders of "ConsoleVariables.ini" and names that are not plain variables.
#include "HAL/ConsoleManager.h"
#include "Misc/ConfigCacheIni.h"

#include "ConfigTestHelpers.h"

namespace IniConsoleSettingsTests {

FConsoleManager& Manager() { return FConsoleManager::Get(); }

std::u16string Str(const FString& Text) { return std::u16string(*Text); }

// The registered object under Name whatever the lookups hide; null when the name is free.
IConsoleObject* FindAny(const TCHAR* Name) {
    IConsoleObject* Found = nullptr;
    // ForEachConsoleObject is called with Name as its filter and also reaches objects that the
    // normal lookups hide; the case-insensitive compare keeps an exact match, and the last one
    // visited wins.
    Manager().ForEachConsoleObject(FConsoleObjectVisitor::CreateLambda([&](const TCHAR* Registered, IConsoleObject* Object) {
                                       if (FCString::Stricmp(Registered, Name) == 0) Found = Object;
                                   }),
                                   Name);
    return Found;
}

// A working directory of its own and a configuration cache installed as GConfig.
class IniConsoleSettingsTest : public ConfigTest::FTempDirTest {
protected:
    void SetUp() override {
        FTempDirTest::SetUp();
        // The previous GConfig is saved so TearDown can put it back.
        Previous = GConfig;
        GConfig = &Cache;
    }
    void TearDown() override {
        // GConfig is restored before the temp folder goes, so no later test is left holding a
        // pointer to this fixture's destroyed cache.
        GConfig = Previous;
        FTempDirTest::TearDown();
    }
    FConfigCacheIni Cache{EConfigCacheKind::InMemory};
    FConfigCacheIni* Previous = nullptr;
};

TEST_F(IniConsoleSettingsTest, SetsRegisteredVariablesAtTheSectionLevel) {
    IConsoleVariable* Int = Manager().RegisterIntVariable(TEXT("ini.Int"), 1, TEXT(""), CF_RenderThreadCopy);
    IConsoleVariable* Float = Manager().RegisterFloatVariable(TEXT("ini.Float"), 1.0f, TEXT(""), 0);
    IConsoleVariable* Text = Manager().RegisterStringVariable(TEXT("ini.Text"), TEXT("a"), TEXT(""), 0);
    IConsoleVariable* Restricted = Manager().RegisterIntVariable(TEXT("ini.Restricted"), 1, TEXT(""), CF_Restricted);
    IConsoleVariable* ByConsole = Manager().RegisterIntVariable(TEXT("ini.ByConsole"), 1, TEXT(""), 0);
    // Console is a higher set-by level than SystemSettingsIni, so the ini entry must not override
    // the value 2.
    ByConsole->Set(TEXT("2"), EConsoleSetBy::Console);
    IConsoleVariable* WrongType = Manager().RegisterIntVariable(TEXT("ini.WrongType"), 1, TEXT(""), 0);
    IConsoleVariable* TooLarge = Manager().RegisterIntVariable(TEXT("ini.TooLarge"), 1, TEXT(""), 0);
    int32 CommandRuns = 0;
    Manager().RegisterCommand(TEXT("ini.Command"), TEXT(""), FConsoleCommandDelegate::CreateLambda([&] { ++CommandRuns; }), 0);

    // The file uses CRLF line ends, an upper-case name, a value with a space and a second section;
    // ini.Float=9 under [Other] must not apply.
    ConfigTest::WriteBytes(Path("Game.ini"), "[SystemSettings]\r\n"
                                             "ini.Int=5\r\n"
                                             "INI.FLOAT=0.25\r\n"
                                             "ini.Text=two words\r\n"
                                             "ini.Restricted=9\r\n"
                                             "ini.ByConsole=7\r\n"
                                             "ini.WrongType=abc\r\n"
                                             "ini.TooLarge=99999999999\r\n"
                                             "ini.Command=1\r\n"
                                             "ini.Unknown=1\r\n"
                                             "ini.Int_2=6\r\n"
                                             "[Other]\r\nini.Float=9\r\n");
    // The call returns true because the file and the section exist, even though several entries
    // are skipped.
    EXPECT_TRUE(ApplyIniConsoleSettings(TEXT("SystemSettings"), FPath("Game.ini"), EConsoleSetBy::SystemSettingsIni));

    // "ini.Int_2" names ini.Int: the later entry wins.
    EXPECT_EQ(Int->GetInt(), 6);
    // The set-by level is stored in the flags next to CF_RenderThreadCopy, which the update keeps.
    EXPECT_EQ(Int->GetFlags(), EConsoleSetBy::SystemSettingsIni | CF_RenderThreadCopy);
    EXPECT_EQ(Float->GetFloat(), 0.25f);
    EXPECT_EQ(Str(Text->GetString()), u"two words");
    EXPECT_EQ(Str(GetSetByName(Text->GetFlags())), u"SystemSettingsIni");
    EXPECT_EQ(Restricted->GetInt(), 1);
    // The restricted variable is skipped entirely: both its value and its flags stay as
    // registered, with no set-by level added.
    EXPECT_EQ(Restricted->GetFlags(), uint32(CF_Restricted));
    // A higher level keeps its value.
    EXPECT_EQ(ByConsole->GetInt(), 2);
    EXPECT_EQ(Str(GetSetByName(ByConsole->GetFlags())), u"Console");
    // Values go through the variable's own text rules: no digits read 0, too large saturates.
    EXPECT_EQ(WrongType->GetInt(), 0);
    // 99999999999 is beyond int32, and the value is clamped at 2147483647 instead of wrapping.
    EXPECT_EQ(TooLarge->GetInt(), 2147483647);
    // Outside ConsoleVariables.ini unknown names are ignored, and commands never run.
    EXPECT_FALSE(Manager().IsNameRegistered(TEXT("ini.Unknown")));
    EXPECT_EQ(CommandRuns, 0);
    ASSERT_NE(Manager().FindConsoleObject(TEXT("ini.Command")), nullptr);
    EXPECT_NE(Manager().FindConsoleObject(TEXT("ini.Command"))->AsCommand(), nullptr);
    // The file went into the cache without being marked changed.
    ASSERT_NE(Cache.FindInCache(FPath("Game.ini")), nullptr);
    // bDirty stays false, so loading the file for settings counts only as a read.
    EXPECT_FALSE(Cache.FindInCache(FPath("Game.ini"))->bDirty);
}

TEST_F(IniConsoleSettingsTest, MissingFileOrSectionChangesNothing) {
    IConsoleVariable* Variable = Manager().RegisterIntVariable(TEXT("ini.Missing"), 4, TEXT(""), 0);
    ConfigTest::WriteBytes(Path("Config/ConsoleVariables.ini"), "[Other]\r\nini.Missing=5\r\nini.NotMade=1\r\n");
    EXPECT_FALSE(ApplyIniConsoleSettings(TEXT("Startup"), FPath("Config/ConsoleVariables.ini"),
                                         EConsoleSetBy::ConsoleVariablesIni));
    // An absent file also returns false, and it is not created as a side effect.
    EXPECT_FALSE(ApplyIniConsoleSettings(TEXT("Startup"), FPath("Config/Absent.ini"), EConsoleSetBy::ConsoleVariablesIni));
    EXPECT_FALSE(ConfigTest::Exists(Path("Config/Absent.ini")));
    EXPECT_EQ(Variable->GetInt(), 4);
    EXPECT_FALSE(Manager().IsNameRegistered(TEXT("ini.NotMade")));

    // With GConfig null nothing can be read, so even a file with the right section gives false and
    // leaves the value at 4.
    GConfig = nullptr;
    ConfigTest::WriteBytes(Path("Config/ConsoleVariables.ini"), "[Startup]\r\nini.Missing=5\r\n");
    EXPECT_FALSE(ApplyIniConsoleSettings(TEXT("Startup"), FPath("Config/ConsoleVariables.ini"),
                                         EConsoleSetBy::ConsoleVariablesIni));
    EXPECT_EQ(Variable->GetInt(), 4);
}

TEST_F(IniConsoleSettingsTest, ConsoleVariablesIniKeepsUnknownNamesForLaterRegistration) {
    IConsoleVariable* Kept = Manager().RegisterIntVariable(TEXT("ini.Kept"), 1, TEXT("Kept"), 0);
    // Passing true keeps the object's state, so the manager still holds it while the name is
    // hidden, and that is how the ini value can reach it.
    Manager().UnregisterConsoleObject(Kept, true);
    int32 CommandRuns = 0;
    Manager().RegisterCommand(TEXT("ini.Command2"), TEXT(""), FConsoleCommandDelegate::CreateLambda([&] { ++CommandRuns; }), 0);
    // ini.Later appears twice, and the placeholder ends with the second value.
    ConfigTest::WriteBytes(Path("Engine/Config/ConsoleVariables.ini"), "[Startup]\r\n"
                                                                       "ini.Later=3\r\n"
                                                                       "ini.Later=4\r\n"
                                                                       "ini.Kept=8\r\n"
                                                                       "ini.Command2=1\r\n");
    EXPECT_TRUE(ApplyIniConsoleSettings(TEXT("Startup"), FPath("Engine/Config/ConsoleVariables.ini"),
                                        EConsoleSetBy::ConsoleVariablesIni));

    // The placeholder holds the last value, hidden from both lookups.
    IConsoleObject* Placeholder = FindAny(TEXT("ini.Later"));
    ASSERT_NE(Placeholder, nullptr);
    // The placeholder's flags join its own and unregistered bits with the set-by level passed to
    // the call.
    EXPECT_EQ(Placeholder->GetFlags(), CF_IniPlaceholder | CF_Unregistered | EConsoleSetBy::ConsoleVariablesIni);
    EXPECT_EQ(Str(Placeholder->GetHelpText()), u"IAmNoRealVariable");
    EXPECT_EQ(Str(Placeholder->AsVariable()->GetString()), u"4");
    EXPECT_EQ(Manager().FindConsoleObject(TEXT("ini.Later")), nullptr);
    EXPECT_EQ(Manager().FindConsoleVariable(TEXT("ini.Later")), nullptr);

    // Registering the real variable takes over the placeholder's value, and the default of 1 is
    // discarded.
    IConsoleVariable* Later = Manager().RegisterIntVariable(TEXT("ini.Later"), 1, TEXT("Real"), 0);
    EXPECT_EQ(Later->GetInt(), 4);
    // Only the set-by level carries over; the placeholder and unregistered bits are gone.
    EXPECT_EQ(Later->GetFlags(), EConsoleSetBy::ConsoleVariablesIni);
    EXPECT_EQ(Manager().FindConsoleVariable(TEXT("ini.Later")), Later);

    // A variable unregistered with its state kept stays the same object: code that still points
    // to it gets it back on re-registration, now holding the ini value.
    EXPECT_EQ(Manager().RegisterIntVariable(TEXT("ini.Kept"), 1, TEXT("Kept"), 0), Kept);
    EXPECT_EQ(Kept->GetInt(), 8);

    // A command's name stays the command's.
    EXPECT_EQ(CommandRuns, 0);
    ASSERT_NE(Manager().FindConsoleObject(TEXT("ini.Command2")), nullptr);
    EXPECT_NE(Manager().FindConsoleObject(TEXT("ini.Command2"))->AsCommand(), nullptr);
}

} // namespace IniConsoleSettingsTests

namespace IniConsoleSettingsTests {

TEST_F(IniConsoleSettingsTest, SectionLinesMapSwitchWordsAndGroupsNameTheirLevel) {
    // Each variable starts at 5 or "x", so any change made by the section is visible.
    IConsoleVariable* On = Manager().RegisterIntVariable(TEXT("ini.sec.On"), 5, TEXT(""), 0);
    IConsoleVariable* Off = Manager().RegisterStringVariable(TEXT("ini.sec.Off"), TEXT("x"), TEXT(""), 0);
    IConsoleVariable* Yes = Manager().RegisterIntVariable(TEXT("ini.sec.Yes"), 5, TEXT(""), 0);
    IConsoleVariable* Plain = Manager().RegisterStringVariable(TEXT("ini.sec.Plain"), TEXT("x"), TEXT(""), 0);
    IConsoleVariable* Restricted = Manager().RegisterIntVariable(TEXT("ini.sec.Restricted"), 5, TEXT(""), CF_Restricted);
    IConsoleVariable* ByConsole = Manager().RegisterIntVariable(TEXT("ini.sec.ByConsole"), 5, TEXT(""), 0);
    ByConsole->Set(TEXT("7"), EConsoleSetBy::Console);
    IConsoleVariable* Grouped = Manager().RegisterIntVariable(TEXT("ini.sec.Grouped"), 5, TEXT(""), 0);

    // Quality@2 and Quality@3 form a group, and the number after '@' selects which section
    // applies.
    ConfigTest::WriteBytes(Path("Scalability.ini"), "[Settings]\r\n"
                                                    "ini.sec.On=On\r\n"
                                                    "ini.sec.Off=oFF\r\n"
                                                    "ini.sec.Yes=yes\r\n"
                                                    "ini.sec.Plain=Onward = 2\r\n"
                                                    "ini.sec.Restricted=1\r\n"
                                                    "ini.sec.ByConsole=1\r\n"
                                                    "ini.sec.Unknown=1\r\n"
                                                    "[Quality@2]\r\nini.sec.Grouped=2\r\n"
                                                    "[Quality@3]\r\nini.sec.Grouped=3\r\n");
    // On and yes become 1 and oFF becomes 0, whatever their case, and a string variable receives
    // that number as text.
    ApplyConsoleVariablesFromIniSection(TEXT("Settings"), FPath("Scalability.ini"), EConsoleSetBy::ProjectSetting);
    EXPECT_EQ(On->GetInt(), 1);
    EXPECT_EQ(Str(Off->GetString()), u"0");
    EXPECT_EQ(Yes->GetInt(), 1);
    // Only the first "=" separates name and value.
    EXPECT_EQ(Str(Plain->GetString()), u"Onward = 2");
    EXPECT_EQ(Str(GetSetByName(Plain->GetFlags())), u"ProjectSetting");
    EXPECT_EQ(Restricted->GetInt(), 5);
    EXPECT_EQ(ByConsole->GetInt(), 7);
    EXPECT_FALSE(Manager().IsNameRegistered(TEXT("ini.sec.Unknown")));

    // Level 2 reads only Quality@2, so Grouped becomes 2 while Quality@3 stays unused.
    ApplyConsoleVariablesFromIniGroup(TEXT("Quality"), 2, FPath("Scalability.ini"), EConsoleSetBy::ProjectSetting);
    EXPECT_EQ(Grouped->GetInt(), 2);
    // There is no Quality@1, no Missing section and no Absent.ini, so these three calls change
    // nothing and Grouped stays 2.
    ApplyConsoleVariablesFromIniGroup(TEXT("Quality"), 1, FPath("Scalability.ini"), EConsoleSetBy::ProjectSetting);
    ApplyConsoleVariablesFromIniSection(TEXT("Missing"), FPath("Scalability.ini"), EConsoleSetBy::ProjectSetting);
    ApplyConsoleVariablesFromIniSection(TEXT("Settings"), FPath("Absent.ini"), EConsoleSetBy::ProjectSetting);
    EXPECT_EQ(Grouped->GetInt(), 2);
}

} // namespace IniConsoleSettingsTests
