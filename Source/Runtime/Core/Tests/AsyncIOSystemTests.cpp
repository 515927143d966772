/*
 * Tests FAsyncIOSystemBase's request queue against an in-memory file layer, and at the end the
 * process-wide system reading real files on its own thread. The fixture ticks the system by hand,
 * so each test can watch priority order, handle caching and release, failures, cancellation, log
 * formatting and in-place decompression step by step. Each QueueRead with a counter raises it and
 * a finished request lowers it, which is how Drain and WaitForZero know the work is done.
 * Compressed data comes from the engine's own archive writer, in native and swapped byte order,
 * and is read back with and without a worker pool.
 */
#include "Serialization/AsyncIOSystemBase.h"

#include "FileTestHelpers.h"
#include "HAL/PlatformAtomics.h"
#include "HAL/PlatformProcess.h"
#include "Misc/Compression.h"
#include "Misc/WorkerThreadPool.h"
#include "Serialization/MemoryWriter.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace AsyncIOSystemTests {

// The in-memory layer, also recording which files were opened.
class FOpeningPlatformFile : public FMemoryPlatformFile {
public:
    // Records the name before delegating, so Opens also lists attempts on files that fail to open,
    // in call order.
    virtual IFileHandle* OpenRead(const TCHAR* Name, bool bAllowWrite) override {
        Opens.push_back(Key(Name));
        return FMemoryPlatformFile::OpenRead(Name, bAllowWrite);
    }
    std::vector<std::string> Opens;
};

// A system driven by hand on the test's thread: every Tick serves one request.
class AsyncIOSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        // a.bin and b.bin hold the pattern with different starting values, so reads from each can
        // be told apart.
        Files.AddFile("a.bin", PatternBytes(1000));
        Files.AddFile("b.bin", PatternBytes(1000, 7));
        System.Init();
    }
    void TearDown() override { System.Exit(); }

    // Serves everything queued (never waits: Tick sleeps only on an empty queue).
    void Drain(int32 MaxTicks = 100) {
        // Stops once Counter reaches zero, so uncounted requests are served only while counted
        // ones are still pending; the tick cap bounds the loop if a request never completes.
        for (int32 Tick = 0; Tick < MaxTicks && Counter != 0; ++Tick) System.TickOnCaller();
    }

    FOpeningPlatformFile Files;
    // Constructed after Files, because members initialise in declaration order and the system
    // keeps using the file layer it is given.
    FAsyncIOSystemBase System{Files};
    // The system updates it through a pointer: it rises on queueing and falls on completion or
    // cancel.
    volatile int32 Counter = 0;
};

TEST_F(AsyncIOSystemTest, HigherPriorityFirstThenQueueingOrder) {
    uint8 Dest[4][10];
    // Request indices start at 1 and increase with each request.
    EXPECT_EQ(System.QueueRead(u"a.bin", 100, 10, Dest[0], &Counter, 1), 1u);
    EXPECT_EQ(System.QueueRead(u"a.bin", 200, 10, Dest[1], &Counter, 2), 2u);
    EXPECT_EQ(System.QueueRead(u"b.bin", 300, 10, Dest[2], &Counter, 2), 3u);
    // Negative priorities are served as 0, after everything above them.
    EXPECT_EQ(System.QueueRead(u"b.bin", 400, 10, Dest[3], &Counter, -5), 4u);
    EXPECT_EQ(Counter, 4);
    // Served in this order: 200 and 300 (priority 2, in queue order), then 100 (priority 1), then
    // 400 (priority clamped to 0).
    Drain();
    EXPECT_EQ(Counter, 0);
    EXPECT_EQ(Files.Log->Reads, (std::vector<std::pair<int64, int64>>{{200, 10}, {300, 10}, {100, 10}, {400, 10}}));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(Dest[0]), 10), PatternBytes(10, 100));
    // b.bin's pattern was built shifted by 7, so offset 300 reads as the pattern starting at 307.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(Dest[2]), 10), PatternBytes(10, 307));
}

