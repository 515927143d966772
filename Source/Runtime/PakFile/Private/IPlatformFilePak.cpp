/*
 * Serves files out of mounted pak archives ahead of a lower platform file. Initialize finds .pak
 * files in three Paks folders, mounts each with a priority from its path, and binds the global
 * mount and unmount requests. Each FMountedPak checks its trailer and its SHA-1-hashed index,
 * files records by folder under its mount point, and opens one reader per thread; that reader is
 * wrapped in a signature-checking reader when signing is on. Queries copy the priority-sorted list
 * under a lock and take the first archive that holds the path, otherwise they fall through to the
 * lower level; deletes, moves and writes of archived files are refused.
 */
#include "IPlatformFilePak.h"

#include "GenericPlatform/GenericPlatformChunkInstall.h"
#include "HAL/FileManager.h"
#include "HAL/FileManagerGeneric.h"
#include "HAL/MemoryOps.h"
#include "HAL/PlatformMisc.h"
#include "HAL/PlatformTLS.h"
#include "Logging/LogMacros.h"
#include "Misc/CoreDelegates.h"
#include "Misc/CommandLine.h"
#include "Misc/CoreGlobals.h"
#include "Misc/Parse.h"
#include "Misc/Paths.h"
#include "Misc/SecureHash.h"
#include "PakEntryHandle.h"
#include "PakSignature.h"
#include "Serialization/AsyncIOSystemBase.h"
#include "Serialization/MemoryReader.h"
#include "SignedArchiveReader.h"

DEFINE_LOG_CATEGORY_STATIC(LogPakFile, Log, All);

namespace PakLayerDetail {

// Every index entry takes at least its name's count and a record of the oldest, smallest form.
constexpr int64 MinIndexEntryBytes = 4 + 48;

// Either switch name counts. A null command line counts as having no switch.
bool HasSignedSwitch(const TCHAR* CmdLine) {
    return CmdLine && (FParseHelpers::HasParam(CmdLine, TEXT("Signedpak")) || FParseHelpers::HasParam(CmdLine, TEXT("Signed")));
}

// The part of a path before its last "/" or "\".
FString PathBeforeLastSeparator(const FString& Path) {
    // Both separators are accepted. For example, "Maps/Level.umap" gives "Maps", and "Level.umap",
    // which has no separator, gives an empty string.
    const int32 Slash = Path.FindLastCharByPredicate([](TCHAR Char) { return Char == u'/' || Char == u'\\'; });
    return Slash == -1 ? FString() : Path.Left(Slash);
}

// A null path becomes an empty string before it is standardised, so lookups never receive null.
FString StandardFormOf(const TCHAR* Path) {
    FString Standard(Path ? Path : TEXT(""));
    FPaths::MakeStandardFilename(Standard);
    return Standard;
}

// Collects files with a "pak" extension, compared case-insensitively, and skips directories. A
// "pakchunk" archive is dropped when the platform's chunk installer reports its chunk as
// NotAvailable. It always returns true, so the walk continues.
class FPakFileVisitor : public FDirectoryVisitor {
public:
    explicit FPakFileVisitor(TArray<FString>& InFound) : Found(InFound) {}
    virtual bool Visit(const TCHAR* FilenameOrDirectory, bool bIsDirectory) override {
        if (bIsDirectory) return true;
        const FString Filename(FilenameOrDirectory);
        if (!FPaths::GetExtension(Filename).Equals(FString(TEXT("pak")), ESearchCase::IgnoreCase)) return true;
        const FString BaseName = FPaths::GetBaseFilename(Filename);
        if (BaseName.StartsWith(TEXT("pakchunk"))) {
            if (IPlatformChunkInstall* Installer = FPlatformMisc::GetPlatformChunkInstall()) {
                // The number after "pakchunk" up to the next "-" (or the end).
                uint32 ChunkId = 0;
                // Parsing starts after the 8-character "pakchunk" prefix and stops at "-" or at
                // the first non-digit. For example, "pakchunk12-Windows" gives 12, and a bare
                // "pakchunk" gives 0. With no installer, every pakchunk archive is kept.
                for (int32 Index = 8; Index < BaseName.Len() && BaseName[Index] != u'-'; ++Index) {
                    const TCHAR Char = BaseName[Index];
                    if (Char < u'0' || Char > u'9') break;
                    ChunkId = ChunkId * 10 + uint32(Char - u'0');
                }
                if (Installer->GetChunkLocation(ChunkId) == EChunkLocation::NotAvailable) return true;
            }
        }
        Found.Add(Filename);
        return true;
    }
    TArray<FString>& Found;
};

// Passes a walk's names on, dropping disk files already reported from an archive.
class FPakNameFilter : public FDirectoryVisitor {
public:
    // Target and Reported are held by reference and must outlive the filter.
    FPakNameFilter(FDirectoryVisitor& InTarget, TSet<FString>& InReported, FPakFileLayer& InLayer)
        : Target(InTarget), Reported(InReported), Layer(InLayer) {}
    virtual bool Visit(const TCHAR* FilenameOrDirectory, bool bIsDirectory) override {
        if (bIsDirectory) return Target.Visit(FilenameOrDirectory, true);
        const FString Name(FilenameOrDirectory);
        // Directories are always forwarded. A file name that is already reported is dropped. A
        // disk file that a mounted archive also holds is recorded the first time it passes, so any
        // later report of the same name is dropped.
        if (Reported.Contains(Name)) return true;
        if (Layer.FindInMountedPaks(FilenameOrDirectory)) Reported.Add(Name);
        return Target.Visit(FilenameOrDirectory, false);
    }
    FDirectoryVisitor& Target;
    TSet<FString>& Reported;
    FPakFileLayer& Layer;
};


} // namespace PakLayerDetail

