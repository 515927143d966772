/*
 * Checks how FURL parses, merges, prints and serializes URLs, and how its defaults are read from
 * configuration. Each test gets a fresh per-process content folder, mounted as the package root
 * "/UrlTest/" and holding a one-byte Maps/Arena.umap, so that short map names have something to
 * resolve to. The in-memory Config member is built with the fixture, before SetUp runs. SetUp can
 * therefore call StaticExit and then StaticInit to reload the URL defaults from this fixture's
 * sections instead of keeping another test's defaults. TearDown releases the defaults before it
 * deletes the folder.
 */
#include "World/URL.h"

#include "EngineObjectSystemForTests.h"
#include "InMemoryConfigForTests.h"
#include "HAL/FileManager.h"
#include "Misc/CommandLine.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/PackageName.h"
#include "Serialization/MemoryReader.h"
#include "Serialization/MemoryWriter.h"
#include "UObject/Class.h"
#include "UObject/NameTypes.h"
#include "../../../Core/Tests/StringTestPrinters.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// Each byte becomes one TCHAR, so the converted path matches the original only while the path is
// plain ASCII.
FString FromStd(const std::string& Text) {
    FString Out;
    for (char Char : Text) Out.AppendChar(TCHAR(Char));
    return Out;
}

// An in-memory configuration with the URL defaults, a saved options section and a content root
// "/UrlTest/" on disk holding Maps/Arena.umap; the URL defaults are loaded from it afresh.
class URLTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id in the folder name keeps test processes that run at the same time from
        // sharing or deleting each other's content.
        Content = std::filesystem::temp_directory_path() / ("fw-urltest-" + std::to_string(getpid()));
        std::filesystem::create_directories(Content / "Maps");
        // Only the file's existence matters: the short-name cases ("Arena" resolving to
        // /UrlTest/Maps/Arena) find it, while "Missing" finds nothing.
        FArchive* Writer = GetFileManager().CreateFileWriter(*FromStd((Content / "Maps" / "Arena.umap").string()));
        ASSERT_NE(Writer, nullptr);
        uint8 Byte = 1;
        *Writer << Byte;
        // Deleting the writer closes the file, so it is on disk before any parse searches the
        // content roots.
        delete Writer;
        // Both the package root and the directory end in a slash, so "/UrlTest/Maps/Arena" maps
        // onto Content/Maps/Arena.
        FPackageName::AddMountPoint(u"/UrlTest/", FromStd(Content.string() + "/"));

        // Without StaticExit first, defaults loaded by an earlier test could stay in place.
        FURL::StaticExit();
        FURL::StaticInit();
    }
    void TearDown() override {
        // Ends with the defaults unloaded, so the next test's SetUp starts from the same state.
        FURL::StaticExit();
        std::filesystem::remove_all(Content);
    }

    // With no base URL and absolute travel, nothing is inherited, so every field comes from the
    // text or the defaults.
    static FURL Parse(const TCHAR* Text) { return FURL(nullptr, Text, TRAVEL_Absolute); }

    // The engine section supplies the default protocol "vortan" and port 7777, which all parse
    // cases expect, plus GameDefaultMap, the map given to URLs that name none. The game section is
    // the saved options that LoadURLConfig and the minus option read and change.
    FInMemoryConfigForTests Config{u"UrlTestEngine.ini",
                                   u"[URL]\nProtocol=vortan\nName=Player\nHost=\nPortal=\nSaveExt=sav\nPort=7777\n"
                                   u"[/Script/EngineSettings.GameMapsSettings]\nGameDefaultMap=/UrlTest/Maps/Entry\n",
                                   u"UrlTestGame.ini", u"[DefaultPlayer]\nName=Saved\nTeam=Red\n"};
    std::filesystem::path Content;
};

FString JoinedOptions(const FURL& Url) { return FString::Join(Url.Op, u"|"); }

} // namespace

