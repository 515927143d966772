// FMemoryWriter: a saving archive that writes into a caller's byte array at its offset, growing
// the array as needed. The array must outlive the writer. Data past 0x7FFFFFFE bytes in total
// is a fatal error.
#pragma once

#include "Serialization/MemoryArchive.h"

class FMemoryWriter : public FMemoryArchive {
public:
    explicit FMemoryWriter(TArray<uint8>& InBytes, bool bIsPersistent = false);

    // Writes at the offset (overwriting or appending) and advances it. Bytes skipped by a Seek
    // past the end read as zero. A negative offset sets the error flag and writes nothing.
    virtual void Serialize(void* Data, int64 Num) override;
    virtual FString GetArchiveName() const override;
    virtual int64 TotalSize() override { return Bytes.Num(); }

protected:
    TArray<uint8>& Bytes;
};
