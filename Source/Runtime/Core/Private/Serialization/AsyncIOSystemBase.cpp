// The asynchronous IO system and its thread. Lock order: ReadLock, then QueueLock. The IO thread
// holds ReadLock while it serves a read request, from fetching the cached handle to the last
// byte, so that closing the cached handles (which takes both locks) never pulls a handle from
// under a read.
#include "Serialization/AsyncIOSystemBase.h"

#include "GenericPlatform/GenericPlatformFile.h"
#include "HAL/DebugOutput.h"
#include "HAL/Event.h"
#include "HAL/MemoryOps.h"
#include "HAL/PlatformAtomics.h"
#include "HAL/PlatformFilemanager.h"
#include "HAL/PlatformProcess.h"
#include "HAL/RunnableThread.h"
#include "HAL/ThreadingBase.h"
#include "Misc/AssertionMacros.h"
#include "Misc/Char.h"
#include "Misc/CommandLine.h"
#include "Misc/Compression.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/CoreGlobals.h"
#include "Misc/Crc.h"
#include "Misc/Parse.h"
#include "Misc/WorkerThreadPool.h"
#include "Serialization/CompressedChunkInfo.h"

namespace AsyncIOSystemDetail {

FRunnableThread* GThread = nullptr;
FAsyncIOSystemBase* GSystem = nullptr;
float GBandwidthLimit = 0.0f;
// Set by the first QueueIORequest of the process when the command line asks for "logasync".
bool GLogRequests = false;
bool GLogSwitchChecked = false;

// After Shutdown: a thread pointer no thread can have, so that the system is never made again.
FRunnableThread* ShutdownMarker() { return reinterpret_cast<FRunnableThread*>(~UPTRINT(0)); }

// Where the failure is reported from, as in every build of the engine.
constexpr const char* FailureSourceFile = "Runtime/Core/Private/GenericPlatform/GenericPlatformMisc";
constexpr int FailureSourceLine = 265;

FW_NORETURN void IOFailure(const FString& FileName) {
    LowLevelFatalError(FailureSourceFile, FailureSourceLine, u"I/O failure operating on '%s'", *FileName);
}

// StringCrc32 of the lower-cased name, lower-cased piece by piece on the stack: every request
// hashes its name, and a lower-cased copy would cost an allocation each time. The CRC chains
// across pieces exactly.
uint32 NameHashOf(const FString& FileName) {
    TCHAR Piece[129];
    uint32 Crc = 0;
    for (const TCHAR* Source = *FileName; *Source;) {
        int32 Count = 0;
        for (; Count < 128 && Source[Count]; ++Count) Piece[Count] = FChar::ToLower(Source[Count]);
        Piece[Count] = 0;
        Crc = FCrc::StringCrc32(Piece, Crc);
        Source += Count;
    }
    return Crc;
}

int64 AsyncByteSwapped(int64 Value) { return int64(__builtin_bswap64(uint64(Value))); }

// The largest chunk the decompressor takes: its sizes are 32-bit.
constexpr int64 MaxAsyncChunkBytes = 0x7FFFFFFF;

// Decompresses one chunk on a pool thread (or here), then signals Done.
class FAsyncUncompressWork : public IPoolWork {
public:
    FAsyncUncompressWork(int32 InFlags, void* InDest, int64 InUncompressedSize, const uint8* InSource, int64 InCompressedSize,
                         FEvent* InDone)
        : Flags(InFlags), Dest(InDest), UncompressedSize(InUncompressedSize), Source(InSource),
          CompressedSize(InCompressedSize), Done(InDone) {}

    virtual void DoWork() override {
        bSucceeded = FCompression::UncompressMemory(ECompressionFlags(Flags), Dest, int32(UncompressedSize), Source,
                                                    int32(CompressedSize));
        Done->Trigger();
    }
    // A pool that shuts down still decompresses: the IO thread waits for this chunk.
    virtual void Abandon() override { DoWork(); }

    bool bSucceeded = false;

private:
    int32 Flags;
    void* Dest;
    int64 UncompressedSize;
    const uint8* Source;
    int64 CompressedSize;
    FEvent* Done;
};

} // namespace AsyncIOSystemDetail

using namespace AsyncIOSystemDetail;

// ---- Requests -------------------------------------------------------------------------------