TEST_F(URLTest, DefaultsComeFromTheUrlSectionAndRestartAfterExit) {
    const FUrlDefaults& Defaults = FURL::GetDefaults();
    EXPECT_TRUE(FURL::AreDefaultsLoaded());
    EXPECT_EQ(Defaults.Protocol, FString(u"vortan"));
    EXPECT_EQ(Defaults.Name, FString(u"Player"));
    EXPECT_EQ(Defaults.SaveExt, FString(u"sav"));
    EXPECT_EQ(Defaults.Port, 7777);

    // The local-file form copies the defaults without loading them.
    FURL::StaticExit();
    EXPECT_FALSE(FURL::AreDefaultsLoaded());
    // Only the base name is kept, without folders or extension. Protocol and port stay empty and
    // zero because this form does not load the unloaded defaults.
    const FURL Unloaded(u"/Somewhere/Maps/Cellar.umap");
    EXPECT_EQ(Unloaded.Map, FString(u"Cellar"));
    EXPECT_TRUE(Unloaded.Protocol.IsEmpty());
    EXPECT_EQ(Unloaded.Port, 0);

    // The first parse loads them.
    Config.SetString(u"URL", u"Port", u"not a number", GEngineIni);
    // Parsing calls for the defaults, so they are reloaded here and pick up the port just changed
    // in the config.
    const FURL Parsed = Parse(u"/Game/Maps/Arena");
    EXPECT_TRUE(FURL::AreDefaultsLoaded());
    EXPECT_EQ(Parsed.Protocol, FString(u"vortan"));
    // A configured port that is not a number reads as 0 rather than falling back to 7777.
    EXPECT_EQ(Parsed.Port, 0);
    // A default-constructed URL takes GameDefaultMap from the game maps section and counts as
    // valid.
    const FURL Default;
    EXPECT_EQ(Default.Map, FString(u"/UrlTest/Maps/Entry"));
    EXPECT_EQ(Default.Valid, 1);
}

TEST_F(URLTest, CommandLinePortWinsOverTheConfiguredPort) {
    // The previous command line is saved and put back at the end, because the command line is
    // process-wide and later tests would otherwise see "-Port=7790".
    const FString Previous = FCommandLine::IsInitialized() ? FString(FCommandLine::Get()) : FString();
    FCommandLine::Set(u"Arena -Port=7790");
    // The defaults are already loaded from SetUp, so this shows that a second StaticInit reads
    // them again and lets the command-line port replace the configured 7777.
    FURL::StaticInit();
    EXPECT_EQ(FURL::GetDefaults().Port, 7790);
    FCommandLine::Set(*Previous);
}

