// The sandboxed file layer ("SandboxFile"): redirects the file system below the root directory
// into a sandbox directory. Writes land in the sandbox; reads find the sandbox copy first and
// the file outside it only when the sandbox has none. Set up during single-threaded start-up;
// afterwards any thread may use it (only SetSandboxEnabled writes).
#pragma once

#include "CoreTypes.h"
#include "Containers/String.h"
#include "GenericPlatform/GenericPlatformFile.h"

class FSandboxFileLayer : public IPlatformFile {
public:
    FSandboxFileLayer() = default;

    // The process-wide layer (the "SandboxFile" module's), made on the first call.
    static FSandboxFileLayer& Get();

    // ---- The layer ----
    virtual void SetSandboxEnabled(bool bInEnabled) override { bSandboxActive = bInEnabled; }
    virtual bool IsSandboxEnabled() const override { return bSandboxActive; }
    // With "-Sandbox=<value>": yes. Without: yes when Inner is the top of the chain and the
    // cooked-content folder (Saved/Cooked/WindowsNoEditor) exists.
    virtual bool ShouldBeUsed(IPlatformFile* Inner, const TCHAR* CmdLine) const override;
    // Chooses the sandbox directory ("User", "Unique", a name, or a directory). ":wipe" empties
    // it first, but only a sandbox of the engine's sandboxes folder (a name or "Unique"); any
    // other directory is used as it is. True when Inner is given.
    virtual bool Initialize(IPlatformFile* Inner, const TCHAR* CmdLine) override;
    virtual IPlatformFile* GetLowerLayer() override { return LowerLevel; }
    virtual const TCHAR* GetName() const override { return TEXT("SandboxFile"); }

    // ---- Files ----
    virtual bool FileExists(const TCHAR* Filename) override;
    virtual int64 FileSize(const TCHAR* Filename) override;
    // A file only outside the sandbox is left alone: true.
    virtual bool DeleteFile(const TCHAR* Filename) override;
    virtual bool IsReadOnly(const TCHAR* Filename) override;
    // Only a source inside the sandbox moves (to the sandbox path of To).
    virtual bool MoveFile(const TCHAR* To, const TCHAR* From) override;
    virtual bool SetReadOnly(const TCHAR* Filename, bool bNewReadOnlyValue) override;
    virtual FDateTime GetTimeStamp(const TCHAR* Filename) override;
    virtual void SetTimeStamp(const TCHAR* Filename, FDateTime DateTime) override;
    virtual FDateTime GetAccessTimeStamp(const TCHAR* Filename) override;
    virtual FString GetNameOnDisk(const TCHAR* Filename) override;
    // The sandbox copy, else the file outside opened without write sharing.
    virtual IFileHandle* OpenRead(const TCHAR* Filename, bool bAllowWrite = false) override;
    virtual IFileHandle* OpenWrite(const TCHAR* Filename, bool bAppend = false, bool bAllowRead = false) override;

    // ---- Directories ----
    virtual bool DirectoryExists(const TCHAR* Directory) override;
    virtual bool CreateDirectory(const TCHAR* Directory) override;
    virtual bool DeleteDirectory(const TCHAR* Directory) override;
    // Sandbox entries first (named as outside the sandbox), then the entries outside that have
    // no sandbox counterpart.
    virtual bool IterateDirectory(const TCHAR* Directory, FDirectoryVisitor& Visitor) override;
    virtual bool IterateDirectoryRecursively(const TCHAR* Directory, FDirectoryVisitor& Visitor) override;
    virtual bool DeleteDirectoryRecursively(const TCHAR* Directory) override;
    virtual bool CreateDirectoryTree(const TCHAR* Directory) override;
    virtual bool CopyFile(const TCHAR* To, const TCHAR* From) override;
    virtual FString ConvertToAbsolutePathForRead(const TCHAR* Filename) override;
    virtual FString ConvertToAbsolutePathForWrite(const TCHAR* Filename) override;

    // Where a path lands in the sandbox: below the game directory, under the game's name;
    // below the root, under the same relative path; any other absolute path is not redirected.
    FString ConvertToSandboxPath(const TCHAR* Filename) const;
    // The sandbox directory, absolute and ending in "/"; empty before Initialize chose one.
    const FString& GetSandboxDirectory() const { return SandboxDirectory; }
    // The root-relative and absolute forms of the root directory, each ending in "/".
    const FString& GetAbsoluteRootDirectory() const { return AbsoluteRootDirectory; }
    // The folder holding the project's folder; a fatal error while the project file is unknown.
    const FString& GetProjectParentDirectory();

private:
    friend class FSandboxDirectoryVisitor;
    bool RemoveDirectoryInner(const FString& Path, bool bTree);
    void CollectMatchingNames(TArray<FString>& Result, const FString& Wildcard, bool bFiles, bool bDirectories);
    bool SandboxFileExists(const FString& SandboxPath) { return LowerLevel->FileExists(*SandboxPath); }

    IPlatformFile* LowerLevel = nullptr;
    FString SandboxDirectory;
    FString RelativeRootDirectory;
    FString AbsoluteRootDirectory;
    FString ProjectParentDirectory;
    bool bSandboxActive = true;
};
