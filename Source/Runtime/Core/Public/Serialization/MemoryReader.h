// FMemoryReader: a loading archive over a caller's byte array, read from its offset. The array
// must outlive the reader. A read that would pass the end copies nothing and sets the error
// flag, and every read after an error is ignored.
#pragma once

#include "Serialization/MemoryArchive.h"

class FMemoryReader : public FMemoryArchive {
public:
    explicit FMemoryReader(const TArray<uint8>& InBytes, bool bIsPersistent = false);

    virtual void Serialize(void* Data, int64 Num) override;
    virtual FString GetArchiveName() const override;
    virtual int64 TotalSize() override { return Bytes.Num(); }

protected:
    const TArray<uint8>& Bytes;
};