FString FIORequest::ToString() const {
    return FString::Printf(u"%11.1f, %10d, %12lld, %12lld, %12lld, 0x%p, 0x%08x, 0x%08x, %d, %s", double(Index), SortKey,
                           Offset, Size, UncompressedSize, Dest, uint32(CompressionFlags), uint32(Priority),
                           int32(bCloseHandle), *FileName);
}

// ---- The process-wide system ----------------------------------------------------------------

FIOSystem* FAsyncIOSystemBase::Get() {
    static FCriticalSection CreationLock;
    FScopeLock Lock(&CreationLock);
    if (GThread) return GSystem;
    float Limit = 0.0f;
    if (GConfig) GConfig->GetFloat(u"Core.System", u"AsyncIOBandwidthLimit", Limit, GEngineIni);
    GBandwidthLimit = Limit;
    GSystem = new FAsyncIOSystemBase(FPlatformFileManager::Get().GetPlatformFile());
    // Priority 3 is none of the named ones: the platform runs such a thread at normal priority.
    GThread = FRunnableThread::Create(GSystem, u"AsyncIOSystem", 16384, EThreadPriority(3), ~uint64(0));
    if (!GThread) {
        // Nothing would ever serve the requests: callers get no system rather than one whose
        // counters never come down.
        delete GSystem;
        GSystem = nullptr;
        GThread = ShutdownMarker();
    }
    return GSystem;
}

void FAsyncIOSystemBase::Shutdown() {
    if (GThread && GThread != ShutdownMarker()) {
        GThread->Kill(true);
        delete GThread;
        delete GSystem;
        GSystem = nullptr;
    }
    GThread = ShutdownMarker();
}

bool FAsyncIOSystemBase::IsShutDown() { return GThread == nullptr || GThread == ShutdownMarker(); }

float FAsyncIOSystemBase::GetBandwidthLimit() { return GBandwidthLimit; }

// ---- Lifetime -------------------------------------------------------------------------------

FAsyncIOSystemBase::FAsyncIOSystemBase(IPlatformFile& InPlatformFile) : PlatformFile(InPlatformFile) {}

FAsyncIOSystemBase::~FAsyncIOSystemBase() {
    // Exit has normally closed the handles and given the event back; a system that never ran
    // its thread's exit must not leak either.
    FlushHandles();
    if (WorkEvent) FPlatformProcess::ReturnSyncEventToPool(WorkEvent);
}

bool FAsyncIOSystemBase::Init() {
    WorkEvent = FPlatformProcess::GetSyncEventFromPool(false);
    NextRequestIndex = 1;
    MinPriority = 0;
    FPlatformAtomics::InterlockedIncrement(&RunCount);
    return true;
}

uint32 FAsyncIOSystemBase::Run() {
    while (RunCount > 0) {
        while (!bRequestingExit && SuspendCount > 0) FPlatformProcess::SleepWithoutStats(0.005f);
        Tick();
    }
    return 0;
}

void FAsyncIOSystemBase::Stop() {
    FPlatformAtomics::InterlockedDecrement(&RunCount);
    WorkEvent->Trigger();
}

void FAsyncIOSystemBase::Exit() {
    FlushHandles();
    FPlatformProcess::ReturnSyncEventToPool(WorkEvent);
    WorkEvent = nullptr;
}

// ---- Queueing -------------------------------------------------------------------------------

uint64 FAsyncIOSystemBase::QueueRead(const FString& Filename, int64 Offset, int64 Size, void* Dest, volatile int32* Counter,
                                     int32 Priority) {
    return QueueIORequest(Filename, Offset, Size, 0, Dest, 0, Counter, Priority);
}

uint64 FAsyncIOSystemBase::QueueCompressedRead(const FString& Filename, int64 Offset, int64 CompressedSize,
                                               int64 UncompressedSize, void* Dest, int32 CompressionFlags,
                                               volatile int32* Counter, int32 Priority) {
    return QueueIORequest(Filename, Offset, CompressedSize, UncompressedSize, Dest, CompressionFlags, Counter, Priority);
}

