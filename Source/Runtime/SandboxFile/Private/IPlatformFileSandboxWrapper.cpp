/*
 * Makes a file-system layer that sends writes into a sandbox directory, while reads look in the
 * sandbox first and then at the real path below LowerLevel. Initialize must run before any path is
 * mapped. It reads "-Sandbox=" (a name, "User", "Unique", an absolute or ".." path, optionally
 * followed by ":wipe"), fixes SandboxDirectory and the root directories, and may wipe an
 * engine-made sandbox. ConvertToSandboxPath maps game-dir and root-dir paths under
 * SandboxDirectory, and each file operation picks one of the policies named in the section
 * headings. Directory walks cover both sides through FSandboxDirectoryVisitor, which maps sandbox
 * names back and drops duplicates.
 */
#include "IPlatformFileSandboxWrapper.h"

#include "Containers/Set.h"
#include "HAL/PlatformFilemanager.h"
#include "HAL/PlatformProcess.h"
#include "Misc/AssertionMacros.h"
#include "Misc/CommandLine.h"
#include "Misc/CoreGlobals.h"
#include "Misc/Guid.h"
#include "Misc/Parse.h"
#include "Misc/Paths.h"

namespace SandboxLayerDetail {

// True only when a command line is given and it carries the switch. Callers start OutValue empty
// and treat empty as "no value given".
bool ReadSandboxValue(const TCHAR* CmdLine, FString& OutValue) {
    return CmdLine && FParseHelpers::ValueToString(CmdLine, TEXT("-Sandbox="), OutValue);
}

// The sandbox used when the switch gives no value: the cooked output folder under the game's saved
// directory.
FString DefaultSandboxValue() { return FPaths::Combine(*FPaths::GameSavedDir(), TEXT("Cooked"), TEXT("WindowsNoEditor")); }

// The text before the first "/" or "\" (all of it when there is none).
FString FirstComponent(const FString& Path) {
    // For example, "Box/Sub" gives "Box", "C:/x" gives "C:", and "/abs" gives an empty string,
    // which callers read as an absolute path.
    for (int32 Index = 0; Index < Path.Len(); ++Index) {
        if (Path[Index] == u'/' || Path[Index] == u'\\') return Path.Left(Index);
    }
    return Path;
}

bool EndsWithSeparator(const FString& Path) { return Path.EndsWith(TEXT("/")) || Path.EndsWith(TEXT("\\")); }

// Whether a full path names a folder strictly below the engine's sandboxes folder. A name such
// as "Box/../../.." is placed there first and only then collapsed, so the test is made on the
// collapsed path, and a ".." left over (more of them than folders) fails it.
bool IsBelowSandboxesFolder(const FString& FullPath) {
    // Made full and ending in "/", so the prefix test cannot match a sibling folder whose name
    // merely begins the same way.
    FString Sandboxes = FPaths::ConvertRelativePathToFull(FPaths::SandboxesDir());
    if (!EndsWithSeparator(Sandboxes)) Sandboxes += TEXT("/");
    FString Path = FullPath;
    while (EndsWithSeparator(Path)) Path = Path.LeftChop(1);
    if (Path.Contains(TEXT("/../")) || Path.EndsWith(TEXT("/..")) || Path.StartsWith(TEXT("../"))) return false;
    // The length must be strictly greater, so the sandboxes folder itself is never accepted. The
    // prefix comparison ignores case.
    return Path.Len() > Sandboxes.Len() && Path.StartsWith(Sandboxes, ESearchCase::IgnoreCase);
}

// Collects the bare names of one directory level. Files are kept only if they match Pattern, and
// directories are kept without any pattern test. Visit always returns true so the walk goes on.
class FWildcardNameCollector : public FDirectoryVisitor {
public:
    FWildcardNameCollector(TArray<FString>& InResult, const FString& InPattern, bool bInFiles, bool bInDirectories)
        : Result(InResult), Pattern(InPattern), bFiles(bInFiles), bDirectories(bInDirectories) {}
    virtual bool Visit(const TCHAR* FilenameOrDirectory, bool bIsDirectory) override {
        const FString Name(FilenameOrDirectory);
        if (bIsDirectory ? bDirectories : (bFiles && FPaths::GetCleanFilename(Name).MatchesWildcard(Pattern))) {
            Result.Add(FPaths::GetCleanFilename(Name));
        }
        return true;
    }
    TArray<FString>& Result;
    FString Pattern;
    bool bFiles;
    bool bDirectories;
};

} // namespace SandboxLayerDetail