// ---- FMountedPak ----

FMountedPak::FMountedPak(IPlatformFile* Inner, const TCHAR* InFilename, bool bInSigned)
    : Filename(InFilename), bSigned(bInSigned) {
    FArchive* Reader = GetReader(Inner);
    if (!Reader) return;
    // The timestamp comes from the lower file when one is given, otherwise from the file manager,
    // matching how CreateRawReader opens the file.
    ArchiveTime = Inner ? Inner->GetTimeStamp(InFilename) : GetFileManager().GetTimeStamp(InFilename);
    bIsValid = Open(*Reader);
}

FMountedPak::~FMountedPak() {
    // The worker reads through the first reader: it stops before any reader closes.
    delete Worker;
    Worker = nullptr;
    // The per-thread readers are owned here, and each one is deleted.
    for (auto& Pair : Readers) delete Pair.Value;
    Readers.Empty();
}

// Without a lower platform file, the global file manager opens the archive. Otherwise the handle
// is wrapped in an archive reader together with its size. A failed open returns null.
FArchive* FMountedPak::CreateRawReader(IPlatformFile* Inner) {
    if (!Inner) return GetFileManager().CreateFileReader(*Filename);
    IFileHandle* Handle = Inner->OpenRead(*Filename, false);
    if (!Handle) return nullptr;
    const int64 Size = Handle->Size();
    return new FArchiveFileReader(Handle, *Filename, Size);
}

FArchive* FMountedPak::WrapReader(FArchive* Reader) {
    // Readers are wrapped only when the archive was mounted signed or the command line carries a
    // signed switch. The worker is made once, from the first raw reader, with the built-in key,
    // and every later wrapper shares it.
    if (!bSigned && !PakLayerDetail::HasSignedSwitch(FCommandLine::IsInitialized() ? FCommandLine::Get() : nullptr)) {
        return Reader;
    }
    if (!Worker) Worker = new FChunkCacheWorker(Reader, FPakVerifyKey::GetBuiltIn());
    return new FSignedArchiveReader(Reader, Worker);
}

FArchive* FMountedPak::GetReader(IPlatformFile* Inner) {
    // Readers are keyed by thread id, so each thread seeks its own reader. The lookup and the
    // insert each take the lock, but the raw file is opened outside it.
    const uint32 ThreadId = FPlatformTLS::GetCurrentThreadId();
    {
        FScopeLock Lock(&ReadersLock);
        if (FArchive** Found = Readers.Find(ThreadId)) return *Found;
    }
    FArchive* Raw = CreateRawReader(Inner);
    if (!Raw) {
        FW_LOG(LogPakFile, Error, u"Unable to create pak \"%s\" handle", *Filename);
        return nullptr;
    }
    FScopeLock Lock(&ReadersLock);
    // The wrap happens under the lock because it may create the shared worker.
    FArchive* Reader = WrapReader(Raw);
    Readers.Add(ThreadId, Reader);
    return Reader;
}

bool FMountedPak::Open(FArchive& Reader) {
    // The trailer is the last SerializedSize bytes of what the reader reports as the total size.
    LogicalSize = Reader.TotalSize();
    if (LogicalSize < FPakTrailer::SerializedSize) {
        FW_LOG(LogPakFile, Error, u"Corrupted pak file (too short). %s", *Filename);
        return false;
    }
    Reader.Seek(LogicalSize - FPakTrailer::SerializedSize);
    Trailer.Serialize(Reader);
    if (!LoadIndex(Reader)) return false;
    // In a signed archive the trailer and index chunks must have passed their signatures.
    if (bSigned || Worker) {
        // The cast holds because WrapReader returns a signed reader in exactly the cases where
        // bSigned is set or a worker exists.
        if (static_cast<FSignedArchiveReader&>(Reader).TakeReadFailure()) {
            FW_LOG(LogPakFile, Error, u"Pak file has been tampered with. %s", *Filename);
            return false;
        }
    }
    if (Reader.IsError()) {
        FW_LOG(LogPakFile, Error, u"Unable to read pak file %s", *Filename);
        return false;
    }
    return true;
}

