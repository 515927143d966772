#include "Misc/ProjectDictionary.h"

#include "Misc/Paths.h"
#include "Misc/SkiffSupport.h"
#include "FileTestHelpers.h"
#include "StringTestPrinters.h"

#include <gtest/gtest.h>

namespace ProjectDictionaryTests {

void MakeTree(const FTempFolder& Temp, const std::string& Relative) {
    std::system(("mkdir -p '" + Temp.NativePath(Relative) + "'").c_str());
}

TEST(ProjectDictionary, ListedFoldersAreScannedForProjects) {
    FTempFolder Temp;
    const FString Base = Temp() + u"/";
    Temp.WriteFile("Root.uprojectdirs", "; comment\r\n\r\n   Games\r\nMore\n");
    // The same folder in other letter case adds no root; a folder that does not exist is kept
    // but holds nothing.
    Temp.WriteFile("Again.uprojectdirs", "games");
    MakeTree(Temp, "Games/Fencewatch");
    MakeTree(Temp, "More/Late");
    Temp.WriteFile("Games/Fencewatch/Fencewatch.uproject", "{}");
    Temp.WriteFile("More/Late/Fencewatch.uproject", "{}");
    Temp.WriteFile("Games/Fencewatch/Notes.txt", "");

    FProjectDictionary Dictionary(Base);
    Dictionary.Refresh();
    const TArray<FString>& Roots = Dictionary.GetProjectRootDirs();
    // The list files come in the system's order, so which spelling of Games is kept varies.
    ASSERT_EQ(Roots.Num(), 2);
    EXPECT_TRUE(Roots.ContainsByPredicate([&](const FString& Root) { return Root.Equals(Temp("Games"), ESearchCase::IgnoreCase); }));
    EXPECT_TRUE(Roots.ContainsByPredicate([&](const FString& Root) { return Root == Temp("More"); }));

    // Names compare ignoring case; the project found last wins.
    EXPECT_EQ(ToUtf8ForTest(*Dictionary.GetRelativeProjectPathForGame(u"FENCEWATCH", Base)), "More/Late/Fencewatch.uproject");
    EXPECT_EQ(ToUtf8ForTest(*Dictionary.GetRelativeProjectPathForGame(u"Fencewatch", Temp("Games/x/") + u"/")),
              "../../More/Late/Fencewatch.uproject");
    EXPECT_TRUE(Dictionary.GetRelativeProjectPathForGame(u"Notes", Base).IsEmpty());

    // A refresh starts again from the disk.
    std::system(("rm '" + Temp.NativePath("Root.uprojectdirs") + "'").c_str());
    Dictionary.Refresh();
    ASSERT_EQ(Dictionary.GetProjectRootDirs().Num(), 1);
    EXPECT_TRUE(Dictionary.GetRelativeProjectPathForGame(u"Fencewatch", Base).Len() > 0);
}

TEST(ProjectDictionary, DamagedListFilesNameNothingOrWhatTheyCan) {
    FTempFolder Temp;
    MakeTree(Temp, "Games/Fencewatch");
    Temp.WriteFile("Games/Fencewatch/Fencewatch.uproject", "{}");
    // Binary junk, a folder above the file system's root, and a zero byte before a good line.
    const std::string Zero(1, '\0');
    Temp.WriteFile("Junk.uprojectdirs", "\xFF\xFE" + Zero + "\x01\xC3\r\r\n../../../../../../../../..\n" + Zero + "Games\n");
    FProjectDictionary Dictionary(Temp() + u"/");
    Dictionary.Refresh();
    EXPECT_EQ(ToUtf8ForTest(*Dictionary.GetRelativeProjectPathForGame(u"Fencewatch", Temp() + u"/")), "Games/Fencewatch/Fencewatch.uproject");
}

TEST(SkiffSupport, SwitchOrMarkerFile) {
    FTempFolder Temp;
    const FString Root = Temp();
    EXPECT_FALSE(FSkiffSupport::IsSkiffBuild(u"", Root));
    EXPECT_TRUE(FSkiffSupport::IsSkiffBuild(u"-skiff", Root));
    MakeTree(Temp, "Engine/Build");
    Temp.WriteFile("Engine/Build/Skiff.txt", "");
    EXPECT_TRUE(FSkiffSupport::IsSkiffBuild(u"", Root));
    EXPECT_TRUE(FSkiffSupport::IsSkiffBuild(u"", Root + u"\\"));
}

} // namespace ProjectDictionaryTests