// Merges a walk's two sides: sandbox entries mapped back to their names outside, then the
// outside entries the sandbox did not already report.
class FSandboxDirectoryVisitor : public FDirectoryVisitor {
public:
    FSandboxDirectoryVisitor(FDirectoryVisitor& InTarget, FSandboxFileLayer& InOwner) : Target(InTarget), Owner(InOwner) {}
    virtual bool Visit(const TCHAR* FilenameOrDirectory, bool bIsDirectory) override {
        const FString Name(FilenameOrDirectory);
        const FString& SandboxDir = Owner.SandboxDirectory;
        // A sandbox-side entry is recorded and renamed. A rest beginning "Engine/" goes under the
        // absolute root, and anything else goes under the project's parent. For example, with
        // SandboxDir "/S/", "/S/Engine/Config" becomes the root plus "Engine/Config".
        if (Name.StartsWith(SandboxDir)) {
            SeenSandboxNames.Add(Name);
            const FString Rest = Name.RightChop(SandboxDir.Len());
            FString Base = Rest.StartsWith(TEXT("Engine/")) ? Owner.AbsoluteRootDirectory : Owner.GetProjectParentDirectory();
            if (!SandboxLayerDetail::EndsWithSeparator(Base)) Base += TEXT("/");
            return Target.Visit(*(Base + Rest), bIsDirectory);
        }
        // An outside entry is dropped if its sandbox form was already reported. This only works
        // because the sandbox side is walked first.
        if (SeenSandboxNames.Contains(Owner.ConvertToSandboxPath(FilenameOrDirectory))) return true;
        return Target.Visit(FilenameOrDirectory, bIsDirectory);
    }
    FDirectoryVisitor& Target;
    FSandboxFileLayer& Owner;
    TSet<FString> SeenSandboxNames;
};

// A function-local static, so one layer per process is created on the first call.
FSandboxFileLayer& FSandboxFileLayer::Get() {
    static FSandboxFileLayer Layer;
    return Layer;
}

// With no value and Inner being the platform's own file layer, the layer is used only if the
// default cooked sandbox exists. Otherwise, whether the switch is present decides.
bool FSandboxFileLayer::ShouldBeUsed(IPlatformFile* Inner, const TCHAR* CmdLine) const {
    FString Value;
    const bool bSwitch = SandboxLayerDetail::ReadSandboxValue(CmdLine, Value);
    if (Value.IsEmpty() && Inner == &FPlatformFileManager::Get().GetPlatformFile()) {
        return Inner->DirectoryExists(*SandboxLayerDetail::DefaultSandboxValue());
    }
    return bSwitch;
}