bool FMountedPak::LoadIndex(FArchive& Reader) {
    const int64 S = LogicalSize;
    // The check is written as IndexSize > S − IndexOffset so that offset + size cannot overflow.
    // For example, with S = 1000, offset 900 and size 150, 150 > 100 is rejected. The upper bound
    // keeps the size within int32 for the array.
    if (Trailer.IndexOffset < 0 || Trailer.IndexSize < 0 || Trailer.IndexSize > S - Trailer.IndexOffset ||
        Trailer.IndexSize > 0x7FFFFFFE) {
        FW_LOG(LogPakFile, Error, u"Corrupted index offset in pak file. %s", *Filename);
        return false;
    }
    TArray<uint8> IndexData;
    IndexData.AddUninitialized(int32(Trailer.IndexSize));
    Reader.Seek(Trailer.IndexOffset);
    Reader.Serialize(IndexData.GetData(), Trailer.IndexSize);
    uint8 Hash[20];
    // The whole index is hashed with SHA-1 and compared with the trailer's 20-byte hash before any
    // of it is parsed.
    FSHA1::HashBuffer(IndexData.GetData(), uint64(IndexData.Num()), Hash);
    if (FMemoryOps::Memcmp(Hash, Trailer.IndexHash, 20) != 0) {
        FW_LOG(LogPakFile, Error, u"Corrupted index in pak file (CRC mismatch). %s", *Filename);
        return false;
    }
    FMemoryReader Index(IndexData);
    Index << MountPoint;
    int32 NumEntries = 0;
    Index << NumEntries;
    // A negative count is treated as an empty index.
    if (NumEntries < 0) NumEntries = 0;
    if (!MountPoint.IsEmpty() && !MountPoint.EndsWith(TEXT("/"))) MountPoint += TEXT("/");
    // Records are filed by pointer, so the array must never move: its capacity is fixed first,
    // and no index can hold more entries than its bytes allow.
    const int64 MaxEntries = Trailer.IndexSize / PakLayerDetail::MinIndexEntryBytes;
    // For example, an IndexSize of 520 allows at most 520 / 52 = 10 entries, so a larger count is
    // rejected before any memory is reserved.
    if (int64(NumEntries) > MaxEntries) {
        FW_LOG(LogPakFile, Error, u"Corrupted index in pak file (entry count). %s", *Filename);
        return false;
    }
    // Reserving NumEntries up front means Add never reallocates. The Records.Last() address filed
    // in the folder index therefore stays valid.
    Records.Empty(NumEntries);
    StoredNames.Empty(NumEntries);
    for (int32 Entry = 0; Entry < NumEntries; ++Entry) {
        FString StoredName;
        Index << StoredName;
        FPakFileRecord Record;
        Record.Serialize(Index, Trailer.Version);
        // A short or malformed entry sets the memory reader's error flag, and loading stops at
        // that entry.
        if (Index.IsError()) {
            FW_LOG(LogPakFile, Error, u"Corrupted index in pak file (unreadable entry). %s", *Filename);
            return false;
        }
        Records.Add(std::move(Record));
        StoredNames.Add(StoredName);
        // StoredNames runs parallel to Records, so FindRecord can recover a name from a record's
        // position.
        AddToFolderIndex(StoredName, &Records.Last());
    }
    return true;
}

// The folder key is the stored name's directory with a trailing "/", or "" for names at the root.
// When a folder is new, each ancestor gets a key too. With an empty mount point, "a/b/c.txt" files
// under "a/b/" and adds "a/". Chopping "a" then finds no slash, so the key becomes the mount point
// and the loop ends.
void FMountedPak::AddToFolderIndex(const FString& StoredName, FPakFileRecord* Record) {
    FString Directory = PakLayerDetail::PathBeforeLastSeparator(StoredName);
    if (!Directory.IsEmpty()) Directory += TEXT("/");
    if (FPakFolder* Folder = FolderIndex.Find(Directory)) {
        Folder->Add(StoredName, Record);
        return;
    }
    FolderIndex.FindOrAdd(Directory).Add(StoredName, Record);
    // Every ancestor gets a (possibly empty) folder, so listings find the way down.
    while (!Directory.Equals(MountPoint, ESearchCase::IgnoreCase)) {
        Directory = Directory.LeftChop(1);
        int32 Slash = -1;
        if (!Directory.FindLastChar(u'/', Slash)) {
            Directory = MountPoint;
            continue;
        }
        Directory = Directory.Left(Slash) + TEXT("/");
        if (!FolderIndex.Contains(Directory)) FolderIndex.Add(Directory, FPakFolder());
    }
}

