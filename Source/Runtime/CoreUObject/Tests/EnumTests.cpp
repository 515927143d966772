/*
 * Tests UEnum's value names, which feed one global value-name map that every enumeration shares.
 * SetValueNames derives a trailing _MAX marker from the names' common prefix or from the
 * enumeration's own name, and refuses markers that are misplaced or already owned by another
 * enumeration. Lookups, ParseEnum and FindEnumIndex read the map, short names and engine-ini
 * redirects. SerializeToArchive writes the names and form, then re-registers them on load. Because
 * the map is static state, each result depends on which enumerations still exist when a name is
 * looked up.
 */
#include "PropertyKindTestHelpers.h"

#include "Internationalization/Text.h"
#include "Misc/ConfigCacheIni.h"
#include "Serialization/MemoryReader.h"
#include "Serialization/MemoryWriter.h"

using namespace PropertyKindTest;

namespace {
// Adds nothing of its own; setup and teardown come from PropertyKindTestBase.
class EnumTest : public PropertyKindTestBase {};
} // namespace

// Each case checks the derived marker: the common prefix is cut back to its last '_', so
// "B_xOne"/"B_xTwo" share "B_x", cut to "B", giving "B_MAX".
TEST_F(EnumTest, MaxNameFollowsTheCommonPrefix) {
    struct FCase {
        const TCHAR* EnumName;
        std::initializer_list<const TCHAR*> Names;
        // Form 1 is used with names written as Enum::Value; its marker then takes the shape
        // Enum::Enum_MAX.
        int32 Form;
        const TCHAR* Expected;
    };
    const FCase Cases[] = {
        {u"EPrefixed", {u"A_One", u"A_Two"}, 0, u"A_One,A_Two,A_MAX"},
        {u"EThing", {u"One", u"Two"}, 0, u"One,Two,EThing_MAX"},
        // The common part "B_x" is cut at its last '_', not at the end of the shorter name.
        {u"EDeep", {u"B_xOne", u"B_xTwo"}, 0, u"B_xOne,B_xTwo,B_MAX"},
        // An underscore at position 0 leaves no prefix: the enumeration's own name is used.
        {u"ELeading", {u"_One", u"_Two"}, 0, u"_One,_Two,ELeading_MAX"},
        {u"ESpaced", {u"ESpaced::One", u"ESpaced::Two"}, 1, u"ESpaced::One,ESpaced::Two,ESpaced::ESpaced_MAX"},
        {u"ETestAxis", {u"ETestAxis::None", u"ETestAxis::X", u"ETestAxis::Y", u"ETestAxis::Z"}, 1,
         u"ETestAxis::None,ETestAxis::X,ETestAxis::Y,ETestAxis::Z,ETestAxis::ETestAxis_MAX"},
    };
    for (const FCase& Case : Cases) {
        UEnum* Enum = MakeEnum(Case.EnumName, Case.Names, Case.Form);
        EXPECT_EQ(EnumNamesText(Enum), FString(Case.Expected)) << KindTestText(Case.EnumName);
        // The marker's value is the number of real values.
        EXPECT_EQ(Enum->FindEnumIndex(Enum->ValueNames.Last()), int32(Case.Names.size()));
        Destroy(Enum);
    }
}

