/*
 * Exercises bulk data blocks outside any package: a persistent memory writer stores a 20-byte
 * header (flags, element count, size on disk, 64-bit offset) and usually an inline payload, and a
 * reader rebuilds the block from those bytes. The helpers put a 4-byte lead before each block, so
 * an inline payload starts at offset 24. Further tests cover archives that skip bulk data,
 * payloads placed past other data, single-use blocks reloaded from a temporary file, copies,
 * damaged headers and the per-format container.
 */
#include "Serialization/BulkData.h"

#include "HAL/FileManager.h"
#include "HAL/MemoryOps.h"
#include "Serialization/MemoryReader.h"
#include "Serialization/MemoryWriter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace BulkDataTests {

// Sizes the block to Count elements through Realloc, whose pointer replaces the one from Lock,
// then writes First plus three times the index, wrapping in the element type; for uint16 0x1234,
// element 2 is 0x123A.
template <typename BlockType, typename ElementType>
void Fill(BlockType& Block, int32 Count, ElementType First) {
    ElementType* Data = static_cast<ElementType*>(Block.Lock(LOCK_READ_WRITE));
    Data = static_cast<ElementType*>(Block.Realloc(Count));
    for (int32 I = 0; I < Count; ++I) Data[I] = ElementType(First + ElementType(I * 3));
    Block.Unlock();
}

// Writes a leading int32 so that the payload does not start at 0, then the block.
TArray<uint8> SaveBlock(FBulkData& Block, bool bByteSwap) {
    TArray<uint8> Bytes;
    FMemoryWriter Writer(Bytes, true);
    Writer.bForceByteSwapping = bByteSwap;
    int32 Lead = 0x51;
    Writer << Lead;
    Block.Serialize(Writer, nullptr);
    return Bytes;
}

// Returns false when the reader flagged an error; OutEnd receives the position after the block,
// which for an inline payload lies past its last byte.
bool LoadBlock(const TArray<uint8>& Bytes, FBulkData& Block, bool bByteSwap, int64* OutEnd = nullptr) {
    FMemoryReader Reader(Bytes, true);
    Reader.bForceByteSwapping = bByteSwap;
    int32 Lead = 0;
    Reader << Lead;
    Block.Serialize(Reader, nullptr);
    if (OutEnd) *OutEnd = Reader.Tell();
    return !Reader.IsError();
}

FString TempFile(const char* Name) {
    // The process id in the name keeps concurrent test processes from sharing a file; characters
    // are widened one by one into TCHARs.
    const std::string Path =
        (std::filesystem::temp_directory_path() / (std::string(Name) + "-" + std::to_string(getpid()))).string();
    FString Out;
    for (char C : Path) Out.AppendChar(TCHAR(C));
    return Out;
}

void WriteBytes(const FString& Filename, TArray<uint8>& Bytes) {
    FArchive* Writer = GetFileManager().CreateFileWriter(*Filename);
    // ASSERT_NE in a void helper only returns from the helper, so a failed open leaves the calling
    // test running without a file.
    ASSERT_NE(Writer, nullptr);
    Writer->Serialize(Bytes.GetData(), Bytes.Num());
    Writer->Close();
    delete Writer;
}

} // namespace BulkDataTests

using namespace BulkDataTests;

TEST(BulkData, InlinePayloadRoundTripsInEveryForm) {
    // Each pass covers plain or byte-swapped and raw or compressed storage; the swap setting must
    // match on save and load.
    for (bool bByteSwap : {false, true}) {
        for (bool bCompressed : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "swap " << bByteSwap << " compressed " << bCompressed);
            FWordBulkData Words;
            Fill(Words, 300, uint16(0x1234));
            Words.StoreCompressedOnDisk(bCompressed);
            const TArray<uint8> Bytes = SaveBlock(Words, bByteSwap);
            // The header says where the payload is and how long it is as stored.
            EXPECT_EQ(Words.GetBulkDataOffsetInFile(), 4 + 20);
            // Size on disk is everything after the 24 bytes of lead and header: 300 uint16 values
            // give 600 bytes when raw.
            EXPECT_EQ(int64(Words.GetBulkDataSizeOnDisk()), Bytes.Num() - 24);
            if (!bCompressed) { EXPECT_EQ(Words.GetBulkDataSizeOnDisk(), 600); }
            if (!bCompressed && bByteSwap) { EXPECT_EQ(Bytes[24], 0x12); } // high byte first
            EXPECT_FALSE(Words.GetBulkDataFlags() & BULKDATA_PayloadAtEndOfFile);

            FWordBulkData Loaded;
            int64 End = 0;
            ASSERT_TRUE(LoadBlock(Bytes, Loaded, bByteSwap, &End));
            // End equal to the byte count shows the reader moved past the inline payload.
            EXPECT_EQ(End, Bytes.Num());
            ASSERT_EQ(Loaded.GetElementCount(), 300);
            EXPECT_EQ(Loaded.IsStoredCompressedOnDisk(), bCompressed);
            const uint16* Data = static_cast<const uint16*>(Loaded.LockReadOnly());
            for (int32 I = 0; I < 300; ++I) ASSERT_EQ(Data[I], uint16(0x1234 + I * 3)) << I;
            Loaded.Unlock();
        }
    }
}

