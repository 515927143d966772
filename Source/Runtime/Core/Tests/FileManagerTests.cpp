/*
 * Tests the engine's file manager and its buffered file archives, against real files in a fresh
 * temporary folder and against an in-memory handle that logs every read and write. Archive tests
 * give FArchiveFileReader and FArchiveFileWriter a FMemoryFileHandle with a shared FHandleLog,
 * then compare the exact offsets and sizes that reached it. Manager tests call GetFileManager()
 * and check both its return values and what FTempFolder then finds on disk. Death tests run in
 * child processes, both for fatal open failures and for placing a counting layer on top of the
 * process-wide platform file chain.
 */
#include "FileTestHelpers.h"
#include "HAL/FileManagerGeneric.h"
#include "HAL/IPlatformFileLogWrapper.h"
#include "HAL/PlatformFilemanager.h"
#include "Misc/SecureHash.h"
#include "Windows/WindowsPlatformFile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace {

// Wraps the raw archive pointer in a unique_ptr so each test releases it; a failed open gives
// null, which the tests compare with nullptr.
std::unique_ptr<FArchive> Reader(const FString& Name, uint32 Flags = FILEREAD_None) {
    return std::unique_ptr<FArchive>(GetFileManager().CreateFileReader(*Name, Flags));
}
std::unique_ptr<FArchive> Writer(const FString& Name, uint32 Flags = FILEWRITE_None) {
    return std::unique_ptr<FArchive>(GetFileManager().CreateFileWriter(*Name, Flags));
}

// Writes the text through a writer; true when the archive reports no error on closing.
bool WriteText(const FString& Name, const std::string& Text, uint32 Flags = FILEWRITE_None) {
    std::unique_ptr<FArchive> Archive = Writer(Name, Flags);
    if (!Archive) return false;
    // Serialize takes a non-const buffer because loading archives fill the same parameter, so the
    // string's data needs const_cast even though this archive is saving.
    Archive->Serialize(const_cast<char*>(Text.data()), int64(Text.size()));
    // Close's result is what matters: the writer keeps bytes in its buffer, and a write failure
    // shows up only when Close flushes them.
    return Archive->Close();
}

// Sorting the UTF-8 names makes the comparisons independent of the order in which FindFiles
// returns them.
std::vector<std::string> Sorted(const TArray<FString>& Names) {
    std::vector<std::string> Result;
    for (const FString& Name : Names) Result.push_back(FileText(Name));
    std::sort(Result.begin(), Result.end());
    return Result;
}

// Records every fraction it is told; cancels at the CancelAt-th call when that is not negative.
class FRecordingProgress final : public FCopyProgress {
public:
    // The default of -1 never equals a call index, so that recorder never cancels.
    explicit FRecordingProgress(int32 InCancelAt = -1) : CancelAt(InCancelAt) {}
    virtual bool Poll(float Fraction) override {
        Fractions.push_back(Fraction);
        // After the push, size minus one is the index of this call, and returning false cancels.
        // With CancelAt 2, the first two polls return true and the third returns false.
        return int32(Fractions.size()) - 1 != CancelAt;
    }
    std::vector<float> Fractions;
    int32 CancelAt;
};

} // namespace

// ---- The archives ---------------------------------------------------------------------------

