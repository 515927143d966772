#include "SignedArchiveReader.h"

#include "HAL/Event.h"
#include "HAL/MemoryOps.h"
#include "HAL/PlatformAtomics.h"
#include "HAL/PlatformProcess.h"
#include "HAL/PlatformTime.h"
#include "HAL/RunnableThread.h"
#include "Logging/LogMacros.h"
#include "Misc/SecureHash.h"

DEFINE_LOG_CATEGORY_STATIC(LogSignedArchive, Log, All);

// ---- FChunkCacheWorker ----

FChunkCacheWorker::FChunkCacheWorker(FArchive* InReader, const FPakVerifyKey& InKey) : Reader(InReader), Key(InKey) {
    for (FChunkSlot& Slot : Slots) Slot.Buffer = static_cast<uint8*>(FMemoryOps::Malloc(SIZE_T(PakSignature::ChunkDataSize)));
    WakeUp = FPlatformProcess::GetSyncEventFromPool(false);
    Thread = FRunnableThread::Create(this, TEXT("FChunkCacheWorker"), 0, EThreadPriority::BelowNormal);
}

FChunkCacheWorker::~FChunkCacheWorker() {
    if (Thread) {
        // Stops Run and waits for the thread.
        Thread->Kill(true);
        delete Thread;
        Thread = nullptr;
    }
    FPlatformProcess::ReturnSyncEventToPool(WakeUp);
    WakeUp = nullptr;
    TArray<FChunkTicket*> Spent;
    FreeTickets.PopAll(Spent);
    for (FChunkTicket* Ticket : Spent) delete Ticket;
    for (FChunkTicket* Ticket : ActiveTickets) delete Ticket;
    for (FChunkTicket* Ticket : NewTickets) delete Ticket;
    for (FChunkSlot& Slot : Slots) FMemoryOps::Free(Slot.Buffer);
}

FChunkTicket* FChunkCacheWorker::RequestChunk(int32 ChunkIndex, int64 FileOffset, int64 DataSize) {
    FChunkTicket* Ticket = FreeTickets.Pop();
    if (!Ticket) Ticket = new FChunkTicket();
    Ticket->ChunkIndex = ChunkIndex;
    Ticket->FileOffset = FileOffset;
    Ticket->DataSize = DataSize;
    Ticket->Slot = nullptr;
    FPlatformAtomics::InterlockedExchange(&Ticket->bFailed, 0);
    FPlatformAtomics::InterlockedExchange(&Ticket->Ready, 0);
    FPlatformAtomics::InterlockedExchange(&Ticket->RefCount, 2);
    {
        FScopeLock Lock(&NewTicketsLock);
        NewTickets.Add(Ticket);
    }
    WakeUp->Trigger();
    return Ticket;
}

void FChunkCacheWorker::ReleaseTicket(FChunkTicket* Ticket) {
    FPlatformAtomics::InterlockedDecrement(&Ticket->RefCount);
    // The worker recycles it on its next pass; wake it so a waiting ticket gets the slot.
    WakeUp->Trigger();
}

void FChunkCacheWorker::Stop() {
    FPlatformAtomics::InterlockedIncrement(&StopCounter);
    if (WakeUp) WakeUp->Trigger();
}

uint32 FChunkCacheWorker::Run() {
    while (FPlatformAtomics::AtomicRead(&StopCounter) == 0) {
        if (!ProcessTickets()) WakeUp->Wait(500);
    }
    return 0;
}