// Returns false only when Inner is null. Every other path ends with SandboxDirectory set and
// ending in "/".
bool FSandboxFileLayer::Initialize(IPlatformFile* Inner, const TCHAR* CmdLine) {
    FString Value;
    SandboxLayerDetail::ReadSandboxValue(CmdLine, Value);
    if (Value.IsEmpty()) Value = SandboxLayerDetail::DefaultSandboxValue();
    LowerLevel = Inner;
    if (!LowerLevel || Value.IsEmpty()) return LowerLevel != nullptr;

    // The root directories are set first because ConvertToSandboxPath and the visitor strip
    // AbsoluteRootDirectory as a prefix. Its trailing "/" leaves a relative rest.
    RelativeRootDirectory = FPaths::GetRelativePathToRoot();
    AbsoluteRootDirectory = FPaths::ConvertRelativePathToFull(RelativeRootDirectory);
    if (!SandboxLayerDetail::EndsWithSeparator(AbsoluteRootDirectory)) AbsoluteRootDirectory += TEXT("/");
    // Normalizing to "/" means FirstComponent, the ".." test and the ":" search each see only one
    // separator form.
    Value.ReplaceInline(TEXT("\\"), TEXT("/"));

    // Only the first ":" can start an option, and never the one of a drive ("C:").
    bool bWipe = false;
    int32 Colon = -1;
    // For example, "Box:wipe" gives Colon 3, "Box:" is not a drive, so bWipe is true and Value
    // becomes "Box". "C:/Box:wipe" finds the drive's colon first, so no option is read.
    if (Value.FindChar(u':', Colon) && !FPaths::IsDrive(Value.Left(Colon + 1))) {
        // Option text other than "wipe" (in any case) is dropped and does not wipe.
        bWipe = Value.RightChop(Colon + 1).Equals(FString(TEXT("wipe")), ESearchCase::IgnoreCase);
        Value = Value.Left(Colon);
        // Nothing before the option (":wipe") would name the executable's own folder once made
        // full, and the wipe would remove it: such a value means the default sandbox, unwiped.
        if (Value.IsEmpty()) {
            Value = SandboxLayerDetail::DefaultSandboxValue();
            Value.ReplaceInline(TEXT("\\"), TEXT("/"));
            bWipe = false;
        }
    }

    const FString First = SandboxLayerDetail::FirstComponent(Value);
    // Only a sandbox placed in the engine's own sandboxes folder (a name, or "Unique") may be
    // wiped: a wipe of "/", "..", the user's documents or any other given directory would
    // delete what the engine never made.
    bool bInSandboxesFolder = false;
    // "User" maps to a folder under the user's documents and is never wiped. "Unique" gets a fresh
    // GUID name under the sandboxes folder. A value starting with "..", starting with a separator
    // or starting with a drive is used as given and never wiped. Any other value names a sandbox
    // under the sandboxes folder.
    if (Value.Equals(FString(TEXT("User")), ESearchCase::IgnoreCase)) {
        FString Documents(FPlatformProcess::UserDir());
        Documents.ReplaceInline(TEXT("\\"), TEXT("/"));
        if (!Documents.EndsWith(TEXT("/"))) Documents += TEXT("/");
        SandboxDirectory = Documents + TEXT("My Games/") + TEXT("VT4/");
    } else if (Value.Equals(FString(TEXT("Unique")), ESearchCase::IgnoreCase)) {
        const FString Name = FGuid::NewGuid().ToString(EGuidFormats::Digits);
        SandboxDirectory = FPaths::ConvertToSandboxPath(RelativeRootDirectory, *Name);
        bInSandboxesFolder = true;
    } else if (Value.StartsWith(TEXT("..")) || First.IsEmpty() || FPaths::IsDrive(First)) {
        SandboxDirectory = Value;
    } else {
        SandboxDirectory = FPaths::ConvertToSandboxPath(RelativeRootDirectory, *Value);
        bInSandboxesFolder = true;
    }
    // Made full before the wipe check, so IsBelowSandboxesFolder compares two full paths.
    SandboxDirectory = FPaths::ConvertRelativePathToFull(SandboxDirectory);
    // A wipe needs all three conditions: it was asked for, the value named an engine sandbox, and
    // the collapsed path still lies below the sandboxes folder.
    if (bWipe && bInSandboxesFolder && SandboxLayerDetail::IsBelowSandboxesFolder(SandboxDirectory)) {
        RemoveDirectoryInner(SandboxDirectory, true);
    }
    // The "/" is added after the wipe. Path joining and the visitor's prefix test rely on it.
    if (!SandboxDirectory.EndsWith(TEXT("/"))) SandboxDirectory += TEXT("/");
    // Child processes get the resolved full path. In their Initialize it takes the absolute
    // branch, so a "Unique" sandbox is shared with them rather than replaced by a new GUID, and it
    // is not wiped again.
    FCommandLine::AddToSubprocessCommandline(*FString::Printf(TEXT("-sandbox=%s"), *SandboxDirectory));
    return true;
}