TEST(FileArchives, ReadersFillAlignedKibibytesAndReadLargeRequestsDirectly) {
    // PatternBytes gives every offset a value of its own, so any misplaced byte changes the
    // comparisons.
    auto Bytes = std::make_shared<std::string>(PatternBytes(3000));
    auto Log = std::make_shared<FHandleLog>();
    FArchiveFileReader Archive(new FMemoryFileHandle(Bytes, Log), u"three.bin", 3000);
    EXPECT_TRUE(Archive.IsLoading());
    EXPECT_EQ(Archive.TotalSize(), 3000);
    EXPECT_EQ(FileText(Archive.GetArchiveName()), "three.bin");

    // Four bytes from a fill that ends at the 1 KiB boundary, six from the next fill.
    uint8 Ten[10];
    // From 1020 the fill reads only up to the 1 KiB boundary, 4 bytes, which keeps later fills
    // aligned. The remaining 6 bytes need a full 1024-byte fill at 1024.
    Archive.Seek(1020);
    Archive.Serialize(Ten, 10);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(Ten), 10), Bytes->substr(1020, 10));
    EXPECT_EQ(Log->Reads, (std::vector<std::pair<int64, int64>>{{1020, 4}, {1024, 1024}}));
    EXPECT_EQ(Archive.Tell(), 1030);

    // Seeking within the filled buffer reads nothing more; reading on from there continues at
    // the buffer's end.
    uint8 Back[1100];
    Archive.Seek(1024);
    // The first 1024 bytes come from the buffer already filled at 1024. The other 76 need a fill
    // at 2048, which is cut to 952 because the file ends at 3000.
    Archive.Serialize(Back, 1100);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(Back), 1100), Bytes->substr(1024, 1100));
    EXPECT_EQ(Log->Reads, (std::vector<std::pair<int64, int64>>{{1020, 4}, {1024, 1024}, {2048, 952}}));

    // 2000 bytes from the start go straight to the file.
    std::string Big(2000, '\0');
    Archive.Seek(0);
    // 2000 bytes is more than one 1 KiB buffer holds, so the archive reads them with one read
    // straight into the destination.
    Archive.Serialize(Big.data(), 2000);
    EXPECT_EQ(Big, Bytes->substr(0, 2000));
    EXPECT_EQ(Log->Reads.back(), (std::pair<int64, int64>{0, 2000}));
    EXPECT_FALSE(Archive.IsError());
    // The handle stands past the buffer after a direct read: a fill seeks it back first.
    Archive.Seek(2040);
    Archive.Serialize(Ten, 10);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(Ten), 10), Bytes->substr(2040, 10));
    Archive.Seek(2000);

    // Small reads running front to back read each kibibyte once.
    Log->Reads.clear();
    std::string Rest(1000, '\0');
    // One byte per call: the first fill from 2000 stops at the boundary (48 bytes), and the second
    // covers 2048 to 3000 (952). The other 998 calls are served from the buffer.
    for (int32 Index = 0; Index < 1000; ++Index) Archive.Serialize(&Rest[Index], 1);
    EXPECT_EQ(Rest, Bytes->substr(2000, 1000));
    EXPECT_EQ(Log->Reads, (std::vector<std::pair<int64, int64>>{{2000, 48}, {2048, 952}}));

    // At the end nothing is left: the error is set and Close reports it.
    uint8 One = 0x5A;
    // Nothing is left at offset 3000: the destination keeps its 0x5A and the error flag is set.
    Archive.Serialize(&One, 1);
    EXPECT_TRUE(Archive.IsError());
    EXPECT_EQ(One, 0x5A);
    EXPECT_FALSE(Archive.Close());
}

TEST(FileArchives, WritersBufferFourKibibytesAndReportFailedWrites) {
    auto Bytes = std::make_shared<std::string>();
    auto Log = std::make_shared<FHandleLog>();
    {
        FArchiveFileWriter Archive(new FMemoryFileHandle(Bytes, Log), u"out.bin", 0);
        EXPECT_TRUE(Archive.IsSaving());
        const std::string Data = PatternBytes(10000);
        // Fifty 100-byte writes make 5000 bytes. The first 4096 fill the buffer and go out as one
        // write at 0, and 904 stay buffered.
        for (int32 Index = 0; Index < 50; ++Index) Archive.Serialize(const_cast<char*>(Data.data()) + Index * 100, 100);
        EXPECT_EQ(Log->Writes, (std::vector<std::pair<int64, int64>>{{0, 4096}}));
        // This request is larger than the buffer, so the 904 buffered bytes are flushed at 4096
        // first and the 5000 bytes are then written directly at 5000.
        Archive.Serialize(const_cast<char*>(Data.data()) + 5000, 5000);
        EXPECT_EQ(Log->Writes, (std::vector<std::pair<int64, int64>>{{0, 4096}, {4096, 904}, {5000, 5000}}));
        EXPECT_EQ(Archive.Tell(), 10000);
        EXPECT_EQ(Archive.TotalSize(), 10000);
        // This byte stays in the buffer and is written by the destructor when the scope ends.
        Archive.Serialize(const_cast<char*>("x"), 1);
        // Destroying the writer flushes what is buffered.
    }
    EXPECT_EQ(*Bytes, PatternBytes(10000) + "x");

    // The new handle shares this log, so every write it makes fails, and Bytes keeps the 10001
    // bytes from above.
    Log->bFailWrites = true;
    FArchiveFileWriter Failing(new FMemoryFileHandle(Bytes, Log), u"out.bin", 0);
    Failing.Serialize(const_cast<char*>("abc"), 3);
    EXPECT_FALSE(Failing.IsError()); // still buffered
    // The three bytes only reach the failing handle when Close flushes, which is where the
    // failure, and then the error flag, appear.
    EXPECT_FALSE(Failing.Close());
    EXPECT_TRUE(Failing.IsError());
}

