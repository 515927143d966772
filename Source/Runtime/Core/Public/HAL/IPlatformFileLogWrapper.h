// The "LogFile" layer: a diagnostic layer that passes every operation to the layer below,
// wrapping the files it opens and the visitors of directory walks so that each call passes
// through it. It is stacked only with the switch "FileLog".
#pragma once

#include "GenericPlatform/GenericPlatformFile.h"

// Forwards each operation to the lower layer's handle, which it owns.
class FLoggedFileHandle : public IFileHandle {
public:
    FLoggedFileHandle(IFileHandle* InFileHandle, const TCHAR* InFilename);
    virtual ~FLoggedFileHandle() override;

    virtual int64 Tell() override;
    virtual bool Seek(int64 NewPosition) override;
    virtual bool SeekFromEnd(int64 NewPositionRelativeToEnd = 0) override;
    virtual bool Read(uint8* Destination, int64 BytesToRead) override;
    virtual bool Write(const uint8* Source, int64 BytesToWrite) override;
    virtual int64 Size() override;

private:
    IFileHandle* FileHandle;
    FString Filename;
};

class FLoggedPlatformFile : public IPlatformFile {
public:
    // True when the command line holds the switch "FileLog".
    virtual bool ShouldBeUsed(IPlatformFile* Inner, const TCHAR* CmdLine) const override;
    // Stores Inner; false when it is null.
    virtual bool Initialize(IPlatformFile* Inner, const TCHAR* CmdLine) override;
    virtual IPlatformFile* GetLowerLayer() override { return LowerLevel; }
    virtual const TCHAR* GetName() const override { return u"LogFile"; }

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
    virtual IFileHandle* OpenRead(const TCHAR* Filename, bool bAllowWrite = false) override;
    virtual IFileHandle* OpenWrite(const TCHAR* Filename, bool bAppend = false, bool bAllowRead = false) override;
    virtual bool DirectoryExists(const TCHAR* Directory) override;
    virtual bool CreateDirectory(const TCHAR* Directory) override;
    virtual bool DeleteDirectory(const TCHAR* Directory) override;
    virtual bool IterateDirectory(const TCHAR* Directory, FDirectoryVisitor& Visitor) override;
    virtual bool IterateDirectoryRecursively(const TCHAR* Directory, FDirectoryVisitor& Visitor) override;
    virtual bool DeleteDirectoryRecursively(const TCHAR* Directory) override;
    virtual bool CopyFile(const TCHAR* To, const TCHAR* From) override;
    // CreateDirectoryTree, CopyDirectoryTree, the absolute-path conversions and
    // SendServerMessage are the interface's own, run on this layer: the tree operations reach
    // the lower layer through the forwarded operations above.

private:
    IPlatformFile* LowerLevel = nullptr;
};
