/*
 * Tests the package name rules and conversions. It covers validating long names with the first
 * failing reason, mapping long names to files and back through the content roots, splitting names
 * and object paths, and mounting extra roots. The helpers at the top convert FString and
 * std::string character by character and give a test a private temporary folder. Root state is
 * global and the tests run in file order: the mount test adds "/Plug/" for the rest of the
 * process. The exact-message check in the first test therefore relies on running before it.
 */
#include "Misc/PackageName.h"

#include "HAL/FileManager.h"
#include "Internationalization/Text.h"
#include "Misc/CoreGlobals.h"
#include "Misc/Paths.h"
#include "Serialization/Archive.h"
#include "UObject/NameTypes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace PackageNameTests {

// Widens each byte to one TCHAR, so only plain ASCII text converts faithfully; no UTF-8 decoding
// is done.
FString ToFString(const std::string& Text) {
    FString Out;
    for (char C : Text) Out.AppendChar(TCHAR(C));
    return Out;
}

// Narrows each TCHAR by truncation; used only for readable gtest messages.
std::string ToStd(const FString& Text) {
    std::string Out;
    for (int32 I = 0; I < Text.Len(); ++I) Out.push_back(char(Text[I]));
    return Out;
}

// A folder of its own under the system's temporary folder, removed at the end.
struct FTempContentDir {
    std::filesystem::path Path;
    explicit FTempContentDir(const char* Name) {
        // The process id keeps parallel test processes apart, and remove_all clears anything left
        // by an earlier run that had the same id.
        Path = std::filesystem::temp_directory_path() / (std::string(Name) + "-" + std::to_string(getpid()));
        std::filesystem::remove_all(Path);
        // Both folders get a Sub folder; the one left empty is what the DirectoryHasEntries check
        // at the end relies on.
        std::filesystem::create_directories(Path / "Sub");
    }
    ~FTempContentDir() { std::filesystem::remove_all(Path); }
    FString Dir() const { return ToFString(Path.string() + "/"); }
    void WriteFile(const std::string& Relative) const {
        // Writes a single byte, which is why the mount test expects a FileSize of 1 for the file
        // it finds.
        FArchive* Writer = GetFileManager().CreateFileWriter(*ToFString((Path / Relative).string()));
        ASSERT_NE(Writer, nullptr);
        uint8 Byte = 1;
        *Writer << Byte;
        Writer->Close();
        delete Writer;
    }
};

} // namespace PackageNameTests

using namespace PackageNameTests;

TEST(PackageName, CheckLongPackageNameRefusesWithTheFirstReason) {
    struct FCase {
        const char* Name;
        const char16_t* ExpectedStart;
    };
    // Each name is built so that a different check fails first; only the start of the reason is
    // compared. For "/Game/My House" the listed character is a space, hence the two spaces at the
    // end.
    const FCase Cases[] = {
        {"/Ga", u"Path should be no less than 4 characters long."},
        {"Game/Maps/House", u"Path should start with a '/'"},
        {"/Game/Maps/", u"Path may not end with a '/'"},
        {"/Game/My House", u"Name may not contain the following characters:  "},
        {"/Game/A.b@c", u"Name may not contain the following characters: .@"},
        {"/Nowhere/House", u"Path does not start with a valid root. Path must begin with: '/Engine/', "},
    };
    TArray<FString> Roots;
    FPackageName::GetRootPaths(Roots);
    for (const FCase& Case : Cases) {
        FText Reason;
        EXPECT_FALSE(FPackageName::CheckLongPackageName(ToFString(Case.Name), false, &Reason)) << Case.Name;
        EXPECT_TRUE(Reason.ToString().StartsWith(Case.ExpectedStart, ESearchCase::CaseSensitive))
            << Case.Name << ": " << ToStd(Reason.ToString());
    }
    // The full root list in the message grows with every mount, so the whole text is only compared
    // while just the two built-in roots exist.
    if (Roots.Num() == 2) {
        FText Reason;
        FPackageName::CheckLongPackageName(FString(u"/Nowhere/House"), false, &Reason);
        EXPECT_EQ(Reason.ToString(),
                  FString(u"Path does not start with a valid root. Path must begin with: '/Engine/', or '/Game/'"));
    }
    EXPECT_TRUE(FPackageName::CheckLongPackageName(FString(u"/Game/Maps/House")));
    // Passes, so the root prefix is matched regardless of case.
    EXPECT_TRUE(FPackageName::CheckLongPackageName(FString(u"/engine/Basic")));
    EXPECT_FALSE(FPackageName::CheckLongPackageName(FString(u"/Script/Engine")));
    // "/Script/" names are refused unless the second argument allows them.
    EXPECT_TRUE(FPackageName::CheckLongPackageName(FString(u"/Script/Engine"), true));

    FText Reason;
    EXPECT_FALSE(FPackageName::FindIllegalCharacters(FString(u"/Game/Fine_Name"), &Reason));
    EXPECT_TRUE(FPackageName::FindIllegalCharacters(FString(u"a\tb\\c:"), &Reason));
    // The characters are listed in a fixed order, not input order: the tab comes first in the
    // input but last in the message.
    EXPECT_EQ(Reason.ToString(), FString(u"Name may not contain the following characters: \\:\t"));
}

