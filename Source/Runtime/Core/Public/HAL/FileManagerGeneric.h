// FFileManagerGeneric: the file manager over the platform file chain, and the archives it hands
// out. Readers buffer 1 KiB aligned to 1 KiB and read requests of 1 KiB or more directly;
// writers buffer 4 KiB and write requests of 4 KiB or more directly. Read and write failures
// set the archive's error, which Close reports as false.
#pragma once

#include "HAL/FileManager.h"
#include "Serialization/Archive.h"

class IFileHandle;
class IPlatformFile;

class FFileManagerGeneric : public IFileManager {
public:
    virtual void OnStartup() override {}
    virtual void SetSandboxEnabled(bool bInEnabled) override;
    virtual bool IsSandboxEnabled() const override;
    virtual FArchive* CreateFileReader(const TCHAR* Filename, uint32 ReadFlags = FILEREAD_None) override;
    virtual FArchive* CreateFileWriter(const TCHAR* Filename, uint32 WriteFlags = FILEWRITE_None) override;
    virtual bool IsReadOnly(const TCHAR* Filename) override;
    virtual bool Delete(const TCHAR* Filename, bool RequireExists = false, bool EvenReadOnly = false,
                        bool Quiet = false) override;
    virtual uint32 Copy(const TCHAR* Dest, const TCHAR* Src, bool Replace = true, bool EvenIfReadOnly = false,
                        bool Attributes = false, FCopyProgress* Progress = nullptr) override;
    virtual bool Move(const TCHAR* Dest, const TCHAR* Src, bool Replace = true, bool EvenIfReadOnly = false,
                      bool Attributes = false, bool DoNotRetryOrError = false) override;
    virtual bool DirectoryExists(const TCHAR* InDirectory) override;
    virtual bool MakeDirectory(const TCHAR* Path, bool Tree = false) override;
    virtual bool DeleteDirectory(const TCHAR* Path, bool RequireExists = false, bool Tree = false) override;
    virtual void FindFiles(TArray<FString>& Result, const TCHAR* Filename, bool Files, bool Directories) override;
    virtual void FindFilesRecursive(TArray<FString>& FileNames, const TCHAR* StartDirectory, const TCHAR* Filename,
                                    bool Files, bool Directories, bool bClearFileNames = true) override;
    virtual bool IterateDirectory(const TCHAR* Directory, FDirectoryVisitor& Visitor) override;
    virtual bool IterateDirectoryRecursively(const TCHAR* Directory, FDirectoryVisitor& Visitor) override;
    virtual double GetFileAgeSeconds(const TCHAR* Filename) override;
    virtual FDateTime GetTimeStamp(const TCHAR* Filename) override;
    virtual bool SetTimeStamp(const TCHAR* Filename, FDateTime Timestamp) override;
    virtual FDateTime GetAccessTimeStamp(const TCHAR* Filename) override;
    virtual FString ConvertToRelativePath(const TCHAR* Filename) override;
    virtual FString ConvertToAbsolutePathForRead(const TCHAR* Filename) override;
    virtual FString ConvertToAbsolutePathForWrite(const TCHAR* Filename) override;
    virtual int64 FileSize(const TCHAR* Filename) override;
    virtual bool SendServerMessage(const TCHAR* Message, IFileServerMessageHandler* Handler) override;
    virtual FString GetNameOnDisk(const TCHAR* Filename) override;

    // The relative-path rule with the directories given: Filename as seen from BaseDir when it
    // lies below RootDir or one of RootDir's ancestors, else Filename with "/" separators.
    static FString ConvertToRelativePath(const TCHAR* Filename, const FString& RootDir, const FString& BaseDir);

private:
    static IPlatformFile& GetLowLevel();
    uint32 CopyWithProgress(const TCHAR* Dest, const TCHAR* Src, bool Replace, bool EvenIfReadOnly,
                            FCopyProgress* Progress);
    void FindFilesRecursiveInternal(TArray<FString>& FileNames, const TCHAR* StartDirectory, const TCHAR* Filename,
                                    bool Files, bool Directories);
};

// Reads a file through a handle of the chain, which it owns.
class FArchiveFileReader : public FArchive {
public:
    static constexpr int64 BufferSize = 1024;

    FArchiveFileReader(IFileHandle* InHandle, const TCHAR* InFilename, int64 InSize);
    virtual ~FArchiveFileReader() override;

    virtual void Seek(int64 InPos) override;
    virtual int64 Tell() override { return Pos; }
    virtual int64 TotalSize() override { return Size; }
    virtual bool Close() override;
    // Moves Length bytes from the file; a short file sets the error (the bytes past its end are
    // left as they were).
    virtual void Serialize(void* V, int64 Length) override;
    virtual FString GetArchiveName() const override { return Filename; }

protected:
    // Fills the buffer from PrecacheOffset; a fill never crosses a 1 KiB boundary. False once
    // the error is set.
    bool FillBuffer(int64 PrecacheOffset, int64 PrecacheSize);
    // Seeks the handle when it stands elsewhere; false (error set) when it cannot.
    bool MoveHandleTo(int64 InPos);
    bool SeekLowLevel(int64 InPos);
    void CloseLowLevel();
    void ReadLowLevel(uint8* Dest, int64 CountToRead, int64& OutBytesRead);

    FString Filename;
    int64 Size;
    int64 Pos;
    int64 BufferBase;
    int64 BufferCount;
    // Where the handle stands; seeks reach it only when a read needs the file.
    int64 HandlePos;
    IFileHandle* Handle;
    uint8 Buffer[BufferSize];
};

// Writes a file through a handle of the chain, which it owns. The position is the logical end
// of what was written, starting where the handle stood when opened.
class FArchiveFileWriter : public FArchive {
public:
    static constexpr int64 BufferSize = 4096;

    FArchiveFileWriter(IFileHandle* InHandle, const TCHAR* InFilename, int64 InPos);
    // Flushes and closes; an error then goes unreported, so callers that care call Close.
    virtual ~FArchiveFileWriter() override;

    virtual void Seek(int64 InPos) override;
    virtual int64 Tell() override { return Pos; }
    virtual int64 TotalSize() override;
    virtual bool Close() override;
    virtual void Serialize(void* V, int64 Length) override;
    virtual void Flush() override;
    virtual FString GetArchiveName() const override { return Filename; }

protected:
    bool SeekLowLevel(int64 InPos);
    bool CloseLowLevel();
    bool WriteLowLevel(const uint8* Src, int64 CountToWrite);

    FString Filename;
    int64 Pos;
    int64 BufferCount;
    // Where the handle stands; seeks reach it only when a read needs the file.
    int64 HandlePos;
    IFileHandle* Handle;
    uint8 Buffer[BufferSize];
};

// What CreateFileWriter gives for a signed file: signed files are never overwritten. It counts
// its position but keeps no bytes, and every write sets its error, so that a caller checking
// IsError or Close learns that nothing was written.
class FArchiveFileWriterDummy : public FArchive {
public:
    FArchiveFileWriterDummy();

    virtual void Seek(int64 InPos) override { Pos = InPos; }
    virtual int64 Tell() override { return Pos; }
    virtual void Serialize(void* V, int64 Length) override;
    virtual FString GetArchiveName() const override { return FString(u"FArchiveFileWriterDummy"); }

protected:
    int64 Pos;
};
