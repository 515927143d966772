// Plugin descriptors and plugin references: reading descriptor files, the failures reported,
// saving and reading back, and which references enable a plugin here.
#include "DescriptorTestHelpers.h"
#include "FileTestHelpers.h"
#include "JsonWriter.h"
#include "PluginDescriptor.h"
#include "PluginReference.h"

#include <gtest/gtest.h>

namespace PluginDescriptorTestsDetail {

struct FReadResult {
    bool bOk = false;
    FPluginDescriptor Descriptor;
    std::u16string Failure;
};

// Runs Read on in-memory text and converts the failure text to UTF-16 whether or not the read
// succeeded. The tables below therefore expect an empty string on success. Result.Descriptor keeps
// whatever fields Read filled in before it stopped.
FReadResult ReadPluginText(const TCHAR* Text) {
    FReadResult Result;
    FText Failure;
    Result.bOk = Result.Descriptor.Read(FString(Text), Failure);
    Result.Failure = TextOf(Failure);
    return Result;
}

} // namespace PluginDescriptorTestsDetail

using namespace PluginDescriptorTestsDetail;

// FileVersion may be a number or a numeric string. A FileVersion that is not a number ("three")
// falls back to PluginFileVersion, so row four reads as version 1. Both 4 and 0 are rejected with
// the same "newer version" message. A parse error carries its line and character position, for
// example Ch: 17 for the unclosed object. A top-level array parses but is not an object, so its
// message has no position after "Failed to read file. ".
TEST(PluginDescriptorTest, FileVersionsAndTheirFailures) {
    struct FCase {
        const TCHAR* Text;
        bool bOk;
        const TCHAR* Failure;
    };
    const FCase Cases[] = {
        {u"{\"FileVersion\": 3}", true, u""},
        {u"{\"PluginFileVersion\": 2}", true, u""},
        {u"{\"FileVersion\": \"3\"}", true, u""},
        {u"{\"FileVersion\": \"three\", \"PluginFileVersion\": 1}", true, u""},
        {u"{\"Version\": 1}", false, u"File does not have a valid 'FileVersion' number."},
        {u"{\"FileVersion\": 4}", false,
         u"File appears to be in a newer version (4) of the file format that we can load (max version: 3)."},
        {u"{\"FileVersion\": 0}", false,
         u"File appears to be in a newer version (0) of the file format that we can load (max version: 3)."},
        {u"{\"FileVersion\": 3", false, u"Failed to read file. Improperly formatted. Line: 1 Ch: 17"},
        {u"[3]", false, u"Failed to read file. "},
    };
    // Each failing expectation prints the input row as UTF-8, so the report names the case that
    // broke.
    for (const FCase& Case : Cases) {
        const FReadResult Result = ReadPluginText(Case.Text);
        EXPECT_EQ(Result.bOk, Case.bOk) << ToUtf8ForTest(Case.Text);
        EXPECT_EQ(Result.Failure, Case.Failure) << ToUtf8ForTest(Case.Text);
    }
}

