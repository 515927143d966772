#include "FileTestHelpers.h"
#include "GenericPlatform/GenericPlatformFile.h"
#include "HAL/IPlatformFileCachedWrapper.h"
#include "HAL/IPlatformFileLogWrapper.h"
#include "HAL/PlatformFilemanager.h"
#include "Misc/Paths.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

using FReads = std::vector<std::pair<int64, int64>>;

// ---- The manager ----------------------------------------------------------------------------

TEST(PlatformFileManager, StartsWithThePhysicalLayerAndFindsTheBuiltInLayersByExactName) {
    FPlatformFileManager& Manager = FPlatformFileManager::Get();
    IPlatformFile& Top = Manager.GetPlatformFile();
    EXPECT_EQ(FileText(Top.GetName()), "PhysicalFile");
    EXPECT_EQ(Top.GetLowerLayer(), nullptr);
    EXPECT_EQ(&Manager.GetPlatformFile(), &Top);

    IPlatformFile* Logged = Manager.FindPlatformFile(u"LogFile");
    IPlatformFile* Cached = Manager.FindPlatformFile(u"CachedReadFile");
    ASSERT_NE(Logged, nullptr);
    ASSERT_NE(Cached, nullptr);
    EXPECT_EQ(FileText(Logged->GetName()), "LogFile");
    EXPECT_EQ(FileText(Cached->GetName()), "CachedReadFile");
    // One object per name for the whole run.
    EXPECT_EQ(Manager.FindPlatformFile(u"LogFile"), Logged);
    EXPECT_EQ(Manager.FindPlatformFile(u"CachedReadFile"), Cached);
    // Other spellings are module names; no module supplies a layer.
    for (const TCHAR* Name : {u"logfile", u"CACHEDREADFILE", u"PakFile", u"SandboxFile", u""}) {
        EXPECT_EQ(Manager.FindPlatformFile(Name), nullptr) << FileText(Name);
    }
}

namespace {
class FActivationProbe : public FMemoryPlatformFile {
public:
    virtual void OnActivated() override { ++Activations; }
    int32 Activations = 0;
};
} // namespace

TEST(PlatformFileManagerDeathTest, SettingTheTopActivatesItAndKeepsIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            static FActivationProbe Probe;
            FPlatformFileManager::Get().SetPlatformFile(Probe);
            const bool bTop = &FPlatformFileManager::Get().GetPlatformFile() == &Probe;
            std::fprintf(stderr, "%d %d\n", bTop ? 1 : 0, Probe.Activations);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "^1 1\n");
}

// ---- The wrapper layers ---------------------------------------------------------------------

TEST(PlatformFileWrappers, AskTheCommandLineAndNeedALowerLayer) {
    FLoggedPlatformFile Logged;
    EXPECT_TRUE(Logged.ShouldBeUsed(nullptr, u"-game -FileLog"));
    EXPECT_TRUE(Logged.ShouldBeUsed(nullptr, u"/filelog"));
    EXPECT_FALSE(Logged.ShouldBeUsed(nullptr, u"-FileLogging"));
    EXPECT_FALSE(Logged.ShouldBeUsed(nullptr, u""));
    EXPECT_FALSE(Logged.Initialize(nullptr, u""));

    FCachedReadPlatformFile Cached;
    EXPECT_TRUE(Cached.ShouldBeUsed(nullptr, u""));
    EXPECT_FALSE(Cached.Initialize(nullptr, u""));

    FMemoryPlatformFile Lower;
    EXPECT_TRUE(Logged.Initialize(&Lower, u""));
    EXPECT_TRUE(Cached.Initialize(&Lower, u""));
    EXPECT_EQ(Logged.GetLowerLayer(), &Lower);
    EXPECT_EQ(Cached.GetLowerLayer(), &Lower);
}