uint64 FAsyncIOSystemBase::QueueIORequest(const FString& Filename, int64 Offset, int64 Size, int64 UncompressedSize,
                                          void* Dest, int32 CompressionFlags, volatile int32* Counter, int32 Priority) {
    // The record is made before the lock is taken: copying and hashing the name is most of a
    // request's cost, and the IO thread takes the same lock for every request it serves.
    FIORequest Request;
    Request.FileName = Filename;
    Request.NameHash = NameHashOf(Filename);
    Request.Offset = Offset;
    Request.Size = Size;
    Request.UncompressedSize = UncompressedSize;
    Request.Dest = Dest;
    Request.CompressionFlags = CompressionFlags;
    Request.Counter = Counter;
    // A request below 0 would never be picked, and a queue holding only such requests would
    // keep the IO thread from ever sleeping; served as 0 instead, it completes like any other.
    Request.Priority = Priority < 0 ? 0 : Priority;
    return AppendRequest(std::move(Request), u"QueueIORequest");
}

uint64 FAsyncIOSystemBase::QueueDestroyHandleRequest(const FString& Filename) {
    FIORequest Request;
    Request.FileName = Filename;
    Request.NameHash = NameHashOf(Filename);
    Request.Offset = -1;
    Request.Size = -1;
    Request.UncompressedSize = -1;
    Request.Priority = 0;
    Request.bCloseHandle = 1;
    return AppendRequest(std::move(Request), u"QueueDestroyHandleRequest");
}

uint64 FAsyncIOSystemBase::AppendRequest(FIORequest&& Request, const TCHAR* LogLabel) {
    uint64 Index = 0;
    bool bWake = false;
    {
        FScopeLock Lock(&QueueLock);
        Index = Request.Index = NextRequestIndex++;
        if (Request.Counter) FPlatformAtomics::InterlockedIncrement(Request.Counter);
        // Decided once per process by the first read request; one queued before the command
        // line exists logs nothing and leaves the decision to the next. Releases only follow it.
        if (!GLogSwitchChecked && !Request.bCloseHandle && FCommandLine::IsInitialized()) {
            GLogRequests = FParseHelpers::HasParam(FCommandLine::Get(), u"logasync");
            GLogSwitchChecked = true;
        }
        if (GLogRequests) LogRequest(LogLabel, Request);
        CountPriority(Request.Priority, 1);
        RequestQueue.Add(std::move(Request));
        bWake = bWorkerWaiting;
    }
    // Only a thread that decided to sleep needs the event: waking it is a system call, which
    // would otherwise be paid for every request of a burst the thread is already serving.
    if (bWake) WorkEvent->Trigger();
    return Index;
}

int32 FAsyncIOSystemBase::Cancel(const uint64* RequestIndices, int32 NumIndices) {
    FScopeLock Lock(&QueueLock);
    int32 Cancelled = 0;
    for (int32 Position = RequestQueue.Num() - 1; Position >= QueueHead && Cancelled < NumIndices; --Position) {
        const uint64 RequestIndex = RequestQueue[Position].Index;
        bool bListed = false;
        for (int32 Index = 0; Index < NumIndices && !bListed; ++Index) bListed = RequestIndices[Index] == RequestIndex;
        if (!bListed) continue;
        const FIORequest Request = RemoveQueued(Position);
        if (Request.Counter) FPlatformAtomics::InterlockedDecrement(Request.Counter);
        ++Cancelled;
    }
    return Cancelled;
}

void FAsyncIOSystemBase::CancelAll() {
    FScopeLock Lock(&QueueLock);
    RequestQueue.Empty();
    QueueHead = 0;
    PriorityCounts.Empty();
}

void FAsyncIOSystemBase::SetMinimumPriority(int32 InMinPriority) {
    FScopeLock Lock(&QueueLock);
    if (InMinPriority < MinPriority) WorkEvent->Trigger();
    MinPriority = InMinPriority;
}

void FAsyncIOSystemBase::Suspend() {
    FPlatformAtomics::InterlockedIncrement(&SuspendCount);
    ReadLock.Lock();
}

void FAsyncIOSystemBase::Resume() {
    ReadLock.Unlock();
    FPlatformAtomics::InterlockedDecrement(&SuspendCount);
}

void FAsyncIOSystemBase::BlockUntilIdleAndFlushHandles() {
    for (;;) {
        {
            FScopeLock Lock(&QueueLock);
            if (NumQueued() == 0 && BusyCount == 0) break;
        }
        FPlatformProcess::SleepWithoutStats(0.001f);
    }
    FlushHandles();
}

