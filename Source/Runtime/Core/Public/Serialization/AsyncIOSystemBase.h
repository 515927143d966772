// The asynchronous IO system: one thread ("AsyncIOSystem") serves file reads for the whole
// process. Any thread queues a read (file, offset, size, destination, an optional counter and a
// priority) and gets its request index at once; the IO thread serves the highest priority
// first (queueing order among equals), keeps every file it read open in a cache of handles
// until the file is released, and decrements the request's counter when the bytes are in place.
// The counter is the only completion signal: a file that cannot be opened or a failed plain
// read still completes (the destination is then left as it was). The destination and the
// counter belong to the caller and must stay valid until the counter was decremented.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/Map.h"
#include "Containers/String.h"
#include "HAL/CriticalSection.h"
#include "HAL/Runnable.h"

class FEvent;
class IFileHandle;
class IPlatformFile;
class FRunnableThread;

// One queued request, as the IO thread keeps it.
struct FIORequest {
    // Unique, counting from 1 in queueing order.
    uint64 Index = 0;
    // Always -1; printed in the request log.
    int32 SortKey = -1;
    FString FileName;
    // The handle cache's key: StringCrc32 of the lower-cased file name.
    uint32 NameHash = 0;
    // -1 for a request that releases a file's handle.
    int64 Offset = 0;
    // Bytes to read; for a compressed request the stored (compressed) size.
    int64 Size = 0;
    // 0 for a plain read; the size after decompression otherwise.
    int64 UncompressedSize = 0;
    void* Dest = nullptr;
    int32 CompressionFlags = 0;
    // Decremented once when the request completes or is cancelled; may be null.
    volatile int32* Counter = nullptr;
    // Higher first.
    int32 Priority = 0;
    // Releases the cached handle of FileName instead of reading.
    uint32 bCloseHandle : 1 = 0;
    // The IO thread has already opened (or tried to open) the handle ahead of serving.
    uint32 bHandleRequested : 1 = 0;

    // "Index, SortKey, Offset, Size, UncompressedSize, 0xDest, 0xFlags, 0xPriority, close, name"
    // in the request log's column widths.
    FString ToString() const;
};

// What callers of the IO system use.
class FIOSystem {
public:
    // Frees the queued requests and the cache's storage; cached handles are closed by
    // BlockUntilIdleAndFlushHandles or the thread's exit, not here.
    virtual ~FIOSystem() = default;

    // Queues a read of Size bytes at Offset into Dest; returns the request's index. Priorities
    // below 0 are served as 0.
    virtual uint64 QueueRead(const FString& Filename, int64 Offset, int64 Size, void* Dest, volatile int32* Counter,
                             int32 Priority) = 0;
    // Queues a read of a compressed chunk stream of CompressedSize bytes stored at Offset,
    // decompressed into UncompressedSize bytes at Dest. A stream that does not match the sizes
    // given, or fails to decompress, ends the process ("I/O failure operating on '<file>'").
    virtual uint64 QueueCompressedRead(const FString& Filename, int64 Offset, int64 CompressedSize,
                                       int64 UncompressedSize, void* Dest, int32 CompressionFlags,
                                       volatile int32* Counter, int32 Priority) = 0;
    // Removes the queued requests among the NumIndices indices, decrementing their counters;
    // returns how many were removed. Requests already taken by the IO thread are not affected.
    virtual int32 Cancel(const uint64* RequestIndices, int32 NumIndices) = 0;
    // Drops every queued request without decrementing its counter (for shutting down, when the
    // callers no longer wait).
    virtual void CancelAll() = 0;
    // Waits until nothing is queued or being served, then closes every cached handle.
    virtual void BlockUntilIdleAndFlushHandles() = 0;
    // Lets a read in progress finish and holds off further reads until Resume; calls nest.
    // Resume must come from the thread that suspended.
    virtual void Suspend() = 0;
    virtual void Resume() = 0;
    // Serves one request on the calling thread (for a process without threads).
    virtual void TickOnCaller() = 0;
    // Stored for callers that flush their loading; the serving order does not depend on it.
    virtual void SetMinimumPriority(int32 MinPriority) = 0;
    // Queues the release of the file's cached handle behind what is already queued.
    virtual void ReleaseFile(const FString& Filename) = 0;
    // The smallest read worth making, in bytes.
    virtual int32 GetMinimumReadSize() = 0;
};

class FAsyncIOSystemBase : public FIOSystem, public FRunnable, public FSingleThreadRunnable {
public:
    // Reads through InPlatformFile, which must outlive the system. Init must run before use:
    // FRunnableThread::Create runs it on the IO thread.
    explicit FAsyncIOSystemBase(IPlatformFile& InPlatformFile);
    virtual ~FAsyncIOSystemBase() override;

    // The process-wide system, started with its thread on the first call; null once Shutdown
    // ran (it is never started again). Any thread; the first call should come from one thread.
    static FIOSystem* Get();
    // Stops and deletes the thread and the system. Later Get calls return null.
    static void Shutdown();
    // True before the first Get and after Shutdown.
    static bool IsShutDown();
    // [Core.System] AsyncIOBandwidthLimit of the engine ini, read when the system is created.
    static float GetBandwidthLimit();