TEST(PlatformFileWrappers, TheLoggingLayerRunsTreeOperationsItselfAndTheCacheForwardsThem) {
    FMemoryPlatformFile Lower;
    Lower.Directories = {"C:", "C:/data"};
    Lower.AddFile("C:/data/a.txt", "abc");

    FLoggedPlatformFile Logged;
    Logged.Initialize(&Lower, u"");
    EXPECT_FALSE(Logged.SendServerMessage(u"hello", nullptr));
    EXPECT_TRUE(Logged.CreateDirectoryTree(u"C:/x/y"));
    EXPECT_EQ(Lower.Calls, (std::vector<std::string>{"CreateDirectory C:/x", "CreateDirectory C:/x/y"}));

    Lower.Calls.clear();
    FCachedReadPlatformFile Cached;
    Cached.Initialize(&Lower, u"");
    EXPECT_TRUE(Cached.SendServerMessage(u"hello", nullptr));
    EXPECT_TRUE(Cached.CreateDirectoryTree(u"C:/z"));
    EXPECT_EQ(Lower.Calls, (std::vector<std::string>{"SendServerMessage", "CreateDirectoryTree C:/z", "CreateDirectory C:/z"}));

    // Handles and walks pass through to the layer below.
    for (IPlatformFile* Layer : {static_cast<IPlatformFile*>(&Logged), static_cast<IPlatformFile*>(&Cached)}) {
        std::unique_ptr<IFileHandle> Handle(Layer->OpenRead(u"C:/data/a.txt"));
        ASSERT_NE(Handle, nullptr);
        uint8 Bytes[3];
        EXPECT_EQ(Handle->Size(), 3);
        EXPECT_TRUE(Handle->Read(Bytes, 3));
        EXPECT_EQ(std::string(reinterpret_cast<char*>(Bytes), 3), "abc");
        EXPECT_EQ(Layer->OpenRead(u"C:/data/missing.txt"), nullptr);
        FCollectingVisitor Visitor;
        EXPECT_TRUE(Layer->IterateDirectoryRecursively(u"C:", Visitor));
        EXPECT_EQ(Visitor.Entries, (std::vector<std::string>{"C:/data/", "C:/data/a.txt", "C:/x/", "C:/x/y/", "C:/z/"}));
        EXPECT_EQ(Layer->FileSize(u"C:/data/a.txt"), 3);
    }
}

// ---- The read cache -------------------------------------------------------------------------

class CachedFileHandleTest : public ::testing::Test {
protected:
    void Open(size_t Size, bool bReadable = true, bool bWritable = false) {
        Bytes = std::make_shared<std::string>(PatternBytes(Size));
        Log = std::make_shared<FHandleLog>();
        Handle = std::make_unique<FCachedFileHandle>(new FMemoryFileHandle(Bytes, Log), bReadable, bWritable);
    }
    // Reads Count bytes at Position through the cache; true when they are the file's bytes.
    bool ReadsPattern(int64 Position, int64 Count) {
        std::string Out(size_t(Count), '\xFF');
        if (!Handle->Seek(Position) || !Handle->Read(reinterpret_cast<uint8*>(Out.data()), Count)) return false;
        return Out == Bytes->substr(size_t(Position), size_t(Count));
    }

    std::shared_ptr<std::string> Bytes;
    std::shared_ptr<FHandleLog> Log;
    std::unique_ptr<FCachedFileHandle> Handle;
};

TEST_F(CachedFileHandleTest, SmallReadsFillAlignedBlocksAlternately) {
    Open(100000);
    // Across the first block boundary: block 0 holds 0..65535, block 1 the rest of the file.
    EXPECT_TRUE(ReadsPattern(65530, 10));
    EXPECT_EQ(Log->Reads, (FReads{{0, 65536}, {65536, 34464}}));
    // Inside block 1, and then block 0 again: nothing more reaches the file.
    EXPECT_TRUE(ReadsPattern(70000, 10));
    EXPECT_TRUE(ReadsPattern(100, 1000));
    EXPECT_TRUE(ReadsPattern(99990, 10));
    EXPECT_EQ(Log->Reads.size(), 2u);
    EXPECT_EQ(Handle->Tell(), 100000);
}

TEST_F(CachedFileHandleTest, LargeReadsBypassTheBlocksAfterTheirCachedHead) {
    Open(300000);
    EXPECT_TRUE(ReadsPattern(0, 70000));
    EXPECT_EQ(Log->Reads, (FReads{{0, 70000}}));

    // A cached head is copied first; the rest comes straight from the file.
    EXPECT_TRUE(ReadsPattern(200000, 10)); // fills 196608..262143
    EXPECT_TRUE(ReadsPattern(200010, 70000));
    EXPECT_EQ(Log->Reads, (FReads{{0, 70000}, {196608, 65536}, {262144, 7866}}));

    // Exactly one block's worth is still one lower read of that block.
    Log->Reads.clear();
    EXPECT_TRUE(ReadsPattern(131072, 65536));
    EXPECT_EQ(Log->Reads, (FReads{{131072, 65536}}));
}

