/*
 * Reads bytes from a caller-supplied memory block as a loading archive, copying forward from a
 * cursor that Seek moves within the block. Close, also run by the destructor, frees the block when
 * asked to.
 */
#include "Serialization/BufferReader.h"

#include "HAL/MemoryOps.h"

FBufferReader::FBufferReader(void* Data, int64 Size, bool bInFreeOnClose, bool bIsPersistent)
    : ReaderData(Data), ReaderSize(Size < 0 ? 0 : Size), bFreeOnClose(bInFreeOnClose) {
    bLoading = true;
    bPersistent = bIsPersistent;
}

FBufferReader::~FBufferReader() { Close(); }

void FBufferReader::Serialize(void* Data, int64 Num) {
    if (Num <= 0) return;
    // A read past the end would copy memory the block does not own.
    if (bError || !ReaderData || Num > ReaderSize - ReaderPos) {
        // A failed read zeroes the destination rather than leaving stale bytes there, and the
        // error it sets makes every later read fail as well.
        FMemoryOps::Memzero(Data, SIZE_T(Num));
        SetError();
        return;
    }
    FMemoryOps::Memcpy(Data, static_cast<const uint8*>(ReaderData) + ReaderPos, SIZE_T(Num));
    ReaderPos += Num;
}

FString FBufferReader::GetArchiveName() const { return FString(u"FBufferReader"); }

void FBufferReader::Seek(int64 InPos) {
    if (InPos < 0 || InPos > ReaderSize) {
        SetError();
        return;
    }
    ReaderPos = InPos;
}

bool FBufferReader::Close() {
    if (bFreeOnClose && ReaderData) {
        FMemoryOps::Free(ReaderData);
        // Cleared so that the destructor's Close, after an explicit Close, does not free the block
        // twice.
        ReaderData = nullptr;
    }
    return !bError;
}