void FAsyncIOSystemBase::FlushHandles() {
    FScopeLock ReadScope(&ReadLock);
    FScopeLock Lock(&QueueLock);
    for (auto It = HandleCache.CreateIterator(); It; ++It) delete It->Value;
    HandleCache.Empty();
    bRescanHandles = true;
}

FIORequest FAsyncIOSystemBase::RemoveQueued(int32 Position) {
    FIORequest Request = std::move(RequestQueue[Position]);
    CountPriority(Request.Priority, -1);
    if (Position != QueueHead) {
        RequestQueue.RemoveAt(Position);
    } else if (++QueueHead == RequestQueue.Num()) {
        // Drained: the storage stays for the next burst of requests.
        RequestQueue.Reset();
        QueueHead = 0;
    } else if (QueueHead >= 64 && QueueHead * 2 >= RequestQueue.Num()) {
        RequestQueue.RemoveAt(0, QueueHead, false);
        QueueHead = 0;
    } else {
        // The slot stays until the next compaction; its name goes now.
        RequestQueue[Position] = FIORequest();
    }
    return Request;
}

void FAsyncIOSystemBase::CountPriority(int32 Priority, int32 Delta) {
    int32& Count = PriorityCounts.FindOrAdd(Priority);
    Count += Delta;
    if (Count == 0) PriorityCounts.Remove(Priority);
}

// ---- Serving --------------------------------------------------------------------------------

int32 FAsyncIOSystemBase::PlatformPickNextRequest() {
    // The highest priority present is known from the counts; its first request is the pick.
    bool bAny = false;
    int32 Highest = 0;
    for (auto It = PriorityCounts.CreateConstIterator(); It; ++It) {
        if (!bAny || It->Key > Highest) Highest = It->Key;
        bAny = true;
    }
    if (!bAny || Highest < 0) return -1;
    for (int32 Position = QueueHead; Position < RequestQueue.Num(); ++Position) {
        if (RequestQueue[Position].Priority == Highest) return Position;
    }
    return -1;
}

IFileHandle* FAsyncIOSystemBase::PlatformOpenHandle(const TCHAR* FileName) { return PlatformFile.OpenRead(FileName, false); }

bool FAsyncIOSystemBase::PlatformRead(IFileHandle* FileHandle, int64 Offset, int64 Size, void* Destination) {
    return FileHandle->Seek(Offset) && FileHandle->Read(static_cast<uint8*>(Destination), Size);
}

IFileHandle* FAsyncIOSystemBase::GetCachedHandle(const FString& FileName, uint32 Hash) {
    {
        FScopeLock Lock(&QueueLock);
        if (IFileHandle** Found = HandleCache.Find(Hash)) return *Found;
    }
    // Opening may take a while: callers keep queueing meanwhile. Only the serving thread adds
    // handles, so nothing else can have added this one.
    IFileHandle* Handle = PlatformOpenHandle(*FileName);
    if (Handle) {
        FScopeLock Lock(&QueueLock);
        HandleCache.Add(Hash, Handle);
    }
    return Handle;
}

void FAsyncIOSystemBase::Tick() {
    FIORequest Request;
    bool bTaken = false;
    bool bQueueEmpty = true;
    // QueueLock held.
    auto TakeNext = [this, &Request, &bTaken, &bQueueEmpty] {
        if (NumQueued() > 0) {
            const int32 Position = PlatformPickNextRequest();
            if (Position >= 0) {
                Request = RemoveQueued(Position);
                FPlatformAtomics::InterlockedIncrement(&BusyCount);
                bTaken = true;
            }
        }
        bQueueEmpty = NumQueued() == 0;
        // Decided under the lock that callers append under, so a request appended after this
        // point sees the flag and wakes the thread.
        if (!bTaken && bQueueEmpty && SupportsMultithreading()) bWorkerWaiting = true;
    };

    // Open everything queued first, so that the reads that follow find their handles open.
    // Requests looked at before stay looked at, unless a cached handle was closed since. When
    // there is nothing to open, the request is taken under the same hold of the lock.
    TArray<FString> FilesToOpen;
    TArray<uint32> HashesToOpen;
    {
        FScopeLock Lock(&QueueLock);
        int32 First = RequestQueue.Num();
        if (bRescanHandles) {
            First = QueueHead;
            bRescanHandles = false;
        } else {
            while (First > QueueHead && RequestQueue[First - 1].Index > LastScannedIndex) --First;
        }
        for (int32 Position = First; Position < RequestQueue.Num(); ++Position) {
            FIORequest& Queued = RequestQueue[Position];
            if (Queued.bCloseHandle || Queued.bHandleRequested || HandleCache.Contains(Queued.NameHash)) continue;
            Queued.bHandleRequested = 1;
            FilesToOpen.Add(Queued.FileName);
            HashesToOpen.Add(Queued.NameHash);
        }
        LastScannedIndex = NextRequestIndex - 1;
        if (FilesToOpen.Num() == 0) TakeNext();
    }
    if (FilesToOpen.Num() > 0) {
        for (int32 Index = 0; Index < FilesToOpen.Num(); ++Index) GetCachedHandle(FilesToOpen[Index], HashesToOpen[Index]);
        FScopeLock Lock(&QueueLock);
        TakeNext();
    }

    if (bTaken) {
        ServeRequest(Request);
        if (Request.Counter) FPlatformAtomics::InterlockedDecrement(Request.Counter);
        FPlatformAtomics::InterlockedDecrement(&BusyCount);
    } else if (bQueueEmpty && SupportsMultithreading()) {
        WorkEvent->Wait();
        FScopeLock Lock(&QueueLock);
        bWorkerWaiting = false;
    }
}