// Whole aligned blocks go straight to the caller's memory; what the blocks held stays usable, and
// unaligned requests still pass through the blocks.
TEST_F(CachedFileHandleTest, WholeBlockReadsKeepTheBlocksAndTheirBytes) {
    Open(300000);
    EXPECT_TRUE(ReadsPattern(10, 10)); // block 0 cached
    for (int64 Position = 65536; Position < 262144; Position += 65536) EXPECT_TRUE(ReadsPattern(Position, 65536));
    EXPECT_TRUE(ReadsPattern(262144, 300000 - 262144)); // the short last block, whole
    EXPECT_EQ(Log->Reads, (FReads{{0, 65536}, {65536, 65536}, {131072, 65536}, {196608, 65536}, {262144, 37856}}));
    EXPECT_EQ(Handle->Tell(), 300000);
    Log->Reads.clear();
    EXPECT_TRUE(ReadsPattern(100, 1000));
    EXPECT_TRUE(Log->Reads.empty());

    // Unaligned: the head from the file through a block, the rest as before.
    EXPECT_TRUE(ReadsPattern(65537, 65536));
    EXPECT_EQ(Log->Reads, (FReads{{65536, 65536}, {131072, 65536}}));

    // A failed direct read fails the call; the next read positions the file anew.
    const std::string Whole = *Bytes;
    Bytes->resize(150000);
    EXPECT_FALSE(ReadsPattern(196608, 65536));
    *Bytes = Whole;
    const int32 SeeksBefore = Log->Seeks;
    EXPECT_TRUE(ReadsPattern(196608, 65536));
    EXPECT_EQ(Log->Seeks, SeeksBefore + 1);
}

TEST_F(CachedFileHandleTest, PositionsStayWithinTheRecordedSize) {
    Open(100000);
    uint8 Byte;
    EXPECT_TRUE(Handle->Seek(100000));
    EXPECT_FALSE(Handle->Read(&Byte, 1));
    EXPECT_TRUE(Handle->Read(&Byte, 0));
    EXPECT_FALSE(Handle->Seek(100001));
    EXPECT_FALSE(Handle->Seek(-1));
    EXPECT_EQ(Handle->Tell(), 100000);
    EXPECT_TRUE(Handle->Seek(0));
    EXPECT_FALSE(Handle->Read(&Byte, -1));
    EXPECT_FALSE(Handle->Read(&Byte, 100001));
    EXPECT_TRUE(Log->Reads.empty());

    // The offset counts from the end as on the physical handle: -4 is four bytes before it.
    EXPECT_TRUE(Handle->SeekFromEnd(-4));
    EXPECT_EQ(Handle->Tell(), 99996);
    EXPECT_TRUE(Handle->SeekFromEnd(0));
    EXPECT_EQ(Handle->Tell(), 100000);
    EXPECT_FALSE(Handle->SeekFromEnd(4));
    EXPECT_EQ(Handle->Size(), 100000);

    // Reading is refused on a handle opened only for writing, and writing on one for reading.
    EXPECT_FALSE(Handle->Write(&Byte, 1));
    Open(10, false, true);
    EXPECT_FALSE(Handle->Read(&Byte, 1));
    EXPECT_TRUE(Handle->Write(&Byte, 1));
}

TEST_F(CachedFileHandleTest, WritesGoThroughAndMakeTheNextReadRefill) {
    Open(1000, true, true);
    EXPECT_TRUE(ReadsPattern(0, 10));
    EXPECT_EQ(Log->Reads.size(), 1u);

    // Below the end: the size stays.
    ASSERT_TRUE(Handle->Seek(500));
    ASSERT_TRUE(Handle->Write(reinterpret_cast<const uint8*>("XYZ"), 3));
    EXPECT_EQ(Handle->Size(), 1000);
    EXPECT_EQ(Handle->Tell(), 503);
    EXPECT_EQ(Bytes->substr(500, 3), "XYZ");
    uint8 Read[3];
    ASSERT_TRUE(Handle->Seek(500));
    ASSERT_TRUE(Handle->Read(Read, 3));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(Read), 3), "XYZ");
    EXPECT_EQ(Log->Reads.size(), 2u);

    // Past the end: the size grows to the new end and the new bytes read back.
    ASSERT_TRUE(Handle->SeekFromEnd(0));
    ASSERT_TRUE(Handle->Write(reinterpret_cast<const uint8*>("tail"), 4));
    EXPECT_EQ(Handle->Size(), 1004);
    ASSERT_TRUE(Handle->Seek(1000));
    uint8 Tail[4];
    ASSERT_TRUE(Handle->Read(Tail, 4));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(Tail), 4), "tail");
    EXPECT_EQ(Log->Reads.size(), 3u);
}

