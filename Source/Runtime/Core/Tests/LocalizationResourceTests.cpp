// Localisation resource files: their format, where a culture's files are found, how the files
// of a culture and its parents are prioritised, and the conflict report.
#include "Internationalization/TextLocalizationManager.h"

#include "Internationalization/Internationalization.h"
#include "Misc/CommandLine.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/Crc.h"
#include "Misc/FileHelper.h"
#include "Misc/LogRedirector.h"
#include "Misc/Paths.h"
#include "Serialization/MemoryReader.h"
#include "Serialization/MemoryWriter.h"

#include "FileTestHelpers.h"
#include "StringTestPrinters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace LocalizationResourceTests {

// One localised entry as MakeLocres writes it; the strings are only read while the bytes are
// built.
struct FRecord {
    const char16_t* Namespace;
    const char16_t* Key;
    uint32 Hash;
    const char16_t* Text;
};

// The bytes of a resource file: one namespace block per record run of the same namespace.
TArray<uint8> MakeLocres(const std::vector<FRecord>& Records) {
    // Groups consecutive records by an exact, case-sensitive namespace comparison. So NS, NS,
    // Other, ns becomes three blocks, and a name that comes back later opens a new block.
    std::vector<std::vector<FRecord>> Blocks;
    for (const FRecord& Record : Records) {
        if (Blocks.empty() || std::u16string(Blocks.back()[0].Namespace) != Record.Namespace) Blocks.emplace_back();
        Blocks.back().push_back(Record);
    }
    TArray<uint8> Bytes;
    FMemoryWriter Writer(Bytes);
    // The layout is a uint32 namespace count, then per block the namespace string and a uint32 key
    // count, then key, uint32 hash and text for each record. No records gives just a count of 0.
    uint32 NamespaceCount = uint32(Blocks.size());
    Writer << NamespaceCount;
    for (const std::vector<FRecord>& Block : Blocks) {
        FString Namespace(Block[0].Namespace);
        Writer.SerializeString(Namespace);
        uint32 KeyCount = uint32(Block.size());
        Writer << KeyCount;
        for (const FRecord& Record : Block) {
            FString Key(Record.Key);
            FString Text(Record.Text);
            uint32 Hash = Record.Hash;
            Writer.SerializeString(Key);
            Writer << Hash;
            Writer.SerializeString(Text);
        }
    }
    return Bytes;
}

// CRC32 of a string, stored as the source hash in the priority and start-up tests.
uint32 Hash(const char16_t* Source) { return FCrc::StringCrc32(Source); }

// Copies the manager's current display string for a namespace and key, looked up with no source
// string.
FString Shown(const char16_t* Namespace, const char16_t* Key) {
    return *FTextLocalizationManager::Get().GetDisplayString(FString(Namespace), FString(Key), nullptr);
}

// Collects the conflict warnings of the log while it exists.
class FWarningCollector : public FOutputDevice {
public:
    // Joins the log redirector on construction and leaves it on destruction, so it collects only
    // while in scope.
    FWarningCollector() { FLogRedirector::Get().AddDevice(this); }
    ~FWarningCollector() override { FLogRedirector::Get().RemoveDevice(this); }
    void Serialize(const TCHAR* Text, EVerbosityLevel::Type Verbosity, const FName&) override {
        // Only this report: the log may hand a new device lines it was still holding.
        const FString Line(Text);
        // Masks off flag bits such as break-on-log before comparing with Warning. It then keeps
        // only the report for the LocRes.Conflict namespace.
        if ((Verbosity & EVerbosityLevel::VerbosityMask) == EVerbosityLevel::Warning &&
            Line.Contains(u"conflicting entries for (Namespace:LocRes.Conflict,", ESearchCase::CaseSensitive)) {
            Lines.Add(Line);
        }
    }
    bool AcceptsAnyThread() const override { return true; }
    TArray<FString> Lines;
};

class LocalizationResourceTest : public ::testing::Test {
protected:
    // Creates every folder on the path before saving. For dir/below/c.locres it makes dir, then
    // dir/below; a name without a slash makes none.
    void Write(const std::string& Relative, const std::vector<FRecord>& Records) {
        const size_t Slash = Relative.rfind('/');
        std::string Folder;
        // Each pass takes the prefix up to the next slash, and Start moves past it. The loop ends
        // once Start is beyond the last slash.
        for (size_t Start = 0; Slash != std::string::npos && Start <= Slash;) {
            const size_t Next = Relative.find('/', Start);
            Folder = Relative.substr(0, Next);
            Temp.MakeFolder(Folder);
            Start = Next + 1;
        }
        ASSERT_TRUE(FFileHelper::SaveBytesToFile(MakeLocres(Records), *Temp(Relative.c_str())));
    }
    // Full paths under the temporary folder, in the order given; the load tests rely on that order
    // for priority.
    TArray<FString> Paths(std::initializer_list<const char*> Relatives) {
        TArray<FString> Result;
        for (const char* Relative : Relatives) Result.Add(Temp(Relative));
        return Result;
    }