// Several conversions are shown here. The numeric VersionName 1.5 becomes the text "1.5". The
// string "yes" and the number 1 both read as true for the flags. A Category wrapped in literal
// quote marks loses them. CategoryPath is ignored because Category is present.
TEST(PluginDescriptorTest, ReadsFieldsWithConversionsAndTheCategoryRules) {
    const FReadResult Result = ReadPluginText(
        u"{\"FileVersion\": 3, \"Version\": 7, \"VersionName\": 1.5, \"FriendlyName\": \"Fence Tools\","
        u" \"Description\": \"Walls\", \"Category\": \"\\\"Building\\\"\", \"CategoryPath\": \"Ignored\","
        u" \"CreatedBy\": \"Someone\", \"CreatedByURL\": \"http://a\", \"DocsURL\": \"http://b\","
        u" \"MarketplaceURL\": \"http://c\", \"Modules\": [{\"Name\": \"FenceTools\", \"Type\": \"Runtime\"}],"
        u" \"EnabledByDefault\": \"yes\", \"CanContainContent\": true, \"IsBetaVersion\": 1, \"Installed\": false}");
    // On failure the message streamed out is Read's own failure text, so the reason appears in the
    // test log.
    ASSERT_TRUE(Result.bOk) << ToUtf8ForTest(Result.Failure.c_str());
    const FPluginDescriptor& Descriptor = Result.Descriptor;
    EXPECT_EQ(Descriptor.Version, 7);
    EXPECT_EQ(TextOf(Descriptor.VersionName), u"1.5");
    EXPECT_EQ(TextOf(Descriptor.FriendlyName), u"Fence Tools");
    EXPECT_EQ(TextOf(Descriptor.Category), u"Building");
    EXPECT_EQ(TextOf(Descriptor.MarketplaceURL), u"http://c");
    ASSERT_EQ(Descriptor.Modules.Num(), 1);
    EXPECT_TRUE(Descriptor.bEnabledByDefault);
    EXPECT_TRUE(Descriptor.bCanContainContent);
    EXPECT_TRUE(Descriptor.bIsBetaVersion);
    EXPECT_FALSE(Descriptor.bInstalled);

    // Without Category, CategoryPath supplies it. The wrapping quotes come off only when there is
    // a matching pair, so "" gives an empty category. A lone quote, or an opening quote with no
    // closing one, is kept as written.
    struct FCategoryCase {
        const TCHAR* Text;
        const TCHAR* Category;
    };
    const FCategoryCase Categories[] = {
        {u"{\"FileVersion\": 3, \"CategoryPath\": \"Tools\"}", u"Tools"},
        {u"{\"FileVersion\": 3, \"Category\": \"\\\"\\\"\"}", u""},
        {u"{\"FileVersion\": 3, \"Category\": \"\\\"\"}", u"\""},
        {u"{\"FileVersion\": 3, \"Category\": \"\\\"Open\"}", u"\"Open"},
    };
    for (const FCategoryCase& Case : Categories) {
        const FReadResult CategoryResult = ReadPluginText(Case.Text);
        // Each row is a valid version 3 file, so any failure here comes from category handling and
        // not from the read.
        ASSERT_TRUE(CategoryResult.bOk);
        EXPECT_EQ(TextOf(CategoryResult.Descriptor.Category), Case.Category) << ToUtf8ForTest(Case.Text);
    }
}

// Modules are read after FriendlyName and before the flags. A module with no Type fails the read
// at that point.
TEST(PluginDescriptorTest, ABadModuleStopsTheReadBeforeTheFlags) {
    const FReadResult Result = ReadPluginText(
        u"{\"FileVersion\": 3, \"FriendlyName\": \"Kept\", \"Modules\": [{\"Name\": \"M\"}], \"EnabledByDefault\": true}");
    EXPECT_FALSE(Result.bOk);
    EXPECT_EQ(Result.Failure, u"Found Module entry 'M' with a missing 'Type' field");
    // FriendlyName, read before the bad module, stays in the descriptor. EnabledByDefault, which
    // comes after the modules, keeps its default of false.
    EXPECT_EQ(TextOf(Result.Descriptor.FriendlyName), u"Kept");
    EXPECT_FALSE(Result.Descriptor.bEnabledByDefault);
}