TEST_F(CachedFileHandleTest, AFailedPositioningOfTheFileFailsTheTransfer) {
    Open(200000, true, true);
    // Reading or writing wherever the lower handle happened to stand would move the wrong
    // bytes and report success.
    Log->bFailSeeks = true;
    uint8 Buffer[70000];
    EXPECT_TRUE(Handle->Seek(70000));
    EXPECT_FALSE(Handle->Read(Buffer, 10));
    EXPECT_FALSE(Handle->Read(Buffer, 70000));
    EXPECT_FALSE(Handle->Write(Buffer, 10));
    EXPECT_TRUE(Log->Reads.empty());
    EXPECT_TRUE(Log->Writes.empty());
    // Once the file can be positioned again, the same reads work.
    Log->bFailSeeks = false;
    EXPECT_TRUE(ReadsPattern(70000, 10));
    EXPECT_TRUE(ReadsPattern(80000, 70000));
}

TEST_F(CachedFileHandleTest, AnAppendingHandleStartsAtTheEnd) {
    auto Content = std::make_shared<std::string>("0123456789");
    auto HandleLog = std::make_shared<FHandleLog>();
    FCachedFileHandle Appending(new FMemoryFileHandle(Content, HandleLog, 10), false, true);
    EXPECT_EQ(Appending.Tell(), 10);
    EXPECT_EQ(Appending.Size(), 10);
    // The lower handle already stands there: no repositioning before the write.
    const int32 SeeksBefore = HandleLog->Seeks;
    ASSERT_TRUE(Appending.Write(reinterpret_cast<const uint8*>("ab"), 2));
    EXPECT_EQ(*Content, "0123456789ab");
    EXPECT_EQ(HandleLog->Seeks, SeeksBefore);
}

// ---- The interface's default operations -----------------------------------------------------

TEST(PlatformFileDefaults, CreateDirectoryTreeCreatesEachLevelAndSkipsTheDrive) {
    FMemoryPlatformFile Files;
    Files.Directories = {"C:"};
    EXPECT_TRUE(Files.CreateDirectoryTree(u"C:\\a\\b/c/"));
    EXPECT_EQ(Files.Calls, (std::vector<std::string>{"CreateDirectoryTree C:\\a\\b/c/", "CreateDirectory C:/a",
                                                     "CreateDirectory C:/a/b", "CreateDirectory C:/a/b/c"}));

    // A level that cannot be made ends the walk.
    Files.Calls.clear();
    Files.RefuseDirectories = {"C:/x"};
    EXPECT_FALSE(Files.CreateDirectoryTree(u"C:/x/y"));
    EXPECT_EQ(Files.Calls, (std::vector<std::string>{"CreateDirectoryTree C:/x/y", "CreateDirectory C:/x"}));
    // An existing level that refuses creation is passed.
    Files.Calls.clear();
    Files.RefuseDirectories = {"C:/a"};
    EXPECT_TRUE(Files.CreateDirectoryTree(u"C:/a/d"));
    EXPECT_EQ(Files.Calls, (std::vector<std::string>{"CreateDirectoryTree C:/a/d", "CreateDirectory C:/a",
                                                     "CreateDirectory C:/a/d"}));
}

TEST(PlatformFileDefaults, CopyFileMovesAtMostOneMebibytePerChunk) {
    FMemoryPlatformFile Files;
    Files.Directories = {"d"};
    Files.AddFile("d/empty", "");
    Files.AddFile("d/big", PatternBytes(2621440));
    EXPECT_TRUE(Files.CopyFile(u"d/empty-copy", u"d/empty"));
    EXPECT_EQ(Files.Contents("d/empty-copy"), "");
    EXPECT_TRUE(Files.CopyFile(u"d/big-copy", u"d/big"));
    EXPECT_EQ(Files.Contents("d/big-copy"), PatternBytes(2621440));
    EXPECT_EQ(Files.Log->Writes, (FReads{{0, 1048576}, {1048576, 1048576}, {2097152, 524288}}));

    EXPECT_FALSE(Files.CopyFile(u"d/x", u"d/missing"));
    EXPECT_EQ(Files.Contents("d/x"), "<missing>");
    EXPECT_FALSE(Files.CopyFile(u"nowhere/x", u"d/big"));
}

