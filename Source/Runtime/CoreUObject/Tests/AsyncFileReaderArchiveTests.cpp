/*
 * Tests the asynchronous file reader archive against real files in the temp directory. A recording
 * IO system forwards requests to the process's IO system, records each one, and can hold plain
 * reads in flight. Files are filled with position-dependent pattern bytes so that every byte read
 * can be checked against its offset. The tests cover plain reading in windows of the minimum read
 * size, precaching while a read is pending, compressed chunks fetched one ahead, reads that must
 * fail, and reading a package summary.
 */
#include "Serialization/AsyncFileReaderArchive.h"

#include "HAL/FileManager.h"
#include "HAL/PlatformAtomics.h"
#include "HAL/ThreadSingleton.h"
#include "Serialization/AsyncIOSystemBase.h"
#include "Serialization/MemoryWriter.h"
#include "UObject/PackageFileSummary.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace AsyncFileReaderArchiveTests {

// Passes requests to the process's IO system and records them; with bHold it keeps them back
// until Release, so that reads stay in flight.
class FRecordingIOSystem : public FIOSystem {
public:
    // For compressed reads, Size records the compressed size.
    struct FRequest {
        int64 Offset;
        int64 Size;
        bool bCompressed;
    };
    TArray<FRequest> Requests;
    bool bHold = false;

    virtual uint64 QueueRead(const FString& Filename, int64 Offset, int64 Size, void* Dest, volatile int32* Counter,
                             int32 Priority) override {
        Requests.Add({Offset, Size, false});
        if (bHold) {
            // Raised as the IO system would, so that the read shows as in flight.
            FPlatformAtomics::InterlockedIncrement(Counter);
            Held.Add({Filename, Offset, Size, Dest, Counter, Priority});
            return 0;
        }
        return Real().QueueRead(Filename, Offset, Size, Dest, Counter, Priority);
    }
    virtual uint64 QueueCompressedRead(const FString& Filename, int64 Offset, int64 CompressedSize,
                                       int64 UncompressedSize, void* Dest, int32 CompressionFlags,
                                       volatile int32* Counter, int32 Priority) override {
        // Compressed reads are recorded but never held.
        Requests.Add({Offset, CompressedSize, true});
        return Real().QueueCompressedRead(Filename, Offset, CompressedSize, UncompressedSize, Dest, CompressionFlags,
                                          Counter, Priority);
    }
    virtual int32 Cancel(const uint64* RequestIndices, int32 NumIndices) override {
        return Real().Cancel(RequestIndices, NumIndices);
    }
    // These calls do nothing here and are not forwarded to the real system.
    virtual void CancelAll() override {}
    virtual void BlockUntilIdleAndFlushHandles() override { Real().BlockUntilIdleAndFlushHandles(); }
    virtual void Suspend() override {}
    virtual void Resume() override {}
    virtual void TickOnCaller() override {}
    virtual void SetMinimumPriority(int32 MinPriority) override {}
    virtual void ReleaseFile(const FString& Filename) override { Real().ReleaseFile(Filename); }
    virtual int32 GetMinimumReadSize() override { return Real().GetMinimumReadSize(); }

    // Each held read is queued on the real system, which raises the counter itself, before the
    // increment made at hold time is undone. Doing it in this order keeps the counter from
    // reaching zero before the data has arrived.
    void Release() {
        bHold = false;
        for (FHeld& H : Held) {
            Real().QueueRead(H.Filename, H.Offset, H.Size, H.Dest, H.Counter, H.Priority);
            FPlatformAtomics::InterlockedDecrement(H.Counter);
        }
        Held.Empty();
    }

private:
    struct FHeld {
        FString Filename;
        int64 Offset;
        int64 Size;
        void* Dest;
        volatile int32* Counter;
        int32 Priority;
    };
    TArray<FHeld> Held;
    static FIOSystem& Real() { return *FAsyncIOSystemBase::Get(); }
};

