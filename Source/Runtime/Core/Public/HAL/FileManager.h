// IFileManager: the engine's high-level file service. It opens files as serialization archives
// and copies, moves, deletes and finds files with the engine's rules (directories made on
// demand, read-only handling, one retry after half a second, progress reports). Every operation
// goes to the top of the platform file chain, looked up anew on each call. The manager keeps no
// state and takes no locks: it is as thread-safe as the top layer. An archive it hands out is
// owned by the caller and used by one thread at a time.
#pragma once

#include "CoreTypes.h"
#include "Containers/String.h"
#include "Misc/DateTime.h"

class FArchive;
class FDirectoryVisitor;
class IFileServerMessageHandler;

// Flags of IFileManager::CreateFileReader.
enum EFileRead : uint32 {
    FILEREAD_None = 0x00,
    // A file that cannot be opened is a fatal error.
    FILEREAD_NoFail = 0x01,
    // Others may write the file while it is read.
    FILEREAD_AllowWrite = 0x04,
};

// Flags of IFileManager::CreateFileWriter.
enum EFileWrite : uint32 {
    FILEWRITE_None = 0x00,
    // A file that cannot be created is a fatal error.
    FILEWRITE_NoFail = 0x01,
    // An existing file is not replaced (the open fails).
    FILEWRITE_NoReplaceExisting = 0x02,
    // The read-only attribute is cleared first.
    FILEWRITE_EvenIfReadOnly = 0x04,
    // Writing continues at the end of an existing file.
    FILEWRITE_Append = 0x08,
    // Others may read the file while it is written.
    FILEWRITE_AllowRead = 0x10,
};

// Results of IFileManager::Copy.
enum ECopyResult : uint32 {
    COPY_OK = 0,
    COPY_Fail = 1,
    COPY_Canceled = 2,
};

// Told how far a copy has come; returning false cancels it.
class FCopyProgress {
public:
    // Fraction is 0 at the start, 1 at the end.
    virtual bool Poll(float Fraction) = 0;

protected:
    ~FCopyProgress() = default;
};

class IFileManager {
public:
    // Does nothing in this file manager; start-up calls it.
    virtual void OnStartup() = 0;
    virtual void SetSandboxEnabled(bool bInEnabled) = 0;
    virtual bool IsSandboxEnabled() const = 0;

    // A reader archive of the whole file, owned by the caller, or null when the file cannot be
    // opened (a fatal error with FILEREAD_NoFail).
    virtual FArchive* CreateFileReader(const TCHAR* Filename, uint32 ReadFlags = FILEREAD_None) = 0;
    // A writer archive, owned by the caller; the file's directory is made first. Null when the
    // file cannot be created (a fatal error with FILEWRITE_NoFail). For a signed file that
    // exists, an archive that writes nothing: every write to it sets its error, so Close
    // reports false.
    virtual FArchive* CreateFileWriter(const TCHAR* Filename, uint32 WriteFlags = FILEWRITE_None) = 0;
    virtual bool IsReadOnly(const TCHAR* Filename) = 0;
    // False for a signed file. A missing file gives !RequireExists. bQuiet has no effect.
    virtual bool Delete(const TCHAR* Filename, bool RequireExists = false, bool EvenReadOnly = false,
                        bool Quiet = false) = 0;
    // COPY_Fail for a file onto itself (the same full path in any case) and, without Replace,
    // onto an existing file. With Progress, copies through archives and deletes a destination
    // left incomplete by a failure or a cancel. With Attributes, the destination's read-only
    // attribute becomes the source's.
    virtual uint32 Copy(const TCHAR* Dest, const TCHAR* Src, bool Replace = true, bool EvenIfReadOnly = false,
                        bool Attributes = false, FCopyProgress* Progress = nullptr) = 0;
    // Makes the destination's directory and moves, replacing an existing destination in one
    // step, so that it is always the old file or the new one (only with Replace; without it an
    // existing destination makes the move fail). A read-only destination is replaced only with
    // EvenIfReadOnly. A failed move is tried once more half a second later unless
    // DoNotRetryOrError. Attributes has no effect.
    virtual bool Move(const TCHAR* Dest, const TCHAR* Src, bool Replace = true, bool EvenIfReadOnly = false,
                      bool Attributes = false, bool DoNotRetryOrError = false) = 0;
    virtual bool DirectoryExists(const TCHAR* InDirectory) = 0;
    // With Tree every missing level is made.
    virtual bool MakeDirectory(const TCHAR* Path, bool Tree = false) = 0;
    // With Tree the contents go too. True when the directory went, or, without RequireExists,
    // when it does not exist.
    virtual bool DeleteDirectory(const TCHAR* Path, bool RequireExists = false, bool Tree = false) = 0;
    // Appends the names (without folders) of the entries of one directory that match the
    // wildcard ending the path ("C:/dir/*.txt"; "*" and "*.*" match everything), ignoring case.
    // Result is not emptied first.
    virtual void FindFiles(TArray<FString>& Result, const TCHAR* Filename, bool Files, bool Directories) = 0;
    // The paths below StartDirectory whose names match Filename, a directory's own before those
    // of its subdirectories. With bClearFileNames the array is emptied first.
    virtual void FindFilesRecursive(TArray<FString>& FileNames, const TCHAR* StartDirectory, const TCHAR* Filename,
                                    bool Files, bool Directories, bool bClearFileNames = true) = 0;
    virtual bool IterateDirectory(const TCHAR* Directory, FDirectoryVisitor& Visitor) = 0;
    virtual bool IterateDirectoryRecursively(const TCHAR* Directory, FDirectoryVisitor& Visitor) = 0;
    // Seconds since the last modification; -1.0 when the file does not exist.
    virtual double GetFileAgeSeconds(const TCHAR* Filename) = 0;
    // The minimum date when missing.
    virtual FDateTime GetTimeStamp(const TCHAR* Filename) = 0;
    // False when the file does not exist.
    virtual bool SetTimeStamp(const TCHAR* Filename, FDateTime Timestamp) = 0;
    virtual FDateTime GetAccessTimeStamp(const TCHAR* Filename) = 0;
    // The name as seen from the executable's directory when it lies below the root directory
    // or one of its ancestors; otherwise the name with "/" separators.
    virtual FString ConvertToRelativePath(const TCHAR* Filename) = 0;
    virtual FString ConvertToAbsolutePathForRead(const TCHAR* Filename) = 0;
    virtual FString ConvertToAbsolutePathForWrite(const TCHAR* Filename) = 0;
    // -1 when missing or a directory.
    virtual int64 FileSize(const TCHAR* Filename) = 0;
    virtual bool SendServerMessage(const TCHAR* Message, IFileServerMessageHandler* Handler) = 0;
    virtual FString GetNameOnDisk(const TCHAR* Filename) = 0;

    virtual ~IFileManager() = default;
};

// The process-wide file manager, created on first call and destroyed at exit.
IFileManager& GetFileManager();