TEST(PlatformFileDefaults, RecursiveWalksVisitEntriesBeforeTheirContentsAndStopEverywhere) {
    FMemoryPlatformFile Files;
    Files.Directories = {"r", "r/a", "r/a/deep", "r/b"};
    Files.AddFile("r/a/deep/f1", "");
    Files.AddFile("r/a/f2", "");
    Files.AddFile("r/f3", "");
    FCollectingVisitor All;
    EXPECT_TRUE(Files.IterateDirectoryRecursively(u"r", All));
    EXPECT_EQ(All.Entries, (std::vector<std::string>{"r/a/", "r/a/deep/", "r/a/deep/f1", "r/a/f2", "r/b/", "r/f3"}));
    // A visitor that says stop three entries in ends the whole walk, deep inside.
    FCollectingVisitor Three(3);
    EXPECT_FALSE(Files.IterateDirectoryRecursively(u"r", Three));
    EXPECT_EQ(Three.Entries.size(), 3u);
    FCollectingVisitor None;
    EXPECT_FALSE(Files.IterateDirectoryRecursively(u"missing", None));
}

TEST(PlatformFileDefaults, DeleteDirectoryRecursivelyRemovesReadOnlyFilesToo) {
    FMemoryPlatformFile Files;
    Files.Directories = {"r", "r/sub"};
    Files.AddFile("r/sub/locked", "x");
    Files.AddFile("r/open", "y");
    Files.ReadOnly = {"r/sub/locked"};
    EXPECT_TRUE(Files.DeleteDirectoryRecursively(u"r"));
    EXPECT_TRUE(Files.Files.empty());
    EXPECT_TRUE(Files.Directories.empty());
    EXPECT_TRUE(Files.DeleteDirectoryRecursively(u"r"));
}

TEST(PlatformFileDefaults, CopyDirectoryTreeReplacesOnlyTheSourcePrefix) {
    FMemoryPlatformFile Files;
    Files.Directories = {"Saved", "Saved/SavedGames", "Saved/Config"};
    Files.AddFile("Saved/SavedGames/Slot.sav", "slot");
    Files.AddFile("Saved/Config/Saved.ini", "ini");
    Files.AddFile("Saved/Top.txt", "top");
    // "Saved" recurs in names below the source; only the leading directory changes.
    EXPECT_TRUE(Files.CopyDirectoryTree(u"Backup/", u"saved/", false) == false); // no "saved" directory here
    Files.Directories.insert("Backup");
    EXPECT_TRUE(Files.CopyDirectoryTree(u"Backup/", u"Saved/", false));
    EXPECT_EQ(Files.Contents("Backup/SavedGames/Slot.sav"), "slot");
    EXPECT_EQ(Files.Contents("Backup/Config/Saved.ini"), "ini");
    EXPECT_EQ(Files.Contents("Backup/Top.txt"), "top");
    EXPECT_EQ(Files.Contents("Saved/SavedGames/Slot.sav"), "slot");

    // Overwrite-all deletes an existing copy first; a read-only one then stops the copy.
    Files.AddFile("Backup/Top.txt", "old");
    Files.ReadOnly = {"Backup/Top.txt"};
    EXPECT_FALSE(Files.CopyDirectoryTree(u"Backup", u"Saved", true));
    EXPECT_EQ(Files.Contents("Backup/Top.txt"), "old");
    Files.ReadOnly.clear();
    EXPECT_TRUE(Files.CopyDirectoryTree(u"Backup", u"Saved", true));
    EXPECT_EQ(Files.Contents("Backup/Top.txt"), "top");
}

TEST(PlatformFileDefaults, AbsolutePathsAreTakenAgainstOneBaseDirectory) {
    FMemoryPlatformFile Files;
    const FString Base = Files.ConvertToAbsolutePathForRead(u"");
    EXPECT_TRUE(Base.StartsWith(u"/")) << FileText(Base);
    EXPECT_EQ(Files.ConvertToAbsolutePathForRead(u"a\\b/../c.txt"), Base / u"a/c.txt");
    EXPECT_EQ(Files.ConvertToAbsolutePathForWrite(u"/abs/x.txt"), FString(u"/abs/x.txt"));
    EXPECT_EQ(Files.ConvertToAbsolutePathForRead(u"C:/x/../../y"), FString());
}