// Appends the process id, as in "fw-async-plain-1234", so separate runs do not share files. The
// path is widened one char at a time into an FString.
FString TempPath(const char* Name) {
    const std::string Path =
        (std::filesystem::temp_directory_path() / (std::string(Name) + "-" + std::to_string(getpid()))).string();
    FString Out;
    for (char C : Path) Out.AppendChar(TCHAR(C));
    return Out;
}

// For example, position 300 gives 2100 ^ 1 = 2101, which is 53 as a byte. The >> 8 term keeps
// positions 256 apart from getting equal bytes.
uint8 PatternByte(int64 Position) { return uint8((Position * 7) ^ (Position >> 8)); }

void WriteFile(const FString& Filename, TArray<uint8>& Bytes) {
    FArchive* Writer = GetFileManager().CreateFileWriter(*Filename);
    // A failed ASSERT here returns only from this helper; the calling test goes on.
    ASSERT_NE(Writer, nullptr);
    Writer->Serialize(Bytes.GetData(), Bytes.Num());
    Writer->Close();
    delete Writer;
}

TArray<uint8> PatternBytes(int64 Size) {
    TArray<uint8> Bytes;
    Bytes.AddUninitialized(int32(Size));
    for (int64 I = 0; I < Size; ++I) Bytes[int32(I)] = PatternByte(I);
    return Bytes;
}

// A file of compressed chunks of ChunkSize uncompressed bytes each, then RawTail plain bytes;
// the chunk map is filled in.
FString WriteCompressedFile(const char* Name, int32 NumChunks, int32 ChunkSize, int32 RawTail,
                            TArray<FCompressedChunk>& OutChunks) {
    TArray<uint8> File;
    for (int32 Chunk = 0; Chunk < NumChunks; ++Chunk) {
        TArray<uint8> Plain;
        for (int32 I = 0; I < ChunkSize; ++I) Plain.Add(PatternByte(int64(Chunk) * ChunkSize + I));
        TArray<uint8> Stream;
        FMemoryWriter Writer(Stream);
        Writer.SerializeCompressed(Plain.GetData(), Plain.Num(), CompressZlib);
        FCompressedChunk Info;
        // Chunk offsets follow from the layout: chunk 1 of 4096-byte chunks starts at uncompressed
        // offset 4096, and at compressed offset equal to the bytes written so far.
        Info.UncompressedOffset = Chunk * ChunkSize;
        Info.UncompressedSize = ChunkSize;
        Info.CompressedOffset = File.Num();
        Info.CompressedSize = Stream.Num();
        OutChunks.Add(Info);
        for (uint8 B : Stream) File.Add(B);
    }
    // The tail bytes 0xA0, 0xA1 and so on lie after the last chunk, and no chunk covers them.
    for (int32 I = 0; I < RawTail; ++I) File.Add(uint8(0xA0 + I));
    const FString Filename = TempPath(Name);
    WriteFile(Filename, File);
    return Filename;
}

} // namespace AsyncFileReaderArchiveTests

using namespace AsyncFileReaderArchiveTests;

TEST(AsyncFileReaderArchive, PlainFileReadsThroughWindowsOfTheMinimumReadSize) {
    const int64 Size = 100000;
    TArray<uint8> Bytes = PatternBytes(Size);
    const FString Filename = TempPath("fw-async-plain");
    WriteFile(Filename, Bytes);

    FRecordingIOSystem IO;
    const int64 MinRead = IO.GetMinimumReadSize();
    FAsyncFileReaderArchive Reader(*Filename, &IO);
    EXPECT_EQ(Reader.TotalSize(), Size);
    // Taken before reading, so the check below shows whether waiting on the windows added idle
    // waits.
    const uint32 IdleBefore = FThreadIdleStats::Get()->Waits;
    uint8 Piece[1000];
    // 100 reads of 1000 bytes each cover the whole 100000-byte file.
    for (int64 Pos = 0; Pos < Size; Pos += 1000) {
        Reader.Serialize(Piece, 1000);
        for (int32 I = 0; I < 1000; ++I) ASSERT_EQ(Piece[I], PatternByte(Pos + I)) << Pos + I;
    }
    EXPECT_FALSE(Reader.IsError());
    // Waiting for the windows counts as the thread's idle time.
    EXPECT_NE(FThreadIdleStats::Get()->Waits, IdleBefore);
    // One request per window; a read running past a window starts the next window at itself.
    ASSERT_GE(IO.Requests.Num(), 3);
    EXPECT_EQ(IO.Requests[0].Offset, 0);
    EXPECT_EQ(IO.Requests[0].Size, MinRead);
    // The first read that crosses the first window's end starts the second window. For example,
    // with MinRead 65536 that read starts at 65536/1000*1000 = 65000.
    EXPECT_EQ(IO.Requests[1].Offset, (MinRead / 1000) * 1000);
    for (const FRecordingIOSystem::FRequest& Request : IO.Requests) {
        EXPECT_FALSE(Request.bCompressed);
        // Only a window that ends at the end of the file may be shorter than MinRead.
        EXPECT_TRUE(Request.Size >= MinRead || Request.Offset + Request.Size == Size);
    }
    EXPECT_TRUE(Reader.Close());
    GetFileManager().Delete(*Filename);
}

