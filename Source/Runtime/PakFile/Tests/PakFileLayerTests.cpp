/*
 * Checks the pak layer as a platform file: files in mounted archives shadow the disk layer below
 * and refuse changes, while files only on disk pass through to that layer. Further tests cover
 * mount priorities and patch archives, startup priorities by folder, command-line switches,
 * finding .pak files, signed mode, and directory walks that merge both sources. They also cover
 * copying out, absolute paths, the mount and unmount delegates, and lookup through the platform
 * file manager. MountText writes a one-file archive at the fixture's mount point and mounts it on
 * the fixture's Layer with the given priority. FCollectingVisitor records what a walk visits.
 */
#include "HAL/PlatformFilemanager.h"
#include "Misc/CoreDelegates.h"
#include "Misc/CoreGlobals.h"
#include "Misc/Paths.h"
#include "PakTestHelpers.h"

#include <algorithm>
#include <vector>

using namespace PakTest;

namespace PakFileLayerTests {

// Records each visited name as text, with a trailing "/" for folders. Once StopAfter names are
// held it returns false, which ends the walk, so StopAfter = 1 stops after the first name.
class FCollectingVisitor : public FDirectoryVisitor {
public:
    virtual bool Visit(const TCHAR* Name, bool bIsDirectory) override {
        Names.push_back(FileText(FString(Name)) + (bIsDirectory ? "/" : ""));
        return Names.size() < StopAfter;
    }
    std::vector<std::string> Names;
    size_t StopAfter = 1000;
};

class FPakFileLayerTest : public FPakLayerFixture {
protected:
    FString MountText(const char* Name, const std::string& Contents, const char* PakName, uint32 Priority) {
        FPakFileWriter Writer(MountPoint());
        AddText(Writer, Name, Contents);
        const FString Pak = WritePak(Writer, PakName);
        // A failed mount is reported but does not stop the test, and the caller still gets the
        // path.
        EXPECT_TRUE(Layer.Mount(*Pak, Priority));
        return Pak;
    }
    FString File(const char* Name) const { return MountPoint() + FString(Name); }
};

TEST_F(FPakFileLayerTest, ArchivesAnswerBeforeTheDiskAndRefuseChanges) {
    Folder.MakeFolder("Content");
    Folder.WriteFile("Content/Both.txt", "disk copy, longer");
    Folder.WriteFile("Content/Loose.txt", "loose");
    MountText("Both.txt", "pak copy", "both.pak", 0);

    EXPECT_TRUE(Layer.FileExists(*File("Both.txt")));
    // The disk copy is 17 bytes and the archive copy 8, so a size of 8 shows the archive answers
    // first.
    EXPECT_EQ(Layer.FileSize(*File("Both.txt")), 8);
    EXPECT_EQ(ReadAll(Layer, File("Both.txt")), "pak copy");
    EXPECT_FALSE(Layer.DeleteFile(*File("Both.txt")));
    // MoveFile takes the destination first, so this tries to move Both.txt away; that is refused
    // because the file is archived.
    EXPECT_FALSE(Layer.MoveFile(*File("Moved.txt"), *File("Both.txt")));
    EXPECT_TRUE(Layer.IsReadOnly(*File("Both.txt")));
    EXPECT_EQ(Layer.OpenWrite(*File("Both.txt")), nullptr);
    // Clearing read-only on an archived file fails, while setting it succeeds.
    EXPECT_FALSE(Layer.SetReadOnly(*File("Both.txt"), false));
    EXPECT_TRUE(Layer.SetReadOnly(*File("Both.txt"), true));
    // None of the refused calls touched the disk copy underneath.
    EXPECT_EQ(Folder.ReadFile("Content/Both.txt"), "disk copy, longer");
    EXPECT_EQ(Layer.GetTimeStamp(*File("Both.txt")), Layer.GetMountedPaks()[0]->GetArchiveTime());
    // The lookup ignores case and returns the name as the archive stores it.
    EXPECT_EQ(FileText(Layer.GetNameOnDisk(*File("BOTH.TXT"))), "Both.txt");

    // A file only on disk is the lower layer's.
    EXPECT_EQ(ReadAll(Layer, File("Loose.txt")), "loose");
    // Disk-only files go to the layer below, so moving and deleting work on them.
    EXPECT_TRUE(Layer.MoveFile(*File("Loose2.txt"), *File("Loose.txt")));
    EXPECT_TRUE(Layer.DeleteFile(*File("Loose2.txt")));
    EXPECT_FALSE(Layer.FileExists(*File("Loose2.txt")));
    // A folder an archive holds cannot be removed.
    EXPECT_TRUE(Layer.DirectoryExists(*MountPoint()));
    EXPECT_FALSE(Layer.DeleteDirectory(*MountPoint()));
    EXPECT_FALSE(Layer.DeleteDirectoryRecursively(*MountPoint()));
}

TEST_F(FPakFileLayerTest, HigherPriorityWinsAndPatchArchivesGetAHundredMore) {
    // Base.pak and the patch share priority 4, but a name ending in _P.pak adds 100. The patch
    // therefore ranks at 104, above both 4 and 3.
    MountText("Same.txt", "base", "Base.pak", 4);
    MountText("Same.txt", "patch", "Fencewatch-Patch_P.pak", 4);
    MountText("Same.txt", "low", "Low.pak", 3);
    EXPECT_EQ(ReadAll(Layer, File("Same.txt")), "patch");
    TArray<FMountedPak*> Paks = Layer.GetMountedPaks();
    ASSERT_EQ(Paks.Num(), 3);
    // GetMountedPaks lists the highest priority first.
    EXPECT_TRUE(Paks[0]->GetFilename().EndsWith(u"_P.pak"));
    // Unmount matches the filename regardless of case; a second unmount finds nothing to remove.
    EXPECT_TRUE(Layer.Unmount(*Folder("FENCEWATCH-PATCH_P.PAK")));
    EXPECT_FALSE(Layer.Unmount(*Folder("FENCEWATCH-PATCH_P.PAK")));
    // With the patch gone, Base.pak at 4 outranks Low.pak at 3.
    EXPECT_EQ(ReadAll(Layer, File("Same.txt")), "base");
    // A path with no file behind it does not mount.
    EXPECT_FALSE(Layer.Mount(*Folder("Missing.pak"), 0));
}

TEST_F(FPakFileLayerTest, StartupPrioritiesFollowTheFolder) {
    struct FCase {
        FString Path;
        uint32 Expected;
    };
    // The expected priorities are 4 for the game's platform pak in the game Paks folder, 3 for any
    // other pak there, 2 for engine paks, 1 for paks under Saved, and 0 for any other path.
    const FCase Cases[] = {
        {FPaths::GameContentDir() + u"Paks/" + GGameName + u"-Windows.pak", 4},
        {FPaths::GameContentDir() + u"Paks/Other.pak", 3},
        {FPaths::EngineContentDir() + u"Paks/Engine.pak", 2},
        {FPaths::GameSavedDir() + u"Paks/Saved.pak", 1},
        {FString(u"/elsewhere/x.pak"), 0},
    };
    for (const FCase& Case : Cases) EXPECT_EQ(FPakFileLayer::GetStartupPriority(Case.Path), Case.Expected) << FileText(Case.Path);
}

TEST_F(FPakFileLayerTest, SwitchesDecideWhetherTheLayerIsWanted) {
    FPakFileLayer Fresh;
    // -NoPak on its own disables the layer, but when -Pak is also given, -Pak wins. -signed alone
    // also enables the layer.
    EXPECT_FALSE(Fresh.ShouldBeUsed(&GetPhysicalPlatformFile(), u"-NoPak"));
    EXPECT_TRUE(Fresh.ShouldBeUsed(&GetPhysicalPlatformFile(), u"-Pak"));
    EXPECT_TRUE(Fresh.ShouldBeUsed(&GetPhysicalPlatformFile(), u"-signed"));
    EXPECT_TRUE(Fresh.ShouldBeUsed(&GetPhysicalPlatformFile(), u"-Pak -NoPak"));
}

TEST_F(FPakFileLayerTest, PakFilesAreFoundBelowTheFoldersAndUnavailableChunksSkipped) {
    Folder.MakeFolder("Paks");
    Folder.MakeFolder("Paks/Sub");
    // Only .pak files count: they are matched without regard to case and also in subfolders, so
    // notes.txt is left out.
    Folder.WriteFile("Paks/a.pak", "");
    Folder.WriteFile("Paks/Sub/B.PAK", "");
    Folder.WriteFile("Paks/pakchunk3-Windows.pak", "");
    Folder.WriteFile("Paks/notes.txt", "");
    TArray<FString> Folders;
    Folders.Add(Folder("Paks"));
    TArray<FString> Found;
    FPakFileLayer::FindPakFilesInFolders(&GetPhysicalPlatformFile(), Folders, Found);
    std::vector<std::string> Names;
    for (const FString& Name : Found) Names.push_back(FileText(FPaths::GetCleanFilename(Name)));
    std::sort(Names.begin(), Names.end());
    // The built-in chunk installer reports every chunk as present.
    EXPECT_EQ(Names, (std::vector<std::string>{"B.PAK", "a.pak", "pakchunk3-Windows.pak"}));
}

TEST_F(FPakFileLayerTest, SignedModeOpensOnlyArchivedFiles) {
    Folder.MakeFolder("Content");
    Folder.WriteFile("Content/Loose.txt", "loose");
    FPakFileLayer Signed;
    // In signed mode the loose disk file still exists but cannot be opened, while the unsigned
    // fixture layer over the same disk opens it.
    ASSERT_TRUE(Signed.Initialize(&GetPhysicalPlatformFile(), u"-Signed"));
    EXPECT_TRUE(Signed.IsSigned());
    EXPECT_TRUE(Signed.FileExists(*File("Loose.txt")));
    EXPECT_EQ(Signed.OpenRead(*File("Loose.txt")), nullptr);
    EXPECT_EQ(ReadAll(Layer, File("Loose.txt")), "loose");
}

TEST_F(FPakFileLayerTest, WalksMergeArchivesAndDiskWithoutDuplicates) {
    Folder.MakeFolder("Content");
    Folder.MakeFolder("Content/DiskOnly");
    Folder.WriteFile("Content/Both.txt", "disk");
    Folder.WriteFile("Content/Disk.txt", "disk");
    Folder.WriteFile("Content/DiskOnly/Inner.txt", "disk");
    FPakFileWriter Writer(MountPoint());
    AddText(Writer, "Both.txt", "pak");
    AddText(Writer, "Pak.txt", "pak");
    AddText(Writer, "Sub/Nested.txt", "pak");
    ASSERT_TRUE(Layer.Mount(*WritePak(Writer, "walk.pak"), 0));

    // The walk reports full paths; Relative strips the mount-point prefix, trailing slash
    // included.
    const std::string Base = FileText(MountPoint());
    auto Relative = [&Base](std::vector<std::string> Names) {
        for (std::string& Name : Names) Name = Name.substr(Base.size());
        return Names;
    };
    FCollectingVisitor OneLevel;
    // LeftChop(1) drops the mount point's trailing slash; this walk lists one level only.
    EXPECT_TRUE(Layer.IterateDirectory(*MountPoint().LeftChop(1), OneLevel));
    std::vector<std::string> Names = Relative(OneLevel.Names);
    // Archive entries come first.
    std::vector<std::string> FromPak(Names.begin(), Names.begin() + 3);
    std::sort(FromPak.begin(), FromPak.end());
    EXPECT_EQ(FromPak, (std::vector<std::string>{"Both.txt", "Pak.txt", "Sub/"}));
    std::sort(Names.begin(), Names.end());
    // Both.txt is on disk and in the archive but is listed once, giving five names in all.
    EXPECT_EQ(Names, (std::vector<std::string>{"Both.txt", "Disk.txt", "DiskOnly/", "Pak.txt", "Sub/"}));

    FCollectingVisitor Tree;
    EXPECT_TRUE(Layer.IterateDirectoryRecursively(*MountPoint().LeftChop(1), Tree));
    Names = Relative(Tree.Names);
    std::sort(Names.begin(), Names.end());
    // The recursive walk adds the nested files of both sources, seven names in all.
    EXPECT_EQ(Names, (std::vector<std::string>{"Both.txt", "Disk.txt", "DiskOnly/", "DiskOnly/Inner.txt", "Pak.txt", "Sub/",
                                               "Sub/Nested.txt"}));

    FCollectingVisitor Stopping;
    Stopping.StopAfter = 1;
    // The visitor returns false after the first name, so the walk stops and itself returns false.
    EXPECT_FALSE(Layer.IterateDirectory(*MountPoint(), Stopping));
    EXPECT_EQ(Stopping.Names.size(), 1u);
}

TEST_F(FPakFileLayerTest, CopyAndExternalPathsOfArchivedFiles) {
    const FString Pak = MountText("Dir/Big.bin", PatternBytes(200000), "copy.pak", 0);
    EXPECT_TRUE(Layer.CopyFile(*Folder("copied.bin"), *File("Dir/Big.bin")));
    EXPECT_EQ(Folder.ReadFile("copied.bin"), PatternBytes(200000));
    // The absolute path of an archived file is "Pak: ", then the archive path, then the entry
    // name; the write form is the same.
    EXPECT_EQ(FileText(Layer.ConvertToAbsolutePathForRead(*File("Dir/Big.bin"))), "Pak: " + FileText(Pak) + "/Dir/Big.bin");
    EXPECT_EQ(Layer.ConvertToAbsolutePathForWrite(*File("Dir/Big.bin")), Layer.ConvertToAbsolutePathForRead(*File("Dir/Big.bin")));
}

TEST_F(FPakFileLayerTest, MountRequestsReachTheLayerThatBoundThem) {
    FPakFileWriter Writer(MountPoint());
    AddText(Writer, "Plugin.txt", "plugin");
    const FString Pak = WritePak(Writer, "plugin.pak");
    {
        // Initializing a layer binds the global mount and unmount requests to it, so the archive
        // is mounted through the delegate instead of by calling Mount.
        FPakFileLayer Bound;
        Bound.Initialize(&GetPhysicalPlatformFile(), u"");
        ASSERT_TRUE(GPakMountRequest.IsBound());
        EXPECT_TRUE(GPakMountRequest.Execute(Pak, 0));
        EXPECT_EQ(ReadAll(Bound, File("Plugin.txt")), "plugin");
        EXPECT_TRUE(GPakUnmountRequest.Execute(Pak));
        // After the unmount request the entry is gone from the bound layer.
        EXPECT_FALSE(Bound.FileExists(*File("Plugin.txt")));
    }
    // Destroying the bound layer unbinds both delegates, even though the fixture's Layer,
    // initialized earlier, still exists.
    EXPECT_FALSE(GPakMountRequest.IsBound());
    EXPECT_FALSE(GPakUnmountRequest.IsBound());
}

} // namespace PakFileLayerTests

namespace PakFileLayerTests {

TEST(PakFileModule, ThePlatformFileManagerFindsTheLayerByItsName) {
    // The layer is registered as "PakFile" and resolves to the FPakFileLayer singleton. Repeated
    // lookups return the same object, and an unknown name returns null.
    IPlatformFile* Found = FPlatformFileManager::Get().FindPlatformFile(u"PakFile");
    ASSERT_NE(Found, nullptr);
    EXPECT_EQ(Found, &FPakFileLayer::Get());
    EXPECT_EQ(FileText(Found->GetName()), "PakFile");
    EXPECT_EQ(FPlatformFileManager::Get().FindPlatformFile(u"PakFile"), Found);
    EXPECT_EQ(FPlatformFileManager::Get().FindPlatformFile(u"NoSuchLayer"), nullptr);
}

} // namespace PakFileLayerTests