FString FSandboxFileLayer::ConvertToSandboxPath(const TCHAR* Filename) const {
    FString Standard(Filename);
    FPaths::MakeStandardFilename(Standard);
    // When the layer is inactive, or no sandbox is set, callers get the standardized name back
    // unchanged.
    if (!bSandboxActive || SandboxDirectory.IsEmpty()) return Standard;
    const FString Full = FPaths::ConvertRelativePathToFull(Standard);
    FString GameDir = FPaths::ConvertRelativePathToFull(FPaths::GameDir());
    if (!GameDir.EndsWith(TEXT("/"))) GameDir += TEXT("/");
    // The game directory is tested before the root, so a game directory inside the root keeps the
    // GGameName segment. For example, root "/R/" and game dir "/R/G/" map "/R/G/Saved/x" to the
    // sandbox plus the game name plus "Saved/x".
    if (Full.StartsWith(GameDir)) {
        return FPaths::Combine(*SandboxDirectory, GGameName, *Full.RightChop(GameDir.Len()));
    }
    if (Full.StartsWith(AbsoluteRootDirectory)) {
        return FPaths::Combine(*SandboxDirectory, *Full.RightChop(AbsoluteRootDirectory.Len()));
    }
    const FString First = SandboxLayerDetail::FirstComponent(Standard);
    // An absolute path outside the root is never redirected.
    if (First.IsEmpty() || FPaths::IsDrive(First)) return Standard;
    // Remaining relative names are joined to the process base directory, and any text equal to
    // RelativeRootDirectory is replaced by the sandbox directory.
    FString BaseDir(FPlatformProcess::BaseDir());
    FPaths::MakeStandardFilename(BaseDir);
    FString Joined = BaseDir;
    if (!Joined.EndsWith(TEXT("/"))) Joined += TEXT("/");
    Joined += Standard;
    if (!RelativeRootDirectory.IsEmpty()) Joined.ReplaceInline(*RelativeRootDirectory, *SandboxDirectory);
    return Joined;
}

// Cached on first use as the parent of the project file's directory, so "/P/Game/Game.uproject"
// gives "/P". A fatal error is raised if the project path has not been set yet.
const FString& FSandboxFileLayer::GetProjectParentDirectory() {
    if (ProjectParentDirectory.IsEmpty()) {
        const FString ProjectFile = FPaths::GetProjectFilePath();
        if (ProjectFile.IsEmpty()) {
            LowLevelFatalError("Runtime/SandboxFile/Private/IPlatformFileSandboxWrapper", 295,
                               u"SandboxFileWrapper tried to access project path before it was set.");
        }
        ProjectParentDirectory = FPaths::GetPath(FPaths::GetPath(FPaths::ConvertRelativePathToFull(ProjectFile)));
    }
    return ProjectParentDirectory;
}

// ---- Sandbox only ----

bool FSandboxFileLayer::CreateDirectory(const TCHAR* Directory) {
    // The operations in this group pass only the sandbox path, so they never touch the outside
    // tree.
    return LowerLevel->CreateDirectory(*ConvertToSandboxPath(Directory));
}
bool FSandboxFileLayer::DeleteDirectory(const TCHAR* Directory) {
    return LowerLevel->DeleteDirectory(*ConvertToSandboxPath(Directory));
}
bool FSandboxFileLayer::DeleteDirectoryRecursively(const TCHAR* Directory) {
    return LowerLevel->DeleteDirectoryRecursively(*ConvertToSandboxPath(Directory));
}
bool FSandboxFileLayer::CreateDirectoryTree(const TCHAR* Directory) {
    return LowerLevel->CreateDirectoryTree(*ConvertToSandboxPath(Directory));
}
IFileHandle* FSandboxFileLayer::OpenWrite(const TCHAR* Filename, bool bAppend, bool bAllowRead) {
    return LowerLevel->OpenWrite(*ConvertToSandboxPath(Filename), bAppend, bAllowRead);
}
FString FSandboxFileLayer::ConvertToAbsolutePathForWrite(const TCHAR* Filename) { return ConvertToSandboxPath(Filename); }

// ---- Sandbox first ----

