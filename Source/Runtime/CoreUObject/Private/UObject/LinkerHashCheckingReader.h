// The memory reader a linker reads a file with when the file has a registered content hash (or
// came from a background preload): an owning buffer reader that, when it closes, hashes the bytes
// it was given and compares them with the registered hash.
#pragma once

#include "Containers/String.h"
#include "Serialization/BufferReader.h"

class FLinkerHashCheckingReader final : public FBufferReader {
public:
    // Takes ownership of Data (from the global allocator). Path names the file in the hash table.
    FLinkerHashCheckingReader(void* Data, int64 Size, const TCHAR* Path);
    ~FLinkerHashCheckingReader() override;

    FString GetArchiveName() const override;
    // Verifies (once) and frees the bytes; false when an error was recorded or the bytes differ
    // from the registered hash.
    bool Close() override;

    // Whether verification has run and found the bytes different from the registered hash.
    bool HasMismatch() const { return bMismatch; }

private:
    FString Path;
    bool bVerified = false;
    bool bMismatch = false;
};