// ---- Opening files --------------------------------------------------------------------------

TEST(FileManager, WritersMakeTheirDirectoryAndReadersReadItBack) {
    FTempFolder Temp;
    // Neither Saved nor Saved/Config exists yet; the writer has to create both.
    const FString Name = Temp("Saved/Config/Game.sav");
    {
        std::unique_ptr<FArchive> Out = Writer(Name);
        ASSERT_NE(Out, nullptr);
        FString Text(u"warden");
        int32 Number = 1234;
        *Out << Number;
        Out->SerializeString(Text);
        EXPECT_TRUE(Out->Close());
    }
    std::unique_ptr<FArchive> In = Reader(Name);
    ASSERT_NE(In, nullptr);
    FString Text;
    int32 Number = 0;
    *In << Number;
    In->SerializeString(Text);
    EXPECT_EQ(Number, 1234);
    EXPECT_EQ(Text, FString(u"warden"));
    // AtEnd holds because the reads consumed exactly the bytes that were written.
    EXPECT_TRUE(In->AtEnd());
    EXPECT_FALSE(In->IsError());
    EXPECT_EQ(Reader(Temp("Saved/Config/missing.sav")), nullptr);
    // A directory's name gives no reader either, not an empty archive.
    EXPECT_EQ(Reader(Temp("Saved/Config")), nullptr);
}

TEST(FileManager, WriteFlagsDecideAboutExistingAndReadOnlyFiles) {
    FTempFolder Temp;
    Temp.WriteFile("kept.txt", "old");
    // NoReplaceExisting refuses an existing file without touching it.
    EXPECT_EQ(Writer(Temp("kept.txt"), FILEWRITE_NoReplaceExisting), nullptr);
    EXPECT_EQ(Temp.ReadFile("kept.txt"), "old");
    // Append starts writing at the current end, so the old text stays in front.
    EXPECT_TRUE(WriteText(Temp("kept.txt"), "+more", FILEWRITE_Append | FILEWRITE_AllowRead));
    EXPECT_EQ(Temp.ReadFile("kept.txt"), "old+more");

    // After chmod 0444 a plain writer is refused.
    Temp.MakeReadOnly("kept.txt");
    EXPECT_EQ(Writer(Temp("kept.txt")), nullptr);
    // EvenIfReadOnly overrides the read-only mode and replaces the contents.
    EXPECT_TRUE(WriteText(Temp("kept.txt"), "new", FILEWRITE_EvenIfReadOnly));
    EXPECT_EQ(Temp.ReadFile("kept.txt"), "new");
    // NoReplaceExisting only refuses files that already exist.
    EXPECT_TRUE(WriteText(Temp("fresh.txt"), "fresh", FILEWRITE_NoReplaceExisting));
    EXPECT_EQ(Temp.ReadFile("fresh.txt"), "fresh");
}

TEST(FileManagerDeathTest, OpeningFailuresAreFatalOnlyWhenAskedFor) {
    // The threadsafe style starts each death check by re-running the test binary instead of
    // forking this process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    FTempFolder Temp;
    // A file named blocker means blocker/inside.bin can never be created, because its parent would
    // have to be a directory.
    Temp.WriteFile("blocker", "a file where a directory would have to be");
    const FString Missing = Temp("missing.bin");
    const FString Impossible = Temp("blocker/inside.bin");
    EXPECT_EQ(Reader(Missing), nullptr);
    EXPECT_EQ(Writer(Impossible), nullptr);
    // The child process makes its own FTempFolder with a different random suffix, hence the ".*"
    // in the expected message.
    EXPECT_DEATH(Reader(Missing, FILEREAD_NoFail), "Failed to read file: /tmp/fw-files-.*/missing\\.bin");
    EXPECT_DEATH(Writer(Impossible, FILEWRITE_NoFail), "Failed to create file: /tmp/fw-files-.*/blocker/inside\\.bin");
    Temp.WriteFile("exists.bin", "x");
    // With NoReplaceExisting, an existing file counts as a creation failure, which NoFail makes
    // fatal.
    EXPECT_DEATH(Writer(Temp("exists.bin"), FILEWRITE_NoReplaceExisting | FILEWRITE_NoFail), "Failed to create file: ");
}

// ---- Signed files ---------------------------------------------------------------------------

namespace {
// Registers the file name as signed (the table only grows; the name is used by no other test).
void RegisterSignedFileName(const char* Name) {
    // The entry is the name, a terminating NUL, and then 20 bytes, the length of a SHA-1 digest.
    std::string Entry = std::string(Name) + '\0' + std::string(20, '\x11');
    FSHA1::InitializeFileHashesFromBuffer(reinterpret_cast<const uint8*>(Entry.data()), int32(Entry.size()), true);
}
} // namespace

