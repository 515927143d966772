/*
 * Exercises the physical platform-file layer on real files in a temporary folder: telling files
 * from directories, creating and deleting them, opening for read, write and append, seeking and
 * partial reads, read-only flags, moves, time stamps, directory walks, stored capitalisation, name
 * normalisation, and copying and deleting whole trees. The PhysicalFileTest fixture holds the
 * physical layer and an FTempFolder member built anew for each test; Temp(Name) gives a full name
 * inside that folder. OpenRead and OpenWrite hand the raw handles to unique_ptr so each closes at
 * scope end. One test runs the same seek-from-end check over physical, cached, logging and
 * in-memory handles, and another drives the read cache over a real file with seeded random reads.
 */
#include "FileHandleSeekConvention.h"
#include "FileTestHelpers.h"
#include "HAL/IPlatformFileCachedWrapper.h"
#include "HAL/IPlatformFileLogWrapper.h"
#include "Windows/WindowsPlatformFile.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>

class PhysicalFileTest : public ::testing::Test {
protected:
    IPlatformFile& Physical = GetPhysicalPlatformFile();
    FTempFolder Temp;

    // The unique_ptr owns the handle and closes it at scope end; a failed open stays null and
    // compares equal to nullptr.
    std::unique_ptr<IFileHandle> OpenRead(const char* Name) { return std::unique_ptr<IFileHandle>(Physical.OpenRead(*Temp(Name))); }
    std::unique_ptr<IFileHandle> OpenWrite(const char* Name, bool bAppend = false) {
        return std::unique_ptr<IFileHandle>(Physical.OpenWrite(*Temp(Name), bAppend));
    }
};

TEST_F(PhysicalFileTest, FilesAndDirectoriesAreToldApart) {
    Temp.MakeFolder("dir");
    Temp.WriteFile("file.bin", "0123456789");
    struct FCase {
        const char* Name;
        bool bFile;
        int64 Size;
        bool bDirectory;
    };
    // FileSize gives -1 for directories and missing names alike, and a trailing "/" still finds
    // the directory.
    const FCase Cases[] = {
        {"file.bin", true, 10, false},
        {"FILE.BIN", true, 10, false}, // found ignoring case, as on Windows
        {"dir", false, -1, true},
        {"dir/", false, -1, true},
        {"missing", false, -1, false},
        {"dir/missing/deeper", false, -1, false},
    };
    for (const FCase& Case : Cases) {
        EXPECT_EQ(Physical.FileExists(*Temp(Case.Name)), Case.bFile) << Case.Name;
        EXPECT_EQ(Physical.FileSize(*Temp(Case.Name)), Case.Size) << Case.Name;
        EXPECT_EQ(Physical.DirectoryExists(*Temp(Case.Name)), Case.bDirectory) << Case.Name;
    }
    // An empty name counts as an existing directory.
    EXPECT_TRUE(Physical.DirectoryExists(u""));
    EXPECT_EQ(FileText(Physical.GetName()), "PhysicalFile");
    // The physical layer is the bottom of the chain: it has no lower layer and accepts any command
    // line.
    EXPECT_EQ(Physical.GetLowerLayer(), nullptr);
    EXPECT_TRUE(Physical.ShouldBeUsed(nullptr, u""));
}

TEST_F(PhysicalFileTest, DirectoriesAreCreatedOnceAndRemovedOnlyWhenEmpty) {
    EXPECT_TRUE(Physical.CreateDirectory(*Temp("made")));
    EXPECT_TRUE(Temp.Exists("made"));
    // Creating a directory that already exists succeeds again.
    EXPECT_TRUE(Physical.CreateDirectory(*Temp("made")));
    // Only one level is made, so a missing parent fails; CreateDirectoryTree below makes every
    // level.
    EXPECT_FALSE(Physical.CreateDirectory(*Temp("no/parent")));
    // A file of that name is not a directory that already exists.
    Temp.WriteFile("taken", "x");
    EXPECT_FALSE(Physical.CreateDirectory(*Temp("taken")));

    Temp.WriteFile("made/inside.txt", "x");
    // A directory holding a file is not removed.
    EXPECT_FALSE(Physical.DeleteDirectory(*Temp("made")));
    EXPECT_TRUE(Temp.Exists("made"));
    EXPECT_TRUE(Physical.DeleteFile(*Temp("made/inside.txt")));
    EXPECT_TRUE(Physical.DeleteDirectory(*Temp("made/")));
    EXPECT_FALSE(Temp.Exists("made"));
    // Deleting a directory that is not there reports success.
    EXPECT_TRUE(Physical.DeleteDirectory(*Temp("never")));

    EXPECT_TRUE(Physical.CreateDirectoryTree(*Temp("a/b/c")));
    EXPECT_TRUE(Temp.Exists("a/b/c"));
}

