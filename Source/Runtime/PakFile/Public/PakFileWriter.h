// FPakFileWriter: makes pak archives in the layout the pak file layer reads: for each file its
// record followed by its data (stored, or zlib blocks), then the index and the trailer; signed
// archives are that stream cut into 256 KiB chunks, each followed by its signature. Used by the
// content build and by tests. One writer per thread.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/String.h"
#include "Misc/Compression.h"
#include "PakFileFormat.h"

struct FPakVerifyKey;

class FPakFileWriter {
public:
    explicit FPakFileWriter(const FString& InMountPoint, int32 InVersion = PakVersion_Latest)
        : MountPoint(InMountPoint), Version(InVersion) {}

    // Uncompressed bytes per block of compressed files (default 64 KiB).
    void SetCompressionBlockSize(uint32 InBlockSize) { BlockSize = InBlockSize; }

    // Adds a file under Name (relative to the mount point, "/" between directories). With
    // Compression, version-3 archives store it in zlib blocks; older versions store one zlib
    // stream, which readers of those versions return as it is. bEncrypted keeps the data in
    // whole 16-byte units (version 3).
    void AddFile(const FString& Name, const uint8* Data, int64 Size, ECompressionFlags Compression = CompressNone,
                 bool bEncrypted = false);

    // The archive's logical stream. False when a file cannot be compressed.
    bool Build(TArray<uint8>& OutArchive) const;
    // Cuts a logical stream into signed chunks for Key. False when the key is not valid or no
    // signature value can be found for some digest byte.
    static bool Sign(const TArray<uint8>& Logical, const FPakVerifyKey& Key, TArray<uint8>& OutSigned);
    // Builds (and signs, with a key) and writes the archive through the platform file chain.
    bool WriteToFile(const TCHAR* Filename, const FPakVerifyKey* SigningKey = nullptr) const;

private:
    struct FEntry {
        FString Name;
        TArray<uint8> Data;
        ECompressionFlags Compression = CompressNone;
        bool bEncrypted = false;
    };

    FString MountPoint;
    int32 Version;
    uint32 BlockSize = 65536;
    TArray<FEntry> Entries;
};