TEST(FileManager, WritesToAnExistingSignedFileAreRefusedVisibly) {
    // The signed name is registered before the file exists anywhere, so the write just below is
    // allowed.
    RegisterSignedFileName("FwSignedContent.pak");
    FTempFolder Temp;
    const FString Signed = Temp("FwSignedContent.pak");

    // While it does not exist it can be written like any file.
    EXPECT_TRUE(WriteText(Signed, "signed bytes"));
    EXPECT_EQ(Temp.ReadFile("FwSignedContent.pak"), "signed bytes");

    // Once the file exists, the writer is refused in a visible way: the manager returns a non-null
    // archive that writes nothing, even with EvenIfReadOnly.
    std::unique_ptr<FArchive> Archive = Writer(Signed, FILEWRITE_EvenIfReadOnly);
    ASSERT_NE(Archive, nullptr);
    EXPECT_EQ(FileText(Archive->GetArchiveName()), "FArchiveFileWriterDummy");
    EXPECT_TRUE(Archive->IsSaving());
    EXPECT_EQ(Archive->TotalSize(), -1);
    EXPECT_TRUE(Archive->Close()); // nothing was asked of it yet
    Archive->Serialize(const_cast<char*>("overwrite"), 9);
    // Tell advances by the 9 bytes requested even though none reached the file.
    EXPECT_EQ(Archive->Tell(), 9);
    // The write went nowhere: the archive says so instead of reporting success.
    EXPECT_TRUE(Archive->IsError());
    EXPECT_FALSE(Archive->Close());
    Archive.reset();
    EXPECT_EQ(Temp.ReadFile("FwSignedContent.pak"), "signed bytes");

    // A copy onto it fails and leaves it alone; it cannot be deleted.
    Temp.WriteFile("other.pak", "other bytes");
    FRecordingProgress Progress;
    // The signed file is the destination here; the copy fails even with Replace set.
    EXPECT_EQ(GetFileManager().Copy(*Signed, *Temp("other.pak"), true, false, false, &Progress), uint32(COPY_Fail));
    EXPECT_EQ(Temp.ReadFile("FwSignedContent.pak"), "signed bytes");
    EXPECT_FALSE(GetFileManager().Delete(*Signed));
    // This file does not exist, and deleting a missing file normally succeeds, so the refusal
    // shows that a signed name is matched in any directory and any letter case.
    EXPECT_FALSE(GetFileManager().Delete(*Temp("sub/FWSIGNEDCONTENT.PAK")));
    EXPECT_TRUE(Temp.Exists("FwSignedContent.pak"));
}

// ---- Deleting, copying and moving -----------------------------------------------------------

TEST(FileManager, DeleteHonoursRequireExistsAndReadOnly) {
    FTempFolder Temp;
    IFileManager& Files = GetFileManager();
    // A missing file counts as deleted unless RequireExists, the second argument, is true.
    EXPECT_TRUE(Files.Delete(*Temp("missing")));
    EXPECT_FALSE(Files.Delete(*Temp("missing"), true));
    Temp.WriteFile("locked", "x");
    Temp.MakeReadOnly("locked");
    // The read-only file is refused unless the third argument, EvenReadOnly, is true.
    EXPECT_FALSE(Files.Delete(*Temp("locked")));
    EXPECT_TRUE(Temp.Exists("locked"));
    EXPECT_TRUE(Files.Delete(*Temp("locked"), true, true));
    EXPECT_FALSE(Temp.Exists("locked"));
}