TEST_F(EnumTest, MaxNameOwnedElsewhereOrMisplacedIsRefused) {
    UEnum* First = MakeEnum(u"EFirst", {u"Q_A", u"Q_B"});
    UEnum* Second = NewEnumObject(u"ESecond");
    // First already registered Q_MAX, so the marker derived from Q_C/Q_D clashes; the call fails
    // but keeps the given names with no marker appended.
    EXPECT_FALSE(Second->SetValueNames({FName(u"Q_C"), FName(u"Q_D")}, 0));
    EXPECT_EQ(EnumNamesText(Second), FString(u"Q_C,Q_D"));
    EXPECT_EQ(UEnum::LookupEnumName(FName(u"Q_MAX")), 2);  // still First's

    UEnum* Ending = NewEnumObject(u"EEnding");
    // A marker already at the end is accepted as given, and no second one is added.
    EXPECT_TRUE(Ending->SetValueNames({FName(u"R_A"), FName(u"R_MAX")}, 0));
    EXPECT_EQ(Ending->ValueNames.Num(), 2);
    UEnum* Misplaced = NewEnumObject(u"EMisplaced");
    // A marker anywhere but last is refused, and the names stay exactly as passed.
    EXPECT_FALSE(Misplaced->SetValueNames({FName(u"S_MAX"), FName(u"S_A")}, 0));
    EXPECT_EQ(EnumNamesText(Misplaced), FString(u"S_MAX,S_A"));

    // Replacing the names takes the old ones out of the value-name map.
    EXPECT_TRUE(First->SetValueNames({FName(u"T_A")}, 0));
    EXPECT_EQ(UEnum::LookupEnumName(FName(u"Q_A")), INDEX_NONE);
    EXPECT_EQ(UEnum::LookupEnumName(FName(u"T_MAX")), 1);
}

TEST_F(EnumTest, ShortNamesAndDisplayText) {
    UEnum* Axis = MakeEnum(u"ETestAxis", {u"ETestAxis::None", u"ETestAxis::X"}, 1);
    // Index 1 keeps its full namespaced name, while the short form strips the "ETestAxis::" part.
    EXPECT_EQ(Axis->GetNameByIndex(1), FName(u"ETestAxis::X"));
    EXPECT_EQ(Axis->GetShortNameByIndex(1), FString(u"X"));
    EXPECT_EQ(Axis->GetShortNameByIndex(2), FString(u"ETestAxis_MAX"));
    // Indices past the marker or below zero give an empty string instead of failing.
    EXPECT_EQ(Axis->GetShortNameByIndex(3), FString());
    EXPECT_EQ(Axis->GetShortNameByIndex(-1), FString());
    EXPECT_EQ(Axis->GetDisplayTextOfValue(1).ToString(), FString(u"X"));
    // The prefix is added only when the given name has no "::" of its own.
    EXPECT_EQ(Axis->GenerateFullEnumName(u"Y"), FString(u"ETestAxis::Y"));
    EXPECT_EQ(Axis->GenerateFullEnumName(u"Other::Y"), FString(u"Other::Y"));
    EXPECT_EQ(Axis->GetEnumTypePrefixFromValues(), FString(u"ETestAxis"));

    UEnum* Plain = MakeEnum(u"EPlain", {u"P_One"});
    EXPECT_EQ(Plain->GetShortNameByIndex(0), FString(u"P_One"));
    EXPECT_EQ(Plain->GenerateFullEnumName(u"Y"), FString(u"Y"));
    // A plain enumeration has no prefix in its values, so both calls leave the name untouched.
    EXPECT_EQ(Plain->GetEnumTypePrefixFromValues(), FString());
    FArchive Ar;
    // A default archive leaves a loaded value unchanged.
    EXPECT_EQ(Plain->RemapLoadedValue(Ar, 7), 7);
}

TEST_F(EnumTest, ValueNameMapKeepsTheFirstOwner) {
    UEnum* First = MakeEnum(u"EOwnerA", {u"Shared", u"OnlyA"});
    UEnum* Second = MakeEnum(u"EOwnerB", {u"OnlyB", u"Shared"});
    UEnum* Found = nullptr;
    // Shared sits at index 0 of EOwnerA, which registered it first; EOwnerB's copy at index 1 does
    // not replace it.
    EXPECT_EQ(UEnum::LookupEnumName(FName(u"Shared"), &Found), 0);
    EXPECT_EQ(Found, First);
    EXPECT_EQ(UEnum::LookupEnumName(FName(u"OnlyB"), &Found), 0);
    EXPECT_EQ(Found, Second);
    // A miss also resets the out pointer to null.
    EXPECT_EQ(UEnum::LookupEnumName(FName(u"NotAValueName"), &Found), INDEX_NONE);
    EXPECT_EQ(Found, nullptr);

    // Destroying the owner removes only its entries; the name does not pass to the other one.
    Destroy(First);
    EXPECT_EQ(UEnum::LookupEnumName(FName(u"Shared")), INDEX_NONE);
    EXPECT_EQ(UEnum::LookupEnumName(FName(u"OnlyB"), &Found), 0);
    EXPECT_EQ(Found, Second);
}

