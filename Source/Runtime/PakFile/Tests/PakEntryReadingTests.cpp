/*
 * Reads the entries of one archive through the pak layer in each storage form the writer offers:
 * stored, encrypted, zlib-compressed, and both compressed and encrypted, all over the same 5 *
 * 4096 + 123 pattern bytes. FPakEntryReadingTest builds and mounts that archive in SetUp before
 * each test. Its tests check seek rules, exact byte ranges across block edges, block inflation on
 * a worker pool, and reads from a second thread. FDamagedEntryTest changes single bytes, or
 * rebuilds the index with altered records, and mounts each copy on a fresh FPakFileLayer. It then
 * expects the damaged entry's reads to fail while the mount itself goes through.
 */
#include "FileHandleSeekConvention.h"
#include "HAL/MemoryOps.h"
#include "Misc/SecureHash.h"
#include "Misc/WorkerThreadPool.h"
#include "Serialization/MemoryReader.h"
#include "Serialization/MemoryWriter.h"
#include "PakTestHelpers.h"

#include <functional>
#include <thread>

using namespace PakTest;

namespace PakEntryReadingTests {

// Archives with one file in every storage form, over the same pattern bytes.
class FPakEntryReadingTest : public FPakLayerFixture {
protected:
    // 4096 bytes per compression block. The writer is given this size, so block edges in the tests
    // below fall at known offsets.
    static constexpr uint32 BlockSize = 4096;

    void SetUp() override {
        FPakLayerFixture::SetUp();
        // 20603 bytes: five full blocks and a last block of 123 bytes, so each compressed form
        // ends with a short block.
        Contents = PatternBytes(5 * BlockSize + 123);
        FPakFileWriter Writer(MountPoint());
        Writer.SetCompressionBlockSize(BlockSize);
        AddText(Writer, "stored.bin", Contents);
        // The last AddText argument turns encryption on: units.bin is encrypted but not
        // compressed, and zlibunits.bin is both.
        AddText(Writer, "units.bin", Contents, CompressNone, true);
        AddText(Writer, "zlib.bin", Contents, CompressZlib);
        AddText(Writer, "zlibunits.bin", Contents, CompressZlib, true);
        // Exactly two full blocks (8192 bytes), with no short last block.
        AddText(Writer, "twoblocks.bin", PatternBytes(2 * BlockSize), CompressZlib);
        // A zero-byte entry, which must read back as an empty string.
        AddText(Writer, "empty.bin", "");
        ASSERT_TRUE(Writer.Build(Archive));
        WriteBytes(Folder, "entries.pak", Archive);
        ASSERT_TRUE(Layer.Mount(*Folder("entries.pak"), 0));
    }
    FString File(const char* Name) const { return MountPoint() + FString(Name); }