TEST(FileManager, CopyRefusesItselfAndExistingTargetsUnlessReplacing) {
    FTempFolder Temp;
    IFileManager& Files = GetFileManager();
    Temp.MakeFolder("Dir");
    Temp.WriteFile("Dir/Source.txt", "source");
    Temp.WriteFile("Dir/Target.txt", "target");
    // The checks run twice, once with no progress object and once with one, so both copy paths
    // refuse the same cases. Deleting the null pointer on the first pass does nothing.
    for (FRecordingProgress* Progress : {static_cast<FRecordingProgress*>(nullptr), new FRecordingProgress()}) {
        // The same file, spelled differently.
        EXPECT_EQ(Files.Copy(*Temp("dir/../Dir/SOURCE.txt"), *Temp("Dir/Source.txt"), true, false, false, Progress),
                  uint32(COPY_Fail));
        // With Replace false, an existing target is refused and both files keep their contents.
        EXPECT_EQ(Files.Copy(*Temp("Dir/Target.txt"), *Temp("Dir/Source.txt"), false, false, false, Progress),
                  uint32(COPY_Fail));
        EXPECT_EQ(Temp.ReadFile("Dir/Source.txt"), "source");
        EXPECT_EQ(Temp.ReadFile("Dir/Target.txt"), "target");
        // A missing source fails without leaving a destination file behind.
        EXPECT_EQ(Files.Copy(*Temp("Dir/x.txt"), *Temp("Dir/missing.txt"), true, false, false, Progress),
                  uint32(COPY_Fail));
        EXPECT_FALSE(Temp.Exists("Dir/x.txt"));
        delete Progress;
    }
    // The default arguments replace the target.
    EXPECT_EQ(Files.Copy(*Temp("Dir/Target.txt"), *Temp("Dir/Source.txt")), uint32(COPY_OK));
    EXPECT_EQ(Temp.ReadFile("Dir/Target.txt"), "source");

    // The destination's directory is made; with Attributes the read-only attribute follows.
    Temp.MakeReadOnly("Dir/Source.txt");
    // The fifth argument copies the source's attributes, here its read-only mode, and the
    // New/Deeper directories are created first.
    EXPECT_EQ(Files.Copy(*Temp("New/Deeper/Copy.txt"), *Temp("Dir/Source.txt"), true, false, true), uint32(COPY_OK));
    EXPECT_EQ(Temp.ReadFile("New/Deeper/Copy.txt"), "source");
    EXPECT_TRUE(Files.IsReadOnly(*Temp("New/Deeper/Copy.txt")));
    // The copy is now read-only, so replacing it needs the fourth argument, EvenIfReadOnly.
    EXPECT_EQ(Files.Copy(*Temp("New/Deeper/Copy.txt"), *Temp("Dir/Target.txt")), uint32(COPY_Fail));
    EXPECT_EQ(Files.Copy(*Temp("New/Deeper/Copy.txt"), *Temp("Dir/Target.txt"), true, true), uint32(COPY_OK));
    EXPECT_EQ(Temp.ReadFile("New/Deeper/Copy.txt"), "source");
}

TEST(FileManager, CopyWithProgressReportsWholePercentagesAndCleansUpWhenCancelled) {
    FTempFolder Temp;
    IFileManager& Files = GetFileManager();
    const std::string Bytes = PatternBytes(100000);
    Temp.WriteFile("big.bin", Bytes);

    FRecordingProgress Progress;
    EXPECT_EQ(Files.Copy(*Temp("out/big.bin"), *Temp("big.bin"), true, false, false, &Progress), uint32(COPY_OK));
    EXPECT_EQ(Temp.ReadFile("out/big.bin"), Bytes);
    // Chunks of 32 KiB start at 0, 32768, 65536 and 98304 of 100000 bytes: whole percentages.
    EXPECT_EQ(Progress.Fractions, (std::vector<float>{0.0f, 32.0f * 0.01f, 65.0f * 0.01f, 98.0f * 0.01f, 1.0f}));

    // Cancelled before anything is opened, in the middle, and at the very end.
    for (int32 CancelAt : {0, 2, 4}) {
        // The polls run 0, 0.32, 0.65, 0.98, 1.0. Cancelling at index 0 stops before any file is
        // opened, and at 2 the partial file is removed. At 4 the data is complete and the file
        // stays, though the result is still COPY_Canceled.
        FRecordingProgress Cancelling(CancelAt);
        EXPECT_EQ(Files.Copy(*Temp("cancelled.bin"), *Temp("big.bin"), true, false, false, &Cancelling),
                  uint32(COPY_Canceled))
            << CancelAt;
        EXPECT_EQ(Temp.Exists("cancelled.bin"), CancelAt == 4) << CancelAt;
    }

    // An empty file: only the first and the last poll.
    Temp.WriteFile("empty.bin", "");
    FRecordingProgress Empty;
    EXPECT_EQ(Files.Copy(*Temp("empty-copy.bin"), *Temp("empty.bin"), true, false, false, &Empty), uint32(COPY_OK));
    // An empty file has no chunks, so only the opening and closing polls happen.
    EXPECT_EQ(Empty.Fractions, (std::vector<float>{0.0f, 1.0f}));
    EXPECT_EQ(Temp.ReadFile("empty-copy.bin"), "");
}