// The round trip covers a non-ASCII character, embedded quote marks and a non-default loading
// phase, which Load must give back unchanged.
TEST(PluginDescriptorTest, SavesAndLoadsFiles) {
    FTempFolder Folder;
    FPluginDescriptor Descriptor;
    Descriptor.Version = 2;
    Descriptor.VersionName = FString(u"2.0");
    Descriptor.FriendlyName = FString(u"Gate \u00e9");
    Descriptor.Category = FString(u"Quoted \"inside\"");
    Descriptor.Modules.Add(FModuleDescriptor(FName(u"Gate"), EModuleType::Runtime, EModuleLoadingPhase::PreDefault));
    Descriptor.bCanContainContent = true;
    Descriptor.bInstalled = true;

    FText Failure;
    // Folder(...) yields a path inside the temporary folder. FTempFolder is expected to remove
    // that folder when the test ends.
    const FString File = Folder("Gate.uplugin");
    ASSERT_TRUE(Descriptor.Save(File, Failure));
    FPluginDescriptor Loaded;
    ASSERT_TRUE(Loaded.Load(File, Failure)) << ToUtf8ForTest(*Failure.ToString());
    EXPECT_EQ(Loaded.Version, 2);
    EXPECT_EQ(TextOf(Loaded.FriendlyName), u"Gate \u00e9");
    EXPECT_EQ(TextOf(Loaded.Category), u"Quoted \"inside\"");
    ASSERT_EQ(Loaded.Modules.Num(), 1);
    EXPECT_EQ(Loaded.Modules[0].LoadingPhase, EModuleLoadingPhase::PreDefault);
    EXPECT_TRUE(Loaded.bCanContainContent);
    EXPECT_TRUE(Loaded.bInstalled);
    // bEnabledByDefault was never set before saving, so it loads back as false.
    EXPECT_FALSE(Loaded.bEnabledByDefault);
    // The output starts with the file format version 3, not the descriptor's own Version of 2. It
    // uses tab indentation and CRLF line ends.
    EXPECT_EQ(TextOf(Loaded.ToJsonText()).find(u"{\r\n\t\"FileVersion\": 3,\r\n"), 0u);

    // Every string is written, empty ones too; the modules array only when there are modules.
    const FString Empty = FPluginDescriptor().ToJsonText();
    EXPECT_NE(TextOf(Empty).find(u"\"MarketplaceURL\": \"\""), std::u16string::npos);
    EXPECT_EQ(TextOf(Empty).find(u"Modules"), std::u16string::npos);

    FPluginDescriptor Missing;
    const FString MissingFile = Folder("Missing.uplugin");
    EXPECT_FALSE(Missing.Load(MissingFile, Failure));
    // The failure text quotes the exact path that was passed to Load.
    EXPECT_EQ(TextOf(Failure), u"Failed to open descriptor file '" + TextOf(MissingFile) + u"'");
    // A file where the folder should be.
    Folder.WriteFile("Blocker", "");
    const FString Unwritable = Folder("Blocker/Gate.uplugin");
    // "Blocker" is a plain file, so no folder can be made beneath it and the write fails. The same
    // Failure variable is reused and overwritten.
    EXPECT_FALSE(Descriptor.Save(Unwritable, Failure));
    EXPECT_EQ(TextOf(Failure), u"Failed to write output file '" + TextOf(Unwritable) + u"'. Perhaps the file is Read-Only?");
}