bool FSandboxFileLayer::FileExists(const TCHAR* Filename) {
    // The outside path is checked only when the sandbox has no entry.
    return LowerLevel->FileExists(*ConvertToSandboxPath(Filename)) || LowerLevel->FileExists(Filename);
}
bool FSandboxFileLayer::DirectoryExists(const TCHAR* Directory) {
    return LowerLevel->DirectoryExists(*ConvertToSandboxPath(Directory)) || LowerLevel->DirectoryExists(Directory);
}
int64 FSandboxFileLayer::FileSize(const TCHAR* Filename) {
    const int64 Size = LowerLevel->FileSize(*ConvertToSandboxPath(Filename));
    // A negative size from the sandbox side counts as absent.
    return Size >= 0 ? Size : LowerLevel->FileSize(Filename);
}
IFileHandle* FSandboxFileLayer::OpenRead(const TCHAR* Filename, bool bAllowWrite) {
    if (IFileHandle* Handle = LowerLevel->OpenRead(*ConvertToSandboxPath(Filename), bAllowWrite)) return Handle;
    // The outside file is opened with bAllowWrite false, whatever the caller asked for.
    return LowerLevel->OpenRead(Filename, false);
}

// ---- Sandbox when present ----

FDateTime FSandboxFileLayer::GetTimeStamp(const TCHAR* Filename) {
    const FString Sandboxed = ConvertToSandboxPath(Filename);
    // The sandbox path is used when SandboxFileExists reports it, and otherwise the caller's own
    // path.
    return LowerLevel->GetTimeStamp(SandboxFileExists(Sandboxed) ? *Sandboxed : Filename);
}
FDateTime FSandboxFileLayer::GetAccessTimeStamp(const TCHAR* Filename) {
    const FString Sandboxed = ConvertToSandboxPath(Filename);
    return LowerLevel->GetAccessTimeStamp(SandboxFileExists(Sandboxed) ? *Sandboxed : Filename);
}
void FSandboxFileLayer::SetTimeStamp(const TCHAR* Filename, FDateTime DateTime) {
    const FString Sandboxed = ConvertToSandboxPath(Filename);
    LowerLevel->SetTimeStamp(SandboxFileExists(Sandboxed) ? *Sandboxed : Filename, DateTime);
}
FString FSandboxFileLayer::GetNameOnDisk(const TCHAR* Filename) {
    const FString Sandboxed = ConvertToSandboxPath(Filename);
    return LowerLevel->GetNameOnDisk(SandboxFileExists(Sandboxed) ? *Sandboxed : Filename);
}

// ---- Sandbox only when present ----

bool FSandboxFileLayer::DeleteFile(const TCHAR* Filename) {
    const FString Sandboxed = ConvertToSandboxPath(Filename);
    // A file that exists only outside is left alone, and the call still reports success.
    return SandboxFileExists(Sandboxed) ? LowerLevel->DeleteFile(*Sandboxed) : true;
}
bool FSandboxFileLayer::IsReadOnly(const TCHAR* Filename) {
    const FString Sandboxed = ConvertToSandboxPath(Filename);
    return SandboxFileExists(Sandboxed) && LowerLevel->IsReadOnly(*Sandboxed);
}
bool FSandboxFileLayer::SetReadOnly(const TCHAR* Filename, bool bNewReadOnlyValue) {
    const FString Sandboxed = ConvertToSandboxPath(Filename);
    return SandboxFileExists(Sandboxed) && LowerLevel->SetReadOnly(*Sandboxed, bNewReadOnlyValue);
}
bool FSandboxFileLayer::MoveFile(const TCHAR* To, const TCHAR* From) {
    const FString SandboxedFrom = ConvertToSandboxPath(From);
    // Both ends are mapped into the sandbox. The call fails when the source exists only outside.
    return SandboxFileExists(SandboxedFrom) && LowerLevel->MoveFile(*ConvertToSandboxPath(To), *SandboxedFrom);
}

// ---- Both sides ----

bool FSandboxFileLayer::CopyFile(const TCHAR* To, const TCHAR* From) {
    const FString SandboxedFrom = ConvertToSandboxPath(From);
    // The copy is always written into the sandbox. It reads from the sandbox copy when there is
    // one, and otherwise from the outside file.
    return LowerLevel->CopyFile(*ConvertToSandboxPath(To), SandboxFileExists(SandboxedFrom) ? *SandboxedFrom : From);
}

