// Project descriptors: reading project files, the failures reported, writing and saving, the
// summary, target platform edits and sample signing.
#include "DescriptorTestHelpers.h"
#include "FileTestHelpers.h"
#include "JsonWriter.h"
#include "ProjectDescriptor.h"

#include <gtest/gtest.h>

namespace ProjectDescriptorTestsDetail {

// Outcome of one load: the success flag, the descriptor as Load left it, and the failure text as a
// UTF-16 string, so tests can compare it with plain literals.
struct FLoadResult {
    bool bOk = false;
    FProjectDescriptor Descriptor;
    std::u16string Failure;
};

// Writes Json into Name inside the folder, replacing any earlier file of that name, then runs
// FProjectDescriptor::Load on it. LoadFailures reuses one name for every case, so each load reads
// only its own text.
FLoadResult LoadProjectText(const FTempFolder& Folder, const char* Name, const std::string& Json) {
    Folder.WriteFile(Name, Json);
    FLoadResult Result;
    FText Failure;
    Result.bOk = Result.Descriptor.Load(Folder(Name), Failure);
    Result.Failure = TextOf(Failure);
    return Result;
}

} // namespace ProjectDescriptorTestsDetail

using namespace ProjectDescriptorTestsDetail;

TEST(ProjectDescriptorTest, LoadFailures) {
    FTempFolder Folder;
    struct FCase {
        const char* Json;
        const TCHAR* Failure;
    };
    // Each case is text that Load must reject and the exact message expected: a version above 3,
    // no version at all, a missing comma reported by line and column, an unknown module type, and
    // a plugin reference without a name.
    const FCase Cases[] = {
        {"{\"FileVersion\": 4}", u"File appears to be in a newer version (4) of the file format that we can load (max version: 3)."},
        {"{\"Category\": \"x\"}", u"File does not have a valid 'FileVersion' number."},
        {"{\n\"FileVersion\": 3\n\"Category\": \"x\"}", u"Failed to read file. Comma token expected, but not found. Line: 3 Ch: 10"},
        {"{\"FileVersion\": 3, \"Modules\": [{\"Name\": \"M\", \"Type\": \"Game\"}]}",
         u"Module entry 'M' specified an unrecognized module Type 'Game'"},
        {"{\"FileVersion\": 3, \"Plugins\": [{\"Enabled\": true}]}", u"Plugin references must have a 'Name' field"},
    };
    for (const FCase& Case : Cases) {
        const FLoadResult Result = LoadProjectText(Folder, "Bad.uproject", Case.Json);
        EXPECT_FALSE(Result.bOk) << Case.Json;
        EXPECT_EQ(Result.Failure, Case.Failure) << Case.Json;
    }
    // A file that does not exist fails before any parsing, and the message quotes the full path
    // the folder builds.
    FProjectDescriptor Missing;
    FText Failure;
    EXPECT_FALSE(Missing.Load(Folder("Nowhere.uproject"), Failure));
    EXPECT_EQ(TextOf(Failure), u"Failed to open descriptor file '" + TextOf(Folder("Nowhere.uproject")) + u"'");
}

TEST(ProjectDescriptorTest, ReadsAnOldProjectAndItsLists) {
    FTempFolder Folder;
    // The old key ProjectFileVersion supplies the version. The hash is a decimal string,
    // 4000000000, which is above the int32 range but fits a uint32.
    const FLoadResult Result = LoadProjectText(
        Folder, "Old.uproject",
        "{\"ProjectFileVersion\": 1, \"EngineAssociation\": \"4.8\", \"Category\": \"Games\", \"Description\": \"d\","
        " \"Modules\": [{\"Name\": \"Fencewatch\", \"Type\": \"Runtime\"}],"
        " \"Plugins\": [{\"Name\": \"Gate\", \"Enabled\": false}],"
        " \"TargetPlatforms\": [\"WindowsNoEditor\", 5, {}], \"CinderSampleNameHash\": \"4000000000\"}");
    ASSERT_TRUE(Result.bOk) << ToUtf8ForTest(Result.Failure.c_str());
    const FProjectDescriptor& Descriptor = Result.Descriptor;
    EXPECT_EQ(Descriptor.FileVersion, 1);
    EXPECT_EQ(TextOf(Descriptor.EngineAssociation), u"4.8");
    ASSERT_EQ(Descriptor.Modules.Num(), 1);
    ASSERT_EQ(Descriptor.Plugins.Num(), 1);
    // Of the three platform entries only two survive: the object is dropped, while the number 5 is
    // kept and read back as the name "5.0".
    ASSERT_EQ(Descriptor.TargetPlatforms.Num(), 2);
    EXPECT_EQ(TextOf(Descriptor.TargetPlatforms[1].ToString()), u"5.0");
    EXPECT_EQ(Descriptor.CinderSampleNameHash, 4000000000u);

    // The summary name is the file name without its extension. Version 1 is below the version 3
    // that Write emits, so an update is expected. The one module makes the project count as
    // code-based. The stored hash is expected not to sign this file.
    FProjectSummary Summary;
    Descriptor.MakeSummary(Folder("Old.uproject"), Summary);
    EXPECT_EQ(TextOf(Summary.Name), u"Old");
    EXPECT_EQ(TextOf(Summary.Category), u"Games");
    EXPECT_TRUE(Summary.bRequiresUpdate);
    EXPECT_TRUE(Summary.bCodeBasedProject);
    EXPECT_FALSE(Summary.bSignedSampleProject);
    EXPECT_EQ(Summary.TargetPlatforms.Num(), 2);
}