// ParseEnum skips leading spaces and reads one word; the cursor moves past it only when the word
// names a value.
TEST_F(EnumTest, ParseEnumReadsOneWordAndMovesOnlyOnAHit) {
    MakeEnum(u"EParsed", {u"V_Alpha", u"V_Beta"});
    const TCHAR* Text = u"  V_Beta,rest";
    EXPECT_EQ(UEnum::ParseEnum(Text), 1);
    EXPECT_EQ(*Text, u',');

    // V_Gamma9 is unknown, and the empty and " ," inputs hold no word; each miss must leave the
    // cursor where it began, spaces included.
    for (const TCHAR* Miss : {u"V_Gamma9 x", u"V_Alpha.x", u"", u" ,"}) {
        const TCHAR* Cursor = Miss;
        const int32 Index = UEnum::ParseEnum(Cursor);
        if (FString(Miss).StartsWith(u"V_Alpha")) {
            EXPECT_EQ(Index, 0);  // the word stops at '.'
            EXPECT_EQ(*Cursor, u'.');
            continue;
        }
        EXPECT_EQ(Index, INDEX_NONE) << KindTestText(Miss);
        EXPECT_EQ(Cursor, Miss);
    }
    // An unknown word is not added to the name table.
    const TCHAR* Unknown = u"ParseEnumNeverSeenWord42";
    EXPECT_EQ(UEnum::ParseEnum(Unknown), INDEX_NONE);
    // Looking the name up in Find mode shows that the failed parse created no name entry.
    EXPECT_TRUE(FName(u"ParseEnumNeverSeenWord42", ENameFindMode::Find).IsNone());
}

TEST_F(EnumTest, FindEnumIndexAcceptsShortNamesOfNamespacedEnums) {
    UEnum* Axis = MakeEnum(u"ETestAxis", {u"ETestAxis::None", u"ETestAxis::X"}, 1);
    EXPECT_EQ(Axis->FindEnumIndex(FName(u"ETestAxis::X")), 1);
    EXPECT_EQ(Axis->FindEnumIndex(FName(u"X")), 1);
    EXPECT_EQ(Axis->FindEnumIndex(FName(u"ETestAxis_MAX")), 2);
    EXPECT_EQ(Axis->FindEnumIndex(FName(u"Other::X")), INDEX_NONE);
    UEnum* Plain = MakeEnum(u"EPlainFind", {u"X"});
    EXPECT_EQ(Plain->FindEnumIndex(FName(u"X")), 0);
    EXPECT_EQ(Plain->FindEnumIndex(FName(u"EPlainFind::X")), INDEX_NONE);
}