// The directory gets a trailing "/", must start with the mount point, and is looked up by the part
// after it.
const FPakFolder* FMountedPak::FindFolder(const FString& Directory) const {
    FString Path = Directory;
    if (!Path.EndsWith(TEXT("/"))) Path += TEXT("/");
    if (!Path.StartsWith(MountPoint)) return nullptr;
    return FolderIndex.Find(Path.RightChop(MountPoint.Len()));
}

// Example: with mount point "../Game/", the path "../Game/Maps/L.umap" gives the relative name
// "Maps/L.umap" and the folder key "Maps/". The record is then found in that folder by its
// relative name.
const FPakFileRecord* FMountedPak::FindRecord(const FString& FullPath, const FString** OutStoredName) const {
    if (!FullPath.StartsWith(MountPoint)) return nullptr;
    const FString Relative = FullPath.RightChop(MountPoint.Len());
    FString FolderKey = PakLayerDetail::PathBeforeLastSeparator(Relative);
    if (!FolderKey.IsEmpty()) FolderKey += TEXT("/");
    const FPakFolder* Folder = FolderIndex.Find(FolderKey);
    if (!Folder) return nullptr;
    FPakFileRecord* const* Found = Folder->Find(Relative);
    if (!Found) return nullptr;
    // The pointer difference from the start of Records gives the entry's index into the parallel
    // StoredNames array.
    if (OutStoredName) *OutStoredName = &StoredNames[int32(*Found - Records.GetData())];
    return *Found;
}

void FMountedPak::FindFilesAtPath(TSet<FString>& OutFiles, const TCHAR* Directory, bool bIncludeFiles,
                                  bool bIncludeDirectories, bool bRecursive) const {
    FString Dir(Directory);
    if (!Dir.EndsWith(TEXT("/"))) Dir += TEXT("/");
    // Listing proceeds only when the directory and the mount point lie one inside the other.
    if (!Dir.StartsWith(MountPoint) && !MountPoint.StartsWith(Dir)) return;
    TSet<FString> Directories;
    for (const auto& FolderPair : FolderIndex) {
        const FString Full = MountPoint + FolderPair.Key;
        if (!Full.StartsWith(Dir)) continue;
        // A recursive listing takes the files of every folder under Dir. It takes every such
        // folder's path except Dir itself.
        if (bRecursive) {
            if (bIncludeFiles) {
                for (const auto& File : FolderPair.Value) OutFiles.Add(MountPoint + File.Key);
            }
            if (bIncludeDirectories && !Full.Equals(Dir, ESearchCase::IgnoreCase)) Directories.Add(Full);
            continue;
        }
        const int32 N = Dir.Len();
        int32 SubSlash = -1;
        // Non-recursive listing: a deeper folder contributes only its first level below Dir. For
        // Dir "../Game/" and folder "../Game/Maps/Sub/", the first "/" after Dir ends "Maps", so
        // "../Game/Maps/" is added.
        for (int32 Index = N + 1; Index < Full.Len(); ++Index) {
            if (Full[Index] == u'/') {
                SubSlash = Index;
                break;
            }
        }
        if (Full.Len() > N && SubSlash != -1) {
            if (bIncludeDirectories) Directories.Add(Full.Left(SubSlash + 1));
        } else if (Full.Len() <= N || SubSlash == -1) {
            // Full is Dir itself (a folder one level down always has its "/" at the end).
            if (Full.Equals(Dir, ESearchCase::IgnoreCase) && bIncludeFiles) {
                for (const auto& File : FolderPair.Value) OutFiles.Add(MountPoint + File.Key);
            }
        }
    }
    // Directory names keep their trailing "/", which IterateDirectory uses to tell them from
    // files.
    for (const FString& Found : Directories) OutFiles.Add(Found);
}

void FMountedPak::SetMountPoint(const TCHAR* NewMountPoint) {
    MountPoint = NewMountPoint;
    // A non-empty mount point gets a trailing "/", the same form LoadIndex gives it.
    if (!MountPoint.IsEmpty() && !MountPoint.EndsWith(TEXT("/"))) MountPoint += TEXT("/");
}

// ---- FPakFileLayer ----

