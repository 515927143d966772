// The internationalisation singleton: the culture cache, the current culture, the cultures that
// have localisation folders and the start-up choice of the current culture.
#include "FileTestHelpers.h"
#include "Internationalization/BreakIterator.h"
#include "Internationalization/Culture.h"
#include "Internationalization/Internationalization.h"
#include "Misc/CommandLine.h"
#include "Misc/ConfigCacheIni.h"
#include "StringTestPrinters.h"
#include "TextTestHelpers.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace {

FIcuInternationalization& Backend() {
    return FInternationalization::Get()->GetImplementation();
}

std::vector<std::u16string> NamesOf(const TArray<FCulturePtr>& Cultures) {
    std::vector<std::u16string> Names;
    for (const FCulturePtr& Culture : Cultures) Names.push_back(TextU16(Culture->GetName()));
    return Names;
}

TEST(InternationalizationTest, StartsWithTheThreeCultures) {
    FInternationalization* Internationalization = FInternationalization::Get();
    ASSERT_NE(Internationalization, nullptr);
    EXPECT_TRUE(Internationalization->IsInitialized());
    EXPECT_EQ(Internationalization, FInternationalization::Get());
    ASSERT_TRUE(Internationalization->GetInvariantCulture().IsValid());
    EXPECT_EQ(TextU16(Internationalization->GetInvariantCulture()->GetName()), u"en_US_POSIX");
    ASSERT_TRUE(Internationalization->GetDefaultCulture().IsValid());
    EXPECT_TRUE(Internationalization->GetCurrentCulture().IsValid());
    EXPECT_EQ(Internationalization->GetInvariantCulture()->GetLCID(), 0x7Fu); // the invariant locale's identifier
}

TEST(InternationalizationTest, CulturesAreFoundByCanonicalName) {
    EXPECT_EQ(TextU16(CanonicalizeCultureName(FString(u"en-US"))), u"en_US");
    EXPECT_EQ(TextU16(CanonicalizeCultureName(FString(u"EN_us"))), u"en_US");
    EXPECT_EQ(TextU16(CanonicalizeCultureName(FString())), u"");
    // A canonical form longer than any locale name ICU has names nothing.
    const FString TooLong = FString(u"en_US@") + FString::ChrN(80, u'x');
    EXPECT_TRUE(CanonicalizeCultureName(TooLong).IsEmpty());
    EXPECT_FALSE(Backend().FindOrMakeCulture(TooLong, true).IsValid());

    const FCulturePtr Dashed = Backend().FindOrMakeCulture(FString(u"en-US"), false);
    ASSERT_TRUE(Dashed.IsValid());
    EXPECT_EQ(Dashed.Get(), Backend().FindOrMakeCulture(FString(u"EN_us"), false).Get());
    EXPECT_EQ(TextU16(Dashed->GetName()), u"en_US");

    // A name ICU only knows through its default locale: nothing without fallback, a culture of
    // that name with it.
    EXPECT_FALSE(Backend().FindOrMakeCulture(FString(u"qq"), false).IsValid());
    const FCulturePtr Fallback = Backend().FindOrMakeCulture(FString(u"qq"), true);
    ASSERT_TRUE(Fallback.IsValid());
    EXPECT_EQ(TextU16(Fallback->GetName()), u"qq");
    EXPECT_EQ(Fallback.Get(), Backend().FindOrMakeCulture(FString(u"qq"), false).Get()); // cached now

    TArray<FString> Names;
    Backend().GetCultureNames(Names);
    EXPECT_GT(Names.Num(), 100);
    EXPECT_TRUE(Names.Contains(FString(u"de_DE")));
}

TEST(InternationalizationTest, SetCurrentCultureBroadcastsRealChangesOnly) {
    FInternationalization* Internationalization = FInternationalization::Get();
    const FScopedTestCulture English(u"en");
    int32 Broadcasts = 0;
    const FDelegateHandle Handle = Internationalization->OnCultureChanged.AddLambda([&Broadcasts] { ++Broadcasts; });

    EXPECT_TRUE(Internationalization->SetCurrentCulture(FString(u"en")));
    EXPECT_EQ(Broadcasts, 0);
    EXPECT_TRUE(Internationalization->SetCurrentCulture(FString(u"fr-CA")));
    EXPECT_EQ(Broadcasts, 1);
    EXPECT_EQ(TextU16(Internationalization->GetCurrentCulture()->GetName()), u"fr_CA");
    EXPECT_FALSE(Internationalization->SetCurrentCulture(FString(u"zz_Unknown")));
    EXPECT_EQ(Broadcasts, 1);
    EXPECT_EQ(TextU16(Internationalization->GetCurrentCulture()->GetName()), u"fr_CA");

    Internationalization->OnCultureChanged.Remove(Handle);
}