bool FChunkCacheWorker::ProcessTickets() {
    {
        FScopeLock Lock(&NewTicketsLock);
        ActiveTickets.Append(NewTickets);
        NewTickets.Reset();
    }
    if (ActiveTickets.Num() == 0) return false;
    bool bWaiting = false;
    for (int32 Index = 0; Index < ActiveTickets.Num(); ++Index) {
        FChunkTicket* Ticket = ActiveTickets[Index];
        if (FPlatformAtomics::AtomicRead(&Ticket->RefCount) == 0) {
            if (Ticket->Slot) --Ticket->Slot->LockCount;
            ActiveTickets.RemoveAt(Index--);
            FreeTickets.Push(Ticket);
            continue;
        }
        if (Ticket->Slot) continue;
        FChunkSlot* Serving = nullptr;
        for (FChunkSlot& Slot : Slots) {
            if (Slot.ChunkIndex == Ticket->ChunkIndex) {
                Serving = &Slot;
                break;
            }
        }
        if (Serving) {
            ++Serving->LockCount;
            Serving->LastAccessTime = FPlatformTime::Seconds();
            Ticket->Slot = Serving;
        } else if (FChunkSlot* Free = PickFreeSlot()) {
            Free->ChunkIndex = Ticket->ChunkIndex;
            Ticket->Slot = Free;
            if (!Verify(*Ticket)) {
                // Never served again from this slot: the next ticket for the chunk reads it anew.
                Free->ChunkIndex = -1;
                FPlatformAtomics::InterlockedExchange(&Ticket->bFailed, 1);
            }
        } else {
            bWaiting = true;
            continue;
        }
        FPlatformAtomics::InterlockedDecrement(&Ticket->RefCount);
        FPlatformAtomics::InterlockedIncrement(&Ticket->Ready);
    }
    // A ticket waiting for a slot is retried after a short wait rather than spinning.
    if (bWaiting) WakeUp->Wait(1);
    return true;
}

FChunkSlot* FChunkCacheWorker::PickFreeSlot() {
    FChunkSlot* Best = nullptr;
    for (FChunkSlot& Slot : Slots) {
        if (Slot.LockCount == 0 && (!Best || Slot.LastAccessTime < Best->LastAccessTime)) Best = &Slot;
    }
    if (Best) {
        Best->LockCount = 1;
        Best->LastAccessTime = FPlatformTime::Seconds();
    }
    return Best;
}

void FChunkCacheWorker::DecryptSignature(const FInt256 (&Values)[PakSignature::NumSignatureValues],
                                         uint8 (&OutDigest)[20]) const {
    for (int32 Index = 0; Index < PakSignature::NumSignatureValues; ++Index) OutDigest[Index] = Key.DecryptValue(Values[Index]);
}

bool FChunkCacheWorker::Verify(FChunkTicket& Ticket) {
    if (Ticket.DataSize < 0 || Ticket.DataSize > PakSignature::ChunkDataSize) return false;
    Reader->Seek(Ticket.FileOffset);
    Reader->Serialize(Ticket.Slot->Buffer, Ticket.DataSize);
    FInt256 Values[PakSignature::NumSignatureValues];
    for (FInt256& Value : Values) {
        uint32 Words[FInt256::NumWords];
        for (uint32& Word : Words) *Reader << Word;
        Value = FInt256(Words);
    }
    if (Reader->IsError()) {
        FW_LOG(LogSignedArchive, Error, u"Pak file has been tampered with.");
        return false;
    }
    uint8 Digest[20];
    FSHA1::HashBuffer(Ticket.Slot->Buffer, uint64(Ticket.DataSize), Digest);
    uint8 Decrypted[20];
    DecryptSignature(Values, Decrypted);
    if (FMemoryOps::Memcmp(Digest, Decrypted, 20) != 0) {
        FW_LOG(LogSignedArchive, Error, u"Pak file has been tampered with.");
        return false;
    }
    return true;
}

// ---- FSignedArchiveReader ----

FSignedArchiveReader::FSignedArchiveReader(FArchive* InRawReader, FChunkCacheWorker* InWorker)
    : RawReader(InRawReader), Worker(InWorker) {
    bLoading = true;
    FileSize = RawReader->TotalSize();
    ChunkCount = PakSignature::GetChunkCount(FileSize);
    LogicalSize = PakSignature::GetLogicalSize(FileSize);
    OwnChunk = static_cast<uint8*>(FMemoryOps::Malloc(SIZE_T(PakSignature::ChunkDataSize)));
}

