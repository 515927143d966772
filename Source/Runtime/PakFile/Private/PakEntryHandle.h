// FPakEntryHandle: a read-only file handle over one record of a mounted archive. It reads
// through the archive's reader of the thread that opened it and so belongs to that thread.
// Stored data is read in place; compressed blocks are read into per-thread staging memory and
// inflated, the next block's read overlapping the previous block's inflate on the pool.
#pragma once

#include "GenericPlatform/GenericPlatformFile.h"
#include "PakFileFormat.h"

class FArchive;
class FMountedPak;

class FPakEntryHandle : public IFileHandle {
public:
    // Reader is borrowed: the archive's reader of the calling thread.
    FPakEntryHandle(FMountedPak& InPak, const FPakFileRecord& InRecord, FArchive& InReader);

    virtual int64 Tell() override { return Position; }
    virtual bool Seek(int64 NewPosition) override;
    virtual bool SeekFromEnd(int64 NewPositionRelativeToEnd = 0) override { return Seek(Bound + NewPositionRelativeToEnd); }
    // False, reading nothing usable, when the record in front of the data differs from the
    // index, the request passes the end, the data lies outside the archive, a block does not
    // inflate, or the archive cannot be read.
    virtual bool Read(uint8* Destination, int64 BytesToRead) override;
    virtual bool Write(const uint8* Source, int64 BytesToWrite) override { return false; }
    virtual int64 Size() override { return Bound; }

private:
    bool VerifyStoredRecord();
    bool ReadStored(uint8* Destination, int64 Count);
    bool ReadStoredUnits(uint8* Destination, int64 Count);
    bool ReadCompressed(uint8* Destination, int64 Count);
    // Whether the reader failed (an I/O error, or a chunk that failed its signature).
    bool ReaderFailed();

    FMountedPak& Pak;
    FPakFileRecord& Record;
    FArchive& Reader;
    int64 Position = 0;
    int64 Bound;
    int64 DataStart;
    bool bCompressed;
    bool bCipherUnits;
};
