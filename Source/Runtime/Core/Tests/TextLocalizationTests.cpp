/*
 * Checks the process-wide localization manager: looking up display strings by namespace and key,
 * resetting an entry when its source changes, which culture of a load wins, revision broadcasts,
 * FText::FindText, and behaviour before and after initialisation. Loads are built with FTextLoad,
 * whose entries carry a culture index, namespace, key, source hash and translated text, and each
 * Apply advances the text revision. A looked-up display string is shared and updated in place by
 * later loads while it stays registered. The initialisation story runs in a death-test child
 * process.
 */
#include "Internationalization/Text.h"
#include "Internationalization/TextLocalizationManager.h"
#include "Misc/Crc.h"
#include "StringTestPrinters.h"
#include "TextTestHelpers.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// The manager is one process-wide table that only grows and is initialised once, so each test
// uses namespaces of its own, and the story around initialisation runs in a child process (the
// text tests of this program rely on registration, which initialisation ends).

FTextDisplayStringRef Lookup(const TCHAR* Namespace, const TCHAR* Key, const TCHAR* Source) {
    // A null source stays null rather than becoming an empty string, so tests can tell a lookup
    // with no source from one with an empty source.
    const FString SourceString(Source ? Source : u"");
    return FTextLocalizationManager::Get().GetDisplayString(FString(Namespace), FString(Key), Source ? &SourceString : nullptr);
}

TEST(TextLocalizationTest, EmptyNamespaceAndKeyAreNeverRegistered) {
    const FTextDisplayStringRef A = Lookup(u"", u"", u"loose");
    const FTextDisplayStringRef B = Lookup(u"", u"", u"loose");
    // With an empty namespace and key, each lookup makes a fresh string that is never registered.
    EXPECT_NE(&A.Get(), &B.Get());
    EXPECT_EQ(TextU16(*A), u"loose");
    // Prefilled outputs show that a failed search leaves them untouched.
    FString Namespace(u"unchanged"), Key(u"unchanged");
    EXPECT_FALSE(FTextLocalizationManager::Get().FindNamespaceAndKeyFromDisplayString(A, Namespace, Key));
    EXPECT_EQ(TextU16(Namespace), u"unchanged");
    EXPECT_EQ(TextU16(Key), u"unchanged");
    FTextLoad(1).Entry(0, u"", u"", SourceHash(u"loose"), u"lose").Apply();
    // A load entry for the empty namespace and key does not reach the unregistered string.
    EXPECT_EQ(TextU16(*A), u"loose");
}

TEST(TextLocalizationTest, OneDisplayStringPerNamespaceAndKeyIgnoringCase) {
    const FTextDisplayStringRef A = Lookup(u"LocTest.Case", u"Greeting", u"Hello");
    const FTextDisplayStringRef B = Lookup(u"loctest.case", u"GREETING", u"Hello");
    // Namespace and key match without regard to case, so both lookups and the literal share one
    // string.
    EXPECT_EQ(&A.Get(), &B.Get());
    const FText Text = FText::CreateLocalizedLiteral(u"Hello", u"LOCTEST.CASE", u"greeting");
    EXPECT_EQ(&Text.ToString(), &A.Get());

    FString Namespace, Key;
    ASSERT_TRUE(FTextLocalizationManager::Get().FindNamespaceAndKeyFromDisplayString(A, Namespace, Key));
    // The names come back with the case of the first registration, not of later lookups.
    EXPECT_EQ(TextU16(Namespace), u"LocTest.Case");
    EXPECT_EQ(TextU16(Key), u"Greeting");
}

