// FMemoryArchive: the base of archives over a byte array in memory, with a byte offset (0 at
// construction) that Tell and Seek read and set. Names travel as the string of their text and
// are made again from that string on loading.
#pragma once

#include "Serialization/Archive.h"

class FMemoryArchive : public FArchive {
public:
    virtual FArchive& SerializeName(FName& Value) override;
    virtual FString GetArchiveName() const override;
    virtual int64 Tell() override { return Offset; }
    virtual void Seek(int64 InPos) override { Offset = InPos; }

protected:
    FMemoryArchive() = default;

    int64 Offset = 0;
};
