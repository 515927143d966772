// The pak file layer ("PakFile"): pak archives mounted by priority over the layer below, so the
// files they hold are found, listed and read by path as if they lay on disk. Files inside
// archives are read-only. Lookups take no lock beyond a short copy of the mounted list, so any
// thread may call the layer; mounting and unmounting must not race reads of the same archive.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/Map.h"
#include "Containers/Set.h"
#include "Containers/String.h"
#include "GenericPlatform/GenericPlatformFile.h"
#include "HAL/CriticalSection.h"
#include "Misc/DateTime.h"
#include "PakFileFormat.h"

class FArchive;
class FChunkCacheWorker;

// The files of one directory of an archive: stored name (relative to the mount point, with its
// directories) to record. Keys compare ignoring case.
using FPakFolder = TMap<FString, FPakFileRecord*>;

// One opened archive: trailer, index and a folder index for lookups by path, and one reader per
// thread that reads it.
class FMountedPak {
public:
    // Opens the archive through Inner (null: through the file manager). A corrupt archive (too
    // short, index outside the archive, index hash mismatch, unreadable index, a failed
    // signature) is reported to the log and leaves IsValid false.
    FMountedPak(IPlatformFile* Inner, const TCHAR* InFilename, bool bInSigned);
    ~FMountedPak();
    FMountedPak(const FMountedPak&) = delete;
    FMountedPak& operator=(const FMountedPak&) = delete;

    // The calling thread's reader, made on its first call and kept until the archive goes.
    // Null only when the archive file can no longer be opened (reported to the log).
    FArchive* GetReader(IPlatformFile* Inner);

    // The record of a full path (mount point included), or null. Ignores case.
    const FPakFileRecord* FindRecord(const FString& FullPath, const FString** OutStoredName = nullptr) const;
    // The folder of a full directory path, or null.
    const FPakFolder* FindFolder(const FString& Directory) const;
    // Adds the full paths below Directory; directories end in "/".
    void FindFilesAtPath(TSet<FString>& OutFiles, const TCHAR* Directory, bool bIncludeFiles, bool bIncludeDirectories,
                         bool bRecursive) const;
    // Replaces the mount point ("/" appended when missing).
    void SetMountPoint(const TCHAR* NewMountPoint);

    const FString& GetFilename() const { return Filename; }
    const FString& GetMountPoint() const { return MountPoint; }
    FDateTime GetArchiveTime() const { return ArchiveTime; }
    int32 GetVersion() const { return Trailer.Version; }
    const FPakTrailer& GetTrailer() const { return Trailer; }
    bool IsValid() const { return bIsValid; }
    bool IsSigned() const { return bSigned; }
    // Bytes in the archive's logical stream (signatures excluded); -1 before it was opened.
    int64 GetLogicalSize() const { return LogicalSize; }
    // The records in index order.
    const TArray<FPakFileRecord>& GetRecords() const { return Records; }

private:
    FArchive* WrapReader(FArchive* Reader);
    FArchive* CreateRawReader(IPlatformFile* Inner);
    bool Open(FArchive& Reader);
    bool LoadIndex(FArchive& Reader);
    void AddToFolderIndex(const FString& StoredName, FPakFileRecord* Record);

    FString Filename;
    FChunkCacheWorker* Worker = nullptr;
    TMap<uint32, FArchive*> Readers;
    FCriticalSection ReadersLock;
    FPakTrailer Trailer;
    FString MountPoint;
    TArray<FPakFileRecord> Records;
    // The stored name of each record, by record index, with the case the index gave it.
    TArray<FString> StoredNames;
    TMap<FString, FPakFolder> FolderIndex;
    FDateTime ArchiveTime;
    int64 LogicalSize = -1;
    bool bSigned = false;
    bool bIsValid = false;
};

class FPakFileLayer : public IPlatformFile {
public:
    FPakFileLayer();
    virtual ~FPakFileLayer() override;

    // The process-wide layer (the "PakFile" module's), made on the first call.
    static FPakFileLayer& Get();

    // ---- The layer ----
    // True with "Pak", "Signedpak" or "Signed"; false with "NoPak"; otherwise whether the pak
    // folders hold an archive.
    virtual bool ShouldBeUsed(IPlatformFile* Inner, const TCHAR* CmdLine) const override;
    // Mounts the archives of the pak folders and binds the mount requests. True when Inner is
    // given.
    virtual bool Initialize(IPlatformFile* Inner, const TCHAR* CmdLine) override;
    virtual IPlatformFile* GetLowerLayer() override { return LowerLevel; }
    virtual const TCHAR* GetName() const override { return TEXT("PakFile"); }

    // ---- Files ----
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

    // ---- Directories ----
    virtual bool DirectoryExists(const TCHAR* Directory) override;
    virtual bool CreateDirectory(const TCHAR* Directory) override;
    virtual bool DeleteDirectory(const TCHAR* Directory) override;
    virtual bool IterateDirectory(const TCHAR* Directory, FDirectoryVisitor& Visitor) override;
    virtual bool IterateDirectoryRecursively(const TCHAR* Directory, FDirectoryVisitor& Visitor) override;
    virtual bool DeleteDirectoryRecursively(const TCHAR* Directory) override;
    virtual bool CreateDirectoryTree(const TCHAR* Directory) override;
    virtual bool CopyFile(const TCHAR* To, const TCHAR* From) override;
    virtual FString ConvertToAbsolutePathForRead(const TCHAR* Filename) override;
    virtual FString ConvertToAbsolutePathForWrite(const TCHAR* Filename) override;

    // ---- Archives ----
    // Opens and mounts an archive with the given priority (+100 for a name ending "_P.pak"),
    // optionally under another mount point. False when the file cannot be opened or the archive
    // is corrupt.
    bool Mount(const TCHAR* PakFilename, uint32 PakOrder, const TCHAR* InPath = nullptr);
    // Unmounts the first archive of that file name (ignoring case); false when none is mounted.
    // No handle to its files may be open.
    bool Unmount(const TCHAR* PakFilename);
    // The record holding a path and its archive, or null.
    const FPakFileRecord* FindInMountedPaks(const TCHAR* Filename, FMountedPak** OutPak = nullptr,
                                            const FString** OutStoredName = nullptr);
    bool HasDirectory(const TCHAR* Directory);
    // A reading handle over a record of an archive (for the calling thread), or null.
    IFileHandle* CreateEntryHandle(FMountedPak& Pak, const FPakFileRecord& Record);

    // The game content, game saved and engine content folders' "Paks/" folders, in that order.
    static void GetPakFolders(const TCHAR* CmdLine, TArray<FString>& OutPakFolders);
    // Appends every "*.pak" below the folders (skipping "pakchunk" archives whose chunk is not
    // available).
    static void FindPakFilesInFolders(IPlatformFile* Inner, const TArray<FString>& Folders, TArray<FString>& OutPakFiles);
    // The mount priority of an archive found at start-up, before the "_P.pak" bonus.
    static uint32 GetStartupPriority(const FString& PakFilename);

    // Whether archives mounted from now on go through the signature check.
    bool IsSigned() const { return bSigned; }
    // The mounted archives, highest priority first (a copy).
    TArray<FMountedPak*> GetMountedPaks();

private:
    struct FPakListEntry {
        uint32 Priority = 0;
        FMountedPak* Pak = nullptr;
    };
    void CopyMountedPaks(TArray<FPakListEntry>& Out);

    IPlatformFile* LowerLevel = nullptr;
    TArray<FPakListEntry> MountedPaks;
    bool bSigned = false;
    bool bBoundMountRequests = false;
    FCriticalSection PakListLock;
};