TEST_F(URLTest, ParsesTheAddressForms) {
    struct FCase {
        const TCHAR* Text;
        const TCHAR* Protocol;
        const TCHAR* Host;
        int32 Port;
        const TCHAR* Map;
        const TCHAR* Options;
        const TCHAR* Portal;
    };
    const FCase Cases[] = {
        {u"/Game/Maps/Arena?Name=Ann?Listen#Start", u"vortan", u"", 7777, u"/Game/Maps/Arena", u"Name=Ann|Listen", u"Start"},
        {u"   /Game/Maps/Arena", u"vortan", u"", 7777, u"/Game/Maps/Arena", u"", u""},
        {u"", u"vortan", u"", 7777, u"/UrlTest/Maps/Entry", u"", u""},
        {u"10.0.0.5:7778//Game/Maps/Arena", u"vortan", u"10.0.0.5", 7778, u"/Game/Maps/Arena", u"", u""},
        {u"10.0.0.5", u"vortan", u"10.0.0.5", 7777, u"/UrlTest/Maps/Entry", u"", u""},
        {u"vortan://10.0.0.5:7778//Game/Maps/Arena?Game=Duel", u"vortan", u"10.0.0.5", 7778, u"/Game/Maps/Arena", u"Game=Duel", u""},
        // Another protocol names no default map.
        {u"relay://host.example/", u"relay", u"host.example", 7777, u"", u"", u""},
        {u"[::1]:7778", u"vortan", u"::1", 7778, u"/UrlTest/Maps/Entry", u"", u""},
        {u"[fe80::2]//Game/Maps/Arena", u"vortan", u"fe80::2", 7777, u"/Game/Maps/Arena", u"", u""},
        // A short name is searched for as a map package under the content roots.
        {u"Arena?Listen", u"vortan", u"", 7777, u"/UrlTest/Maps/Arena", u"Listen", u""},
        {u"10.0.0.5/Arena", u"vortan", u"10.0.0.5", 7777, u"/UrlTest/Maps/Arena", u"", u""},
        // Only a whole extension word makes a file name: this is a host, then a short name.
        {u"Arena.umapx/Arena", u"vortan", u"Arena.umapx", 7777, u"/UrlTest/Maps/Arena", u"", u""},
        // Local files: a drive letter, or a rooted path that is no package name (".." included).
        {u"C:\\Maps\\Arena.umap", u"vortan", u"", 7777, u"C:\\Maps\\Arena.umap", u"", u""},
        {u"/Game/../../etc/passwd#Start", u"vortan", u"", 7777, u"/Game/../../etc/passwd", u"", u""},
        // Ports: the digits after the colon, none giving 0, too many giving the largest.
        {u"10.0.0.5:abc//Game/M", u"vortan", u"10.0.0.5", 0, u"/Game/M", u"", u""},
        {u"10.0.0.5:99999999999//Game/M", u"vortan", u"10.0.0.5", 2147483647, u"/Game/M", u"", u""},
        {u"10.0.0.5:?Listen", u"vortan", u"10.0.0.5", 0, u"/UrlTest/Maps/Entry", u"Listen", u""},
        // Marks: empty segments count, the later portal wins, a portal may come before options.
        {u"/Game/M?", u"vortan", u"", 7777, u"/Game/M", u"", u""},
        {u"/Game/M??A", u"vortan", u"", 7777, u"/Game/M", u"|A", u""},
        {u"/Game/M#One#Two", u"vortan", u"", 7777, u"/Game/M", u"", u"Two"},
        {u"/Game/M#Start?A=1?a=2", u"vortan", u"", 7777, u"/Game/M", u"a=2", u"Start"},
        {u"?Listen", u"vortan", u"", 7777, u"/UrlTest/Maps/Entry", u"Listen", u""},
        // Brackets in the wrong order give an empty host rather than reading outside the text.
        {u"][:5", u"vortan", u"", 5, u"/UrlTest/Maps/Entry", u"", u""},
        {u"/Game/Ma\x01p", u"vortan", u"", 7777, u"/Game/Ma\x01p", u"", u""},
    };
    for (const FCase& Case : Cases) {
        const FURL Url = Parse(Case.Text);
        // The input text, as UTF-8, names the failing case in each message.
        const std::string Label = ToUtf8ForTest(Case.Text);
        EXPECT_EQ(Url.Valid, 1) << Label;
        EXPECT_EQ(Url.Protocol, FString(Case.Protocol)) << Label;
        EXPECT_EQ(Url.Host, FString(Case.Host)) << Label;
        EXPECT_EQ(Url.Port, Case.Port) << Label;
        // FString's == ignores case, so a case-sensitive Equals is needed to catch a map whose
        // case was changed, for instance by the short-name search.
        EXPECT_TRUE(Url.Map.Equals(Case.Map, ESearchCase::CaseSensitive)) << Label << " gave " << ToUtf8ForTest(*Url.Map);
        EXPECT_EQ(JoinedOptions(Url), FString(Case.Options)) << Label;
        EXPECT_EQ(Url.Portal, FString(Case.Portal)) << Label;
    }
}

TEST_F(URLTest, RejectsMapsThatCannotBeFoundOrNamedAsTheDefaultUrl) {
    const std::u16string Overlong(100000, u'a');
    const TCHAR* const Cases[] = {
        u"Missing",
        u"Level.umap",    // the map extension makes it a file name, and "." is no name character
        u"Replay.demo",
        u"Slot1.sav",
        u"Game/Maps/Arena",
        u"10.0.0.5/Game/Maps/Arena",
        u"Ar\tena",
        u"Ar\x01ena",
        u"x\"y",
        Overlong.c_str(),
    };
    // A rejected URL must match a default-constructed one in every compared field, so that one
    // serves as the reference.
    const FURL Default;
    for (const TCHAR* Text : Cases) {
        const FURL Url = Parse(Text);
        // The label is cut to 40 characters so the 100000-character case does not flood the
        // failure output.
        const std::string Label = ToUtf8ForTest(Text).substr(0, 40);
        EXPECT_EQ(Url.Valid, 0) << Label;
        EXPECT_TRUE(Url == Default) << Label;
        // Options and portal are checked on their own, since the equality test may not cover them.
        EXPECT_TRUE(Url.Op.Num() == 0 && Url.Portal.IsEmpty()) << Label;
    }
}