TEST_F(AsyncIOSystemTest, HandlesOpenAheadStayCachedUntilReleased) {
    uint8 Dest[10];
    System.QueueRead(u"a.bin", 0, 10, Dest, &Counter, 1);
    System.QueueRead(u"b.bin", 0, 10, Dest, &Counter, 1);
    // One tick opens every file with a queued request but reads only the first.
    System.TickOnCaller();
    // Both handles are open before the first read.
    EXPECT_EQ(Files.Opens, (std::vector<std::string>{"a.bin", "b.bin"}));
    EXPECT_EQ(Files.Log->Reads.size(), 1u);
    Drain();
    // Names that differ only in case share the cached handle.
    System.QueueRead(u"A.BIN", 10, 10, Dest, &Counter, 1);
    Drain();
    // There is no third open, because the upper-case name found the a.bin handle.
    EXPECT_EQ(Files.Opens.size(), 2u);
    EXPECT_EQ(Files.Log->Reads.size(), 3u);
    // Also for names longer than any fixed piece of them.
    std::string LongName;
    // Builds a 238-character path from 40 directory levels: 10 of 5 characters, 30 of 6, then 8
    // for the file name.
    for (int32 Index = 0; Index < 40; ++Index) LongName += "Dir" + std::to_string(Index) + "/";
    LongName += "File.bin";
    Files.AddFile(LongName, PatternBytes(100));
    std::string Lower = LongName;
    for (char& Char : Lower) Char = char(std::tolower(Char));
    System.QueueRead(FString(LongName.c_str()), 0, 10, Dest, &Counter, 1);
    System.QueueRead(FString(Lower.c_str()), 0, 10, Dest, &Counter, 1);
    Drain();
    // Only the original-case long name opened a file, and the lower-case request reused its
    // handle.
    EXPECT_EQ(Files.Opens.size(), 3u);
    EXPECT_EQ(Files.Log->Reads.size(), 5u);
    // A release is itself a queued request and needs a tick to run.
    System.ReleaseFile(FString(LongName.c_str()));
    System.TickOnCaller();

    // Released behind what is queued; a release of a file without a handle does nothing.
    System.ReleaseFile(u"a.bin");
    System.ReleaseFile(u"never-opened.bin");
    // Two ticks serve the two releases queued above.
    System.TickOnCaller();
    System.TickOnCaller();
    // a.bin's handle was closed, so this request opens it again, adding the fourth entry.
    System.QueueRead(u"a.bin", 0, 10, Dest, &Counter, 1);
    Drain();
    EXPECT_EQ(Files.Opens, (std::vector<std::string>{"a.bin", "b.bin", LongName, "a.bin"}));

    // Closes every cached handle once the queue is empty, so b.bin below is the fifth open.
    System.BlockUntilIdleAndFlushHandles();
    System.QueueRead(u"b.bin", 0, 10, Dest, &Counter, 1);
    Drain();
    EXPECT_EQ(Files.Opens.size(), 5u);
}

TEST_F(AsyncIOSystemTest, UnreadableRequestsStillComplete) {
    uint8 Dest[10];
    // A marker fill that shows whether an unreadable request touched the destination.
    std::memset(Dest, 0xEE, sizeof(Dest));
    System.QueueRead(u"missing.bin", 0, 10, Dest, &Counter, 1);
    // Ten bytes from offset 995 of a 1000-byte file run past the end.
    System.QueueRead(u"a.bin", 995, 10, Dest, &Counter, 1); // past the end
    uint8 Uncounted[10];
    System.QueueRead(u"a.bin", 0, 10, Uncounted, nullptr, 5); // served first, without a counter
    Drain();
    // Failed requests still count down, so the counter reaches zero.
    EXPECT_EQ(Counter, 0);
    EXPECT_EQ(Dest[0], 0xEE);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(Uncounted), 10), PatternBytes(10));
    // The missing file is tried again by a later request rather than remembered as missing.
    Files.AddFile("missing.bin", "0123456789");
    System.QueueRead(u"missing.bin", 0, 10, Dest, &Counter, 1);
    Drain();
    EXPECT_EQ(std::string(reinterpret_cast<char*>(Dest), 10), "0123456789");
}

TEST_F(AsyncIOSystemTest, CancelRemovesQueuedRequestsAndCountsThemDown) {
    uint8 Dest[10];
    const uint64 First = System.QueueRead(u"a.bin", 0, 10, Dest, &Counter, 1);
    const uint64 Second = System.QueueRead(u"a.bin", 10, 10, Dest, &Counter, 1);
    const uint64 Third = System.QueueRead(u"a.bin", 20, 10, Dest, &Counter, 1);
    System.TickOnCaller(); // serves First
    const uint64 Indices[] = {First, Third, 12345};
    // First is already served and 12345 was never issued, so only Third is removed, and Counter
    // drops from 2 to 1 for Second.
    EXPECT_EQ(System.Cancel(Indices, 3), 1);
    EXPECT_EQ(Counter, 1);
    EXPECT_EQ(System.Cancel(&First, 1), 0);
    Drain();
    // Only First and Second were read.
    EXPECT_EQ(Files.Log->Reads, (std::vector<std::pair<int64, int64>>{{0, 10}, {10, 10}}));
    (void)Second;

    // CancelAll drops the queue and leaves the counters to their owners.
    volatile int32 Other = 0;
    System.QueueRead(u"a.bin", 0, 10, Dest, &Other, 1);
    System.QueueRead(u"a.bin", 0, 10, Dest, &Other, 1);
    System.CancelAll();
    // Each queued read had raised Other, and CancelAll leaves it at 2.
    EXPECT_EQ(Other, 2);
    System.BlockUntilIdleAndFlushHandles(); // returns: nothing queued
}