// Write emits FileVersion 3 whatever the field holds (1 here) and always writes the four string
// fields, even when empty. It leaves out Modules, Plugins and TargetPlatforms when they are empty.
// Lines end in \r\n and are indented with tabs.
TEST(ProjectDescriptorTest, WritesTheLatestVersionAndOnlyTheListsInUse) {
    FProjectDescriptor Descriptor;
    Descriptor.FileVersion = 1;
    FString Text;
    const TSharedRef<FJsonTextWriter> Writer = FJsonTextWriter::CreateForString(Text);
    Descriptor.Write(*Writer);
    Writer->Close();
    EXPECT_EQ(TextOf(Text),
              u"{\r\n\t\"FileVersion\": 3,\r\n\t\"EngineAssociation\": \"\",\r\n\t\"Category\": \"\",\r\n\t\"Description\": \"\"\r\n}");
}

TEST(ProjectDescriptorTest, SavesAndReadsBackEveryField) {
    FTempFolder Folder;
    FProjectDescriptor Descriptor;
    Descriptor.EngineAssociation = FString(u"{GUID}");
    Descriptor.Category = FString(u"Samples");
    Descriptor.Modules.Add(FModuleDescriptor(FName(u"Fencewatch")));
    FPluginReference Reference;
    Reference.Name = FString(u"Gate");
    Reference.bEnabled = true;
    Reference.WhitelistPlatforms.Add(FString(u"Win64"));
    Descriptor.Plugins.Add(Reference);
    // Adding is idempotent, so the second WindowsNoEditor adds nothing. Removing a name that is
    // not listed does nothing. That leaves two names, in the order they were added.
    Descriptor.UpdateSupportedTargetPlatforms(FName(u"WindowsNoEditor"), true);
    Descriptor.UpdateSupportedTargetPlatforms(FName(u"WindowsNoEditor"), true);
    Descriptor.UpdateSupportedTargetPlatforms(FName(u"LinuxNoEditor"), true);
    Descriptor.UpdateSupportedTargetPlatforms(FName(u"Absent"), false);
    ASSERT_EQ(Descriptor.TargetPlatforms.Num(), 2);
    // The largest uint32, which must be saved as the decimal string checked below and come back
    // unchanged.
    Descriptor.CinderSampleNameHash = 4294967295u;

    FText Failure;
    const FString File = Folder("Round.uproject");
    ASSERT_TRUE(Descriptor.Save(File, Failure));
    EXPECT_NE(Folder.ReadFile("Round.uproject").find("\"CinderSampleNameHash\": \"4294967295\""), std::string::npos);
    FProjectDescriptor Loaded;
    ASSERT_TRUE(Loaded.Load(File, Failure)) << ToUtf8ForTest(*Failure.ToString());
    EXPECT_EQ(TextOf(Loaded.EngineAssociation), u"{GUID}");
    EXPECT_EQ(Loaded.Modules.Num(), 1);
    ASSERT_EQ(Loaded.Plugins.Num(), 1);
    EXPECT_EQ(Loaded.Plugins[0].WhitelistPlatforms.Num(), 1);
    ASSERT_EQ(Loaded.TargetPlatforms.Num(), 2);
    EXPECT_EQ(Loaded.TargetPlatforms[1], FName(u"LinuxNoEditor"));
    EXPECT_EQ(Loaded.CinderSampleNameHash, 4294967295u);

    // Removing a listed name shrinks the list in memory only; nothing is saved by this call.
    Loaded.UpdateSupportedTargetPlatforms(FName(u"WindowsNoEditor"), false);
    EXPECT_EQ(Loaded.TargetPlatforms.Num(), 1);

    // A plain file named Blocker is the parent of the target path, so the file cannot be created
    // and Save reports the read-only message.
    Folder.WriteFile("Blocker", "");
    EXPECT_FALSE(Descriptor.Save(Folder("Blocker/Round.uproject"), Failure));
    EXPECT_EQ(TextOf(Failure), u"Failed to write output file '" + TextOf(Folder("Blocker/Round.uproject")) +
                                   u"'. Perhaps the file is Read-Only?");
}

TEST(ProjectDescriptorTest, SigningMarksTheSampleByItsFileName) {
    FTempFolder Folder;
    Folder.WriteFile("Demo.uproject", "{\"FileVersion\": 3, \"Category\": \"Old\"}");
    FText Failure;
    // Signing must load, change and save the file: the checks below read it back from disk and see
    // the new category. No update is wanted because the file was already at version 3.
    ASSERT_TRUE(SignSampleProject(Folder("Demo.uproject"), FString(u"Samples"), Failure));

    FProjectDescriptor Signed;
    ASSERT_TRUE(Signed.Load(Folder("Demo.uproject"), Failure));
    FProjectSummary Summary;
    Signed.MakeSummary(Folder("Demo.uproject"), Summary);
    EXPECT_TRUE(Summary.bSignedSampleProject);
    EXPECT_EQ(TextOf(Summary.Category), u"Samples");
    EXPECT_FALSE(Summary.bRequiresUpdate);
    // The signature is bound to the file name: the same descriptor summarised as Renamed.uproject
    // is reported unsigned.
    Signed.MakeSummary(Folder("Renamed.uproject"), Summary);
    EXPECT_FALSE(Summary.bSignedSampleProject);

    // A missing file fails with the same open-failure text that Load gives.
    EXPECT_FALSE(SignSampleProject(Folder("Absent.uproject"), FString(u"Samples"), Failure));
    EXPECT_EQ(TextOf(Failure), u"Failed to open descriptor file '" + TextOf(Folder("Absent.uproject")) + u"'");
}
