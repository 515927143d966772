// The "CachedReadFile" layer: serves small reads from two 64 KiB blocks aligned to 64 KiB and
// filled alternately, so that sequential and nearby reads reach the layer below once per block;
// larger reads go straight to the lower file after what is cached of their head, and so does a
// read that takes a whole aligned block no block holds. Every other
// operation passes to the layer below unchanged. The size of an open file is taken when it is
// opened and grows with writes through the handle; a file grown by others is not seen.
#pragma once

#include "GenericPlatform/GenericPlatformFile.h"

class FCachedFileHandle : public IFileHandle {
public:
    static constexpr int64 BufferCacheSize = 65536;

    // Takes ownership of InFileHandle. The position starts where the lower handle stands.
    FCachedFileHandle(IFileHandle* InFileHandle, bool bInReadable, bool bInWritable);
    virtual ~FCachedFileHandle() override;

    virtual int64 Tell() override { return FilePos; }
    // Refuses positions before the start and past the end.
    virtual bool Seek(int64 NewPosition) override;
    // The end plus the (non-positive) offset, as the physical handle reads it.
    virtual bool SeekFromEnd(int64 NewPositionRelativeToEnd = 0) override;
    // False when not readable or past the recorded size (nothing is read then).
    virtual bool Read(uint8* Destination, int64 BytesToRead) override;
    // Writes through at the current position; empties both blocks.
    virtual bool Write(const uint8* Source, int64 BytesToWrite) override;
    virtual int64 Size() override { return FileSize; }

private:
    // Moves the lower handle to Position unless it is known to stand there. A failure leaves
    // the lower position unknown.
    bool InnerSeek(int64 Position);
    void InvalidateCaches();

    IFileHandle* InnerHandle;
    int64 FilePos;
    // Where the lower handle stands, or -1 when that is not known.
    int64 InnerPos;
    int64 FileSize;
    bool bWritable;
    bool bReadable;
    uint8 CacheBuffers[2][BufferCacheSize];
    // [start, end) of each block's bytes in the file; -1 when the block holds nothing.
    int64 CacheStart[2];
    int64 CacheEnd[2];
    // The block to fill next.
    int32 CurrentCache;
};

class FCachedReadPlatformFile : public IPlatformFile {
public:
    // Always true.
    virtual bool ShouldBeUsed(IPlatformFile* Inner, const TCHAR* CmdLine) const override { return true; }
    // Stores Inner; false when it is null.
    virtual bool Initialize(IPlatformFile* Inner, const TCHAR* CmdLine) override;
    virtual IPlatformFile* GetLowerLayer() override { return LowerLevel; }
    virtual const TCHAR* GetName() const override { return u"CachedReadFile"; }

    virtual bool FileExists(const TCHAR* Filename) override;
    virtual int64 FileSize(const TCHAR* Filename) override;
    virtual bool DeleteFile(const TCHAR* Filename) override;
    virtual bool IsReadOnly(const TCHAR* Filename) override;
    virtual bool MoveFile(const TCHAR* To, const TCHAR* From) override;
    virtual bool SetReadOnly(const TCHAR* Filename, bool bNewReadOnlyValue) override;
    virtual FDateTime GetTimeStamp(const TCHAR* Filename) override;
    virtual void SetTimeStamp(const TCHAR* Filename, FDateTime DateTime) override;
    virtual FDateTime GetAccessTimeStamp(const TCHAR* Filename) override;
    virtual FString GetNameOnDisk(const TCHAR* Filename) override;
    // The lower handle wrapped: readable, not writable.
    virtual IFileHandle* OpenRead(const TCHAR* Filename, bool bAllowWrite = false) override;
    // The lower handle wrapped: writable, and readable with bAllowRead.
    virtual IFileHandle* OpenWrite(const TCHAR* Filename, bool bAppend = false, bool bAllowRead = false) override;
    virtual bool DirectoryExists(const TCHAR* Directory) override;
    virtual bool CreateDirectory(const TCHAR* Directory) override;
    virtual bool DeleteDirectory(const TCHAR* Directory) override;
    virtual bool IterateDirectory(const TCHAR* Directory, FDirectoryVisitor& Visitor) override;
    virtual bool IterateDirectoryRecursively(const TCHAR* Directory, FDirectoryVisitor& Visitor) override;
    virtual bool DeleteDirectoryRecursively(const TCHAR* Directory) override;
    virtual bool CreateDirectoryTree(const TCHAR* Directory) override;
    virtual bool CopyFile(const TCHAR* To, const TCHAR* From) override;
    virtual bool CopyDirectoryTree(const TCHAR* DestinationDirectory, const TCHAR* Source,
                                   bool bOverwriteAllExisting) override;
    virtual FString ConvertToAbsolutePathForRead(const TCHAR* Filename) override;
    virtual FString ConvertToAbsolutePathForWrite(const TCHAR* Filename) override;
    virtual bool SendServerMessage(const TCHAR* Message, IFileServerMessageHandler* Handler) override;

private:
    IPlatformFile* LowerLevel = nullptr;
};