TEST_F(AsyncIOSystemTest, RequestLogLineColumns) {
    FIORequest Request;
    Request.Index = 42;
    Request.Offset = 4096;
    Request.Size = 100;
    Request.UncompressedSize = 300;
    Request.CompressionFlags = 1;
    Request.Priority = 3;
    Request.bCloseHandle = 1;
    Request.FileName = u"Game/Data.pak";
    const std::string Text = FileText(Request.ToString());
    char Numbers[128];
    // Rebuilds the expected fixed-width prefix: the index as a float in 11 columns, a 10-wide
    // integer, then 12-wide offset, size and uncompressed size.
    std::snprintf(Numbers, sizeof(Numbers), "%11.1f, %10d, %12lld, %12lld, %12lld, 0x", 42.0, -1, 4096ll, 100ll, 300ll);
    EXPECT_EQ(Text.substr(0, std::strlen(Numbers)), Numbers);
    // The hex field between 0x and this tail is not compared. The tail holds 1 and 3 as eight hex
    // digits, then 1 and the file name.
    const std::string Tail = ", 0x00000001, 0x00000003, 1, Game/Data.pak";
    ASSERT_GT(Text.size(), Tail.size());
    EXPECT_EQ(Text.substr(Text.size() - Tail.size()), Tail);
}

// ---- Compressed streams ---------------------------------------------------------------------

class FSwappingWriter : public FMemoryWriter {
public:
    // Forcing byte swapping makes the writer store the stream's numbers in the opposite byte
    // order.
    explicit FSwappingWriter(TArray<uint8>& InBytes) : FMemoryWriter(InBytes) { bForceByteSwapping = true; }
};

// A compressed stream of Data as the engine's archives write it, after Prefix bytes of padding.
std::string CompressedStream(const std::string& Data, size_t Prefix, bool bSwapped) {
    TArray<uint8> Bytes;
    std::string Copy = Data;
    if (bSwapped) {
        FSwappingWriter Writer(Bytes);
        Writer.SerializeCompressed(Copy.data(), int64(Copy.size()), CompressZlib);
    } else {
        FMemoryWriter Writer(Bytes);
        Writer.SerializeCompressed(Copy.data(), int64(Copy.size()), CompressZlib);
    }
    // The leading 'x' bytes let a read start at a non-zero file offset.
    return std::string(Prefix, 'x') + std::string(reinterpret_cast<const char*>(Bytes.GetData()), size_t(Bytes.Num()));
}

std::string TextData(size_t Size) {
    std::string Data;
    while (Data.size() < Size) Data += "the quick brown fox " + std::to_string(Data.size()) + "\n";
    Data.resize(Size);
    return Data;
}

TEST_F(AsyncIOSystemTest, CompressedStreamsDecompressInPlaceWithAndWithoutAPool) {
    const std::string Data = TextData(300000); // three chunks
    // The global pool is swapped per iteration and restored at the end so later tests see the
    // original.
    FWorkerThreadPool* const SavedPool = GWorkerThreadPool;
    FWorkerThreadPool* Pool = FWorkerThreadPool::Allocate();
    ASSERT_TRUE(Pool->Create(2));
    for (bool bSwapped : {false, true}) {
        for (FWorkerThreadPool* UsePool : {static_cast<FWorkerThreadPool*>(nullptr), Pool}) {
            // nullptr makes the system decompress without a pool; Pool has two worker threads.
            GWorkerThreadPool = UsePool;
            const std::string Stream = CompressedStream(Data, 100, bSwapped);
            Files.AddFile("c.bin", std::string(Stream));
            // c.bin's contents change every iteration, so its cached handle is dropped and the
            // next read opens it afresh.
            System.ReleaseFile(u"c.bin");
            std::string Out(Data.size(), '\0');
            // Offset 100 skips the padding; the compressed size excludes it, and the uncompressed
            // size is the whole text.
            System.QueueCompressedRead(u"c.bin", 100, int64(Stream.size() - 100), int64(Data.size()), Out.data(),
                                       CompressZlib, &Counter, 1);
            Drain();
            EXPECT_EQ(Counter, 0);
            EXPECT_TRUE(Out == Data) << "swapped " << bSwapped << ", pool " << (UsePool != nullptr);
        }
    }
    GWorkerThreadPool = SavedPool;
    Pool->Destroy();
    delete Pool;
}

using AsyncIOSystemDeathTest = AsyncIOSystemTest;

