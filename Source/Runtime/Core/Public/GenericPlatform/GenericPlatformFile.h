// The platform file chain: every file access of the engine goes through one stack of file-system
// layers (IPlatformFile). The bottom layer is the operating system's ("PhysicalFile"); wrapper
// layers above it hand what they do not handle to the layer below. FPlatformFileManager
// (HAL/PlatformFilemanager.h) knows the top of the stack. Names of files and directories are
// zero-terminated texts with "/" (or "\") separators, relative names taken against the
// executable's directory. Failures are results only (false, null, -1, the minimum date); no
// layer writes messages. Layers keep no locks; an open file (IFileHandle) is used by one thread
// at a time.
#pragma once

#include "CoreTypes.h"
#include "Containers/String.h"
#include "Misc/DateTime.h"

class IFileServerMessageHandler;

// An open file, owned by whoever opened it: deleting it closes the file.
class IFileHandle {
public:
    virtual ~IFileHandle() = default;
    // The current position in bytes, -1 when it cannot be known.
    virtual int64 Tell() = 0;
    // To an absolute position; false when the layer refuses it.
    virtual bool Seek(int64 NewPosition) = 0;
    // To the end plus a non-positive offset (0 is the end).
    virtual bool SeekFromEnd(int64 NewPositionRelativeToEnd = 0) = 0;
    // True only when all BytesToRead bytes arrived.
    virtual bool Read(uint8* Destination, int64 BytesToRead) = 0;
    virtual bool Write(const uint8* Source, int64 BytesToWrite) = 0;
    // The file's size in bytes. The default seeks to the end, takes the position and seeks back.
    virtual int64 Size();
};

// Receives the entries of a directory walk. Each path is the directory as the caller wrote it
// joined with the entry's name. Returning false ends the walk.
class FDirectoryVisitor {
public:
    virtual bool Visit(const TCHAR* FilenameOrDirectory, bool bIsDirectory) = 0;

protected:
    ~FDirectoryVisitor() = default;
};

class IPlatformFile {
public:
    virtual ~IPlatformFile() = default;

    // ---- The layer itself ----
    virtual void SetSandboxEnabled(bool bInEnabled) {}
    virtual bool IsSandboxEnabled() const { return false; }
    // Whether the layer wants to sit on top of Inner for this command line. Default: no.
    virtual bool ShouldBeUsed(IPlatformFile* Inner, const TCHAR* CmdLine) const { return false; }
    // Takes Inner as the layer below; false when the layer cannot work over it.
    virtual bool Initialize(IPlatformFile* Inner, const TCHAR* CmdLine) = 0;
    // Called when the layer becomes the top of the chain.
    virtual void OnActivated() {}
    // Null for the bottom layer.
    virtual IPlatformFile* GetLowerLayer() = 0;
    virtual const TCHAR* GetName() const = 0;

    // ---- Files ----
    // False for directories.
    virtual bool FileExists(const TCHAR* Filename) = 0;
    // -1 when missing or a directory.
    virtual int64 FileSize(const TCHAR* Filename) = 0;
    virtual bool DeleteFile(const TCHAR* Filename) = 0;
    virtual bool IsReadOnly(const TCHAR* Filename) = 0;
    // Replaces a file To in one step (a reader finds either the old file or the moved one, never
    // none). Fails when To is a directory or read-only, or From is a directory and To exists.
    virtual bool MoveFile(const TCHAR* To, const TCHAR* From) = 0;
    virtual bool SetReadOnly(const TCHAR* Filename, bool bNewReadOnlyValue) = 0;
    // The last modification, in UTC; the minimum date (0 ticks) when missing.
    virtual FDateTime GetTimeStamp(const TCHAR* Filename) = 0;
    virtual void SetTimeStamp(const TCHAR* Filename, FDateTime DateTime) = 0;
    // The last access, in UTC; the minimum date when missing.
    virtual FDateTime GetAccessTimeStamp(const TCHAR* Filename) = 0;
    // The name with the capitalisation stored on disk.
    virtual FString GetNameOnDisk(const TCHAR* Filename) = 0;
    // A new handle owned by the caller, or null.
    virtual IFileHandle* OpenRead(const TCHAR* Filename, bool bAllowWrite = false) = 0;
    // Without bAppend the file is emptied; with it the content stays and writing starts at the
    // end. A new handle owned by the caller, or null.
    virtual IFileHandle* OpenWrite(const TCHAR* Filename, bool bAppend = false, bool bAllowRead = false) = 0;

    // ---- Directories ----
    virtual bool DirectoryExists(const TCHAR* Directory) = 0;
    // True also when the directory already exists.
    virtual bool CreateDirectory(const TCHAR* Directory) = 0;
    // Only an empty directory goes; true when it no longer exists.
    virtual bool DeleteDirectory(const TCHAR* Directory) = 0;
    // Visits every entry of one directory but "." and "..". False when the directory cannot be
    // read or a visit returned false.
    virtual bool IterateDirectory(const TCHAR* Directory, FDirectoryVisitor& Visitor) = 0;

    // ---- Defaults built on the operations above ----
    // Each entry is visited before its contents; a false visit at any depth ends the walk.
    virtual bool IterateDirectoryRecursively(const TCHAR* Directory, FDirectoryVisitor& Visitor);
    // Removes read-only files too. True when the directory no longer exists.
    virtual bool DeleteDirectoryRecursively(const TCHAR* Directory);
    // Creates each missing directory of the path in turn (drives skipped). True when the whole
    // directory exists afterwards.
    virtual bool CreateDirectoryTree(const TCHAR* Directory);
    // Copies in chunks of at most 1 MiB. False when either file cannot be opened or a chunk
    // fails (the destination may then hold part of the copy).
    virtual bool CopyFile(const TCHAR* To, const TCHAR* From);
    // Copies every file and directory below Source into DestinationDirectory, which is created
    // when missing; with bOverwriteAllExisting existing files are deleted before their copy.
    virtual bool CopyDirectoryTree(const TCHAR* DestinationDirectory, const TCHAR* Source, bool bOverwriteAllExisting);
    // The full path of the name, against the executable's directory.
    virtual FString ConvertToAbsolutePathForRead(const TCHAR* Filename);
    virtual FString ConvertToAbsolutePathForWrite(const TCHAR* Filename);
    // For layers that talk to a file server; false here.
    virtual bool SendServerMessage(const TCHAR* Message, IFileServerMessageHandler* Handler) { return false; }
};