TEST(FileManager, MoveReplacesOnlyWhenAskedTo) {
    FTempFolder Temp;
    IFileManager& Files = GetFileManager();
    Temp.WriteFile("a.txt", "a");
    Temp.WriteFile("b.txt", "b");
    // Without Replace an existing destination stays, and so does the source.
    EXPECT_FALSE(Files.Move(*Temp("b.txt"), *Temp("a.txt"), false));
    EXPECT_EQ(Temp.ReadFile("a.txt"), "a");
    EXPECT_EQ(Temp.ReadFile("b.txt"), "b");
    // Replace defaults to true: b.txt takes a's contents and a.txt is gone.
    EXPECT_TRUE(Files.Move(*Temp("b.txt"), *Temp("a.txt")));
    EXPECT_EQ(Temp.ReadFile("b.txt"), "a");
    EXPECT_FALSE(Temp.Exists("a.txt"));
    // The missing deep/er directories are made for the destination.
    EXPECT_TRUE(Files.Move(*Temp("deep/er/c.txt"), *Temp("b.txt"), false));
    EXPECT_EQ(Temp.ReadFile("deep/er/c.txt"), "a");
    // b.txt was moved away just above, so the source is missing and the move fails; the last
    // argument asks for a single attempt.
    EXPECT_FALSE(Files.Move(*Temp("d.txt"), *Temp("b.txt"), true, false, false, true));
}

TEST(FileManager, MoveReplacesInOneStepSoTheDestinationIsNeverMissing) {
    FTempFolder Temp;
    Temp.WriteFile("dest.txt", "old");
    std::atomic<bool> bDone{false};
    std::atomic<int32> Missing{0};
    std::atomic<int32> Torn{0};
    // The reader keeps opening the destination. A failed open counts as missing, and contents
    // other than a whole "old" or "new" count as torn.
    std::thread Reader([&] {
        while (!bDone.load()) {
            const int File = ::open(Temp.NativePath("dest.txt").c_str(), O_RDONLY);
            if (File < 0) {
                ++Missing;
                continue;
            }
            char Buffer[8] = {};
            const ssize_t Read = ::read(File, Buffer, sizeof(Buffer));
            ::close(File);
            const std::string Seen(Buffer, Read > 0 ? size_t(Read) : 0);
            if (Seen != "old" && Seen != "new") ++Torn;
        }
    });
    // Round 0 writes "new" and odd rounds write "old"; the last round, 299, is odd, so the file
    // ends as "old".
    for (int32 Round = 0; Round < 300; ++Round) {
        Temp.WriteFile("src.txt", Round % 2 ? "old" : "new");
        ASSERT_TRUE(GetFileManager().Move(*Temp("dest.txt"), *Temp("src.txt")));
    }
    bDone = true;
    Reader.join();
    EXPECT_EQ(Missing.load(), 0);
    EXPECT_EQ(Torn.load(), 0);
    EXPECT_EQ(Temp.ReadFile("dest.txt"), "old");
}

namespace {
// Counts the deletes and moves that reach the physical layer.
class FCountingPlatformFile : public FLoggedPlatformFile {
public:
    // Each override counts the call before handing it to the logged layer below.
    virtual bool DeleteFile(const TCHAR* Filename) override {
        ++Deletes;
        return FLoggedPlatformFile::DeleteFile(Filename);
    }
    virtual bool MoveFile(const TCHAR* To, const TCHAR* From) override {
        ++Moves;
        return FLoggedPlatformFile::MoveFile(To, From);
    }
    // The counts grow over the layer's whole life, so the child resets them between its two moves.
    int32 Deletes = 0;
    int32 Moves = 0;
};
} // namespace

TEST(FileManagerDeathTest, MoveOntoAReadOnlyFileRetriesOnceUnlessToldNotToAndReplacesItOnlyWhenAsked) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    FTempFolder Temp;
    Temp.WriteFile("from.txt", "from");
    Temp.WriteFile("locked.txt", "locked");
    Temp.MakeReadOnly("locked.txt");
    // The chain is process-wide, so the counting layer goes on top in a child process.
    EXPECT_EXIT(
        {
            static FCountingPlatformFile Counter;
            Counter.Initialize(&GetPhysicalPlatformFile(), u"");
            FPlatformFileManager::Get().SetPlatformFile(Counter);
            const bool bRetried = GetFileManager().Move(*Temp("locked.txt"), *Temp("from.txt"));
            const int32 RetriedDeletes = Counter.Deletes;
            const int32 RetriedMoves = Counter.Moves;
            Counter.Deletes = 0;
            Counter.Moves = 0;
            const bool bAtOnce = GetFileManager().Move(*Temp("locked.txt"), *Temp("from.txt"), true, false, false, true);
            std::fprintf(stderr, "%d %d %d | %d %d %d\n", int(bRetried), RetriedDeletes, RetriedMoves, int(bAtOnce),
                         Counter.Deletes, Counter.Moves);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "^0 0 2 \\| 0 0 1\n");
    // The child printed "0 0 2 | 0 0 1". The default move onto the read-only file failed after two
    // physical moves and no delete; with the last argument true it failed after one move. The
    // parent checks that neither file changed.
    EXPECT_EQ(Temp.ReadFile("locked.txt"), "locked");
    EXPECT_EQ(Temp.ReadFile("from.txt"), "from");
    // With EvenIfReadOnly the read-only destination is replaced.
    EXPECT_TRUE(GetFileManager().Move(*Temp("locked.txt"), *Temp("from.txt"), true, true));
    EXPECT_EQ(Temp.ReadFile("locked.txt"), "from");
}