TEST(BulkData, EmptyAndUnusedBlocksStoreNoPayload) {
    FIntBulkData Empty;
    const TArray<uint8> Bytes = SaveBlock(Empty, false);
    EXPECT_EQ(Bytes.Num(), 4 + 20);
    EXPECT_EQ(Empty.GetBulkDataSizeOnDisk(), 0);
    FIntBulkData Loaded;
    EXPECT_TRUE(LoadBlock(Bytes, Loaded, false));
    EXPECT_EQ(Loaded.GetElementCount(), 0);

    // Flag 0x20: the count is kept, the buffer allocated, nothing read or written.
    FByteBulkData Unused;
    Fill(Unused, 10, uint8(1));
    Unused.SetBulkDataFlags(BULKDATA_Unused);
    const TArray<uint8> UnusedBytes = SaveBlock(Unused, false);
    EXPECT_EQ(UnusedBytes.Num(), 4 + 20);
    FByteBulkData UnusedLoaded;
    EXPECT_TRUE(LoadBlock(UnusedBytes, UnusedLoaded, false));
    EXPECT_EQ(UnusedLoaded.GetElementCount(), 10);
    EXPECT_TRUE(UnusedLoaded.IsBulkDataLoaded());
}

// Archives that are not persistent, collect references or skip bulk data pass the block over:
// nothing is written and the block keeps its payload.
TEST(BulkData, ArchivesThatSkipBulkDataPassTheBlockOver) {
    enum class EMode { NotPersistent, CollectingReferences, SkipBulkData };
    for (EMode Mode : {EMode::NotPersistent, EMode::CollectingReferences, EMode::SkipBulkData}) {
        SCOPED_TRACE(int(Mode));
        FByteBulkData Block;
        Fill(Block, 8, uint8(1));
        TArray<uint8> Bytes;
        // The second argument makes the writer persistent except in the NotPersistent case, so
        // each pass isolates one reason to skip the block.
        FMemoryWriter Writer(Bytes, Mode != EMode::NotPersistent);
        Writer.bCollectingReferences = Mode == EMode::CollectingReferences;
        Writer.bSkipBulkData = Mode == EMode::SkipBulkData;
        Block.Serialize(Writer, nullptr);
        EXPECT_EQ(Bytes.Num(), 0);
        EXPECT_EQ(Block.GetElementCount(), 8);
    }
}

TEST(BulkData, PayloadAtTheEndOfTheFile) {
    // Header with flag 0x01 and an offset past the other data; the payload sits at the end.
    TArray<uint8> Bytes;
    FMemoryWriter Writer(Bytes, true);
    int32 Lead = 0;
    uint32 Flags = BULKDATA_PayloadAtEndOfFile;
    // Count 4 and size 16 describe four uint32 values; offset 40 points past the After value at
    // byte 24, and the writer seeks to 40 before writing them.
    int32 Count = 4, SizeOnDisk = 16;
    int64 Offset = 40;
    int32 After = 0x77;
    Writer << Lead << Flags << Count << SizeOnDisk << Offset << After;
    Writer.Seek(40);
    for (uint32 Value : {10u, 20u, 30u, 40u}) Writer << Value;

    FIntBulkData Block;
    FMemoryReader Reader(Bytes, true);
    Reader << Lead;
    Block.Serialize(Reader, nullptr);
    int32 ReadAfter = 0;
    Reader << ReadAfter;
    EXPECT_FALSE(Reader.IsError());
    EXPECT_EQ(ReadAfter, 0x77); // the reader came back behind the header
    const uint32* Data = static_cast<const uint32*>(Block.LockReadOnly());
    EXPECT_EQ(Data[0], 10u);
    EXPECT_EQ(Data[3], 40u);
    Block.Unlock();
}