TEST_F(URLTest, OptionMarksInsideProtocolHostOrPortalRejectTheUrl) {
    // Base starts valid. Its host and portal are then given the option and portal marks, which a
    // parsed URL could not contain.
    FURL Base = Parse(u"/Game/Maps/Arena");
    Base.Host = u"bad?host";
    // Relative travel keeps the base host, so the '?' inside it makes the result invalid.
    EXPECT_EQ(FURL(&Base, u"?Listen", TRAVEL_Relative).Valid, 0);
    Base.Host.Empty();
    Base.Portal = u"Gate#2";
    EXPECT_EQ(FURL(&Base, u"?Listen", TRAVEL_Relative).Valid, 0);
    // Partial travel does not keep the base portal (the Partial case in the next test shows this),
    // so "Gate#2" never reaches the result and the URL stays valid.
    EXPECT_EQ(FURL(&Base, u"?Listen", TRAVEL_Partial).Valid, 1);
}

TEST_F(URLTest, TravelTypesTakeWhatTheyKeepFromTheBase) {
    const FURL Base = Parse(u"10.0.0.5:7000//Game/Maps/Arena?Name=Ann?Team=Red#Gate");
    ASSERT_EQ(Base.Valid, 1);

    const FURL Relative(&Base, u"?Listen", TRAVEL_Relative);
    EXPECT_EQ(Relative.Host, FString(u"10.0.0.5"));
    EXPECT_EQ(Relative.Port, 7000);
    EXPECT_EQ(Relative.Map, FString(u"/Game/Maps/Arena"));
    EXPECT_EQ(Relative.Portal, FString(u"Gate"));
    // Relative travel keeps host, port, map and portal, and adds the new option after the base
    // options.
    EXPECT_EQ(JoinedOptions(Relative), FString(u"Name=Ann|Team=Red|Listen"));

    const FURL Partial(&Base, u"/Game/Maps/Yard?name=Bob", TRAVEL_Partial);
    EXPECT_TRUE(Partial.Host.IsEmpty());
    EXPECT_EQ(Partial.Port, 7777);
    EXPECT_EQ(Partial.Map, FString(u"/Game/Maps/Yard"));
    EXPECT_TRUE(Partial.Portal.IsEmpty());
    // Partial travel drops host, port and portal back to the defaults. "name=Bob" replaces
    // Name=Ann even though the case differs and goes first, and the untouched Team=Red follows.
    EXPECT_EQ(JoinedOptions(Partial), FString(u"name=Bob|Team=Red"));

    const FURL Absolute(&Base, u"/Game/Maps/Yard", TRAVEL_Absolute);
    // Absolute travel keeps no base options at all.
    EXPECT_EQ(Absolute.Op.Num(), 0);
}

