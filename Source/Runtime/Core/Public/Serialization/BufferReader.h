// FBufferReader: a loading archive over a block of memory, which it may own (and then frees with
// the global allocator when closed or destroyed, whichever comes first). Reads and seeks are
// bounded by the block: a read past its end copies nothing, zeroes the destination and sets the
// archive's error; a seek outside it sets the error and leaves the position.
#pragma once

#include "CoreTypes.h"
#include "Serialization/Archive.h"

class FBufferReader : public FArchive {
public:
    FBufferReader(void* Data, int64 Size, bool bInFreeOnClose, bool bIsPersistent = false);
    virtual ~FBufferReader() override;
    FBufferReader(const FBufferReader&) = delete;
    FBufferReader& operator=(const FBufferReader&) = delete;

    virtual void Serialize(void* Data, int64 Num) override;
    virtual FString GetArchiveName() const override;
    virtual int64 Tell() override { return ReaderPos; }
    virtual int64 TotalSize() override { return ReaderSize; }
    virtual bool AtEnd() override { return ReaderPos >= ReaderSize; }
    virtual void Seek(int64 InPos) override;
    // Frees an owned block; true unless an error was recorded.
    virtual bool Close() override;

protected:
    void* ReaderData;
    int64 ReaderPos = 0;
    int64 ReaderSize;
    bool bFreeOnClose;
};