TEST(TextLocalizationTest, ChangedSourceResetsTheEntry) {
    const FTextDisplayStringRef Display = Lookup(u"LocTest.Source", u"K", u"Old");
    // The load's hash matches the registered source "Old", so the translation "Alt" is shown.
    FTextLoad(1).Entry(0, u"LocTest.Source", u"K", SourceHash(u"Old"), u"Alt").Apply();
    EXPECT_EQ(TextU16(*Display), u"Alt");

    // No source or an empty one never resets.
    Lookup(u"LocTest.Source", u"K", nullptr);
    Lookup(u"LocTest.Source", u"K", u"");
    EXPECT_EQ(TextU16(*Display), u"Alt");

    // A changed source is shown at once, and a translation made for the old one is not used.
    Lookup(u"LocTest.Source", u"K", u"New");
    // The new source is shown at once; after that a load keyed to the old hash is ignored, and
    // only one keyed to "New" applies.
    EXPECT_EQ(TextU16(*Display), u"New");
    FTextLoad(1).Entry(0, u"LocTest.Source", u"K", SourceHash(u"Old"), u"Alt").Apply();
    EXPECT_EQ(TextU16(*Display), u"New");
    FTextLoad(1).Entry(0, u"LocTest.Source", u"K", SourceHash(u"New"), u"Neu").Apply();
    EXPECT_EQ(TextU16(*Display), u"Neu");
}

TEST(TextLocalizationTest, MostSpecificCultureDecides) {
    const FTextDisplayStringRef Colour = Lookup(u"LocTest.Cultures", u"Colour", u"Colour");
    const FTextDisplayStringRef Mismatch = Lookup(u"LocTest.Cultures", u"Mismatch", u"Mismatch");
    // Index 0 is the more specific culture and index 1 its parent; when both match the source,
    // index 0 wins.
    FTextLoad(2)
        .Entry(0, u"LocTest.Cultures", u"Colour", SourceHash(u"Colour"), u"Couleur (CA)")
        .Entry(1, u"LocTest.Cultures", u"Colour", SourceHash(u"Colour"), u"Couleur")
        .Entry(0, u"LocTest.Cultures", u"Mismatch", 12345, u"wrong")
        .Entry(1, u"LocTest.Cultures", u"Mismatch", SourceHash(u"Mismatch"), u"parent")
        .Entry(1, u"LocTest.Cultures", u"OnlyParent", 7, u"added from the parent")
        .Entry(0, u"LocTest.Cultures", u"Both", 7, u"child")
        .Entry(1, u"LocTest.Cultures", u"Both", 7, u"parent")
        .Apply();
    EXPECT_EQ(TextU16(*Colour), u"Couleur (CA)");
    // The child had the key for another source: the parent's matching entry is not consulted.
    EXPECT_EQ(TextU16(*Mismatch), u"Mismatch");
    // A lookup with no source takes the loaded entry whatever its hash, here 7.
    EXPECT_EQ(TextU16(*Lookup(u"LocTest.Cultures", u"OnlyParent", nullptr)), u"added from the parent");
    EXPECT_EQ(TextU16(*Lookup(u"LocTest.Cultures", u"Both", nullptr)), u"child");

    // A later culture without the key keeps the previous culture's text.
    FTextLoad(1).Apply();
    // A later culture with no entries keeps the text from the previous load.
    EXPECT_EQ(TextU16(*Colour), u"Couleur (CA)");
}

TEST(TextLocalizationTest, EveryLoadAdvancesTheRevisionOnce) {
    FTextLocalizationManager& Manager = FTextLocalizationManager::Get();
    int32 Broadcasts = 0;
    // The lambda counts broadcasts by reference to a local, so it is removed at the end before
    // that local goes away.
    const FDelegateHandle Handle = Manager.OnTextRevisionChanged.AddLambda([&Broadcasts] { ++Broadcasts; });
    const int32 Before = Manager.GetTextRevision();
    FTextLoad(0).Apply();
    EXPECT_EQ(Manager.GetTextRevision(), Before + 1);
    FTextLoad(1).Entry(0, u"LocTest.Revision", u"K", 1, u"x").Apply();
    // Each Apply advances the revision by exactly one and broadcasts once, even a load with no
    // cultures.
    EXPECT_EQ(Manager.GetTextRevision(), Before + 2);
    EXPECT_EQ(Broadcasts, 2);
    Manager.OnTextRevisionChanged.Remove(Handle);
}