TEST_F(URLTest, OptionsReplaceByKeyAndAnswerByMatch) {
    FURL Url = Parse(u"/Game/M?Name=Ann?Listen?NameTag=1");
    Url.AddOption(u"name=Bob");
    Url.AddOption(u"Listen=0");
    Url.AddOption(u"Spectator");
    // A new option with the same key, compared without case, replaces the old one in place:
    // "name=Bob" takes slot 0 and "Listen=0" takes Listen's slot. "NameTag=1" is not replaced by
    // "name", and "Spectator" is new, so it goes at the end.
    EXPECT_EQ(JoinedOptions(Url), FString(u"name=Bob|Listen=0|NameTag=1|Spectator"));

    struct FCase {
        const TCHAR* Match;
        const TCHAR* Expected;  // null: not found (the default answer)
    };
    // The match must be a whole key ending at '=' or at the end of the option, compared without
    // case. "Name" returns the rest, "=Bob", while "Nam" finds nothing. "Spectator" returns an
    // empty string, which is not null, and an empty match finds nothing.
    const FCase Cases[] = {
        {u"Name", u"=Bob"}, {u"NAME=", u"Bob"}, {u"Nam", nullptr}, {u"Spectator", u""},
        {u"NameTag=", u"1"}, {u"", nullptr}, {u"Missing", nullptr},
    };
    for (const FCase& Case : Cases) {
        const TCHAR* Found = Url.GetOption(Case.Match, nullptr);
        const std::string Label = ToUtf8ForTest(Case.Match);
        if (!Case.Expected) {
            EXPECT_EQ(Found, nullptr) << Label;
            EXPECT_FALSE(Url.HasOption(Case.Match)) << Label;
        } else {
            ASSERT_NE(Found, nullptr) << Label;
            EXPECT_EQ(FString(Found), FString(Case.Expected)) << Label;
            EXPECT_TRUE(Url.HasOption(Case.Match)) << Label;
        }
    }
    EXPECT_EQ(FString(Url.GetOption(u"Missing=", u"fallback")), FString(u"fallback"));
    // A null match returns the default rather than being compared with the options.
    EXPECT_EQ(Url.GetOption(nullptr, u"fallback"), FString(u"fallback"));
}

TEST_F(URLTest, MinusOptionRemovesTheKeyFromTheUrlAndTheSavedSection) {
    FURL Base = Parse(u"/Game/M?Name=Ann?NameTag=1?Team=Blue");
    // Removal matches by key prefix without case, so "-name" removes both Name=Ann and NameTag=1.
    // Only Team=Blue is left, and Name is also removed from the saved DefaultPlayer section while
    // Team stays.
    const FURL Url(&Base, u"?-name", TRAVEL_Partial);
    EXPECT_EQ(JoinedOptions(Url), FString(u"Team=Blue"));
    FString Saved;
    EXPECT_FALSE(Config.GetString(u"DefaultPlayer", u"Name", Saved, GGameIni));
    EXPECT_TRUE(Config.GetString(u"DefaultPlayer", u"Team", Saved, GGameIni));

    // A key no option begins with touches nothing; a null key is ignored.
    Base.RemoveOption(u"Teams");
    Base.RemoveOption(nullptr);
    // Base itself is unchanged by the derived URL and by the two no-op removals, so it still has 3
    // options.
    EXPECT_EQ(Base.Op.Num(), 3);
    EXPECT_TRUE(Config.GetString(u"DefaultPlayer", u"Team", Saved, GGameIni));
    // Hostile keys do not grow the name table, and a missing section changes nothing.
    FURL Other = Parse(u"/Game/M?Zqxwv7Key=1");
    Other.RemoveOption(u"Zqxwv7Key");
    EXPECT_EQ(Other.Op.Num(), 0);
    // Looking the key up with Find rather than Add shows that removing the option did not enter it
    // into the name table.
    EXPECT_TRUE(FName(u"Zqxwv7Key", ENameFindMode::Find).IsNone());
    Base.RemoveOption(u"Team", u"NoSuchSection");
    // The option is removed from the URL even though the section does not exist.
    EXPECT_EQ(Base.Op.Num(), 2);
}

TEST_F(URLTest, SavedOptionsReplaceOptionsOfTheSameKey) {
    FURL Url = Parse(u"/Game/M?name=Ann?Listen");
    Url.LoadURLConfig(u"DefaultPlayer");
    // The saved Name=Saved replaces name=Ann in its slot, written with the saved key's case.
    // Team=Red has no match in the URL, so it is appended after Listen.
    EXPECT_EQ(JoinedOptions(Url), FString(u"Name=Saved|Listen|Team=Red"));
    Url.LoadURLConfig(u"NoSuchSection");
    EXPECT_EQ(Url.Op.Num(), 3);
}