TEST_F(AsyncIOSystemDeathTest, InconsistentCompressedStreamsEndTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string Data = TextData(200000);
    const std::string Stream = CompressedStream(Data, 0, false);
    std::string Out(Data.size() + 1000, '\0');
    // Each call replaces bad.bin and reads it into Out, which is 1000 bytes larger than the data.
    auto Serve = [&](const std::string& Bytes, int64 Size, int64 Uncompressed) {
        Files.AddFile("bad.bin", Bytes);
        System.QueueCompressedRead(u"bad.bin", 0, Size, Uncompressed, Out.data(), CompressZlib, &Counter, 1);
        Drain();
    };
    // Every inconsistency ends the process with this same message naming the file.
    const char* Failure = "I/O failure operating on 'bad.bin'";
    // The table does not add up to the size the caller expects.
    EXPECT_DEATH(Serve(Stream, int64(Stream.size()), int64(Data.size()) + 10), Failure);
    // Not a compressed stream.
    EXPECT_DEATH(Serve(std::string(64, 'z'), 64, 100), Failure);
    // Stored in fewer bytes than the table says.
    EXPECT_DEATH(Serve(Stream, int64(Stream.size()) - 1, int64(Data.size())), Failure);

    // A chunk claiming more than the destination holds, balanced by a negative one so that the
    // sums still agree: must be refused before anything is written.
    std::string Forged = Stream;
    int64 Pairs[2][2];
    // Reads two pairs of int64 values at byte 32 of the stream, shifts 50000 from the second
    // pair's second value to the first pair's, and writes them back with their sum unchanged.
    std::memcpy(Pairs, Forged.data() + 32, sizeof(Pairs));
    Pairs[0][1] += 50000;
    Pairs[1][1] -= 50000;
    std::memcpy(Forged.data() + 32, Pairs, sizeof(Pairs));
    EXPECT_DEATH(Serve(Forged, int64(Forged.size()), int64(Data.size())), Failure);

    // Bytes that do not decompress.
    std::string Garbled = Stream;
    // Overwrites the last 200 bytes with a varying byte pattern.
    for (size_t Index = Garbled.size() - 200; Index < Garbled.size(); ++Index) Garbled[Index] = char(Index * 7);
    EXPECT_DEATH(Serve(Garbled, int64(Garbled.size()), int64(Data.size())), Failure);
}

// ---- The process-wide system ----------------------------------------------------------------

bool WaitForZero(volatile int32& Counter) {
    // Polls every millisecond for up to 10000 steps, about ten seconds, before giving up.
    for (int32 Step = 0; Step < 10000 && Counter != 0; ++Step) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return Counter == 0;
}

TEST(AsyncIOSystemThread, ServesManyReadsOfRealFilesAndHonoursSuspend) {
    FTempFolder Folder;
    const std::string Contents = PatternBytes(1 << 20);
    Folder.WriteFile("data.bin", Contents);
    FIOSystem* System = FAsyncIOSystemBase::Get();
    ASSERT_NE(System, nullptr);
    // A second Get returns the same instance.
    EXPECT_EQ(FAsyncIOSystemBase::Get(), System);
    EXPECT_FALSE(FAsyncIOSystemBase::IsShutDown());
    EXPECT_EQ(System->GetMinimumReadSize(), 32768);

    std::vector<uint8> Out(Contents.size());
    volatile int32 Counter = 0;
    for (int64 Offset = 0; Offset < int64(Contents.size()); Offset += 4096) {
        // 4096-byte reads cover the 1 MiB file in 256 requests, with priorities cycling 0, 1, 2.
        System->QueueRead(Folder("data.bin"), Offset, 4096, Out.data() + Offset, &Counter, int32(Offset / 4096) % 3);
    }
    ASSERT_TRUE(WaitForZero(Counter));
    EXPECT_EQ(std::memcmp(Out.data(), Contents.data(), Contents.size()), 0);

    // While suspended nothing is read.
    System->Suspend();
    uint8 Byte = 0xFF;
    System->QueueRead(Folder("data.bin"), 1, 1, &Byte, &Counter, 1);
    // If suspension were ignored, the read would complete within this wait and Counter would be 0.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(Counter, 1);
    System->Resume();
    ASSERT_TRUE(WaitForZero(Counter));
    EXPECT_EQ(Byte, 1);

    System->ReleaseFile(Folder("data.bin"));
    System->BlockUntilIdleAndFlushHandles();
}

TEST(AsyncIOSystemThreadDeathTest, ShutdownIsFinal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Shutdown cannot be undone, so it runs in a child process. The exit code reports whether Get
    // then returned nullptr while IsShutDown stayed true.
    EXPECT_EXIT(
        {
            FAsyncIOSystemBase::Get();
            FAsyncIOSystemBase::Shutdown();
            const bool bFinal = FAsyncIOSystemBase::IsShutDown() && FAsyncIOSystemBase::Get() == nullptr &&
                                FAsyncIOSystemBase::IsShutDown();
            std::exit(bFinal ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace AsyncIOSystemTests