// ---- Directories and searches ---------------------------------------------------------------

TEST(FileManager, DirectoriesAreMadeAndDeletedAsAsked) {
    FTempFolder Temp;
    IFileManager& Files = GetFileManager();
    // Without the Tree argument a missing parent makes the call fail.
    EXPECT_FALSE(Files.MakeDirectory(*Temp("a/b")));
    EXPECT_TRUE(Files.MakeDirectory(*Temp("a/b"), true));
    EXPECT_TRUE(Files.DirectoryExists(*Temp("a/b")));
    Temp.WriteFile("a/b/f.txt", "f");
    Temp.MakeReadOnly("a/b/f.txt");
    // The read-only file inside blocks the recursive delete, and the directory stays.
    EXPECT_FALSE(Files.DeleteDirectory(*Temp("a"), true));
    EXPECT_TRUE(Files.DirectoryExists(*Temp("a")));
    EXPECT_TRUE(Files.DeleteDirectory(*Temp("a"), true, true));
    EXPECT_FALSE(Temp.Exists("a"));
    // A missing directory counts as deleted, with or without the extra arguments.
    EXPECT_TRUE(Files.DeleteDirectory(*Temp("never")));
    EXPECT_TRUE(Files.DeleteDirectory(*Temp("never"), false, true));
}

TEST(FileManager, FindFilesMatchesNamesIgnoringCase) {
    FTempFolder Temp;
    IFileManager& Files = GetFileManager();
    Temp.MakeFolder("dir");
    // A directory named Sub.txt matches "*.*" like a file, which checks the files and directories
    // flags.
    Temp.MakeFolder("dir/Sub.txt");
    Temp.WriteFile("dir/a.txt", "");
    Temp.WriteFile("dir/B.TXT", "");
    Temp.WriteFile("dir/c.ini", "");

    TArray<FString> Found;
    Files.FindFiles(Found, *Temp("dir/*.*"), true, true);
    EXPECT_EQ(Sorted(Found), (std::vector<std::string>{"B.TXT", "Sub.txt", "a.txt", "c.ini"}));
    Found.Empty();
    // A backslash separator and an upper-case pattern still match both a.txt and B.TXT. The
    // directory Sub.txt is left out because only files are asked for.
    Files.FindFiles(Found, *Temp("dir\\*.TXT"), true, false);
    EXPECT_EQ(Sorted(Found), (std::vector<std::string>{"B.TXT", "a.txt"}));
    // The array is not emptied first.
    Files.FindFiles(Found, *Temp("dir/*"), false, true);
    EXPECT_EQ(Sorted(Found), (std::vector<std::string>{"B.TXT", "Sub.txt", "a.txt"}));
    Found.Empty();
    // A missing directory adds nothing and raises no error.
    Files.FindFiles(Found, *Temp("missing/*.*"), true, true);
    EXPECT_EQ(Found.Num(), 0);
}

TEST(FileManager, FindFilesRecursiveListsADirectoryBeforeItsSubdirectories) {
    FTempFolder Temp;
    Temp.MakeFolder("r");
    Temp.MakeFolder("r/s");
    Temp.MakeFolder("r/s/t");
    Temp.WriteFile("r/top.ini", "");
    Temp.WriteFile("r/s/mid.ini", "");
    Temp.WriteFile("r/s/t/low.ini", "");
    Temp.WriteFile("r/s/t/other.txt", "");
    TArray<FString> Found;
    // "stale" is absent from the names checked below, so by default the array is emptied before
    // the search.
    Found.Add(FString(u"stale"));
    GetFileManager().FindFilesRecursive(Found, *Temp("r"), u"*.ini", true, false);
    const std::string Root = FileText(Temp("r"));
    std::vector<std::string> Names;
    for (const FString& Name : Found) Names.push_back(FileText(Name));
    // Names are full paths, and each directory's own matches come before those of its
    // subdirectories.
    EXPECT_EQ(Names, (std::vector<std::string>{Root + "/top.ini", Root + "/s/mid.ini", Root + "/s/t/low.ini"}));
    // Directories only, and the last argument false keeps the three files found above: s and then
    // s/t follow them, five in all.
    GetFileManager().FindFilesRecursive(Found, *Temp("r"), u"*", false, true, false);
    EXPECT_EQ(Found.Num(), 5);
    EXPECT_EQ(FileText(Found[4]), Root + "/s/t");
}