TEST_F(EnumTest, RedirectsFromTheEngineIni) {
    // An in-memory cache stands in for GConfig while the redirects are read, then the globals are
    // restored at once; the lookups below do not need them.
    FConfigCacheIni Cache(EConfigCacheKind::InMemory);
    FConfigCacheIni* const PreviousConfig = GConfig;
    const FString PreviousEngineIni = GEngineIniFile;
    GConfig = &Cache;
    GEngineIniFile = FString(u"EnumRedirectTestEngine.ini");
    // Writing an unrelated key creates the section, so FindSection can return it.
    Cache.SetString(u"/Script/Engine.Engine", u"Unrelated", u"1", GEngineIniFile);
    FConfigSection* Section = Cache.FindSection(u"/Script/Engine.Engine", false, false, GEngineIniFile);
    ASSERT_NE(Section, nullptr);
    const TCHAR* Lines[] = {
        u"(EnumName=\"ERedirected\",OldEnumEntry=\"Old\",NewEnumEntry=\"New\")",
        u"(EnumName=\"ERedirected\",OldEnumEntry=\"Gone\",NewEnumEntry=\"Missing\")",
        u"(EnumName=\"ERedirected\",OldEnumSubstring=\"Go\",NewEnumSubstring=\"N\")",
        u"(EnumName=\"ERedirected\",OldEnumSubstring=\"Bad\",NewEnumSubstring=\"Good\")",
        // Both forms: the entry form wins.
        u"(EnumName=\"ERedirected\",OldEnumEntry=\"Both\",NewEnumEntry=\"Thing_GoodValue\",OldEnumSubstring=\"Both\",NewEnumSubstring=\"x\")",
        u"(EnumName=\"ERedirected\")",
    };
    for (const TCHAR* Line : Lines) Section->Add(FName(u"EnumRedirects"), FString(Line));
    // The same key in lower case is read too; the Spaced check below depends on this line.
    Section->Add(FName(u"enumredirects"), FString(u"(EnumName=\"ESpacedRedirected\",OldEnumEntry=\"Old\",NewEnumEntry=\"ESpacedRedirected::New\")"));
    UEnum::ReadEnumRedirects();
    GConfig = PreviousConfig;
    GEngineIniFile = PreviousEngineIni;

    // Indices: Thing_New 0, New 1, Thing_GoodValue 2.
    UEnum* Enum = MakeEnum(u"ERedirected", {u"Thing_New", u"New", u"Thing_GoodValue"});
    EXPECT_EQ(Enum->FindEnumIndex(FName(u"Old")), 1);
    // The entry target is missing: -1, although the substring redirect would give "Nne".
    EXPECT_EQ(Enum->FindEnumIndex(FName(u"Gone")), INDEX_NONE);
    // The substring redirect turns Bad into Good, giving Thing_GoodValue at index 2.
    EXPECT_EQ(Enum->FindEnumIndex(FName(u"Thing_BadValue")), 2);
    EXPECT_EQ(Enum->FindEnumIndex(FName(u"thing_badvalue")), 2);  // substrings ignore case
    // This line holds both forms; the entry form is applied, giving Thing_GoodValue.
    EXPECT_EQ(Enum->FindEnumIndex(FName(u"Both")), 2);
    EXPECT_EQ(Enum->FindEnumIndex(FName(u"Thing_Unknown")), INDEX_NONE);

    // A namespaced enumeration's entry redirect also matches the full form of a short name.
    UEnum* Spaced = MakeEnum(u"ESpacedRedirected", {u"ESpacedRedirected::New"}, 1);
    EXPECT_EQ(Spaced->FindEnumIndex(FName(u"Old")), 0);
    // The redirect table itself has no entry under the full old name, so the hit for "Old" comes
    // from FindEnumIndex.
    EXPECT_EQ(Spaced->FindEnumRedirects(FName(u"ESpacedRedirected::Old")), INDEX_NONE);
}

TEST_F(EnumTest, StoredFormRoundTripsAndEntersTheMap) {
    UEnum* Source = MakeEnum(u"EStored", {u"EStored::One", u"EStored::Two"}, 1);
    TArray<uint8> Bytes;
    FMemoryWriter Writer(Bytes);
    Source->SerializeToArchive(Writer);
    // Destroying the source takes its names out of the map before the load puts them back.
    Destroy(Source);
    EXPECT_EQ(UEnum::LookupEnumName(FName(u"EStored::One")), INDEX_NONE);

    UEnum* Loaded = NewEnumObject(u"EStored");
    FMemoryReader Reader(Bytes);
    // Loading registers the names again, pointing them at the new object.
    Loaded->SerializeToArchive(Reader);
    EXPECT_FALSE(Reader.IsError());
    EXPECT_EQ(EnumNamesText(Loaded), FString(u"EStored::One,EStored::Two,EStored::EStored_MAX"));
    EXPECT_TRUE(Loaded->IsNamespaced());
    UEnum* Found = nullptr;
    EXPECT_EQ(UEnum::LookupEnumName(FName(u"EStored::Two"), &Found), 1);
    EXPECT_EQ(Found, Loaded);
    // The form is the last byte at the current version.
    EXPECT_EQ(Bytes.Last(), 1);
}