FPakFileLayer::FPakFileLayer() = default;

FPakFileLayer::~FPakFileLayer() {
    // The requests are unbound only if Initialize bound them, since their lambdas capture this
    // layer.
    if (bBoundMountRequests) {
        GPakMountRequest.Unbind();
        GPakUnmountRequest.Unbind();
    }
    // Requests in flight may hold handles of archive files.
    if (!FAsyncIOSystemBase::IsShutDown()) {
        if (FIOSystem* IO = FAsyncIOSystemBase::Get()) IO->BlockUntilIdleAndFlushHandles();
    }
    FScopeLock Lock(&PakListLock);
    // Archives are deleted under the list lock, after pending I/O is flushed.
    for (FPakListEntry& Entry : MountedPaks) delete Entry.Pak;
    MountedPaks.Empty();
}

FPakFileLayer& FPakFileLayer::Get() {
    // The single layer is a function-local static, created on its first call.
    static FPakFileLayer Layer;
    return Layer;
}

void FPakFileLayer::GetPakFolders(const TCHAR* CmdLine, TArray<FString>& OutPakFolders) {
    // The folders, in order: game content, saved, and engine content, each with "Paks/" appended.
    OutPakFolders.Add(FString::Printf(TEXT("%sPaks/"), *FPaths::GameContentDir()));
    OutPakFolders.Add(FString::Printf(TEXT("%sPaks/"), *FPaths::GameSavedDir()));
    OutPakFolders.Add(FString::Printf(TEXT("%sPaks/"), *FPaths::EngineContentDir()));
}

void FPakFileLayer::FindPakFilesInFolders(IPlatformFile* Inner, const TArray<FString>& Folders, TArray<FString>& OutPakFiles) {
    // Without a lower level, nothing is found.
    if (!Inner) return;
    PakLayerDetail::FPakFileVisitor Visitor(OutPakFiles);
    for (const FString& Folder : Folders) Inner->IterateDirectoryRecursively(*Folder, Visitor);
}

uint32 FPakFileLayer::GetStartupPriority(const FString& PakFilename) {
    // The checks run in this order because the first prefix lies inside game content. A game-named
    // pak there gets 4, other game content 3, engine content 2, saved 1, anything else 0.
    const FString GamePaksPrefix = FString::Printf(TEXT("%sPaks/%s-"), *FPaths::GameContentDir(), GGameName);
    if (PakFilename.StartsWith(GamePaksPrefix)) return 4;
    if (PakFilename.StartsWith(FPaths::GameContentDir())) return 3;
    if (PakFilename.StartsWith(FPaths::EngineContentDir())) return 2;
    if (PakFilename.StartsWith(FPaths::GameSavedDir())) return 1;
    return 0;
}

bool FPakFileLayer::ShouldBeUsed(IPlatformFile* Inner, const TCHAR* CmdLine) const {
    const TCHAR* Text = CmdLine ? CmdLine : TEXT("");
    // "Pak" or a signed switch forces use even alongside "NoPak". Otherwise the layer is used only
    // when some pak file exists in the folders.
    if (FParseHelpers::HasParam(Text, TEXT("Pak")) || PakLayerDetail::HasSignedSwitch(Text)) return true;
    if (FParseHelpers::HasParam(Text, TEXT("NoPak"))) return false;
    TArray<FString> Folders;
    GetPakFolders(Text, Folders);
    TArray<FString> Found;
    FindPakFilesInFolders(Inner, Folders, Found);
    return Found.Num() > 0;
}

bool FPakFileLayer::Initialize(IPlatformFile* Inner, const TCHAR* CmdLine) {
    LowerLevel = Inner;
    const TCHAR* Text = CmdLine ? CmdLine : TEXT("");
    // Signing is on when either switch is present or a valid built-in key exists. Every archive
    // mounted afterwards inherits this setting.
    bSigned = PakLayerDetail::HasSignedSwitch(Text) || FPakVerifyKey::GetBuiltIn().IsValid();
    TArray<FString> Folders;
    GetPakFolders(Text, Folders);
    TArray<FString> Found;
    FindPakFilesInFolders(Inner, Folders, Found);
    // Archives are mounted in case-insensitive name order. Because Mount sorts stably, archives of
    // equal priority keep this order.
    Found.Sort([](const FString& A, const FString& B) { return A.Compare(B, ESearchCase::IgnoreCase) < 0; });
    for (const FString& PakFilename : Found) Mount(*PakFilename, GetStartupPriority(PakFilename));
    GPakMountRequest.BindLambda([this](const FString& PakFilename, uint32 Order) { return Mount(*PakFilename, Order); });
    GPakUnmountRequest.BindLambda([this](const FString& PakFilename) { return Unmount(*PakFilename); });
    bBoundMountRequests = true;
    // Without a lower level every Mount fails, so the result reports only whether one was given.
    return LowerLevel != nullptr;
}