// ---- Times and names ------------------------------------------------------------------------

TEST(FileManager, AgesAndTimeStampsNeedAnExistingFile) {
    FTempFolder Temp;
    IFileManager& Files = GetFileManager();
    // A missing file reports an age of -1, refuses a new timestamp and gives a default FDateTime.
    EXPECT_EQ(Files.GetFileAgeSeconds(*Temp("missing")), -1.0);
    EXPECT_FALSE(Files.SetTimeStamp(*Temp("missing"), FDateTime(2015, 1, 1)));
    EXPECT_EQ(Files.GetTimeStamp(*Temp("missing")), FDateTime());

    Temp.WriteFile("old.txt", "x");
    const FDateTime HourAgo = FDateTime::UtcNow() - FTimespan(0, 1, 0, 0, 0);
    EXPECT_TRUE(Files.SetTimeStamp(*Temp("old.txt"), HourAgo));
    // The age should be about 3600 seconds; 5 seconds leave room for the time the test takes.
    EXPECT_LE(std::fabs(Files.GetFileAgeSeconds(*Temp("old.txt")) - 3600.0), 5.0);
    EXPECT_LE(std::llabs((Files.GetTimeStamp(*Temp("old.txt")) - HourAgo).GetTicks()), ETimespan::TicksPerSecond);
}

TEST(FileManager, RelativePathsLeadFromTheExecutableToNamesNearTheRoot) {
    // Root is the game's root and Base is the executable's directory, both with trailing slashes.
    const FString Root(u"C:/Game/");
    const FString Base(u"C:/Game/Engine/Binaries/Win64/");
    struct FCase {
        const TCHAR* Name;
        const char* Expected;
    };
    const FCase Cases[] = {
        {u"C:\\Game\\Content\\Map.umap", "../../../Content/Map.umap"},
        {u"c:/game/Engine/Config/Base.ini", "../../Config/Base.ini"},
        // Beside the root: still reached from the executable through the root's parent.
        {u"C:/Other/file.txt", "../../../../Other/file.txt"},
        // Another drive: left as it was, with "/" separators.
        {u"D:\\Data\\x.bin", "D:/Data/x.bin"},
    };
    for (const FCase& Case : Cases) {
        // For the first case, Base is three directories below the root, so three ".." steps reach
        // C:/Game and Content/Map.umap follows. Drive and folder names are matched ignoring case.
        EXPECT_EQ(FileText(FFileManagerGeneric::ConvertToRelativePath(Case.Name, Root, Base)), Case.Expected)
            << FileText(Case.Name);
    }
    // Without a known root nothing is made relative.
    EXPECT_EQ(FileText(FFileManagerGeneric::ConvertToRelativePath(u"C:\\Game\\x", FString(), Base)), "C:/Game/x");
}

TEST(FileManager, ForwardsNameQueriesToTheTopLayer) {
    FTempFolder Temp;
    IFileManager& Files = GetFileManager();
    Temp.MakeFolder("Mixed");
    Temp.WriteFile("Mixed/Case.TXT", "12345");
    // The name comes back in the letter case stored on disk.
    EXPECT_EQ(Files.GetNameOnDisk(*Temp("mixed/case.txt")), Temp("Mixed/Case.TXT"));
    EXPECT_EQ(Files.FileSize(*Temp("MIXED/CASE.txt")), 5);
    // A directory has no file size, so it gives -1.
    EXPECT_EQ(Files.FileSize(*Temp("Mixed")), -1);
    // The ".." segment is collapsed in the absolute path.
    EXPECT_EQ(Files.ConvertToAbsolutePathForRead(*Temp("Mixed/../Mixed/Case.TXT")), Temp("Mixed/Case.TXT"));
    EXPECT_FALSE(Files.IsSandboxEnabled());
    EXPECT_FALSE(Files.SendServerMessage(u"ping", nullptr));
}