TEST_F(PhysicalFileTest, OpeningForWritingEmptiesOrAppends) {
    EXPECT_EQ(OpenRead("missing.txt"), nullptr);
    EXPECT_EQ(OpenRead(""), nullptr); // the folder itself
    Temp.WriteFile("ten.txt", "0123456789");
    {
        // Append mode opens with the size intact.
        auto Appending = OpenWrite("ten.txt", true);
        ASSERT_NE(Appending, nullptr);
        EXPECT_EQ(Appending->Size(), 10);
        // Appending writes after the content, not over its start.
        EXPECT_EQ(Appending->Tell(), 10);
        EXPECT_TRUE(Appending->Write(reinterpret_cast<const uint8*>("ab"), 2));
    }
    EXPECT_EQ(Temp.ReadFile("ten.txt"), "0123456789ab");
    {
        // Without append the file is emptied on open.
        auto Fresh = OpenWrite("ten.txt");
        ASSERT_NE(Fresh, nullptr);
        EXPECT_EQ(Fresh->Size(), 0);
    }
    EXPECT_EQ(Temp.ReadFile("ten.txt"), "");
    {
        // Append mode still creates a missing file.
        auto Created = OpenWrite("new.txt", true);
        ASSERT_NE(Created, nullptr);
        EXPECT_TRUE(Created->Write(reinterpret_cast<const uint8*>("n"), 1));
    }
    EXPECT_EQ(Temp.ReadFile("new.txt"), "n");
    // The missing folders are not made for the file, so the open fails.
    EXPECT_EQ(OpenWrite("no/such/folder.txt"), nullptr);
}

TEST_F(PhysicalFileTest, EveryHandleOfTheChainSeeksFromTheEndAlike) {
    // Longer than a block of the read cache, so that its positions fall into two blocks.
    std::string Contents(size_t(FCachedFileHandle::BufferCacheSize + 100), '\0');
    // A repeating alphabet makes a read at the wrong offset show as wrong letters.
    for (size_t Index = 0; Index < Contents.size(); ++Index) Contents[Index] = char('a' + Index % 26);
    Temp.WriteFile("seek.bin", Contents);
    const FString Name = Temp("seek.bin");
    struct FHandleType {
        const char* Label;
        std::function<IFileHandle*()> Open;
    };
    // Each factory returns a new owned handle: the cached and logging ones wrap a fresh physical
    // handle, the cached one opened readable and not writable, and the memory one holds its own
    // copy of Contents.
    const FHandleType Types[] = {
        {"physical", [&] { return Physical.OpenRead(*Name); }},
        {"read cache", [&] { return new FCachedFileHandle(Physical.OpenRead(*Name), true, false); }},
        {"logging", [&] { return new FLoggedFileHandle(Physical.OpenRead(*Name), *Name); }},
        {"tests' memory", [&] { return new FMemoryFileHandle(std::make_shared<std::string>(Contents), std::make_shared<FHandleLog>()); }},
    };
    for (const FHandleType& Type : Types) {
        std::unique_ptr<IFileHandle> Handle(Type.Open());
        ASSERT_NE(Handle, nullptr) << Type.Label;
        FileHandleSeekConvention::ExpectSeekFromEndCountsBackFromTheEnd(*Handle, Contents, Type.Label);
    }
}