TEST(BulkData, SingleUseBlockReloadsFromItsFile) {
    FByteBulkData Source;
    Fill(Source, 64, uint8(5));
    TArray<uint8> Bytes = SaveBlock(Source, false);
    const FString Filename = TempFile("fw-bulk-single");
    WriteBytes(Filename, Bytes);

    FByteBulkData Block;
    ASSERT_TRUE(LoadBlock(Bytes, Block, false));
    // Block was read from Bytes, and the file holds the same bytes, so its recorded offset of 24
    // also finds the payload in the file. With single-use set, unlocking drops the buffer and the
    // next lock reads the file again: element 63 is 5 + 189 = 194.
    Block.SetBulkDataFlags(BULKDATA_SingleUse);
    Block.SetFilename(Filename);
    const uint8* First = static_cast<const uint8*>(Block.Lock(LOCK_READ_ONLY));
    EXPECT_EQ(First[63], uint8(5 + 63 * 3));
    Block.Unlock();
    EXPECT_FALSE(Block.IsBulkDataLoaded());
    const uint8* Again = static_cast<const uint8*>(Block.Lock(LOCK_READ_ONLY));
    EXPECT_EQ(Again[0], 5);
    EXPECT_EQ(Again[63], uint8(5 + 63 * 3));
    Block.Unlock();

    // GetCopy hands the buffer over when the block can read it again.
    const uint8* Loaded = static_cast<const uint8*>(Block.LockReadOnly());
    Block.ClearBulkDataFlags(BULKDATA_SingleUse);
    Block.Unlock();
    void* Copy = nullptr;
    Block.GetCopy(&Copy, true);
    EXPECT_EQ(Copy, Loaded);
    EXPECT_FALSE(Block.IsBulkDataLoaded());
    FMemoryOps::Free(Copy);
    // With nothing loaded, a given buffer is filled from the file.
    uint8 Buffer[64] = {};
    void* BufferPtr = Buffer;
    Block.GetCopy(&BufferPtr, false);
    // Element 10 is 5 + 10 * 3 = 35.
    EXPECT_EQ(Buffer[10], uint8(5 + 30));

    // A file that is gone leaves the buffer as allocated, without failing.
    GetFileManager().Delete(*Filename);
    Block.SetBulkDataFlags(BULKDATA_SingleUse);
    EXPECT_NE(Block.Lock(LOCK_READ_ONLY), nullptr);
    Block.Unlock();
}

TEST(BulkData, CopiesAreIndependent) {
    FIntBulkData Source;
    Fill(Source, 8, uint32(100));
    FIntBulkData Copy(Source);
    EXPECT_EQ(Copy.GetElementCount(), 8);
    // A copy has no file position, so its offset reads -1.
    EXPECT_EQ(Copy.GetBulkDataOffsetInFile(), -1);
    FIntBulkData Assigned;
    Fill(Assigned, 2, uint32(1));
    // Assignment replaces the two-element payload with Source's eight; element 7 is 100 + 21 =
    // 121, and the later write of 9 to Source reaches neither block.
    Assigned = Source;
    uint32* Data = static_cast<uint32*>(Source.Lock(LOCK_READ_WRITE));
    Data[0] = 9;
    Source.Unlock();
    for (FIntBulkData* Block : {&Copy, &Assigned}) {
        const uint32* Values = static_cast<const uint32*>(Block->LockReadOnly());
        EXPECT_EQ(Values[0], 100u);
        EXPECT_EQ(Values[7], 121u);
        Block->Unlock();
    }
}