TEST(PackageName, NamesAndFilesConvertThroughTheRoots) {
    // "/Game/" maps to the game folder's Content folder, and the given extension is appended.
    EXPECT_EQ(FPackageName::LongPackageNameToFilename(FString(u"/Game/Maps/House"), FString(u".umap")),
              FPaths::GameDir() + u"Content/Maps/House.umap");
    EXPECT_EQ(FPackageName::LongPackageNameToFilename(FString(u"/Engine/Basic")), FPaths::EngineDir() + u"Content/Basic");
    // A name under no root is given back unchanged.
    EXPECT_EQ(FPackageName::LongPackageNameToFilename(FString(u"/Nowhere/X")), FString(u"/Nowhere/X"));

    // Builds the relative form of the same file from the game name, so both spellings are checked
    // to reach the same long name.
    const FString Rebased = FString::Printf(u"../../../%s/Content/Maps/House.umap", GGameName);
    const FString Direct = FPaths::GameDir() + u"Content/Maps/House.umap";
    EXPECT_EQ(FPackageName::FilenameToLongPackageName(Rebased), FString(u"/Game/Maps/House"));
    EXPECT_EQ(FPackageName::FilenameToLongPackageName(Direct), FString(u"/Game/Maps/House"));
    // Back slashes and a long name given in place of a file name.
    EXPECT_EQ(FPackageName::FilenameToLongPackageName(Rebased.Replace(u"/", u"\\")), FString(u"/Game/Maps/House"));
    // A long name with an extension is accepted as a file name and loses its extension.
    EXPECT_EQ(FPackageName::FilenameToLongPackageName(FString(u"/Game/Maps/House.umap")), FString(u"/Game/Maps/House"));

    FString LongName;
    FString Reason;
    // A file outside every root fails; the reason names the illegal characters that come from "C:"
    // and "a.b".
    EXPECT_FALSE(FPackageName::TryFilenameToLongPackageName(FString(u"C:/Outside/a.b/House.uasset"), LongName, &Reason));
    EXPECT_TRUE(Reason.StartsWith(u"FilenameToLongPackageName failed to convert 'C:/Outside/a.b/House.uasset'."));
    EXPECT_TRUE(Reason.EndsWith(u"illegal characters '.:'")) << ToStd(Reason);
    // The non-Try form gives an empty string for the same input instead of a reason.
    EXPECT_TRUE(FPackageName::FilenameToLongPackageName(FString(u"C:/Outside/a.b/House.uasset")).IsEmpty());
}

TEST(PackageName, NameParts) {
    EXPECT_EQ(FPackageName::ShortNameOf(FString(u"/Game/Maps/House")), FString(u"House"));
    EXPECT_EQ(FPackageName::ShortNameOf(FString(u"House")), FString(u"House"));
    EXPECT_EQ(FPackageName::ShortNameOf(FName(u"/Game/Maps/House")), FName(u"House"));
    EXPECT_EQ(FPackageName::PathOf(FString(u"/Game/Maps/House")), FString(u"/Game/Maps"));
    // Without a slash there is no parent path, and the input comes back unchanged.
    EXPECT_EQ(FPackageName::PathOf(FString(u"House")), FString(u"House"));
    EXPECT_TRUE(FPackageName::IsShortName(FString(u"House")));
    EXPECT_FALSE(FPackageName::IsShortName(FName(u"/Game/House")));

    FString ClassName, ObjectPath;
    // Splits the Class'Path' export form into the class name and the quoted object path.
    EXPECT_TRUE(FPackageName::SplitExportTextPath(FString(u"StaticMesh'/Game/Chair.Chair'"), &ClassName, &ObjectPath));
    EXPECT_EQ(ClassName, FString(u"StaticMesh"));
    EXPECT_EQ(ObjectPath, FString(u"/Game/Chair.Chair"));
    EXPECT_FALSE(FPackageName::SplitExportTextPath(FString(u"/Game/Chair.Chair"), &ClassName, &ObjectPath));
    EXPECT_EQ(FPackageName::ExportTextPathToObjectPath(FString(u"/Game/Chair.Chair")), FString(u"/Game/Chair.Chair"));
    // When a colon is present, everything after it is kept, dots included; otherwise, as on the
    // next line, the part after the dot is kept.
    EXPECT_EQ(FPackageName::ObjectPathToObjectName(FString(u"/Game/Map.Map:Level.Actor")), FString(u"Level.Actor"));
    EXPECT_EQ(FPackageName::ObjectPathToObjectName(FString(u"/Game/Chair.Chair")), FString(u"Chair"));
    EXPECT_EQ(FPackageName::ObjectPathToPackageName(FString(u"/Game/Chair.Chair")), FString(u"/Game/Chair"));

    TArray<FString> Names;
    // With an empty name and true, two names come back, the localized one first.
    FStartupPackages::GetNames(Names, FString(), true);
    ASSERT_EQ(Names.Num(), 2);
    EXPECT_EQ(Names[0], FString(u"Startup_LOC"));
    EXPECT_EQ(Names[1], FString(u"Startup"));
}