TEST(InternationalizationTest, AvailableCulturesComeFromFolders) {
    FTempFolder Game;
    FTempFolder Engine;
    Game.MakeFolder("en-US");
    Game.MakeFolder("EN_us"); // the same culture in another spelling counts once
    Game.MakeFolder("fr");
    Game.MakeFolder("NotACulture");
    Game.WriteFile("de", "a file, not a folder");
    Engine.MakeFolder("fr");

    TArray<FString> Paths;
    Paths.Add(Game());
    Paths.Add(Engine());
    TArray<FCulturePtr> Cultures;
    FInternationalization::Get()->GetAvailableCultures(Paths, Cultures, false);
    std::vector<std::u16string> Names = NamesOf(Cultures);
    std::sort(Names.begin(), Names.end());
    EXPECT_EQ(Names, (std::vector<std::u16string>{u"en_US", u"fr"}));

    // With derived cultures, every culture whose parent has a folder: fr_CA through fr.
    FInternationalization::Get()->GetAvailableCultures(Paths, Cultures, true);
    Names = NamesOf(Cultures);
    EXPECT_NE(std::find(Names.begin(), Names.end(), u"fr_CA"), Names.end());
    EXPECT_NE(std::find(Names.begin(), Names.end(), u"en_US_POSIX"), Names.end());
    EXPECT_EQ(std::find(Names.begin(), Names.end(), u"de_DE"), Names.end());
}

TEST(InternationalizationTest, DataDirectoryPrefersTheGame) {
    FTempFolder Game;
    FTempFolder Engine;
    Engine.MakeFolder("Internationalization");
    TArray<FString> Content;
    Content.Add(Game());
    Content.Add(Engine() + FString(u"/"));
    EXPECT_EQ(TextU16(FIcuInternationalization::FindDataDirectory(Content)), TextU16(Engine("Internationalization")));
    Game.MakeFolder("Internationalization");
    EXPECT_EQ(TextU16(FIcuInternationalization::FindDataDirectory(Content)), TextU16(Game("Internationalization")));
    TArray<FString> Neither;
    Neither.Add(Game("missing"));
    EXPECT_TRUE(FIcuInternationalization::FindDataDirectory(Neither).IsEmpty());
}

// The start-up choice changes the command line and the process's culture: each case runs in a
// child process.
class InternationalizationStartupDeathTest : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }

    // Runs the start-up choice with the given command line, configured culture (null: none) and
    // culture folders; exits 0 when the current culture then has ExpectedCurrent's name and the
    // engine ini's culture reads ExpectedStored (null: absent).
    static void RunStartup(const TCHAR* CommandLine, const TCHAR* Configured, std::vector<std::string> Folders,
                           const TCHAR* ExpectedCurrent, const TCHAR* ExpectedStored) {
        FTempFolder Localization;
        for (const std::string& Folder : Folders) Localization.MakeFolder(Folder);
        FCommandLine::Set(CommandLine);
        FConfigCacheIni Cache(EConfigCacheKind::InMemory);
        Cache.bReadyForUse = true;
        GConfig = &Cache;
        GEngineIniFile = FString(u"StartupTestEngine.ini");
        GGameIniFile = FString(u"StartupTestGame.ini");
        Cache.SetString(u"Internationalization", u"LocalizationPaths", *Localization(), GGameIniFile);
        if (Configured) Cache.SetString(u"Internationalization", u"Culture", Configured, GEngineIniFile);

        InitializeCultureAndLocalization();

        FString Stored;
        const bool bStored = Cache.GetString(u"Internationalization", u"Culture", Stored, GEngineIniFile);
        const FString Current = FInternationalization::Get()->GetCurrentCulture()->GetName();
        const bool bOk = Current == FString(ExpectedCurrent) &&
                         (ExpectedStored ? (bStored && Stored == FString(ExpectedStored)) : !bStored);
        GConfig = nullptr;
        std::exit(bOk ? 0 : 1);
    }
};

TEST_F(InternationalizationStartupDeathTest, CookingCultureIsStoredOnFirstInstall) {
    EXPECT_EXIT(RunStartup(u"-CULTUREFORCOOKING=de -firstinstall", nullptr, {"de"}, u"de", u"de"),
                ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(RunStartup(u"-CULTUREFORCOOKING=de", nullptr, {"de"}, u"de", nullptr), ::testing::ExitedWithCode(0), "");
}

TEST_F(InternationalizationStartupDeathTest, ParentFoldersServeAndOtherwiseEnglish) {
    // fr_CA stays current when only its parent fr has localisation data.
    EXPECT_EXIT(RunStartup(u"", u"fr-CA", {"fr"}, u"fr_CA", u"fr-CA"), ::testing::ExitedWithCode(0), "");
    // No folder for ja or any parent: English.
    EXPECT_EXIT(RunStartup(u"", u"ja_JP", {"fr"}, u"en", u"ja_JP"), ::testing::ExitedWithCode(0), "");
    // An unknown name: English.
    EXPECT_EXIT(RunStartup(u"", u"qq", {"qq"}, u"en", u"qq"), ::testing::ExitedWithCode(0), "");
}

TEST_F(InternationalizationStartupDeathTest, TearDownEndsIcuAndGetStartsItAgain) {
    EXPECT_EXIT(
        {
            FInternationalization::Get();
            // An iterator lent before the end outlives its ICU iterator: it finds no boundaries.
            const TSharedRef<FBreakIterator> Lent = FBreakIterator::CreateWordBreakIterator();
            Lent->SetText(FString(u"two words"));
            bool bOk = Lent->Next() == 3;
            FInternationalization::TearDown();
            bOk &= Lent->Next() == -1 && Lent->First() == -1;
            FInternationalization* Again = FInternationalization::Get();
            bOk &= Again && Again->IsInitialized() && Again->GetCurrentCulture().IsValid();
            bOk &= FText::AsNumber(1234, nullptr, Again->GetImplementation().FindOrMakeCulture(FString(u"de"), false))
                       .ToString() == FString(u"1.234");
            FInternationalization::TearDown();
            FInternationalization::TearDown(); // nothing left to end
            std::exit(bOk ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