TEST(AsyncFileReaderArchive, PrecacheNeverWaitsAndStartsNothingWhileAReadIsInFlight) {
    TArray<uint8> Bytes = PatternBytes(200000);
    const FString Filename = TempPath("fw-async-precache");
    WriteFile(Filename, Bytes);

    FRecordingIOSystem IO;
    IO.bHold = true;
    FAsyncFileReaderArchive Reader(*Filename, &IO);
    // The first call starts one read, which is held, and returns false. Later calls made while it
    // is in flight start nothing, even for a distant range.
    EXPECT_FALSE(Reader.Precache(0, 10));
    EXPECT_EQ(IO.Requests.Num(), 1);
    EXPECT_FALSE(Reader.Precache(150000, 10));
    EXPECT_FALSE(Reader.Precache(5, 10));
    EXPECT_EQ(IO.Requests.Num(), 1);
    IO.Release();
    // Spins until the released read completes; no further request may be made for it.
    while (!Reader.Precache(5, 10)) {
    }
    EXPECT_EQ(IO.Requests.Num(), 1);
    uint32 Value = 0;
    Reader.Seek(8);
    Reader << Value;
    // The uint32 is assembled little-endian from bytes 8 through 11.
    EXPECT_EQ(Value, uint32(PatternByte(8)) | uint32(PatternByte(9)) << 8 | uint32(PatternByte(10)) << 16 |
                         uint32(PatternByte(11)) << 24);
    GetFileManager().Delete(*Filename);
}

TEST(AsyncFileReaderArchive, CompressedChunksAreReadOneAhead) {
    TArray<FCompressedChunk> Chunks;
    const int32 ChunkSize = 4096;
    const FString Filename = WriteCompressedFile("fw-async-chunks", 4, ChunkSize, 16, Chunks);

    FRecordingIOSystem IO;
    FAsyncFileReaderArchive Reader(*Filename, &IO);
    ASSERT_TRUE(Reader.SetCompressionMap(&Chunks, CompressZlib));
    // The total counts the uncompressed chunks plus the raw tail: 4*4096 + 16 = 16400.
    EXPECT_EQ(Reader.TotalSize(), 4 * ChunkSize + 16);

    TArray<uint8> Piece;
    Piece.AddZeroed(ChunkSize);
    Reader.Serialize(Piece.GetData(), ChunkSize);
    // Reading chunk 0 requests chunk 0 and also chunk 1 ahead.
    ASSERT_EQ(IO.Requests.Num(), 2);
    EXPECT_EQ(IO.Requests[0].Offset, Chunks[0].CompressedOffset);
    EXPECT_EQ(IO.Requests[1].Offset, Chunks[1].CompressedOffset);
    EXPECT_EQ(Piece[ChunkSize - 1], PatternByte(ChunkSize - 1));

    // Chunk 1 was asked for ahead: it is taken over and chunk 2 is asked for.
    Reader.Serialize(Piece.GetData(), 100);
    ASSERT_EQ(IO.Requests.Num(), 3);
    EXPECT_EQ(IO.Requests[2].Offset, Chunks[2].CompressedOffset);
    EXPECT_EQ(Piece[99], PatternByte(ChunkSize + 99));

    // A read across two chunks is served chunk by chunk.
    Reader.Seek(2 * ChunkSize - 10);
    Reader.Serialize(Piece.GetData(), 20);
    for (int32 I = 0; I < 20; ++I) EXPECT_EQ(Piece[I], PatternByte(2 * ChunkSize - 10 + I)) << I;
    for (const FRecordingIOSystem::FRequest& Request : IO.Requests) EXPECT_TRUE(Request.bCompressed);
    EXPECT_FALSE(Reader.IsError());
    EXPECT_TRUE(Reader.Close());
    GetFileManager().Delete(*Filename);
}