bool FPakFileLayer::Mount(const TCHAR* PakFilename, uint32 PakOrder, const TCHAR* InPath) {
    if (!LowerLevel) return false;
    // The probe open confirms the file exists before the archive's trailer and index are loaded.
    IFileHandle* Probe = LowerLevel->OpenRead(PakFilename, false);
    if (!Probe) return false;
    delete Probe;
    FMountedPak* Pak = new FMountedPak(LowerLevel, PakFilename, bSigned);
    if (!Pak->IsValid()) {
        delete Pak;
        return false;
    }
    if (InPath) Pak->SetMountPoint(InPath);
    // An archive whose name ends in "_P.pak" is raised by 100. For example, startup priority 4
    // becomes 104, placing it ahead of all standard archives.
    if (FString(PakFilename).EndsWith(TEXT("_P.pak"))) PakOrder += 100;
    FScopeLock Lock(&PakListLock);
    FPakListEntry Entry;
    Entry.Priority = PakOrder;
    Entry.Pak = Pak;
    MountedPaks.Add(Entry);
    // The list is kept in descending priority. Lookups take the first match, so a higher priority
    // wins, and ties go to the archive mounted earlier.
    MountedPaks.StableSort([](const FPakListEntry& A, const FPakListEntry& B) { return A.Priority > B.Priority; });
    return true;
}

bool FPakFileLayer::Unmount(const TCHAR* PakFilename) {
    FScopeLock Lock(&PakListLock);
    for (int32 Index = 0; Index < MountedPaks.Num(); ++Index) {
        // The first case-insensitive name match is deleted and removed under the lock. A name not
        // mounted returns false.
        if (MountedPaks[Index].Pak->GetFilename().Equals(FString(PakFilename), ESearchCase::IgnoreCase)) {
            delete MountedPaks[Index].Pak;
            MountedPaks.RemoveAt(Index);
            MountedPaks.Shrink();
            return true;
        }
    }
    return false;
}

void FPakFileLayer::CopyMountedPaks(TArray<FPakListEntry>& Out) {
    FScopeLock Lock(&PakListLock);
    // Callers work on a copy so they do not hold the lock while searching.
    Out = MountedPaks;
}

TArray<FMountedPak*> FPakFileLayer::GetMountedPaks() {
    TArray<FPakListEntry> Paks;
    CopyMountedPaks(Paks);
    TArray<FMountedPak*> Out;
    for (const FPakListEntry& Entry : Paks) Out.Add(Entry.Pak);
    return Out;
}

// The name is standardised once, then the archives are searched in priority order. OutPak and
// OutStoredName are optional, and they are written only on a match.
const FPakFileRecord* FPakFileLayer::FindInMountedPaks(const TCHAR* Filename, FMountedPak** OutPak,
                                                       const FString** OutStoredName) {
    TArray<FPakListEntry> Paks;
    CopyMountedPaks(Paks);
    if (Paks.Num() == 0) return nullptr;
    const FString Standard = PakLayerDetail::StandardFormOf(Filename);
    for (const FPakListEntry& Entry : Paks) {
        if (const FPakFileRecord* Record = Entry.Pak->FindRecord(Standard, OutStoredName)) {
            if (OutPak) *OutPak = Entry.Pak;
            return Record;
        }
    }
    return nullptr;
}

bool FPakFileLayer::HasDirectory(const TCHAR* Directory) {
    TArray<FPakListEntry> Paks;
    CopyMountedPaks(Paks);
    if (Paks.Num() == 0) return false;
    const FString Standard = PakLayerDetail::StandardFormOf(Directory);
    for (const FPakListEntry& Entry : Paks) {
        if (Entry.Pak->FindFolder(Standard)) return true;
    }
    return false;
}

IFileHandle* FPakFileLayer::CreateEntryHandle(FMountedPak& Pak, const FPakFileRecord& Record) {
    // The entry handle reads through the calling thread's reader and returns null if none can be
    // opened.
    FArchive* Reader = Pak.GetReader(LowerLevel);
    return Reader ? new FPakEntryHandle(Pak, Record, *Reader) : nullptr;
}

bool FPakFileLayer::FileExists(const TCHAR* Filename) {
    return FindInMountedPaks(Filename) || (LowerLevel && LowerLevel->FileExists(Filename));
}