// The only test that mounts: the later tests of other files see its roots too.
TEST(PackageName, MountedRootsFindPackageFiles) {
    // Only Second gets files, so finding them proves that the later mount of the same root is the
    // one used.
    FTempContentDir First("fw-mount-a");
    FTempContentDir Second("fw-mount-b");
    Second.WriteFile("Sub/Lamp.uasset");
    Second.WriteFile("Sub/Yard.umap");
    Second.WriteFile("Sub/Notes.txt");

    FString MountedRoot, MountedPath;
    // The lambda keeps the last mount broadcast; it captures locals by reference.
    const FDelegateHandle Handle = FPackageName::OnContentPathMounted().AddLambda(
        [&](const FString& Root, const FString& Path) {
            MountedRoot = Root;
            MountedPath = Path;
        });
    FPackageName::AddMountPoint(FString(u"/Plug/"), First.Dir());
    // The second path has its trailing slash chopped, and the broadcast passes it on exactly as
    // given.
    FPackageName::AddMountPoint(FString(u"/Plug/"), Second.Dir().LeftChop(1));
    // Removed here because the captured locals die with the test, and later mounts would otherwise
    // write through dangling references.
    FPackageName::OnContentPathMounted().Remove(Handle);
    EXPECT_EQ(MountedRoot, FString(u"/Plug/"));
    EXPECT_EQ(MountedPath, Second.Dir().LeftChop(1));

    TArray<FString> Roots;
    FPackageName::GetRootPaths(Roots);
    ASSERT_GE(Roots.Num(), 3);
    EXPECT_EQ(Roots[0], FString(u"/Engine/"));
    EXPECT_EQ(Roots[2], FString(u"/Plug/"));
    EXPECT_TRUE(FPackageName::CheckLongPackageName(FString(u"/Plug/Sub/Lamp")));

    // The later mount wins, and its files convert back to names under the root.
    const FString LampFile = FPackageName::LongPackageNameToFilename(FString(u"/Plug/Sub/Lamp"), FString(u".uasset"));
    // Only Second holds Lamp, so a size of 1 shows the name resolved into the later mount.
    EXPECT_EQ(GetFileManager().FileSize(*LampFile), 1);
    EXPECT_EQ(FPackageName::FilenameToLongPackageName(Second.Dir() + u"Sub/Lamp.uasset"), FString(u"/Plug/Sub/Lamp"));

    FString Found;
    EXPECT_TRUE(FPackageName::PackageFileExists(FString(u"/Plug/Sub/Lamp"), nullptr, &Found));
    EXPECT_TRUE(Found.EndsWith(u"Sub/Lamp.uasset"));
    EXPECT_TRUE(FPackageName::PackageFileExists(FString(u"/Plug/Sub/Yard"), nullptr, &Found));
    EXPECT_TRUE(Found.EndsWith(u"Sub/Yard.umap"));
    // A .txt file is not a package file, so a package name that only matches it does not exist.
    EXPECT_FALSE(FPackageName::PackageFileExists(FString(u"/Plug/Sub/Notes")));
    EXPECT_FALSE(FPackageName::PackageFileExists(FString(u"/Plug/Sub/Missing")));
    // Script packages have no file on disk.
    EXPECT_FALSE(FPackageName::PackageFileExists(FString(u"/Script/CoreUObject")));

    FString LongName;
    // A short name is searched for under the roots and comes back as its full long name together
    // with the file found.
    EXPECT_TRUE(FPackageName::FindPackageOnDisk(FString(u"Yard"), &LongName, &Found));
    EXPECT_EQ(LongName, FString(u"/Plug/Sub/Yard"));
    EXPECT_TRUE(Found.EndsWith(u"Sub/Yard.umap"));
    EXPECT_FALSE(FPackageName::FindPackageOnDisk(FString(u"Notes"), &LongName, &Found));
    EXPECT_TRUE(FPackageName::FindPackageOnDisk(FString(u"/Plug/Sub/Lamp"), &LongName, &Found));
    EXPECT_EQ(LongName, FString(u"/Plug/Sub/Lamp"));

    EXPECT_TRUE(FPackageName::DirectoryHasEntries(Second.Dir() + u"Sub"));
    // First's Sub was created but never written to, so it has no entries.
    EXPECT_FALSE(FPackageName::DirectoryHasEntries(First.Dir() + u"Sub"));
}