TEST(AsyncFileReaderArchive, ReadsThatCannotBeServedFailWithoutWaiting) {
    {
        // A missing file is in error from the start. Its reads yield zeros, Precache returns false
        // and Close returns false.
        FAsyncFileReaderArchive Missing(*TempPath("fw-async-missing"));
        EXPECT_TRUE(Missing.IsError());
        uint32 Value = 0xFFFFFFFFu;
        Missing << Value;
        EXPECT_EQ(Value, 0u);
        EXPECT_FALSE(Missing.Precache(0, 4));
        EXPECT_FALSE(Missing.Close());
    }
    TArray<uint8> Bytes = PatternBytes(64);
    const FString Filename = TempPath("fw-async-short");
    WriteFile(Filename, Bytes);
    struct FCase {
        int64 Position;
        int64 Count;
    };
    // Against the 64-byte file: 60+8 and 0+65 run past the end, 64 starts at the end, -4 is
    // negative and 1<<30 is far beyond. Each read must set the error and zero the output, and the
    // 0x55 fill shows that the output was written.
    for (FCase Case : {FCase{60, 8}, FCase{64, 1}, FCase{-4, 4}, FCase{0, 65}, FCase{1 << 30, 4}}) {
        FAsyncFileReaderArchive Reader(*Filename);
        uint8 Out[128];
        std::memset(Out, 0x55, sizeof(Out));
        Reader.Seek(Case.Position);
        Reader.Serialize(Out, Case.Count);
        EXPECT_TRUE(Reader.IsError()) << Case.Position;
        EXPECT_EQ(Out[0], 0) << Case.Position;
        EXPECT_FALSE(Reader.Close());
    }
    // A chunk map with nothing in it is refused.
    FAsyncFileReaderArchive Reader(*Filename);
    TArray<FCompressedChunk> Empty;
    // An empty map is refused and the size stays the raw file size of 64.
    EXPECT_FALSE(Reader.SetCompressionMap(&Empty, CompressZlib));
    EXPECT_EQ(Reader.TotalSize(), 64);
    GetFileManager().Delete(*Filename);
}

TEST(AsyncFileReaderArchive, ReadsAPackageSummaryFromDisk) {
    FPackageFileSummary In;
    In.Tag = PACKAGE_FILE_TAG;
    In.FileVersion = FArchiveVersions::PackageFileVersion;
    In.FolderName = FString(u"None");
    In.NameCount = 2;
    In.NameOffset = 120;
    In.BulkDataStartOffset = 300;
    TArray<uint8> Bytes;
    FMemoryWriter Writer(Bytes, true);
    Writer << In;
    while (Bytes.Num() < 400) Bytes.Add(0);
    const FString Filename = TempPath("fw-async-summary");
    WriteFile(Filename, Bytes);

    FAsyncFileReaderArchive Reader(*Filename);
    FPackageFileSummary Out;
    Reader << Out;
    EXPECT_FALSE(Reader.IsError());
    EXPECT_EQ(Out.Tag, PACKAGE_FILE_TAG);
    EXPECT_EQ(Out.NameOffset, 120);
    EXPECT_EQ(Out.BulkDataStartOffset, 300);
    EXPECT_TRUE(Out.IsLoadable(Reader.TotalSize()));
    EXPECT_TRUE(Reader.Close());
    GetFileManager().Delete(*Filename);
}