int64 FPakFileLayer::FileSize(const TCHAR* Filename) {
    FMountedPak* Pak = nullptr;
    if (const FPakFileRecord* Record = FindInMountedPaks(Filename, &Pak)) {
        // The size a handle serves: archives before block support return compressed files as
        // stored, so their size is the stored one.
        const bool bInflated = Record->CompressionMethod != 0 && Pak->GetVersion() >= PakVersion_CompressionBlocks;
        return bInflated ? Record->UncompressedSize : Record->Size;
    }
    return LowerLevel ? LowerLevel->FileSize(Filename) : -1;
}

bool FPakFileLayer::DeleteFile(const TCHAR* Filename) {
    // Archived files cannot be deleted, moved or opened for writing. SetReadOnly on one reports
    // success only when asked to make it read-only.
    if (FindInMountedPaks(Filename)) return false;
    return LowerLevel && LowerLevel->DeleteFile(Filename);
}

bool FPakFileLayer::IsReadOnly(const TCHAR* Filename) {
    if (FindInMountedPaks(Filename)) return true;
    return LowerLevel && LowerLevel->IsReadOnly(Filename);
}

bool FPakFileLayer::MoveFile(const TCHAR* To, const TCHAR* From) {
    if (FindInMountedPaks(From)) return false;
    return LowerLevel && LowerLevel->MoveFile(To, From);
}

bool FPakFileLayer::SetReadOnly(const TCHAR* Filename, bool bNewReadOnlyValue) {
    if (FindInMountedPaks(Filename)) return bNewReadOnlyValue;
    return LowerLevel && LowerLevel->SetReadOnly(Filename, bNewReadOnlyValue);
}

FDateTime FPakFileLayer::GetTimeStamp(const TCHAR* Filename) {
    FMountedPak* Pak = nullptr;
    // Both the modification and access times of an archived file are the archive's own timestamp.
    if (FindInMountedPaks(Filename, &Pak)) return Pak->GetArchiveTime();
    return LowerLevel ? LowerLevel->GetTimeStamp(Filename) : FDateTime();
}

void FPakFileLayer::SetTimeStamp(const TCHAR* Filename, FDateTime DateTime) {
    if (FindInMountedPaks(Filename)) return;
    if (LowerLevel) LowerLevel->SetTimeStamp(Filename, DateTime);
}

FDateTime FPakFileLayer::GetAccessTimeStamp(const TCHAR* Filename) {
    FMountedPak* Pak = nullptr;
    if (FindInMountedPaks(Filename, &Pak)) return Pak->GetArchiveTime();
    return LowerLevel ? LowerLevel->GetAccessTimeStamp(Filename) : FDateTime();
}

FString FPakFileLayer::GetNameOnDisk(const TCHAR* Filename) {
    const FString* StoredName = nullptr;
    // An archived file reports its name as stored in the index.
    if (FindInMountedPaks(Filename, nullptr, &StoredName)) return *StoredName;
    return LowerLevel ? LowerLevel->GetNameOnDisk(Filename) : FString(Filename);
}

IFileHandle* FPakFileLayer::OpenRead(const TCHAR* Filename, bool bAllowWrite) {
    FMountedPak* Pak = nullptr;
    if (const FPakFileRecord* Record = FindInMountedPaks(Filename, &Pak)) return CreateEntryHandle(*Pak, *Record);
    // Signed mode serves only what the archives hold.
    if (bSigned || !LowerLevel) return nullptr;
    return LowerLevel->OpenRead(Filename, bAllowWrite);
}

IFileHandle* FPakFileLayer::OpenWrite(const TCHAR* Filename, bool bAppend, bool bAllowRead) {
    if (FindInMountedPaks(Filename)) return nullptr;
    return LowerLevel ? LowerLevel->OpenWrite(Filename, bAppend, bAllowRead) : nullptr;
}

bool FPakFileLayer::DirectoryExists(const TCHAR* Directory) {
    return HasDirectory(Directory) || (LowerLevel && LowerLevel->DirectoryExists(Directory));
}

bool FPakFileLayer::CreateDirectory(const TCHAR* Directory) { return LowerLevel && LowerLevel->CreateDirectory(Directory); }

bool FPakFileLayer::DeleteDirectory(const TCHAR* Directory) {
    // A directory present in any archive cannot be deleted, even when it also exists on disk.
    if (HasDirectory(Directory)) return false;
    return LowerLevel && LowerLevel->DeleteDirectory(Directory);
}