TEST_F(PhysicalFileTest, ReadsAreAllOrNothingAndPositionsMayPassTheEnd) {
    Temp.WriteFile("ten.bin", "0123456789");
    auto File = OpenRead("ten.bin");
    ASSERT_NE(File, nullptr);
    uint8 Buffer[16] = {};
    EXPECT_TRUE(File->Read(Buffer, 0));
    // SeekFromEnd(-4) on ten bytes stands at 6.
    EXPECT_TRUE(File->SeekFromEnd(-4));
    EXPECT_EQ(File->Tell(), 6);
    // Four bytes are there, ten were asked: the read fails after taking them.
    EXPECT_FALSE(File->Read(Buffer, 10));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(Buffer), 4), "6789");
    EXPECT_TRUE(File->Seek(3));
    EXPECT_TRUE(File->Read(Buffer, 2));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(Buffer), 2), "34");
    // Seeking past the end is allowed and Tell reports it; a negative position fails and leaves
    // both the position 1000 and the size 10.
    EXPECT_TRUE(File->Seek(1000));
    EXPECT_EQ(File->Tell(), 1000);
    EXPECT_FALSE(File->Seek(-1));
    EXPECT_EQ(File->Size(), 10);
    EXPECT_EQ(File->Tell(), 1000);
    // A position whose low 32 bits are all ones is a position, not an error.
    EXPECT_TRUE(File->Seek(0xFFFFFFFFll));
    EXPECT_EQ(File->Tell(), 0xFFFFFFFFll);
    // 0x1FFFFFFFF checks that bits above the low 32 survive as well.
    EXPECT_TRUE(File->Seek(0x1FFFFFFFFll));
    EXPECT_EQ(File->Tell(), 0x1FFFFFFFFll);
}

TEST_F(PhysicalFileTest, ReadOnlyFilesCannotBeWrittenOrDeletedUntilReleased) {
    Temp.WriteFile("locked.ini", "x");
    EXPECT_FALSE(Physical.IsReadOnly(*Temp("locked.ini")));
    // A missing file reports not read-only.
    EXPECT_FALSE(Physical.IsReadOnly(*Temp("missing.ini")));
    EXPECT_TRUE(Physical.SetReadOnly(*Temp("locked.ini"), true));
    // The flag is found through a name in another case.
    EXPECT_TRUE(Physical.IsReadOnly(*Temp("LOCKED.ini")));
    // The flag blocks opening for write and deleting, but not opening for read.
    EXPECT_EQ(OpenWrite("locked.ini"), nullptr);
    EXPECT_FALSE(Physical.DeleteFile(*Temp("locked.ini")));
    EXPECT_NE(OpenRead("locked.ini"), nullptr);
    EXPECT_TRUE(Physical.SetReadOnly(*Temp("locked.ini"), false));
    EXPECT_TRUE(Physical.DeleteFile(*Temp("locked.ini")));
    EXPECT_FALSE(Temp.Exists("locked.ini"));
    // Setting the flag on a missing file fails.
    EXPECT_FALSE(Physical.SetReadOnly(*Temp("locked.ini"), true));
    EXPECT_FALSE(Physical.DeleteFile(*Temp("locked.ini")));
}

TEST_F(PhysicalFileTest, MovesReplaceAWritableFileButNoReadOnlyFileOrFolder) {
    Temp.WriteFile("from.txt", "from");
    Temp.WriteFile("to.txt", "to");
    // MoveFile takes the destination first; an existing writable destination is replaced and the
    // source is gone.
    EXPECT_TRUE(Physical.MoveFile(*Temp("to.txt"), *Temp("from.txt")));
    EXPECT_EQ(Temp.ReadFile("to.txt"), "from");
    EXPECT_FALSE(Temp.Exists("from.txt"));
    Temp.MakeFolder("sub");
    EXPECT_TRUE(Physical.MoveFile(*Temp("sub/moved.txt"), *Temp("to.txt")));
    EXPECT_EQ(Temp.ReadFile("sub/moved.txt"), "from");
    // The source was moved away, so moving it again fails.
    EXPECT_FALSE(Physical.MoveFile(*Temp("again.txt"), *Temp("to.txt")));

    Temp.WriteFile("locked.txt", "locked");
    Temp.MakeReadOnly("locked.txt");
    // A read-only destination is not replaced and a folder is not moved onto a file; both files
    // keep their content.
    EXPECT_FALSE(Physical.MoveFile(*Temp("locked.txt"), *Temp("sub/moved.txt")));
    EXPECT_FALSE(Physical.MoveFile(*Temp("sub"), *Temp("locked.txt")));
    EXPECT_EQ(Temp.ReadFile("locked.txt"), "locked");
    EXPECT_EQ(Temp.ReadFile("sub/moved.txt"), "from");
}

