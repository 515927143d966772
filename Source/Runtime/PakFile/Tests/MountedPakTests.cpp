/*
 * Tests one mounted archive: case-insensitive record and folder lookups, directory listings by
 * depth and kind, per-thread readers, and mounting under a replacement mount point. Each test
 * starts from the fixture's archive of six small text files mounted at priority 0.
 */
#include "PakTestHelpers.h"

#include <algorithm>
#include <thread>
#include <vector>

using namespace PakTest;

namespace MountedPakTests {

// One archive mounted at <folder>/Content/ holding root files and a three-level tree.
class FMountedPakTest : public FPakLayerFixture {
protected:
    void SetUp() override {
        FPakLayerFixture::SetUp();
        FPakFileWriter Writer(MountPoint());
        AddText(Writer, "Root.txt", "root");
        AddText(Writer, "Other.ini", "other");
        AddText(Writer, "A/B/C/Deep.uasset", "deep");
        AddText(Writer, "A/B/Mid.uasset", "mid");
        AddText(Writer, "A/Side.uasset", "side");
        AddText(Writer, "D/Last.uasset", "last");
        ASSERT_TRUE(Layer.Mount(*WritePak(Writer, "tree.pak"), 0));
        // It is the only archive mounted, so index 0 of the priority-ordered copy is this one.
        Pak = Layer.GetMountedPaks()[0];
    }
    std::vector<std::string> List(const FString& Directory, bool bFiles, bool bDirectories, bool bRecursive) const {
        TSet<FString> Found;
        Pak->FindFilesAtPath(Found, *Directory, bFiles, bDirectories, bRecursive);
        std::vector<std::string> Names;
        // Paths under the fixture folder get that prefix replaced by "~", so expectations hold
        // wherever Folder("") lies; other paths stay whole. The set has no order, hence the sort.
        const std::string Base = FileText(Folder(""));
        for (const FString& Name : Found) {
            std::string Text = FileText(Name);
            if (Text.rfind(Base, 0) == 0) Text = "~" + Text.substr(Base.size());
            Names.push_back(Text);
        }
        std::sort(Names.begin(), Names.end());
        return Names;
    }
    using FNames = std::vector<std::string>;
    FMountedPak* Pak = nullptr;
};

TEST_F(FMountedPakTest, LookupsIgnoreCaseAndStayInsideTheMountPoint) {
    const FPakFileRecord* Record = Pak->FindRecord(MountPoint() + u"A/B/C/Deep.uasset");
    ASSERT_NE(Record, nullptr);
    // Both the mount point and the stored name compare ignoring case.
    EXPECT_EQ(Pak->FindRecord(MountPoint() + u"a/b/c/DEEP.UASSET"), Record);
    const FString* Stored = nullptr;
    EXPECT_EQ(Pak->FindRecord(MountPoint().ToUpper() + u"A/b/c/deep.uasset", &Stored), Record);
    ASSERT_NE(Stored, nullptr);
    // The stored name comes back in the case the writer gave it, not the case of the query.
    EXPECT_EQ(FileText(*Stored), "A/B/C/Deep.uasset");
    EXPECT_NE(Pak->FindRecord(MountPoint() + u"Root.txt"), nullptr);
    // The same tail below another mount point, a directory, a missing file.
    EXPECT_EQ(Pak->FindRecord(Folder("Other/") + u"A/B/C/Deep.uasset"), nullptr);
    // A path without the mount point is not found, even when its tail matches.
    EXPECT_EQ(Pak->FindRecord(FString(u"A/B/C/Deep.uasset")), nullptr);
    // A directory of the archive is not a record.
    EXPECT_EQ(Pak->FindRecord(MountPoint() + u"A/B"), nullptr);
    EXPECT_EQ(Pak->FindRecord(MountPoint() + u"A/B/Missing.uasset"), nullptr);
    // Folder lookups accept a directory with or without its trailing "/".
    EXPECT_NE(Pak->FindFolder(MountPoint() + u"a/b"), nullptr);
    EXPECT_NE(Pak->FindFolder(MountPoint()), nullptr);
    EXPECT_EQ(Pak->FindFolder(MountPoint() + u"A/X"), nullptr);
}

TEST_F(FMountedPakTest, ListingsFollowDepthAndKind) {
    // Non-recursive listings give only direct children; directories end in "/".
    EXPECT_EQ(List(MountPoint(), true, false, false), (FNames{"~/Content/Other.ini", "~/Content/Root.txt"}));
    EXPECT_EQ(List(MountPoint(), false, true, false), (FNames{"~/Content/A/", "~/Content/D/"}));
    EXPECT_EQ(List(MountPoint() + u"A", true, true, false), (FNames{"~/Content/A/B/", "~/Content/A/Side.uasset"}));
    EXPECT_EQ(List(MountPoint() + u"A/B/", true, false, true), (FNames{"~/Content/A/B/C/Deep.uasset", "~/Content/A/B/Mid.uasset"}));
    // A recursive directory listing leaves out the starting directory itself.
    EXPECT_EQ(List(MountPoint() + u"A", false, true, true), (FNames{"~/Content/A/B/", "~/Content/A/B/C/"}));
    // A parent of the mount point: one level shows the way down once; recursively everything.
    EXPECT_EQ(List(Folder(""), true, true, false), (FNames{"~/Content/"}));
    // Six is every file the fixture wrote.
    EXPECT_EQ(List(Folder(""), true, false, true).size(), 6u);
    EXPECT_EQ(List(Folder(""), false, true, true),
              (FNames{"~/Content/", "~/Content/A/", "~/Content/A/B/", "~/Content/A/B/C/", "~/Content/D/"}));
    EXPECT_TRUE(List(Folder("Elsewhere"), true, true, true).empty());
}

TEST_F(FMountedPakTest, EachThreadGetsAReaderOfItsOwn) {
    FArchive* Mine = Pak->GetReader(&GetPhysicalPlatformFile());
    ASSERT_NE(Mine, nullptr);
    // A second call on the same thread returns the cached reader.
    EXPECT_EQ(Pak->GetReader(&GetPhysicalPlatformFile()), Mine);
    FArchive* Theirs = nullptr;
    std::thread Other([&] { Theirs = Pak->GetReader(&GetPhysicalPlatformFile()); });
    Other.join();
    EXPECT_NE(Theirs, nullptr);
    EXPECT_NE(Theirs, Mine);
    // The other thread's reader did not replace this thread's.
    EXPECT_EQ(Pak->GetReader(&GetPhysicalPlatformFile()), Mine);
}

TEST_F(FMountedPakTest, AnotherMountPointMovesEveryFile) {
    FPakFileWriter Writer(MountPoint());
    AddText(Writer, "Moved.txt", "moved");
    // Folder("Plugin") has no trailing "/", yet "Plugin/Moved.txt" below still resolves.
    ASSERT_TRUE(Layer.Mount(*WritePak(Writer, "moved.pak"), 0, *Folder("Plugin")));
    EXPECT_EQ(ReadAll(Layer, Folder("Plugin/Moved.txt")), "moved");
    // The mount point given to the writer no longer applies once another one is passed to Mount.
    EXPECT_FALSE(Layer.FileExists(*(MountPoint() + u"Moved.txt")));
}

} // namespace MountedPakTests
