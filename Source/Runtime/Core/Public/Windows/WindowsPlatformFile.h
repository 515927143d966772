// FWindowsPlatformFile: the bottom of the platform file chain, the layer "PhysicalFile" that
// turns every operation into a call of the Windows file system. Every operation first makes its
// name absolute ("\" made "/", relative names taken against the executable's directory) and
// hands the result to the system. No state, no locks: any thread may call it.
#pragma once

#include "GenericPlatform/GenericPlatformFile.h"

class FWindowsPlatformFile : public IPlatformFile {
public:
    // True: the lower layer and command line are ignored.
    virtual bool ShouldBeUsed(IPlatformFile* Inner, const TCHAR* CmdLine) const override { return true; }
    virtual bool Initialize(IPlatformFile* Inner, const TCHAR* CmdLine) override { return true; }
    virtual IPlatformFile* GetLowerLayer() override { return nullptr; }
    virtual const TCHAR* GetName() const override { return u"PhysicalFile"; }

    virtual bool FileExists(const TCHAR* Filename) override;
    virtual int64 FileSize(const TCHAR* Filename) override;
    virtual bool DeleteFile(const TCHAR* Filename) override;
    virtual bool IsReadOnly(const TCHAR* Filename) override;
    virtual bool MoveFile(const TCHAR* To, const TCHAR* From) override;
    // Read-only, or normal (every other attribute is replaced).
    virtual bool SetReadOnly(const TCHAR* Filename, bool bNewReadOnlyValue) override;
    // In whole seconds since 1970.
    virtual FDateTime GetTimeStamp(const TCHAR* Filename) override;
    // Sets the modification time in whole seconds (the fraction cut off), keeping the access
    // time. Nothing happens when the file's times cannot be read.
    virtual void SetTimeStamp(const TCHAR* Filename, FDateTime DateTime) override;
    virtual FDateTime GetAccessTimeStamp(const TCHAR* Filename) override;
    // Each component as spelled on disk; a component the system does not find is left out.
    virtual FString GetNameOnDisk(const TCHAR* Filename) override;
    // Shares reading with others, and writing with bAllowWrite. Only an existing file.
    virtual IFileHandle* OpenRead(const TCHAR* Filename, bool bAllowWrite = false) override;
    // Shares reading with bAllowRead, nothing otherwise. With bAppend the file is created when
    // missing and the handle stands at its end; without it the file is created anew (emptied).
    virtual IFileHandle* OpenWrite(const TCHAR* Filename, bool bAppend = false, bool bAllowRead = false) override;
    // True for the empty name (the current directory).
    virtual bool DirectoryExists(const TCHAR* Directory) override;
    // True when created or when the directory was already there.
    virtual bool CreateDirectory(const TCHAR* Directory) override;
    // Only an empty directory goes; true when the directory no longer exists.
    virtual bool DeleteDirectory(const TCHAR* Directory) override;
    // In the system's order; the entries' paths are Directory as given joined with their names.
    virtual bool IterateDirectory(const TCHAR* Directory, FDirectoryVisitor& Visitor) override;

    // The name the system is given for a file: "\" made "/", then absolute.
    virtual FString NormalizeFilename(const TCHAR* Filename);
    // The same for a directory, without a trailing "/" (except in "//" and ":/").
    virtual FString NormalizeDirectory(const TCHAR* Directory);
};

// The process's one physical layer, created on first use.
IPlatformFile& GetPhysicalPlatformFile();