void FAsyncIOSystemBase::ServeRequest(const FIORequest& Request) {
    if (Request.bCloseHandle) {
        IFileHandle* Handle = nullptr;
        {
            FScopeLock ReadScope(&ReadLock);
            FScopeLock Lock(&QueueLock);
            if (IFileHandle** Found = HandleCache.Find(Request.NameHash)) {
                Handle = *Found;
                HandleCache.Remove(Request.NameHash);
                bRescanHandles = true;
            }
        }
        delete Handle;
        return;
    }
    FScopeLock ReadScope(&ReadLock);
    IFileHandle* Handle = GetCachedHandle(Request.FileName, Request.NameHash);
    if (!Handle) return;
    if (Request.UncompressedSize != 0) {
        FulfillCompressedRead(Request, Handle);
    } else {
        // The interface has no channel for a failed plain read: the request completes and the
        // destination keeps whatever the read left in it.
        ReadWithLock(Handle, Request.Offset, Request.Size, Request.Dest);
    }
}

bool FAsyncIOSystemBase::ReadWithLock(IFileHandle* FileHandle, int64 Offset, int64 Size, void* Destination) {
    FScopeLock ReadScope(&ReadLock);
    return PlatformRead(FileHandle, Offset, Size, Destination);
}

void FAsyncIOSystemBase::FulfillCompressedRead(const FIORequest& Request, IFileHandle* FileHandle) {
    if (GLogRequests) LogRequest(u"FulfillCompressedRead", Request);

    // Tag and chunk size.
    int64 Header[2] = {0, 0};
    if (!ReadWithLock(FileHandle, Request.Offset, 16, Header)) IOFailure(Request.FileName);
    bool bSwapped = false;
    if (Header[0] != PackageFileTag) {
        // Written in the other byte order; the tag then reads back reversed as a 64-bit value
        // (or, from writers that reversed only its 32 bits, as the reversed low word).
        bSwapped = Header[0] == (PackageFileTagSwapped << 32) || Header[0] == PackageFileTagSwapped;
        if (!bSwapped) IOFailure(Request.FileName);
        Header[1] = AsyncByteSwapped(Header[1]);
    }
    const int64 ChunkSize = Header[1] == PackageFileTag ? CompressionChunkSize : Header[1];

    // Nothing in the stream is trusted: the destination holds exactly UncompressedSize bytes
    // and the caller stored Size bytes, and every size must agree with them before a byte is
    // decompressed.
    const int64 Uncompressed = Request.UncompressedSize;
    if (ChunkSize <= 0 || Uncompressed < 0) IOFailure(Request.FileName);
    const int64 NumChunks = Uncompressed / ChunkSize + (Uncompressed % ChunkSize != 0 ? 1 : 0);
    // The table (summary and one pair per chunk) must fit within the stored bytes.
    if (NumChunks + 1 > (Request.Size - 16) / 16 || NumChunks + 1 > MaxAsyncChunkBytes / 16) IOFailure(Request.FileName);

    TArray<FCompressedChunkInfo> Table;
    Table.SetNumUninitialized(int32(NumChunks + 1));
    if (!ReadWithLock(FileHandle, Request.Offset + 16, (NumChunks + 1) * 16, Table.GetData())) IOFailure(Request.FileName);
    if (bSwapped) {
        for (FCompressedChunkInfo& Info : Table) {
            Info.CompressedSize = AsyncByteSwapped(Info.CompressedSize);
            Info.UncompressedSize = AsyncByteSwapped(Info.UncompressedSize);
        }
    }
    int64 TotalCompressed = 0;
    int64 TotalUncompressed = 0;
    int64 LargestCompressed = 0;
    for (int32 Chunk = 1; Chunk <= NumChunks; ++Chunk) {
        const FCompressedChunkInfo& Info = Table[Chunk];
        if (Info.CompressedSize < 0 || Info.CompressedSize > MaxAsyncChunkBytes || Info.UncompressedSize <= 0 ||
            Info.UncompressedSize > ChunkSize || Info.UncompressedSize > MaxAsyncChunkBytes) {
            IOFailure(Request.FileName);
        }
        TotalCompressed += Info.CompressedSize;
        TotalUncompressed += Info.UncompressedSize;
        if (Info.CompressedSize > LargestCompressed) LargestCompressed = Info.CompressedSize;
    }
    const FCompressedChunkInfo& Summary = Table[0];
    if (TotalUncompressed != Summary.UncompressedSize || Summary.UncompressedSize != Uncompressed ||
        TotalCompressed != Summary.CompressedSize || Request.Size < Summary.CompressedSize + 16 * (NumChunks + 1) + 16) {
        IOFailure(Request.FileName);
    }

    // Two buffers: one chunk decompresses on a pool thread while the next one is read.
    uint8* Buffers[2] = {static_cast<uint8*>(FMemoryOps::Malloc(SIZE_T(LargestCompressed > 0 ? LargestCompressed : 1))),
                         static_cast<uint8*>(FMemoryOps::Malloc(SIZE_T(LargestCompressed > 0 ? LargestCompressed : 1)))};
    int64 ReadPosition = Request.Offset + 16 + 16 * (NumChunks + 1);
    if (NumChunks > 0 && !ReadWithLock(FileHandle, ReadPosition, Table[1].CompressedSize, Buffers[0])) {
        IOFailure(Request.FileName);
    }
    if (NumChunks > 0) ReadPosition += Table[1].CompressedSize;

    FEvent* ChunkDone = FPlatformProcess::GetSyncEventFromPool(false);
    uint8* Dest = static_cast<uint8*>(Request.Dest);
    bool bFailed = false;
    for (int32 Chunk = 1; Chunk <= NumChunks && !bFailed; ++Chunk) {
        const FCompressedChunkInfo& Info = Table[Chunk];
        FAsyncUncompressWork Work(Request.CompressionFlags, Dest, Info.UncompressedSize, Buffers[(Chunk - 1) & 1],
                                  Info.CompressedSize, ChunkDone);
        FWorkerThreadPool* Pool = GWorkerThreadPool;
        if (Pool) {
            Pool->AddWork(&Work);
        } else {
            Work.DoWork();
        }
        Dest += Info.UncompressedSize;
        if (Chunk < NumChunks) {
            const int64 NextSize = Table[Chunk + 1].CompressedSize;
            bFailed = !ReadWithLock(FileHandle, ReadPosition, NextSize, Buffers[Chunk & 1]);
            ReadPosition += NextSize;
        }
        // Taken back before a pool thread started it: run here. Either way the event is
        // triggered exactly once per chunk, and this wait consumes it.
        if (Pool && Pool->RetractWork(&Work)) Work.DoWork();
        ChunkDone->Wait();
        bFailed = bFailed || !Work.bSucceeded;
    }
    FPlatformProcess::ReturnSyncEventToPool(ChunkDone);
    FMemoryOps::Free(Buffers[0]);
    FMemoryOps::Free(Buffers[1]);
    if (bFailed) IOFailure(Request.FileName);
}

void FAsyncIOSystemBase::LogRequest(const TCHAR* Label, const FIORequest& Request) const {
    const FString Line = FString::Printf(u"ASYNC: %32s: %s\n", Label, *Request.ToString());
    PlatformDebugOutput(*Line);
}