    // FIOSystem
    virtual uint64 QueueRead(const FString& Filename, int64 Offset, int64 Size, void* Dest, volatile int32* Counter,
                             int32 Priority) override;
    virtual uint64 QueueCompressedRead(const FString& Filename, int64 Offset, int64 CompressedSize,
                                       int64 UncompressedSize, void* Dest, int32 CompressionFlags,
                                       volatile int32* Counter, int32 Priority) override;
    virtual int32 Cancel(const uint64* RequestIndices, int32 NumIndices) override;
    virtual void CancelAll() override;
    virtual void BlockUntilIdleAndFlushHandles() override;
    virtual void Suspend() override;
    virtual void Resume() override;
    virtual void TickOnCaller() override { Tick(); }
    virtual void SetMinimumPriority(int32 InMinPriority) override;
    virtual void ReleaseFile(const FString& Filename) override { QueueDestroyHandleRequest(Filename); }
    virtual int32 GetMinimumReadSize() override { return PlatformGetMinimumReadSize(); }

    // FRunnable
    virtual bool Init() override;
    virtual uint32 Run() override;
    virtual void Stop() override;
    virtual void Exit() override;
    virtual FSingleThreadRunnable* GetSingleThreadInterface() override { return this; }

    // FSingleThreadRunnable: opens the handles of everything queued, then serves one request;
    // with threads and nothing queued, sleeps until a request arrives.
    virtual void Tick() override;

protected:
    // Seek, then read; true when both succeed. Called with ReadLock held.
    virtual bool PlatformRead(IFileHandle* FileHandle, int64 Offset, int64 Size, void* Destination);
    // Opens the file for reading (no write sharing); null when it cannot be opened.
    virtual IFileHandle* PlatformOpenHandle(const TCHAR* FileName);
    // The queue position of the first request with the highest priority; -1 when the queue is
    // empty or every priority is below 0. QueueLock held.
    virtual int32 PlatformPickNextRequest();
    virtual int32 PlatformGetMinimumReadSize() { return 32768; }
    uint64 QueueDestroyHandleRequest(const FString& Filename);

private:
    uint64 QueueIORequest(const FString& Filename, int64 Offset, int64 Size, int64 UncompressedSize, void* Dest,
                          int32 CompressionFlags, volatile int32* Counter, int32 Priority);
    // Gives the request its index and appends it, then wakes the IO thread.
    uint64 AppendRequest(FIORequest&& Request, const TCHAR* LogLabel);
    // The cached handle of the file (NameHash is its key), opened and cached when absent; null
    // when it cannot be opened.
    IFileHandle* GetCachedHandle(const FString& FileName, uint32 NameHash);
    // The queue's bookkeeping, QueueLock held: how many requests wait, and taking one out.
    int32 NumQueued() const { return RequestQueue.Num() - QueueHead; }
    FIORequest RemoveQueued(int32 Position);
    void CountPriority(int32 Priority, int32 Delta);
    void ServeRequest(const FIORequest& Request);
    void FulfillCompressedRead(const FIORequest& Request, IFileHandle* FileHandle);
    // PlatformRead with ReadLock held.
    bool ReadWithLock(IFileHandle* FileHandle, int64 Offset, int64 Size, void* Destination);
    void FlushHandles();
    void LogRequest(const TCHAR* Label, const FIORequest& Request) const;

    // Guards the queue, the cache and the request index; never held across a read.
    FCriticalSection QueueLock;
    // Owned handles by name hash; a handle stays open until its file is released or the cache is
    // flushed.
    TMap<uint32, IFileHandle*> HandleCache;
    // In queueing order from QueueHead on. Requests are mostly taken from the front: a taken
    // front request only advances QueueHead, and the served slots are dropped in one move once
    // they make up half of the array, so a deep queue drains in linear time.
    TArray<FIORequest> RequestQueue;
    int32 QueueHead = 0;
    // How many queued requests have each priority, so that the highest is known without a walk.
    TMap<int32, int32> PriorityCounts;
    // Requests up to this index have been looked at for opening their handles ahead; a full look
    // again when a cached handle was closed since.
    uint64 LastScannedIndex = 0;
    bool bRescanHandles = false;
    // The IO thread found nothing to serve and waits (or is about to wait) on WorkEvent.
    bool bWorkerWaiting = false;
    // Automatic reset; wakes the waiting IO thread for new requests and for Stop.
    FEvent* WorkEvent = nullptr;
    volatile int32 BusyCount = 0;
    volatile int32 RunCount = 0;
    uint64 NextRequestIndex = 0;
    volatile int32 SuspendCount = 0;
    // Held around every read of a handle, by a suspended system, and while handles are closed.
    FCriticalSection ReadLock;
    int32 MinPriority = 0;
    IPlatformFile& PlatformFile;
};