TEST_F(PhysicalFileTest, TimeStampsAreWholeSecondsAndMissingFilesHaveTheMinimumDate) {
    Temp.WriteFile("stamped", "x");
    // A missing file gives the default FDateTime for both stamps, and setting a stamp on it
    // creates nothing.
    EXPECT_EQ(Physical.GetTimeStamp(*Temp("missing")), FDateTime());
    EXPECT_EQ(Physical.GetAccessTimeStamp(*Temp("missing")), FDateTime());
    Physical.SetTimeStamp(*Temp("missing"), FDateTime(2015, 1, 1));
    EXPECT_FALSE(Temp.Exists("missing"));

    // Setting the modification time must leave this access time unchanged.
    const FDateTime Access = Physical.GetAccessTimeStamp(*Temp("stamped"));
    EXPECT_NE(Access, FDateTime());
    // The fraction of a second is cut off.
    Physical.SetTimeStamp(*Temp("stamped"), FDateTime(2015, 7, 27, 10, 20, 30, 999));
    EXPECT_EQ(Physical.GetTimeStamp(*Temp("stamped")), FDateTime(2015, 7, 27, 10, 20, 30));
    EXPECT_EQ(Physical.GetAccessTimeStamp(*Temp("stamped")), Access);
    // Dates past 2038 do not wrap around a 32-bit count of seconds.
    Physical.SetTimeStamp(*Temp("stamped"), FDateTime(2040, 2, 29, 12, 0, 0));
    EXPECT_EQ(Physical.GetTimeStamp(*Temp("stamped")), FDateTime(2040, 2, 29, 12, 0, 0));
    // A second before 1970 is kept too, so stamps before the epoch are neither refused nor
    // clamped.
    Physical.SetTimeStamp(*Temp("stamped"), FDateTime(1969, 12, 31, 23, 59, 59));
    EXPECT_EQ(Physical.GetTimeStamp(*Temp("stamped")), FDateTime(1969, 12, 31, 23, 59, 59));
}

TEST_F(PhysicalFileTest, IterationReportsEntriesUnderTheNameAsGiven) {
    Temp.MakeFolder("dir");
    Temp.MakeFolder("dir/sub");
    Temp.WriteFile("dir/a.txt", "a");
    Temp.WriteFile("dir/sub/deep.txt", "d");
    const std::string Dir = FileText(Temp("dir"));
    struct FCase {
        std::string Given;
        std::string Joined;
    };
    // Each entry is the directory text as given joined with the entry name: a missing separator is
    // filled with "/", a given "/" or "\\" is kept, the given capitalisation is kept, and
    // directories end in "/".
    const FCase Cases[] = {{Dir, Dir + "/"}, {Dir + "/", Dir + "/"}, {Dir + "\\", Dir + "\\"},
                           {FileText(Temp("DIR")), FileText(Temp("DIR")) + "/"}};
    for (const FCase& Case : Cases) {
        FCollectingVisitor Visitor;
        EXPECT_TRUE(Physical.IterateDirectory(*FString(Case.Given.c_str()), Visitor)) << Case.Given;
        EXPECT_EQ(Visitor.Entries, (std::vector<std::string>{Case.Joined + "a.txt", Case.Joined + "sub/"})) << Case.Given;
    }
    // A visitor limited to one entry stops the walk, and the stop makes IterateDirectory return
    // false.
    FCollectingVisitor First(1);
    EXPECT_FALSE(Physical.IterateDirectory(*Temp("dir"), First));
    EXPECT_EQ(First.Entries.size(), 1u);
    FCollectingVisitor Nothing;
    // A missing name or a file gives false and visits nothing; an empty directory gives true.
    EXPECT_FALSE(Physical.IterateDirectory(*Temp("missing"), Nothing));
    EXPECT_FALSE(Physical.IterateDirectory(*Temp("dir/a.txt"), Nothing));
    EXPECT_TRUE(Nothing.Entries.empty());
    Temp.MakeFolder("empty");
    EXPECT_TRUE(Physical.IterateDirectory(*Temp("empty"), Nothing));

    FCollectingVisitor Recursive;
    EXPECT_TRUE(Physical.IterateDirectoryRecursively(*Temp("dir"), Recursive));
    // The recursive walk lists a directory before its contents.
    EXPECT_EQ(Recursive.Entries, (std::vector<std::string>{Dir + "/a.txt", Dir + "/sub/", Dir + "/sub/deep.txt"}));
}