TEST(TextLocalizationTest, FindText) {
    const FText Literal = FText::CreateLocalizedLiteral(u"Quit", u"LocTest.Find", u"Quit");
    FText Found = FText::FromString(FString(u"unchanged"));
    EXPECT_FALSE(FText::FindText(FString(u"LocTest.Find"), FString(u"Absent"), Found));
    EXPECT_EQ(TextU16(Found), u"unchanged");

    // Lookup ignores case, and the found text shares the literal's display string with no flags
    // set.
    ASSERT_TRUE(FText::FindText(FString(u"loctest.find"), FString(u"QUIT"), Found));
    EXPECT_EQ(&Found.ToString(), &Literal.ToString());
    EXPECT_EQ(Found.GetFlags(), 0);

    const FString Changed(u"Exit");
    // A source differing from the registered one resets the entry, and the change shows through
    // Literal as "Exit".
    ASSERT_TRUE(FText::FindText(FString(u"LocTest.Find"), FString(u"Quit"), Found, &Changed));
    EXPECT_EQ(TextU16(Literal), u"Exit");
}

// Runs only in the child process; before MarkInitialized, lookups register their keys.
void CheckLifecycleAroundInitialisation() {
    FTextLocalizationManager& Manager = FTextLocalizationManager::Get();
    ASSERT_FALSE(Manager.IsInitialized());
    {
        EXPECT_EQ(SourceHash(u""), 0u);
        const FTextDisplayStringRef Unsupplied = Lookup(u"LocTest.Init", u"Unsupplied", u"");
        const FTextDisplayStringRef Supplied = Lookup(u"LocTest.Init", u"Supplied", nullptr);
        // Looked up with an empty source before initialisation, the string shows the manager's
        // uninitialised-access text.
        EXPECT_EQ(TextU16(*Unsupplied), TextU16(FTextLocalizationManager::GetUninitializedAccessText()));
        EXPECT_EQ(TextU16(*Unsupplied), u"Can't access string. Loc System hasn't been initialized yet!");
        FTextLoad(1).Entry(0, u"LocTest.Init", u"Supplied", 0, u"from the resource").Apply();
        // After any load the placeholder is replaced by an empty string, while the key the load
        // supplies shows its text.
        EXPECT_EQ(TextU16(*Unsupplied), u"");
        EXPECT_EQ(TextU16(*Supplied), u"from the resource");
        Manager.MarkInitialized();
    }
    ASSERT_TRUE(Manager.IsInitialized());

    // After initialisation an unknown key gives a fresh, unregistered copy on every call.
    const FString LateKey(u"K");
    const FTextDisplayStringRef Late1 = Lookup(u"LocTest.Late", *LateKey, u"late");
    const FTextDisplayStringRef Late2 = Lookup(u"LocTest.Late", *LateKey, u"late");
    // After initialisation an unknown key is not registered, so each lookup returns a separate
    // string and the reverse search fails.
    EXPECT_NE(&Late1.Get(), &Late2.Get());
    EXPECT_EQ(TextU16(*Late1), u"late");
    FString Namespace, Key;
    EXPECT_FALSE(Manager.FindNamespaceAndKeyFromDisplayString(Late1, Namespace, Key));

    // A later load that supplies the key makes a new, separate display string.
    FTextLoad(1).Entry(0, u"LocTest.Late", *LateKey, SourceHash(u"late"), u"spät").Apply();
    // The load does not reach the earlier unregistered copy; only a new lookup returns the loaded
    // text, in a different string.
    EXPECT_EQ(TextU16(*Late1), u"late");
    const FTextDisplayStringRef Loaded = Lookup(u"LocTest.Late", *LateKey, u"late");
    EXPECT_EQ(TextU16(*Loaded), u"spät");
    EXPECT_NE(&Loaded.Get(), &Late1.Get());
}

// Initialisation is one-way for the process, so it is checked in a child.
TEST(TextLocalizationDeathTest, LifecycleAroundInitialisation) {
    // The threadsafe style starts the child by running the test binary again, so the child begins
    // with fresh process-wide state.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Failures inside the child are not reported to the parent, so the child turns them into its
    // exit code and the parent expects 0.
    EXPECT_EXIT(
        {
            CheckLifecycleAroundInitialisation();
            std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