// Archive names are reported first, in priority order, each once, with directories passed without
// their trailing "/". If the visitor returns false, the walk stops and false is returned. The disk
// listing follows, filtered when anything was reported.
bool FPakFileLayer::IterateDirectory(const TCHAR* Directory, FDirectoryVisitor& Visitor) {
    TArray<FPakListEntry> Paks;
    CopyMountedPaks(Paks);
    const FString Standard = PakLayerDetail::StandardFormOf(Directory);
    TSet<FString> Reported;
    for (const FPakListEntry& Entry : Paks) {
        TSet<FString> Names;
        Entry.Pak->FindFilesAtPath(Names, *Standard, true, true, false);
        for (const FString& Name : Names) {
            if (Reported.Contains(Name)) continue;
            const bool bIsDirectory = !Name.IsEmpty() && Name.EndsWith(TEXT("/"));
            const FString Reportable = bIsDirectory ? Name.LeftChop(1) : Name;
            Reported.Add(Name);
            if (!Visitor.Visit(*Reportable, bIsDirectory)) return false;
        }
    }
    // When the directory is not on disk, the archive listing alone counts as success.
    if (!LowerLevel || !LowerLevel->DirectoryExists(*Standard)) return true;
    if (Reported.Num() == 0) return LowerLevel->IterateDirectory(*Standard, Visitor);
    PakLayerDetail::FPakNameFilter Filter(Visitor, Reported, *this);
    return LowerLevel->IterateDirectory(*Standard, Filter);
}

bool FPakFileLayer::IterateDirectoryRecursively(const TCHAR* Directory, FDirectoryVisitor& Visitor) {
    // Reported starts empty, and the filter records disk names that the archives also hold,
    // dropping any later repeats.
    TSet<FString> Reported;
    PakLayerDetail::FPakNameFilter Filter(Visitor, Reported, *this);
    return IPlatformFile::IterateDirectoryRecursively(Directory, Filter);
}

bool FPakFileLayer::DeleteDirectoryRecursively(const TCHAR* Directory) {
    if (HasDirectory(Directory)) return false;
    return LowerLevel && LowerLevel->DeleteDirectoryRecursively(Directory);
}

bool FPakFileLayer::CreateDirectoryTree(const TCHAR* Directory) {
    return LowerLevel && LowerLevel->CreateDirectoryTree(Directory);
}

bool FPakFileLayer::CopyFile(const TCHAR* To, const TCHAR* From) {
    FMountedPak* Pak = nullptr;
    const FPakFileRecord* Record = FindInMountedPaks(From, &Pak);
    if (!Record) return LowerLevel && LowerLevel->CopyFile(To, From);
    // An archived source is copied in 64 KiB pieces through an entry handle into a lower-level
    // write handle. For example, 150000 bytes go as 65536, 65536 and 18928. Copying stops at the
    // first failed read or write, and both handles are deleted on every path.
    IFileHandle* Destination = LowerLevel ? LowerLevel->OpenWrite(To, false, false) : nullptr;
    IFileHandle* Source = CreateEntryHandle(*Pak, *Record);
    bool bCopied = Destination && Source;
    if (bCopied) {
        constexpr int64 PieceSize = 65536;
        TArray<uint8> Buffer;
        Buffer.AddUninitialized(int32(PieceSize));
        for (int64 Left = Source->Size(); Left > 0 && bCopied;) {
            const int64 Piece = Left < PieceSize ? Left : PieceSize;
            bCopied = Source->Read(Buffer.GetData(), Piece) && Destination->Write(Buffer.GetData(), Piece);
            Left -= Piece;
        }
    }
    delete Source;
    delete Destination;
    return bCopied;
}

FString FPakFileLayer::ConvertToAbsolutePathForRead(const TCHAR* Filename) {
    FMountedPak* Pak = nullptr;
    if (FindInMountedPaks(Filename, &Pak)) {
        // The label is "Pak: <archive>/<name below the mount point>". For example, "X.pak" mounted
        // at "../Game/" turns "../Game/Maps/L.umap" into "Pak: X.pak/Maps/L.umap".
        const FString Relative = PakLayerDetail::StandardFormOf(Filename).RightChop(Pak->GetMountPoint().Len());
        return FString::Printf(TEXT("Pak: %s/%s"), *Pak->GetFilename(), *Relative);
    }
    return LowerLevel ? LowerLevel->ConvertToAbsolutePathForRead(Filename) : IPlatformFile::ConvertToAbsolutePathForRead(Filename);
}

FString FPakFileLayer::ConvertToAbsolutePathForWrite(const TCHAR* Filename) {
    FMountedPak* Pak = nullptr;
    // An archived file gets the same read-style label as its write path.
    if (FindInMountedPaks(Filename, &Pak)) return ConvertToAbsolutePathForRead(Filename);
    return LowerLevel ? LowerLevel->ConvertToAbsolutePathForWrite(Filename) : IPlatformFile::ConvertToAbsolutePathForWrite(Filename);
}