FSignedArchiveReader::~FSignedArchiveReader() {
    FMemoryOps::Free(OwnChunk);
    delete RawReader;
}

bool FSignedArchiveReader::TakeReadFailure() {
    const bool bFailed = bReadFailed;
    bReadFailed = false;
    return bFailed;
}

void FSignedArchiveReader::SplitIntoPieces(int64 Start, int64 Length, TArray<FChunkPiece>& OutPieces) {
    int64 Offset = Start;
    int64 DestOffset = 0;
    while (Length > 0) {
        const int64 Chunk = Offset / PakSignature::ChunkDataSize;
        FChunkPiece Piece;
        Piece.ChunkIndex = int32(Chunk);
        Piece.OffsetInChunk = Offset - Chunk * PakSignature::ChunkDataSize;
        Piece.OffsetInDest = DestOffset;
        Piece.Size = Length < PakSignature::ChunkDataSize - Piece.OffsetInChunk ? Length
                                                                                : PakSignature::ChunkDataSize - Piece.OffsetInChunk;
        if (Chunk != OwnChunkIndex) {
            const int64 DataSize = Chunk == ChunkCount - 1 ? PakSignature::GetLastChunkDataSize(FileSize)
                                                           : PakSignature::ChunkDataSize;
            Piece.Ticket = Worker->RequestChunk(int32(Chunk), Chunk * PakSignature::ChunkStride, DataSize);
        }
        OutPieces.Add(Piece);
        Offset += Piece.Size;
        DestOffset += Piece.Size;
        Length -= Piece.Size;
    }
}

void FSignedArchiveReader::Serialize(void* Data, int64 Length) {
    uint8* Dest = static_cast<uint8*>(Data);
    // Past the logical end there are no chunks to serve; such bytes read as zero and fail.
    if (Length < 0 || Position < 0 || Position + Length > LogicalSize) {
        if (Length > 0) FMemoryOps::Memzero(Dest, SIZE_T(Length));
        SetError();
        bReadFailed = true;
        return;
    }
    TArray<FChunkPiece> Pieces;
    SplitIntoPieces(Position, Length, Pieces);
    int32 Remaining = Pieces.Num();
    while (Remaining > 0) {
        bool bCopiedAny = false;
        for (int32 Index = 0; Index < Pieces.Num(); ++Index) {
            FChunkPiece& Piece = Pieces[Index];
            if (Piece.bDone) continue;
            if (!Piece.Ticket) {
                FMemoryOps::Memcpy(Dest + Piece.OffsetInDest, OwnChunk + Piece.OffsetInChunk, SIZE_T(Piece.Size));
            } else if (FPlatformAtomics::AtomicRead(&Piece.Ticket->Ready) != 0) {
                if (FPlatformAtomics::AtomicRead(&Piece.Ticket->bFailed) != 0) {
                    FMemoryOps::Memzero(Dest + Piece.OffsetInDest, SIZE_T(Piece.Size));
                    bReadFailed = true;
                } else {
                    const uint8* SlotData = Piece.Ticket->Slot->Buffer;
                    FMemoryOps::Memcpy(Dest + Piece.OffsetInDest, SlotData + Piece.OffsetInChunk, SIZE_T(Piece.Size));
                    // The last piece's chunk is kept, so the next read nearby needs no ticket.
                    if (Index == Pieces.Num() - 1 && Piece.ChunkIndex != OwnChunkIndex) {
                        FMemoryOps::Memcpy(OwnChunk, SlotData, SIZE_T(PakSignature::ChunkDataSize));
                        OwnChunkIndex = Piece.ChunkIndex;
                    }
                }
                Worker->ReleaseTicket(Piece.Ticket);
            } else {
                continue;
            }
            Piece.bDone = true;
            --Remaining;
            bCopiedAny = true;
        }
        if (!bCopiedAny) FPlatformProcess::SleepWithoutStats(0.0f);
    }
    Position += Length;
}