TEST_F(PhysicalFileTest, UnreadableDirectoriesAreReportedNotWalked) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Temp.MakeFolder("closed");
    // The child below expects the direct walk of "closed" and the recursive walk from the temp
    // folder both to fail, with only the "closed" entry itself collected, and exits 0 then, 1
    // otherwise, and 2 when it cannot drop root.
    Temp.WriteFile("closed/a.txt", "a");
    ::chmod(Temp.Native.c_str(), 0755);
    ::chmod(Temp.NativePath("closed").c_str(), 0);
    // A privileged user reads every directory, so the check runs as an unprivileged one.
    EXPECT_EXIT(
        {
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) std::exit(2);
            FCollectingVisitor Visitor;
            const bool bWalked = Physical.IterateDirectory(*Temp("closed"), Visitor);
            const bool bRecursive = Physical.IterateDirectoryRecursively(*Temp(""), Visitor);
            std::exit(!bWalked && !bRecursive && Visitor.Entries.size() == 1 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(PhysicalFileTest, NamesOnDiskKeepTheirStoredCapitalisation) {
    Temp.MakeFolder("Program Files");
    Temp.MakeFolder("Program Files/Game");
    Temp.WriteFile("Program Files/Game/X.txt", "x");
    // Names come back in their stored capitalisation, whatever case or slash kind was asked.
    EXPECT_EQ(Physical.GetNameOnDisk(*Temp("program files/game/x.txt")), Temp("Program Files/Game/X.txt"));
    // Backslashes in the request come back as "/".
    EXPECT_EQ(Physical.GetNameOnDisk(*Temp("PROGRAM FILES\\GAME")), Temp("Program Files/Game"));
    // A component the system does not find is left out.
    EXPECT_EQ(Physical.GetNameOnDisk(*Temp("program files/missing/x.txt")), Temp("Program Files"));
}

TEST_F(PhysicalFileTest, NamesAreMadeAbsoluteWithForwardSlashes) {
    // A fresh FWindowsPlatformFile is used here, not the fixture's layer.
    FWindowsPlatformFile Files;
    // A network name gets forward slashes and keeps its double leading slash.
    EXPECT_EQ(Files.NormalizeFilename(u"\\\\server\\share\\file"), FString(u"//server/share/file"));
    EXPECT_EQ(Files.NormalizeFilename(u"//server/share/file"), FString(u"//server/share/file"));
    // ".." is collapsed, and a directory loses its trailing separator.
    EXPECT_EQ(Files.NormalizeFilename(u"/a/b/../c.txt"), FString(u"/a/c.txt"));
    EXPECT_EQ(Files.NormalizeDirectory(u"/a/b/"), FString(u"/a/b"));
    // The base for relative names is not fixed here, so only its leading "/" and the joined tail
    // are checked.
    const FString Relative = Files.NormalizeFilename(u"Saved\\x.txt");
    EXPECT_TRUE(Relative.StartsWith(u"/") && Relative.EndsWith(u"/Saved/x.txt", ESearchCase::CaseSensitive))
        << FileText(Relative);
    // Relative names mean the same to every layer.
    EXPECT_EQ(Relative, Files.ConvertToAbsolutePathForRead(u"Saved/x.txt"));
}

TEST_F(PhysicalFileTest, TheReadCacheOverRealFilesReadsWhatIsThere) {
    // The size is odd, so no power-of-two block size divides it and the file ends inside a block.
    const size_t Size = 300007;
    const std::string Bytes = PatternBytes(Size);
    Temp.WriteFile("data.bin", Bytes);
    FCachedReadPlatformFile Cached;
    // The cache layer needs a lower layer to initialise over.
    ASSERT_TRUE(Cached.Initialize(&Physical, u""));
    std::unique_ptr<IFileHandle> File(Cached.OpenRead(*Temp("data.bin")));
    ASSERT_NE(File, nullptr);
    EXPECT_EQ(File->Size(), int64(Size));

    // Small and large reads at random places, each checked against the file's bytes.
    std::mt19937 Random(1234);
    std::vector<uint8> Buffer(Size);
    for (int Round = 0; Round < 400; ++Round) {
        const int64 Position = int64(Random() % Size);
        const int64 Longest = int64(Size) - Position;
        // Every fifth round may read up to the rest of the file and the others at most 299 bytes,
        // never past the end, so each read must succeed in full, zero-length ones included.
        const int64 Count = Round % 5 == 0 ? int64(Random() % (Longest + 1)) : int64(Random() % 300) % (Longest + 1);
        ASSERT_TRUE(File->Seek(Position));
        ASSERT_TRUE(File->Read(Buffer.data(), Count)) << Position << "+" << Count;
        ASSERT_EQ(std::memcmp(Buffer.data(), Bytes.data() + Position, size_t(Count)), 0) << Position << "+" << Count;
        // Tell proves the position moved by exactly Count.
        ASSERT_EQ(File->Tell(), Position + Count);
    }

    // Writing through the cache. Allowing others to read makes the cached handle readable, but
    // the system file is open for writing only: a read fails rather than inventing bytes.
    std::unique_ptr<IFileHandle> Writer(Cached.OpenWrite(*Temp("out.bin"), false, true));
    ASSERT_NE(Writer, nullptr);
    ASSERT_TRUE(Writer->Write(reinterpret_cast<const uint8*>(Bytes.data()), 100000));
    ASSERT_TRUE(Writer->Seek(50));
    uint8 Back[10];
    EXPECT_FALSE(Writer->Read(Back, 10));
    // SeekFromEnd(0) stands at 100000, so the ten bytes extend the file.
    ASSERT_TRUE(Writer->SeekFromEnd(0));
    ASSERT_TRUE(Writer->Write(reinterpret_cast<const uint8*>(Bytes.data()) + 100000, 10));
    // The writer is closed before the file is read back.
    Writer.reset();
    EXPECT_EQ(Temp.ReadFile("out.bin"), Bytes.substr(0, 100010));
}

TEST_F(PhysicalFileTest, TreesAreCopiedAndDeletedWithTheirReadOnlyFiles) {
    Temp.MakeFolder("tree");
    Temp.MakeFolder("tree/sub");
    Temp.WriteFile("tree/sub/locked.txt", "locked");
    Temp.WriteFile("tree/top.txt", "top");
    Temp.MakeReadOnly("tree/sub/locked.txt");
    // The copy includes the read-only file with its content.
    EXPECT_TRUE(Physical.CopyDirectoryTree(*Temp("copy"), *Temp("tree"), false));
    EXPECT_EQ(Temp.ReadFile("copy/sub/locked.txt"), "locked");
    EXPECT_EQ(Temp.ReadFile("copy/top.txt"), "top");
    // Copying a missing source fails.
    EXPECT_TRUE(Physical.CopyFile(*Temp("copy/empty.txt"), *Temp("copy/missing.txt")) == false);

    // The recursive delete also removes the read-only file, and leaves the copy alone.
    EXPECT_TRUE(Physical.DeleteDirectoryRecursively(*Temp("tree")));
    EXPECT_FALSE(Temp.Exists("tree"));
    EXPECT_TRUE(Temp.Exists("copy/sub/locked.txt"));
}