    FTempFolder Temp;
};

TEST_F(LocalizationResourceTest, ArchiveFormatAndTruncation) {
    // Three blocks are written: NS, Other and ns. The reader merges NS and ns, keeps both A
    // entries in file order, and finds keys regardless of case. Each entry is tagged with the
    // LocResId passed in.
    const TArray<uint8> Bytes = MakeLocres({{u"NS", u"A", 1, u"one"},
                                            {u"NS", u"A", 1, u"one again"},
                                            {u"Other", u"B", 2, u"two"},
                                            {u"ns", u"C", 3, u"three"}});
    FLocalizationEntryTracker Tracker;
    FMemoryReader Reader(Bytes);
    Tracker.ReadFromArchive(Reader, FString(u"mem"));
    EXPECT_FALSE(Reader.IsError());
    ASSERT_EQ(Tracker.Namespaces.Num(), 2);
    const FLocalizationEntryTracker::FKeyTable& Keys = *Tracker.Namespaces.Find(FString(u"NS"));
    ASSERT_EQ(Keys.Num(), 2) << "namespace blocks of one name in any case join";
    const TArray<FLocalizationEntry>& A = *Keys.Find(FString(u"a"));
    ASSERT_EQ(A.Num(), 2);
    EXPECT_EQ(A[1].LocalizedString, FString(u"one again"));
    EXPECT_EQ(A[0].LocResId, FString(u"mem"));
    EXPECT_EQ(Keys.Find(FString(u"C"))->Last().SourceStringHash, 3u);

    // A file cut inside its last record keeps the records before it and adds no partial entry.
    TArray<uint8> Cut(Bytes.GetData(), Bytes.Num() - 3);
    // Dropping the last 3 bytes cuts inside the text of the ns/C record. The reader flags an
    // error; NS keeps only A and Other keeps B.
    FLocalizationEntryTracker Partial;
    FMemoryReader CutReader(Cut);
    Partial.ReadFromArchive(CutReader, FString(u"cut"));
    EXPECT_TRUE(CutReader.IsError());
    EXPECT_EQ(Partial.Namespaces.Find(FString(u"NS"))->Num(), 1);
    EXPECT_EQ(Partial.Namespaces.Find(FString(u"Other"))->Num(), 1);

    // Counts far beyond the data end the read instead of looping over nothing.
    TArray<uint8> Lying;
    FMemoryWriter Writer(Lying);
    // A namespace count of 0xFFFFFFFF with no bytes after it.
    uint32 Huge = 0xFFFFFFFFu;
    Writer << Huge;
    FLocalizationEntryTracker Nothing;
    FMemoryReader LyingReader(Lying);
    Nothing.ReadFromArchive(LyingReader, FString(u"lying"));
    EXPECT_EQ(Nothing.Namespaces.Num(), 0);

    // No records, so the file is only a zero count.
    const TArray<uint8> Empty = MakeLocres({});
    FLocalizationEntryTracker None;
    FMemoryReader EmptyReader(Empty);
    None.ReadFromArchive(EmptyReader, FString(u"empty"));
    EXPECT_EQ(None.Namespaces.Num(), 0);
}

TEST_F(LocalizationResourceTest, DirectoryReadsOnlyItsOwnLocresFiles) {
    // dir holds two .locres files, a .txt file and a subfolder. Only the two top-level .locres
    // files are read, and each entry's LocResId is the full file path.
    Write("dir/a.locres", {{u"LocRes.Dir", u"A", 1, u"a"}});
    Write("dir/b.locres", {{u"LocRes.Dir", u"B", 1, u"b"}});
    Write("dir/notes.txt", {{u"LocRes.Dir", u"C", 1, u"c"}});
    Write("dir/below/c.locres", {{u"LocRes.Dir", u"D", 1, u"d"}});
    FLocalizationEntryTracker Tracker;
    Tracker.ReadFromDirectory(Temp("dir"));
    const FLocalizationEntryTracker::FKeyTable& Keys = *Tracker.Namespaces.Find(FString(u"LocRes.Dir"));
    EXPECT_EQ(Keys.Num(), 2);
    EXPECT_EQ(Keys.Find(FString(u"A"))->Last().LocResId, Temp("dir/a.locres"));
    // A file that does not exist makes ReadFromFile return false.
    EXPECT_FALSE(Tracker.ReadFromFile(Temp("dir/missing.locres")));
}

