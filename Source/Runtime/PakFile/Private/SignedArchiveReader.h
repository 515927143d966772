// Reading signed archives: one FChunkCacheWorker per archive reads and verifies 256 KiB chunks
// on its own thread into eight shared slots; each thread's FSignedArchiveReader presents the
// logical stream and copies from verified chunks only. A chunk whose signature does not match
// is never handed out: its reads fail.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "HAL/CriticalSection.h"
#include "HAL/LockFreeList.h"
#include "HAL/Runnable.h"
#include "PakSignature.h"
#include "Serialization/Archive.h"

class FEvent;
class FRunnableThread;

struct FChunkSlot {
    uint8* Buffer = nullptr;
    // Tickets served from this slot and not yet recycled; a locked slot is never refilled.
    int32 LockCount = 0;
    int32 ChunkIndex = -1;
    double LastAccessTime = 0.0;
};

struct FChunkTicket {
    int32 ChunkIndex = -1;
    int64 FileOffset = 0;
    int64 DataSize = 0;
    FChunkSlot* Slot = nullptr;
    // 0 until served; the slot's bytes may be read only after seeing it set.
    volatile int32 Ready = 0;
    // 2 when issued: the asking reader and the worker each give one back.
    volatile int32 RefCount = 0;
    // Set before Ready when the chunk failed its signature or could not be read.
    volatile int32 bFailed = 0;
};

class FChunkCacheWorker : public FRunnable {
public:
    static constexpr int32 NumSlots = 8;

    // Reads through Reader (not owned) from its own thread "FChunkCacheWorker".
    FChunkCacheWorker(FArchive* InReader, const FPakVerifyKey& InKey);
    virtual ~FChunkCacheWorker() override;

    // A ticket for chunk ChunkIndex whose data part lies at FileOffset, DataSize bytes long.
    // Any thread; release it with ReleaseTicket once its data was copied.
    FChunkTicket* RequestChunk(int32 ChunkIndex, int64 FileOffset, int64 DataSize);
    void ReleaseTicket(FChunkTicket* Ticket);

    virtual uint32 Run() override;
    virtual void Stop() override;

    // Digest bytes of the 20 signature values.
    void DecryptSignature(const FInt256 (&Values)[PakSignature::NumSignatureValues], uint8 (&OutDigest)[20]) const;

private:
    // Reads the ticket's chunk and its signature into its slot; false when they do not match.
    bool Verify(FChunkTicket& Ticket);
    FChunkSlot* PickFreeSlot();
    // One pass over the tickets; whether any ticket was active.
    bool ProcessTickets();

    FRunnableThread* Thread = nullptr;
    FArchive* Reader;
    FChunkSlot Slots[NumSlots];
    FCriticalSection NewTicketsLock;
    TArray<FChunkTicket*> NewTickets;
    FEvent* WakeUp = nullptr;
    TArray<FChunkTicket*> ActiveTickets;
    volatile int32 StopCounter = 0;
    TLockFreePointerList<FChunkTicket> FreeTickets;
    FPakVerifyKey Key;
};

class FSignedArchiveReader : public FArchive {
public:
    // Takes ownership of the raw reader; the worker is the archive's and outlives this reader.
    FSignedArchiveReader(FArchive* InRawReader, FChunkCacheWorker* InWorker);
    virtual ~FSignedArchiveReader() override;

    // Reads Length bytes of the logical stream. Bytes of a chunk that failed verification read
    // as zero and mark the read as failed (TakeReadFailure).
    virtual void Serialize(void* Data, int64 Length) override;
    virtual int64 Tell() override { return Position; }
    virtual int64 TotalSize() override { return LogicalSize; }
    virtual void Seek(int64 InPos) override { Position = InPos; }

    // Whether a read since the last call touched a chunk that failed verification; clears it.
    bool TakeReadFailure();

private:
    struct FChunkPiece {
        FChunkTicket* Ticket = nullptr;
        int32 ChunkIndex = -1;
        int64 OffsetInChunk = 0;
        int64 OffsetInDest = 0;
        int64 Size = 0;
        bool bDone = false;
    };
    void SplitIntoPieces(int64 Start, int64 Length, TArray<FChunkPiece>& OutPieces);

    int64 ChunkCount;
    FArchive* RawReader;
    int64 FileSize;
    int64 LogicalSize;
    int64 Position = 0;
    FChunkCacheWorker* Worker;
    uint8* OwnChunk;
    int32 OwnChunkIndex = -1;
    bool bReadFailed = false;
};