// Reading goes entry by entry. Entry "A" carries every optional field. The bare number 5 is not an
// object and adds nothing. "B" has Enabled as the string "false", which reads as false. "C" has no
// Enabled field and fails the read. "D" is never reached. The two references read before the
// failure stay in the output array.
TEST(PluginReferenceTest, ReadsReferencesAndStopsAtTheFirstBadOne) {
    const TSharedPtr<FJsonObject> Object = ParseJsonObjectForTest(
        u"{\"Plugins\": [{\"Name\": \"A\", \"Enabled\": true, \"Description\": \"d\", \"MarketplaceURL\": \"m\","
        u" \"WhitelistPlatforms\": [\"Win64\"], \"BlacklistPlatforms\": [\"Mac\"]}, 5, {\"Name\": \"B\", \"Enabled\": \"false\"},"
        u" {\"Name\": \"C\"}, {\"Name\": \"D\", \"Enabled\": true}],"
        u" \"NoName\": [{\"Enabled\": true}], \"Scalar\": 1}");
    ASSERT_TRUE(Object.IsValid());
    TArray<FPluginReference> References;
    FText Failure;
    EXPECT_FALSE(FPluginReference::ReadArray(*Object, u"Plugins", References, Failure));
    EXPECT_EQ(TextOf(Failure), u"Plugin references must have an 'Enabled' field");
    ASSERT_EQ(References.Num(), 2);
    EXPECT_EQ(TextOf(References[0].Description), u"d");
    EXPECT_EQ(References[0].WhitelistPlatforms.Num(), 1);
    EXPECT_EQ(References[0].BlacklistPlatforms.Num(), 1);
    EXPECT_FALSE(References[1].bEnabled);

    TArray<FPluginReference> None;
    EXPECT_FALSE(FPluginReference::ReadArray(*Object, u"NoName", None, Failure));
    EXPECT_EQ(TextOf(Failure), u"Plugin references must have a 'Name' field");
    // A field that is not an array, or that is absent, yields no references and still counts as
    // success.
    EXPECT_TRUE(FPluginReference::ReadArray(*Object, u"Scalar", None, Failure));
    EXPECT_TRUE(FPluginReference::ReadArray(*Object, u"Missing", None, Failure));
    EXPECT_EQ(None.Num(), 0);
}

// Name and Enabled are always written, Enabled even when false. Empty optional strings and empty
// platform lists are left out, which is why Description and WhitelistPlatforms never appear. Close
// must run before Text is read so the object's closing brace is written.
TEST(PluginReferenceTest, WritesOptionalFieldsOnlyWhenSet) {
    FPluginReference Reference;
    Reference.Name = FString(u"Gate");
    FString Text;
    const TSharedRef<FJsonTextWriter> Writer = FJsonTextWriter::CreateForString(Text);
    Reference.Write(*Writer);
    Writer->Close();
    EXPECT_EQ(TextOf(Text), u"{\r\n\t\"Name\": \"Gate\",\r\n\t\"Enabled\": false\r\n}");

    Reference.bEnabled = true;
    Reference.MarketplaceURL = FString(u"url");
    Reference.BlacklistPlatforms.Add(FString(u"Mac"));
    FString Full;
    const TSharedRef<FJsonTextWriter> FullWriter = FJsonTextWriter::CreateForString(Full);
    Reference.Write(*FullWriter);
    FullWriter->Close();
    EXPECT_EQ(TextOf(Full),
              u"{\r\n\t\"Name\": \"Gate\",\r\n\t\"Enabled\": true,\r\n\t\"MarketplaceURL\": \"url\",\r\n"
              u"\t\"BlacklistPlatforms\": [\r\n\t\t\"Mac\"\r\n\t]\r\n}");
}

// A disabled reference is never enabled. A whitelist allows only the platforms it lists, and a
// blacklist removes the ones it lists. The comparison ignores case. The rows assume the tests run
// where the current platform is named Win64, so "win64" and "WIN64" both match it and "Mac" does
// not.
TEST(PluginReferenceTest, EnabledForThisPlatform) {
    struct FCase {
        bool bEnabled;
        const TCHAR* Whitelist;
        const TCHAR* Blacklist;
        bool bResult;
    };
    const FCase Cases[] = {
        {true, nullptr, nullptr, true},   {false, nullptr, nullptr, false}, {true, u"win64", nullptr, true},
        {true, u"Mac", nullptr, false},   {true, nullptr, u"WIN64", false}, {true, nullptr, u"Mac", true},
    };
    for (const FCase& Case : Cases) {
        FPluginReference Reference;
        Reference.bEnabled = Case.bEnabled;
        if (Case.Whitelist) Reference.WhitelistPlatforms.Add(FString(Case.Whitelist));
        if (Case.Blacklist) Reference.BlacklistPlatforms.Add(FString(Case.Blacklist));
        EXPECT_EQ(Reference.IsEnabledForCurrentPlatform(), Case.bResult);
    }
}