TEST_F(URLTest, PrintsWhatDiffersFromTheDefaultsAndParsesBackTheSame) {
    struct FCase {
        const TCHAR* Text;
        const TCHAR* Printed;
        const TCHAR* FullyQualified;
    };
    const FCase Cases[] = {
        {u"/Game/Maps/Arena", u"/Game/Maps/Arena", u"vortan:/Game/Maps/Arena"},
        {u"/Game/Maps/Arena?Listen#Start", u"/Game/Maps/Arena?Listen#Start", u"vortan:/Game/Maps/Arena?Listen#Start"},
        {u"10.0.0.5:7778//Game/Maps/Arena", u"10.0.0.5:7778//Game/Maps/Arena", u"vortan://10.0.0.5:7778//Game/Maps/Arena"},
        {u"10.0.0.5//Game/Maps/Arena?Name=Ann", u"10.0.0.5//Game/Maps/Arena?Name=Ann", u"vortan://10.0.0.5//Game/Maps/Arena?Name=Ann"},
        {u"relay://host.example:80/", u"relay://host.example:80/", u"relay://host.example:80/"},
        {u"[::1]:7778", u"::1:7778//UrlTest/Maps/Entry", u"vortan://::1:7778//UrlTest/Maps/Entry"},
    };
    for (const FCase& Case : Cases) {
        const FURL Url = Parse(Case.Text);
        const std::string Label = ToUtf8ForTest(Case.Text);
        EXPECT_EQ(Url.ToString(), FString(Case.Printed)) << Label;
        EXPECT_EQ(Url.ToString(true), FString(Case.FullyQualified)) << Label;
        // Bracketless IPv6 hosts do not survive printing; every other form does.
        if (Url.Host.Contains(u":")) continue;
        EXPECT_TRUE(Parse(*Url.ToString()) == Url) << Label;
        EXPECT_TRUE(Parse(*Url.ToString(true)) == Url) << Label;
    }
    FURL Local = Parse(u"/Game/Maps/Arena");
    // A URL with the default protocol is internal, and it is local-internal only while its host is
    // empty.
    EXPECT_TRUE(Local.IsInternal() && Local.IsLocalInternal());
    Local.Host = u"10.0.0.5";
    EXPECT_TRUE(Local.IsInternal() && !Local.IsLocalInternal());
    EXPECT_FALSE(Parse(u"relay://host.example/").IsInternal());
}

TEST_F(URLTest, ArchiveRoundTripKeepsTheRecord) {
    FURL Url = Parse(u"10.0.0.5:7778//Game/Maps/Arena?Name=Ann?Listen#Start");
    // A valid flag of 0 shows that the archive carries Valid itself rather than recomputing it
    // from the fields.
    Url.Valid = 0;
    TArray<uint8> Bytes;
    FMemoryWriter Writer(Bytes);
    Writer << Url;
    // Loaded starts from a different map, so a field the archive failed to overwrite would show up
    // as a mismatch.
    FURL Loaded(u"Other");
    FMemoryReader Reader(Bytes);
    Reader << Loaded;
    EXPECT_TRUE(Loaded == Url);
    EXPECT_EQ(Loaded.Valid, 0);
    EXPECT_TRUE(Loaded.Map.Equals(Url.Map, ESearchCase::CaseSensitive));
}

TEST(URLReflection, IsTheStructUrlOfTheEnginePackageWithItsFieldsInOrder) {
    // The object system must be running before the reflected struct for FURL can be looked up.
    StartObjectSystemForEngineTests();
    UScriptStruct* Struct = TNativeStructOf<FURL>::Get();
    ASSERT_NE(Struct, nullptr);
    EXPECT_EQ(Struct->GetPathString(), FString(u"/Script/Engine.URL"));
    EXPECT_EQ(Struct->StructSize, int32(sizeof(FURL)));
    FString Fields;
    for (UField* Field = Struct->Children; Field; Field = Field->Next) Fields += Field->GetFName().ToString() + u" ";
    // Reflected fields are listed in declaration order, RedirectURL included, each followed by a
    // space.
    EXPECT_EQ(Fields, FString(u"Protocol Host Port Map RedirectURL Op Portal Valid "));
}