TEST_F(EnumTest, OldStoredFormAndDuplication) {
    UEnum* Source = MakeEnum(u"EOldForm", {u"EOldForm::A"}, 1);
    TArray<uint8> Bytes;
    FMemoryWriter Writer(Bytes);
    // At version 389 the form is written as a 4-byte boolean, so its 1 is the first of the last
    // four bytes.
    Writer.SetPackageFileVersion(389);
    Source->SerializeToArchive(Writer);
    ASSERT_GE(Bytes.Num(), 4);
    EXPECT_EQ(Bytes[Bytes.Num() - 4], 1);  // a 4-byte boolean before version 390

    // A duplicating load renames the values to the new enumeration.
    UEnum* Copy = NewEnumObject(u"ECopied");
    FMemoryReader Reader(Bytes);
    Reader.SetPackageFileVersion(389);
    // With PPF_Duplicating, each loaded name is rewritten to the loading enumeration's name,
    // marker included.
    Reader.PortFlags = PPF_Duplicating;
    Copy->SerializeToArchive(Reader);
    EXPECT_EQ(EnumNamesText(Copy), FString(u"ECopied::A,ECopied::ECopied_MAX"));
    EXPECT_EQ(UEnum::LookupEnumName(FName(u"ECopied::A")), 0);
    EXPECT_EQ(Copy->FindEnumIndex(FName(u"A")), 0);
}

TEST_F(EnumTest, LoadingOverOldNamesTakesThemOutOfTheMap) {
    UEnum* Source = MakeEnum(u"EReloaded", {u"New_A"});
    TArray<uint8> Bytes;
    FMemoryWriter Writer(Bytes);
    Source->SerializeToArchive(Writer);
    Destroy(Source);

    // Target first holds Old_A; loading must swap it for New_A and release Old_A from the map.
    UEnum* Target = MakeEnum(u"EReloaded", {u"Old_A"});
    FMemoryReader Reader(Bytes);
    Target->SerializeToArchive(Reader);
    EXPECT_EQ(EnumNamesText(Target), FString(u"New_A,New_MAX"));
    // No entry may keep pointing at the enumeration for a name it no longer holds: the old name
    // is free for the next enumeration that has it.
    UEnum* Other = MakeEnum(u"EOtherReloaded", {u"Old_A", u"Old_B"});
    UEnum* Found = nullptr;
    EXPECT_EQ(UEnum::LookupEnumName(FName(u"Old_A"), &Found), 0);
    EXPECT_EQ(Found, Other);
    // Destroying Target removes New_A, the name it now holds.
    Destroy(Target);
    EXPECT_EQ(UEnum::LookupEnumName(FName(u"New_A")), INDEX_NONE);
}

TEST_F(EnumTest, CorruptNameCountIsRefused) {
    UEnum* Enum = MakeEnum(u"ECorrupt", {u"C_A"});
    // Read as a name count, these four bytes claim far more names than the archive holds.
    TArray<uint8> Bytes = {0xFF, 0xFF, 0xFF, 0x7F};
    FMemoryReader Reader(Bytes);
    Enum->SerializeToArchive(Reader);
    EXPECT_TRUE(Reader.IsError());
    // After the refused load the enumeration keeps its earlier names and marker.
    EXPECT_EQ(EnumNamesText(Enum), FString(u"C_A,C_MAX"));
}