TEST_F(LocalizationResourceTest, MostSpecificCultureAndFirstPathWin) {
    // Loads en-US with game listed before engine. For Both, game's en-US folder beats its en
    // folder, and game beats engine. The en folder still supplies OnlyEn. The engine's en_US
    // folder is found and supplies EngineOnly.
    Write("game/en/game.locres", {{u"LocRes.Prio", u"Both", Hash(u"Both"), u"game en"},
                                  {u"LocRes.Prio", u"OnlyEn", Hash(u"OnlyEn"), u"only en"}});
    // A folder named in another form of the culture's name is found.
    Write("game/en-US/game.locres", {{u"LocRes.Prio", u"Both", Hash(u"Both"), u"game en-US"}});
    Write("engine/en_US/engine.locres", {{u"LocRes.Prio", u"Both", Hash(u"Both"), u"engine en-US"},
                                         {u"LocRes.Prio", u"EngineOnly", Hash(u"EngineOnly"), u"engine"}});
    FTextLocalizationManager& Manager = FTextLocalizationManager::Get();
    const int32 Before = Manager.GetTextRevision();
    // One load raises the text revision by exactly one.
    Manager.LoadLocalizationResources(FString(u"en-US"), Paths({"game", "engine"}));
    EXPECT_EQ(Manager.GetTextRevision(), Before + 1);
    EXPECT_EQ(Shown(u"LocRes.Prio", u"Both"), FString(u"game en-US"));
    EXPECT_EQ(Shown(u"LocRes.Prio", u"OnlyEn"), FString(u"only en"));
    EXPECT_EQ(Shown(u"LocRes.Prio", u"EngineOnly"), FString(u"engine"));
}

TEST_F(LocalizationResourceTest, ConflictsAreReportedWithEveryEntry) {
    // Diff differs between the files in hash and text, Same repeats identically, and Case differs
    // only in the letter case of its text. Only Diff is reported: one warning lists each entry
    // with its file in path order. The hash 0xFFFFFFFE prints as signed, -2.
    Write("game/fr/game.locres", {{u"LocRes.Conflict", u"Diff", 5, u"Jeu"},
                                  {u"LocRes.Conflict", u"Same", 7, u"Pareil"},
                                  {u"LocRes.Conflict", u"Same", 7, u"Pareil"},
                                  {u"LocRes.Conflict", u"Case", 9, u"Casse"}});
    Write("engine/fr/engine.locres", {{u"LocRes.Conflict", u"Diff", 0xFFFFFFFEu, u"Moteur"},
                                      {u"LocRes.Conflict", u"Case", 9, u"CASSE"}});
    // Created before the load, so the warning is caught while the load runs.
    FWarningCollector Warnings;
    FTextLocalizationManager::Get().LoadLocalizationResources(FString(u"fr"), Paths({"game", "engine"}));
    ASSERT_EQ(Warnings.Lines.Num(), 1);
    const FString Expected = FString::Printf(
        u"Loaded localization resources contain conflicting entries for (Namespace:LocRes.Conflict, Key:Diff):\n"
        u"Localization Resource: (%s) Source String Hash: (5) Localized String: (Jeu)\n"
        u"Localization Resource: (%s) Source String Hash: (-2) Localized String: (Moteur)",
        *Temp("game/fr/game.locres"), *Temp("engine/fr/engine.locres"));
    EXPECT_TRUE(Warnings.Lines[0].Contains(*Expected, ESearchCase::CaseSensitive)) << ToUtf8ForTest(*Warnings.Lines[0]);
}

TEST_F(LocalizationResourceTest, UnknownCultureLoadsNothingAndEmptyFoldersStillUpdate) {
    // An unknown culture loads nothing and leaves the revision as it was. A known culture with no
    // matching folders, even with a missing path, still bumps it by one.
    Write("game/en/game.locres", {{u"LocRes.Unknown", u"K", 1, u"x"}});
    FTextLocalizationManager& Manager = FTextLocalizationManager::Get();
    const int32 Before = Manager.GetTextRevision();
    Manager.LoadLocalizationResources(FString(u"zz-Nowhere"), Paths({"game"}));
    EXPECT_EQ(Manager.GetTextRevision(), Before);
    Manager.LoadLocalizationResources(FString(u"de"), Paths({"game", "missing"}));
    EXPECT_EQ(Manager.GetTextRevision(), Before + 1);
}