FString FSandboxFileLayer::ConvertToAbsolutePathForRead(const TCHAR* Filename) {
    const FString Sandboxed = ConvertToSandboxPath(Filename);
    // Either way the result is a full path.
    return SandboxFileExists(Sandboxed) ? Sandboxed : FPaths::ConvertRelativePathToFull(FString(Filename));
}

// A directory that is not redirected (sandbox off, or outside the root) is walked once: walking
// it as its own sandbox side too would report every entry twice.
bool FSandboxFileLayer::IterateDirectory(const TCHAR* Directory, FDirectoryVisitor& Visitor) {
    // The sandbox side is walked first so Merged records its names before the outside walk checks
    // them. Only the outside walk's result is returned.
    FSandboxDirectoryVisitor Merged(Visitor, *this);
    const FString Sandboxed = ConvertToSandboxPath(Directory);
    if (!FPaths::ConvertRelativePathToFull(Sandboxed).Equals(FPaths::ConvertRelativePathToFull(FString(Directory)),
                                                              ESearchCase::IgnoreCase)) {
        LowerLevel->IterateDirectory(*Sandboxed, Merged);
    }
    return LowerLevel->IterateDirectory(Directory, Merged);
}

bool FSandboxFileLayer::IterateDirectoryRecursively(const TCHAR* Directory, FDirectoryVisitor& Visitor) {
    FSandboxDirectoryVisitor Merged(Visitor, *this);
    const FString Sandboxed = ConvertToSandboxPath(Directory);
    if (!FPaths::ConvertRelativePathToFull(Sandboxed).Equals(FPaths::ConvertRelativePathToFull(FString(Directory)),
                                                              ESearchCase::IgnoreCase)) {
        LowerLevel->IterateDirectoryRecursively(*Sandboxed, Merged);
    }
    return LowerLevel->IterateDirectoryRecursively(Directory, Merged);
}

// ---- The wipe ----

void FSandboxFileLayer::CollectMatchingNames(TArray<FString>& Result, const FString& Wildcard, bool bFiles,
                                             bool bDirectories) {
    // Splits the wildcard into a directory and a name pattern, and lists only that one level.
    SandboxLayerDetail::FWildcardNameCollector Collector(Result, FPaths::GetCleanFilename(Wildcard), bFiles, bDirectories);
    LowerLevel->IterateDirectory(*FPaths::GetPath(Wildcard), Collector);
}

// With bTree false, a directory that is already gone counts as removed. With bTree true, files are
// cleared of read-only and deleted, subdirectories are removed recursively, and then the directory
// itself is removed. A failure clears the result but does not stop the remaining steps.
bool FSandboxFileLayer::RemoveDirectoryInner(const FString& Path, bool bTree) {
    if (!bTree) {
        if (LowerLevel->DeleteDirectory(*Path)) return true;
        return !LowerLevel->DirectoryExists(*Path);
    }
    const FString Separator = SandboxLayerDetail::EndsWithSeparator(Path) ? FString() : FString(TEXT("/"));
    const FString Wildcard = Path + Separator + TEXT("*");
    bool bResult = true;
    TArray<FString> Files;
    CollectMatchingNames(Files, Wildcard, true, false);
    for (const FString& File : Files) {
        const FString Full = Path + TEXT("/") + File;
        if (LowerLevel->FileExists(*Full)) {
            LowerLevel->SetReadOnly(*Full, false);
            bResult &= LowerLevel->DeleteFile(*Full);
        } else {
            // A name listed as a file that no longer exists as a file counts as a failure.
            bResult = false;
        }
    }
    TArray<FString> Directories;
    CollectMatchingNames(Directories, Wildcard, false, true);
    for (const FString& Sub : Directories) bResult &= RemoveDirectoryInner(Path + TEXT("/") + Sub, true);
    // The removal call comes first in the && expression, so the directory itself is still
    // attempted after an earlier failure.
    return RemoveDirectoryInner(Path, false) && bResult;
}