    std::string Contents;
    TArray<uint8> Archive;
};

TEST_F(FPakEntryReadingTest, PositionsStayInsideTheFile) {
    for (const char* Name : {"stored.bin", "units.bin", "zlib.bin", "zlibunits.bin"}) {
        std::unique_ptr<IFileHandle> Handle(Layer.OpenRead(*File(Name)));
        ASSERT_TRUE(Handle) << Name;
        const int64 Size = Handle->Size();
        EXPECT_EQ(Size, int64(Contents.size())) << Name;
        // Seeking exactly to the end is allowed, and a zero-byte read there succeeds while a
        // one-byte read fails. Seeks past the end or before 0 fail without moving the position,
        // which stays at Size.
        EXPECT_TRUE(Handle->Seek(Size));
        uint8 Byte = 0;
        EXPECT_TRUE(Handle->Read(&Byte, 0));
        EXPECT_FALSE(Handle->Read(&Byte, 1)) << Name;
        EXPECT_FALSE(Handle->Seek(Size + 1));
        EXPECT_FALSE(Handle->Seek(-1));
        EXPECT_EQ(Handle->Tell(), Size);
        // SeekFromEnd counts back from the end, so -3 puts the position at 20600.
        EXPECT_TRUE(Handle->SeekFromEnd(-3));
        EXPECT_EQ(Handle->Tell(), Size - 3);
        // Entry handles are read-only, so writes are refused.
        EXPECT_FALSE(Handle->Write(&Byte, 1));
    }
    EXPECT_EQ(ReadAll(Layer, File("empty.bin")), "");
}

TEST_F(FPakEntryReadingTest, EveryFormSeeksFromTheEndAsEveryHandleOfTheChainDoes) {
    for (const char* Name : {"stored.bin", "units.bin", "zlib.bin", "zlibunits.bin"}) {
        std::unique_ptr<IFileHandle> Handle(Layer.OpenRead(*File(Name)));
        ASSERT_TRUE(Handle) << Name;
        // The same helper checks the other handle types, so all four storage forms are held to one
        // SeekFromEnd convention.
        FileHandleSeekConvention::ExpectSeekFromEndCountsBackFromTheEnd(*Handle, Contents, Name);
    }
}

TEST_F(FPakEntryReadingTest, EveryFormReturnsExactlyTheRequestedBytes) {
    struct FRange {
        int64 Start;
        int64 Count;
    };
    // Whole file; mid block 3 to mid block 5; inside one block; block-aligned whole blocks;
    // odd unit offsets (5, 3 bytes) and a tail read.
    const FRange Ranges[] = {{0, int64(Contents.size())}, {3 * BlockSize + 100, 2 * BlockSize + 7},
                             {BlockSize + 10, 20},        {BlockSize, 2 * BlockSize},
                             {5, 3},                      {int64(Contents.size()) - 17, 17}};
    // With 4096-byte blocks, the second range starts at 12388 in block 3 and reads 8199 bytes up
    // to 20587, inside the short last block. The fourth range covers blocks 1 and 2 exactly, and
    // the last reads the final 17 bytes, from 20586 to 20603.
    for (const char* Name : {"stored.bin", "units.bin", "zlib.bin", "zlibunits.bin"}) {
        std::unique_ptr<IFileHandle> Handle(Layer.OpenRead(*File(Name)));
        ASSERT_TRUE(Handle);
        for (const FRange& Range : Ranges) {
            // A guard byte after the destination shows nothing is written past the request.
            std::string Buffer(size_t(Range.Count) + 1, '\x5A');
            ASSERT_TRUE(Handle->Seek(Range.Start));
            ASSERT_TRUE(Handle->Read(reinterpret_cast<uint8*>(Buffer.data()), Range.Count)) << Name << " @" << Range.Start;
            EXPECT_EQ(Buffer.substr(0, size_t(Range.Count)), Contents.substr(size_t(Range.Start), size_t(Range.Count)))
                << Name << " @" << Range.Start;
            EXPECT_EQ(Buffer.back(), '\x5A');
            // After each read the position sits just past the bytes returned; only the next Seek
            // moves it elsewhere.
            EXPECT_EQ(Handle->Tell(), Range.Start + Range.Count);
        }
    }
}

TEST_F(FPakEntryReadingTest, ThePoolInflatesBlocksWhileTheNextIsRead) {
    // GWorkerThreadPool points to a two-thread pool only for these reads. The old pointer is put
    // back before the pool is destroyed, so later reads never reach a destroyed pool.
    FWorkerThreadPool* const Previous = GWorkerThreadPool;
    FWorkerThreadPool* Pool = FWorkerThreadPool::Allocate();
    ASSERT_TRUE(Pool->Create(2));
    GWorkerThreadPool = Pool;
    EXPECT_EQ(ReadAll(Layer, File("zlib.bin")), Contents);
    // twoblocks.bin has no short tail, so its last inflated block is a full one.
    EXPECT_EQ(ReadAll(Layer, File("twoblocks.bin")), PatternBytes(2 * BlockSize));
    EXPECT_EQ(ReadAll(Layer, File("zlibunits.bin")), Contents);
    GWorkerThreadPool = Previous;
    Pool->Destroy();
    delete Pool;
}

TEST_F(FPakEntryReadingTest, SizesAndReadsOfOtherThreadsUseTheirOwnReaders) {
    std::string OtherThread;
    // A compressed read runs on a second thread while this thread reads the stored entry of the
    // same archive; both must return the full contents.
    std::thread Reader([&] { OtherThread = ReadAll(Layer, File("zlib.bin")); });
    const std::string ThisThread = ReadAll(Layer, File("stored.bin"));
    Reader.join();
    EXPECT_EQ(OtherThread, Contents);
    EXPECT_EQ(ThisThread, Contents);
    // FileSize after the concurrent reads still reports the uncompressed size.
    EXPECT_EQ(Layer.FileSize(*File("zlib.bin")), int64(Contents.size()));
}

// The archive with one byte of its bytes changed, mounted in a layer of its own.
class FDamagedEntryTest : public FPakEntryReadingTest {
protected:
    // The record of a file as the index holds it.
    const FPakFileRecord& RecordOf(const char* Name) {
        // Looks up the record in the fixture's Layer, where SetUp mounted entries.pak.
        const FPakFileRecord* Record = Layer.FindInMountedPaks(*File(Name));
        EXPECT_NE(Record, nullptr);
        return *Record;
    }
    // The archive Bytes with its index holding Record for Name and Other for "other.txt".
    TArray<uint8> RebuildIndex(const TArray<uint8>& Bytes, const char* Name, FPakFileRecord& Record, FPakFileRecord& Other) {
        // The old trailer, taken from the last 44 bytes, gives where the old index starts.
        // Everything before that offset is copied unchanged.
        FPakTrailer Trailer;
        FMemoryReader Reader(Bytes);
        Reader.Seek(Bytes.Num() - 44);
        Trailer.Serialize(Reader);
        TArray<uint8> Out;
        Out.Append(Bytes.GetData(), int32(Trailer.IndexOffset));
        TArray<uint8> Index;
        FMemoryWriter Writer(Index);
        FString Mount = MountPoint();
        FString Stored(Name);
        FString OtherName(u"other.txt");
        int32 Two = 2;
        // The new index holds two entries, other.txt first; both records are written as version 3.
        Writer << Mount << Two << OtherName;
        Other.Serialize(Writer, 3);
        Writer << Stored;
        Record.Serialize(Writer, 3);
        // The index now starts where the copied bytes end. Hashing it with SHA-1 lets the mount
        // accept the changed records.
        Trailer.IndexOffset = Out.Num();
        Trailer.IndexSize = Index.Num();
        FSHA1::HashBuffer(Index.GetData(), uint64(Index.Num()), Trailer.IndexHash);
        Out.Append(Index);
        FMemoryWriter TrailerWriter(Out);
        // Seeks to the end so the trailer is appended after the index instead of being written
        // from offset 0.
        TrailerWriter.Seek(Out.Num());
        Trailer.Serialize(TrailerWriter);
        return Out;
    }
    std::string ReadDamaged(TArray<uint8> Bytes, const char* Name) {
        WriteBytes(Folder, "damaged.pak", Bytes);
        // Uses a layer of its own, so the damaged archive is never mounted on the fixture's Layer.
        FPakFileLayer Damaged;
        Damaged.Initialize(&GetPhysicalPlatformFile(), u"");
        // A refused mount returns "<unmounted>", which is distinct from ReadAll's "<unopened>" and
        // "<failed>".
        if (!Damaged.Mount(*Folder("damaged.pak"), 0)) return "<unmounted>";
        EXPECT_TRUE(Damaged.FileExists(*File(Name)));
        // The entry still exists and has a size, so the damage shows only when the data is read.
        EXPECT_GE(Damaged.FileSize(*File(Name)), 0);
        const std::string First = ReadAll(Damaged, File(Name));
        // A failed check is repeated, never remembered as passed.
        EXPECT_EQ(ReadAll(Damaged, File(Name)), First);
        return First;
    }
};

TEST_F(FDamagedEntryTest, AChangedRecordInFrontOfTheDataFailsEveryRead) {
    TArray<uint8> Bytes = Archive;
    // The hash starts 28 bytes into the record.
    Bytes[int32(RecordOf("stored.bin").Offset) + 28] ^= 0xFF;
    EXPECT_EQ(ReadDamaged(Bytes, "stored.bin"), "<failed>");
    Bytes = Archive;
    // Offset + 8 is a byte in the second 64-bit field of the record copy stored in front of the
    // data.
    Bytes[int32(RecordOf("zlib.bin").Offset) + 8] ^= 0x01;
    // That copy no longer matches the index copy, so the read fails.
    EXPECT_EQ(ReadDamaged(Bytes, "zlib.bin"), "<failed>");
}

TEST_F(FDamagedEntryTest, CorruptCompressedBlocksFailTheRead) {
    const FPakFileRecord& Record = RecordOf("zlib.bin");
    TArray<uint8> Bytes = Archive;
    // Every byte of the second compressed block, from CompressedStart up to CompressedEnd, is
    // overwritten with 0xFF, so inflating that block must fail.
    const int64 Second = Record.CompressionBlocks[1].CompressedStart;
    for (int64 Offset = Second; Offset < Record.CompressionBlocks[1].CompressedEnd; ++Offset) Bytes[int32(Offset)] = 0xFF;
    EXPECT_EQ(ReadDamaged(Bytes, "zlib.bin"), "<failed>");
}

// Records whose ranges point outside the archive, with the index rehashed so that the archive
// mounts: every read is refused, nothing is read from beyond the file.
TEST_F(FDamagedEntryTest, EntriesPointingOutsideTheArchiveAreRefused) {
    struct FCase {
        const char* File;
        std::function<void(FPakFileRecord&, int64)> Change;
    };
    // Offsets of 1 << 30 and -5 lie outside the archive. Block 2 then gets an end 2^30 further on,
    // a start of -100, or an end one byte before its start. Keeping only two of the six blocks
    // leaves too few for 20603 bytes. The last two cases set block sizes of 0 and 0xFFFFFFFF.
    const FCase Cases[] = {
        {"stored.bin", [](FPakFileRecord& Record, int64 ArchiveSize) { Record.Offset = 1 << 30; }},
        {"stored.bin", [](FPakFileRecord& Record, int64 ArchiveSize) { Record.Offset = -5; }},
        // The archive keeps its size here: the record copy would start 10 bytes before the end.
        {"stored.bin", [](FPakFileRecord& Record, int64 ArchiveSize) { Record.Offset = ArchiveSize - 10; }},
        {"zlib.bin", [](FPakFileRecord& Record, int64 ArchiveSize) { Record.CompressionBlocks[2].CompressedEnd += 1 << 30; }},
        {"zlib.bin", [](FPakFileRecord& Record, int64 ArchiveSize) { Record.CompressionBlocks[2].CompressedStart = -100; }},
        {"zlib.bin", [](FPakFileRecord& Record, int64 ArchiveSize) { Record.CompressionBlocks[2].CompressedEnd = Record.CompressionBlocks[2].CompressedStart - 1; }},
        {"zlib.bin", [](FPakFileRecord& Record, int64 ArchiveSize) { Record.CompressionBlocks.SetNum(2); }},
        {"zlib.bin", [](FPakFileRecord& Record, int64 ArchiveSize) { Record.CompressionBlockSize = 0; }},
        {"zlib.bin", [](FPakFileRecord& Record, int64 ArchiveSize) { Record.CompressionBlockSize = 0xFFFFFFFFu; }},
    };
    for (const FCase& Case : Cases) {
        FPakFileWriter Writer(MountPoint());
        Writer.SetCompressionBlockSize(BlockSize);
        AddText(Writer, "other.txt", "other");
        // zlib.bin is written compressed so the block cases have blocks to change; stored.bin is
        // written stored.
        AddText(Writer, Case.File, Contents, std::string(Case.File) == "zlib.bin" ? CompressZlib : CompressNone);
        TArray<uint8> Bytes;
        ASSERT_TRUE(Writer.Build(Bytes));
        WriteBytes(Folder, "outside.pak", Bytes);
        // A probe layer mounts the unchanged archive only so the test can copy both records as its
        // index holds them.
        FPakFileLayer Probe;
        Probe.Initialize(&GetPhysicalPlatformFile(), u"");
        ASSERT_TRUE(Probe.Mount(*Folder("outside.pak"), 0));
        FPakFileRecord Changed = *Probe.FindInMountedPaks(*File(Case.File));
        Case.Change(Changed, int64(Bytes.Num()));
        // Only the index copy changes: offsets and blocks are not compared with the in-data copy,
        // so the ranges decide.
        FPakFileRecord Other = *Probe.FindInMountedPaks(*File("other.txt"));
        TArray<uint8> Rebuilt = RebuildIndex(Bytes, Case.File, Changed, Other);
        WriteBytes(Folder, "outside2.pak", Rebuilt);
        FPakFileLayer Damaged;
        Damaged.Initialize(&GetPhysicalPlatformFile(), u"");
        // The rebuilt index is hashed correctly, so the mount must succeed. The value streamed
        // with << is the case's position in Cases.
        ASSERT_TRUE(Damaged.Mount(*Folder("outside2.pak"), 0)) << &Case - Cases;
        EXPECT_EQ(ReadAll(Damaged, File(Case.File)), "<failed>") << &Case - Cases;
        // The refusal leaves the thread's reader usable: the archive's other files still read.
        EXPECT_EQ(ReadAll(Damaged, File("other.txt")), "other") << &Case - Cases;
    }
}

} // namespace PakEntryReadingTests