// Start-up and culture changes swap the process's culture and initialise the manager for good:
// the story runs in a child process.
void CheckStartupAndCultureChanges() {
    // French and German folders under game and engine. For French, game holds K and engine holds K
    // and E; for German, engine holds only E.
    FTempFolder Temp;
    for (const char* Folder : {"game", "game/fr", "game/de", "engine", "engine/fr", "engine/de"}) Temp.MakeFolder(Folder);
    const uint32 SourceHash = Hash(u"Key source");
    auto Save = [&Temp](const char* Relative, const std::vector<FRecord>& Records) {
        EXPECT_TRUE(FFileHelper::SaveBytesToFile(MakeLocres(Records), *Temp(Relative)));
    };
    Save("game/fr/g.locres", {{u"LocRes.Start", u"K", SourceHash, u"jeu"}});
    Save("engine/fr/e.locres", {{u"LocRes.Start", u"K", SourceHash, u"moteur"}, {u"LocRes.Start", u"E", 0, u"moteur seul"}});
    Save("game/de/g.locres", {{u"LocRes.Start", u"K", SourceHash, u"Spiel"}});
    Save("engine/de/e.locres", {{u"LocRes.Start", u"E", 0, u"nur Motor"}});

    // Sets an empty command line and installs an in-memory config as GConfig. The config names one
    // localisation path in each ini and the culture fr in the engine ini.
    FCommandLine::Set(u"");
    FConfigCacheIni Cache(EConfigCacheKind::InMemory);
    Cache.bReadyForUse = true;
    GConfig = &Cache;
    GEngineIniFile = FString(u"LocResTestEngine.ini");
    GGameIniFile = FString(u"LocResTestGame.ini");
    Cache.SetString(u"Internationalization", u"LocalizationPaths", *Temp("game"), GGameIniFile);
    Cache.SetString(u"Internationalization", u"LocalizationPaths", *Temp("engine"), GEngineIniFile);
    Cache.SetString(u"Internationalization", u"Culture", u"fr", GEngineIniFile);

    FTextLocalizationManager& Manager = FTextLocalizationManager::Get();
    const FString Source(u"Key source");
    // Taken before start-up, with the source text whose CRC the records store. The checks below
    // follow this same object as resources load.
    const FTextDisplayStringRef Shared = Manager.GetDisplayString(FString(u"LocRes.Start"), FString(u"K"), &Source);

    // Start-up runs in this order. Afterwards the manager reports itself initialised and the fr
    // resources are in.
    StartTextLocalization();
    InitializeCultureAndLocalization();
    EXPECT_TRUE(Manager.IsInitialized());
    EXPECT_EQ(*Shared, FString(u"jeu")) << "the game's resources join the engine's at the end of start-up";
    EXPECT_EQ(Shown(u"LocRes.Start", u"E"), FString(u"moteur seul"));

    const int32 Before = Manager.GetTextRevision();
    // Switching to de reloads: the revision goes up by one, Shared now shows the game's Spiel, and
    // E shows the engine's German text.
    EXPECT_TRUE(FInternationalization::Get()->SetCurrentCulture(FString(u"de")));
    EXPECT_EQ(Manager.GetTextRevision(), Before + 1);
    EXPECT_EQ(*Shared, FString(u"Spiel")) << "the same string object follows the culture";
    EXPECT_EQ(Shown(u"LocRes.Start", u"E"), FString(u"nur Motor"));
    // Cleared before Cache, a local, goes out of scope, so GConfig is not left pointing at a
    // destroyed object.
    GConfig = nullptr;
}

TEST(LocalizationResourceDeathTest, StartupAndCultureChangesLoadTheCurrentCulture) {
    // In threadsafe style the child re-runs the test binary. It ends through std::_Exit with 1 if
    // any expectation in it failed, otherwise 0, and the parent expects 0.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            CheckStartupAndCultureChanges();
            std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(LocalizationPathsTest, DefaultsBeforeTheConfigurationIsReady) {
    // Saved and restored around the checks. With no config, there are no game paths, while engine
    // and tooltip paths each have one fixed relative default.
    FConfigCacheIni* const Saved = GConfig;
    GConfig = nullptr;
    EXPECT_EQ(FPaths::GetGameLocalizationPaths().Num(), 0);
    ASSERT_EQ(FPaths::GetEngineLocalizationPaths().Num(), 1);
    EXPECT_EQ(FPaths::GetEngineLocalizationPaths()[0], FString(u"../../../Engine/Content/Localization/Engine"));
    ASSERT_EQ(FPaths::GetToolTipLocalizationPaths().Num(), 1);
    EXPECT_EQ(FPaths::GetToolTipLocalizationPaths()[0], FString(u"../../../Engine/Content/Localization/ToolTips"));
    GConfig = Saved;
}

} // namespace LocalizationResourceTests