TEST(BulkData, DamagedHeadersAreRefused) {
    struct FCase {
        const char* Name;
        uint32 Flags;
        int32 Count;
        int32 SizeOnDisk;
        int64 Offset;
    };
    // Each header is followed by 32 zero bytes, 56 bytes in all; every case asks for data past
    // that end or holds a negative or oversized value, and must leave the block empty with the
    // reader's error set.
    const FCase Cases[] = {
        {"negative count", 0, -5, 0, 0},
        {"inline payload past the end", 0, 1000, 1000, 0},
        {"huge count", 0, 0x7FFFFFFF, 0, 0},
        {"end-of-file payload past the end", BULKDATA_PayloadAtEndOfFile, 4, 16, 1 << 20},
        {"negative end-of-file offset", BULKDATA_PayloadAtEndOfFile, 4, 16, -100},
        {"negative compressed size", BULKDATA_SerializeCompressedZLIB, 4, -1, 0},
        {"compressed size past the end", BULKDATA_SerializeCompressedZLIB, 4, 4000, 0},
    };
    for (const FCase& Case : Cases) {
        TArray<uint8> Bytes;
        FMemoryWriter Writer(Bytes, true);
        int32 Lead = 0;
        uint32 Flags = Case.Flags;
        int32 Count = Case.Count, SizeOnDisk = Case.SizeOnDisk;
        int64 Offset = Case.Offset;
        Writer << Lead << Flags << Count << SizeOnDisk << Offset;
        for (int32 I = 0; I < 8; ++I) Writer << Lead;

        FIntBulkData Block;
        EXPECT_FALSE(LoadBlock(Bytes, Block, false)) << Case.Name;
        EXPECT_EQ(Block.GetElementCount(), 0) << Case.Name;
        EXPECT_FALSE(Block.IsBulkDataLoaded()) << Case.Name;
    }
    // A compressed payload whose stream is garbage sets the error instead of reading on.
    TArray<uint8> Bytes;
    FMemoryWriter Writer(Bytes, true);
    int32 Lead = 0;
    // Size 40 matches the ten int32 values after the header, so only decompression of that stream
    // can fail.
    uint32 Flags = BULKDATA_SerializeCompressedZLIB;
    int32 Count = 2, SizeOnDisk = 40;
    int64 Offset = 24;
    Writer << Lead << Flags << Count << SizeOnDisk << Offset;
    for (int32 I = 0; I < 10; ++I) Writer << Count;
    FIntBulkData Block;
    EXPECT_FALSE(LoadBlock(Bytes, Block, false));
}

TEST(BulkDataDeathTest, UnknownLockFlagIsFatal) {
    // The threadsafe style runs the death test in a re-executed child process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    FByteBulkData Block;
    EXPECT_DEATH(Block.Lock(4), "Unknown lock flag 4");
}

TEST(BulkData, FormatContainerStoresTheAskedFormatsWithBytes) {
    FFormatContainer Container;
    Fill(Container.GetFormat(FName(u"PhysX_PC")), 12, uint8(7));
    Fill(Container.GetFormat(FName(u"Other")), 5, uint8(1));
    // GetFormat adds an entry on demand, so Empty exists with no payload.
    Container.GetFormat(FName(u"Empty"));
    EXPECT_TRUE(Container.Contains(FName(u"Empty")));

    TArray<FName> ToSave;
    ToSave.Add(FName(u"PhysX_PC"));
    ToSave.Add(FName(u"Empty"));
    TArray<uint8> Bytes;
    FMemoryWriter Writer(Bytes, true);
    // Only formats named in ToSave are written, and Empty is dropped for having no bytes; the
    // loaded buffer is checked below for 16-byte alignment.
    Container.Serialize(Writer, nullptr, &ToSave, true, 16);
    // The inline and single-use flags hold only while the block is written.
    EXPECT_EQ(Container.GetFormat(FName(u"PhysX_PC")).GetBulkDataFlags(), 0u);

    FFormatContainer Loaded;
    FMemoryReader Reader(Bytes, true);
    Loaded.Serialize(Reader, nullptr, nullptr, false, 16);
    EXPECT_FALSE(Reader.IsError());
    EXPECT_TRUE(Loaded.Contains(FName(u"PhysX_PC")));
    EXPECT_FALSE(Loaded.Contains(FName(u"Other")));
    EXPECT_FALSE(Loaded.Contains(FName(u"Empty")));
    FByteBulkData& Block = Loaded.GetFormat(FName(u"PhysX_PC"));
    // The loaded block carries the single-use flag the writer set while saving.
    EXPECT_TRUE(Block.GetBulkDataFlags() & BULKDATA_SingleUse);
    const uint8* Data = static_cast<const uint8*>(Block.LockReadOnly());
    EXPECT_EQ(reinterpret_cast<uintptr_t>(Data) % 16, 0u);
    // Element 11 is 7 + 33 = 40.
    EXPECT_EQ(Data[11], uint8(7 + 33));
    Block.Unlock();
}
