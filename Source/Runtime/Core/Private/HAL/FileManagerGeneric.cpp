// The generic file manager and its file archives.
#include "HAL/FileManagerGeneric.h"

#include "Containers/Array.h"
#include "GenericPlatform/GenericPlatformFile.h"
#include "HAL/MemoryOps.h"
#include "HAL/PlatformFilemanager.h"
#include "HAL/PlatformProcess.h"
#include "Logging/LogMacros.h"
#include "Misc/Paths.h"
#include "Misc/SecureHash.h"

// Used for the signed-file and bad-buffer-count warnings below.
DEFINE_LOG_CATEGORY_STATIC(LogFileManager, Log, All);

namespace {

// The source location the two fatal opening errors name, as crash reports have always shown.
constexpr const char* GFileManagerSource = "Runtime/Core/Private/HAL/FileManagerGeneric";
constexpr int GReadFailureLine = 48;
constexpr int GWriteFailureLine = 109;

// Copies with progress move this much per step and report whole percentages.
constexpr int64 GProgressCopyChunk = 32768;

// Delete and move are tried once more after this long: another program (a virus scanner, an
// indexer) often holds a file for a moment.
constexpr float GRetryDelaySeconds = 0.5f;

// The engine's root directory, ending in "/".
FString RootDirForRelativePaths() { return FPaths::RootDir(); }

// Only the returned bool matters: a null output asks whether a hash is known for the file, without
// wanting the hash.
bool IsSignedFile(const TCHAR* Filename) { return FSHA1::GetFileSHAHash(Filename, nullptr); }

// Collects the bare names, with no directory, of the entries of the wanted kinds whose names match
// the wildcard, ignoring case. It holds Result and Wildcard by reference, so both must outlive it.
// Returning true from Visit keeps the iteration going.
class FFindFilesVisitor : public FDirectoryVisitor {
public:
    FFindFilesVisitor(TArray<FString>& InResult, const FString& InWildcard, bool bInFiles, bool bInDirectories)
        : Result(InResult), Wildcard(InWildcard), bFiles(bInFiles), bDirectories(bInDirectories) {}

    virtual bool Visit(const TCHAR* FilenameOrDirectory, bool bIsDirectory) override {
        if ((bIsDirectory && bDirectories) || (!bIsDirectory && bFiles)) {
            FString CleanName = FPaths::GetCleanFilename(FString(FilenameOrDirectory));
            if (CleanName.MatchesWildcard(Wildcard, ESearchCase::IgnoreCase)) Result.Add(std::move(CleanName));
        }
        return true;
    }

private:
    TArray<FString>& Result;
    const FString& Wildcard;
    bool bFiles;
    bool bDirectories;
};

} // namespace

// A function-local static, so it is built on the first call and lives until exit.
IFileManager& GetFileManager() {
    static FFileManagerGeneric FileManager;
    return FileManager;
}

// ---- FFileManagerGeneric ----

IPlatformFile& FFileManagerGeneric::GetLowLevel() { return FPlatformFileManager::Get().GetPlatformFile(); }

void FFileManagerGeneric::SetSandboxEnabled(bool bInEnabled) { GetLowLevel().SetSandboxEnabled(bInEnabled); }

bool FFileManagerGeneric::IsSandboxEnabled() const { return GetLowLevel().IsSandboxEnabled(); }

// FILEREAD_AllowWrite lets others keep writing the file. With FILEREAD_NoFail an open failure is
// fatal; otherwise the caller gets null. The reader owns the handle and deletes it on Close.
FArchive* FFileManagerGeneric::CreateFileReader(const TCHAR* Filename, uint32 ReadFlags) {
    IFileHandle* Handle = GetLowLevel().OpenRead(Filename, (ReadFlags & FILEREAD_AllowWrite) != 0);
    if (!Handle) {
        if (ReadFlags & FILEREAD_NoFail) {
            LowLevelFatalError(GFileManagerSource, GReadFailureLine, u"Failed to read file: %s", Filename);
        }
        return nullptr;
    }
    // The size is read once here, so the reader never sees bytes added to the file later.
    return new FArchiveFileReader(Handle, Filename, Handle->Size());
}

FArchive* FFileManagerGeneric::CreateFileWriter(const TCHAR* Filename, uint32 WriteFlags) {
    // FileSize gives -1 for a missing file, so a signed name that does not exist yet is written
    // normally.
    if (IsSignedFile(Filename) && FileSize(Filename) != -1) {
        // Signed files are never overwritten. The writer's error flags every write as lost.
        FW_LOG(LogFileManager, Warning, u"%s is a signed file and is not written", Filename);
        return new FArchiveFileWriterDummy();
    }
    // Parents are created first. A failure here is not checked; it surfaces as a failed OpenWrite.
    MakeDirectory(*FPaths::GetPath(FString(Filename)), true);
    if (WriteFlags & FILEWRITE_EvenIfReadOnly) GetLowLevel().SetReadOnly(Filename, false);

    IFileHandle* Handle = nullptr;
    // With FILEWRITE_NoReplaceExisting and an existing file, no handle is opened, and the call
    // takes the failure path below, which is fatal under FILEWRITE_NoFail.
    if (!(WriteFlags & FILEWRITE_NoReplaceExisting) || FileSize(Filename) == -1) {
        Handle = GetLowLevel().OpenWrite(Filename, (WriteFlags & FILEWRITE_Append) != 0,
                                         (WriteFlags & FILEWRITE_AllowRead) != 0);
    }
    if (!Handle) {
        if (WriteFlags & FILEWRITE_NoFail) {
            LowLevelFatalError(GFileManagerSource, GWriteFailureLine, u"Failed to create file: %s", Filename);
        }
        return nullptr;
    }
    // The writer's position starts at the handle's current position, so appended writes count on
    // from where the handle opened.
    return new FArchiveFileWriter(Handle, Filename, Handle->Tell());
}

bool FFileManagerGeneric::IsReadOnly(const TCHAR* Filename) { return GetLowLevel().IsReadOnly(Filename); }

bool FFileManagerGeneric::Delete(const TCHAR* Filename, bool RequireExists, bool EvenReadOnly, bool Quiet) {
    // Signed files are refused before anything else, even if RequireExists is false.
    if (IsSignedFile(Filename)) return false;
    IPlatformFile& Files = GetLowLevel();
    // A missing file counts as deleted unless the caller requires it to exist.
    if (!Files.FileExists(Filename)) return !RequireExists;
    if (EvenReadOnly) Files.SetReadOnly(Filename, false);
    return Files.DeleteFile(Filename);
}

// Copying goes either through the chunked progress path or through one low-level CopyFile. In both
// cases the read-only bit of Src is applied to Dest afterward when Attributes is set.
uint32 FFileManagerGeneric::Copy(const TCHAR* Dest, const TCHAR* Src, bool Replace, bool EvenIfReadOnly,
                                 bool Attributes, FCopyProgress* Progress) {
    // Both paths are made absolute and compared ignoring case, so "Saved/a.txt" and its full form
    // count as the same file, and the copy fails before it can touch the source.
    if (FPaths::ConvertRelativePathToFull(FString(Dest))
            .Equals(FPaths::ConvertRelativePathToFull(FString(Src)), ESearchCase::IgnoreCase)) {
        return COPY_Fail;
    }
    IPlatformFile& Files = GetLowLevel();
    if (Progress) {
        const uint32 Result = CopyWithProgress(Dest, Src, Replace, EvenIfReadOnly, Progress);
        if (Result != COPY_OK) return Result;
    } else {
        // A destination that already exists and may not be replaced fails the copy before anything
        // is changed.
        if (!Replace && Files.FileSize(Dest) != -1) return COPY_Fail;
        if (EvenIfReadOnly) Files.SetReadOnly(Dest, false);
        MakeDirectory(*FPaths::GetPath(FString(Dest)), true);
        if (!Files.CopyFile(Dest, Src)) return COPY_Fail;
    }
    if (Attributes) Files.SetReadOnly(Dest, Files.IsReadOnly(Src));
    return COPY_OK;
}

// Polls Progress at 0, at each new whole percent and at 1, and any false poll cancels the copy.
// For example, a 100000-byte file in 32768-byte chunks reads at offsets 0, 32768, 65536 and 98304.
// After each chunk it computes 0, 32, 65 and 98 percent from the chunk's offset, so it polls at
// 0.32, 0.65 and 0.98, then at 1.0.
uint32 FFileManagerGeneric::CopyWithProgress(const TCHAR* Dest, const TCHAR* Src, bool Replace, bool EvenIfReadOnly,
                                             FCopyProgress* Progress) {
    // A cancel here happens before either file is opened.
    if (!Progress->Poll(0.0f)) return COPY_Canceled;
    FArchive* Source = CreateFileReader(Src);
    if (!Source) return COPY_Fail;
    // A copy that may not replace becomes FILEWRITE_NoReplaceExisting, so an existing Dest makes
    // CreateFileWriter return null and the copy fail.
    const uint32 WriteFlags = (Replace ? 0u : uint32(FILEWRITE_NoReplaceExisting)) |
                              (EvenIfReadOnly ? uint32(FILEWRITE_EvenIfReadOnly) : 0u);
    FArchive* Destination = CreateFileWriter(Dest, WriteFlags);
    if (!Destination) {
        delete Source;
        return COPY_Fail;
    }

    uint32 Result = COPY_OK;
    // An empty source skips the loop, so the percent division never runs with a zero Size.
    const int64 Size = Source->TotalSize();
    uint8* Chunk = static_cast<uint8*>(FMemoryOps::Malloc(SIZE_T(GProgressCopyChunk)));
    int64 Percent = 0;
    for (int64 Offset = 0; Offset < Size; Offset += GProgressCopyChunk) {
        const int64 Count = Size - Offset < GProgressCopyChunk ? Size - Offset : GProgressCopyChunk;
        Source->Serialize(Chunk, Count);
        Destination->Serialize(Chunk, Count);
        const int64 NewPercent = Offset * 100 / Size;
        if (NewPercent != Percent) {
            Percent = NewPercent;
            if (!Progress->Poll(float(Percent) * 0.01f)) {
                Result = COPY_Canceled;
                break;
            }
        }
        // Checked after the poll, so a cancel in the same step wins over a read or write error.
        if (Source->IsError() || Destination->IsError()) {
            Result = COPY_Fail;
            break;
        }
    }
    FMemoryOps::Free(Chunk);

    // Close flushes the writer's buffer, so a failed final write still fails a copy whose loop
    // succeeded.
    if (!Destination->Close()) Result = COPY_Fail;
    // The writer is freed before Delete, so its handle no longer holds Dest.
    delete Destination;
    if (Result != COPY_OK) {
        // A partial copy is worse than none.
        Delete(Dest);
    } else if (!Source->Close()) {
        Result = COPY_Fail;
    }
    delete Source;
    // This last poll can still cancel a finished copy; the copied file stays in place, because the
    // cleanup above has already run.
    if (Result == COPY_OK && !Progress->Poll(1.0f)) Result = COPY_Canceled;
    return Result;
}

// Read-only destinations are made writable only when EvenIfReadOnly is set. A failed move is tried
// once more after GRetryDelaySeconds, unless DoNotRetryOrError asks for a single try.
bool FFileManagerGeneric::Move(const TCHAR* Dest, const TCHAR* Src, bool Replace, bool EvenIfReadOnly,
                               bool Attributes, bool DoNotRetryOrError) {
    IPlatformFile& Files = GetLowLevel();
    MakeDirectory(*FPaths::GetPath(FString(Dest)), true);
    if (Files.FileExists(Dest)) {
        // The caller asked to keep an existing destination: replacing it would lose it.
        if (!Replace) return false;
        if (EvenIfReadOnly) Files.SetReadOnly(Dest, false);
    }
    // No delete first: the replacing move never leaves the destination missing, so a crash or a
    // reader in between finds the old file or the new one.
    if (Files.MoveFile(Dest, Src)) return true;
    // Returns false after one failed try.
    if (DoNotRetryOrError) return false;
    FPlatformProcess::Sleep(GRetryDelaySeconds);
    return Files.MoveFile(Dest, Src);
}

bool FFileManagerGeneric::DirectoryExists(const TCHAR* InDirectory) { return GetLowLevel().DirectoryExists(InDirectory); }

bool FFileManagerGeneric::MakeDirectory(const TCHAR* Path, bool Tree) {
    return Tree ? GetLowLevel().CreateDirectoryTree(Path) : GetLowLevel().CreateDirectory(Path);
}

// A failed delete still counts as success when the directory need not exist and is absent
// afterward.
bool FFileManagerGeneric::DeleteDirectory(const TCHAR* Path, bool RequireExists, bool Tree) {
    IPlatformFile& Files = GetLowLevel();
    if (Tree ? Files.DeleteDirectoryRecursively(Path) : Files.DeleteDirectory(Path)) return true;
    return !RequireExists && !Files.DirectoryExists(Path);
}

void FFileManagerGeneric::FindFiles(TArray<FString>& Result, const TCHAR* InFilename, bool Files, bool Directories) {
    FString Filename(InFilename);
    FPaths::NormalizeFilename(Filename);
    const FString CleanFilename = FPaths::GetCleanFilename(Filename);
    const bool bEverything = CleanFilename == u"*" || CleanFilename == u"*.*";
    const FString Wildcard = bEverything ? FString(u"*") : CleanFilename;
    FFindFilesVisitor Visitor(Result, Wildcard, Files, Directories);
    GetLowLevel().IterateDirectory(*FPaths::GetPath(Filename), Visitor);
}

void FFileManagerGeneric::FindFilesRecursive(TArray<FString>& FileNames, const TCHAR* StartDirectory,
                                             const TCHAR* Filename, bool Files, bool Directories, bool bClearFileNames) {
    // Without bClearFileNames, new paths are added after whatever the caller's array already
    // holds.
    if (bClearFileNames) FileNames.Empty();
    FindFilesRecursiveInternal(FileNames, StartDirectory, Filename, Files, Directories);
}

// Adds this directory's matches as Directory / Name, then goes depth first into each subdirectory
// that a directories-only "*" search finds.
void FFileManagerGeneric::FindFilesRecursiveInternal(TArray<FString>& FileNames, const TCHAR* StartDirectory,
                                                     const TCHAR* Filename, bool Files, bool Directories) {
    const FString Directory(StartDirectory);
    TArray<FString> Found;
    FindFiles(Found, *(Directory / Filename), Files, Directories);
    for (const FString& Name : Found) FileNames.Add(Directory / Name);

    TArray<FString> Subdirectories;
    FindFiles(Subdirectories, *(Directory / u"*"), false, true);
    for (const FString& Subdirectory : Subdirectories) {
        FindFilesRecursiveInternal(FileNames, *(Directory / Subdirectory), Filename, Files, Directories);
    }
}

bool FFileManagerGeneric::IterateDirectory(const TCHAR* Directory, FDirectoryVisitor& Visitor) {
    return GetLowLevel().IterateDirectory(Directory, Visitor);
}

bool FFileManagerGeneric::IterateDirectoryRecursively(const TCHAR* Directory, FDirectoryVisitor& Visitor) {
    return GetLowLevel().IterateDirectoryRecursively(Directory, Visitor);
}

double FFileManagerGeneric::GetFileAgeSeconds(const TCHAR* Filename) {
    IPlatformFile& Files = GetLowLevel();
    if (!Files.FileExists(Filename)) return -1.0;
    const FTimespan Age = FDateTime::UtcNow() - Files.GetTimeStamp(Filename);
    return double(Age.GetTicks()) * 0.0000001;
}

FDateTime FFileManagerGeneric::GetTimeStamp(const TCHAR* Filename) { return GetLowLevel().GetTimeStamp(Filename); }

// Returns false only for a missing file; the low-level call's own result is not looked at.
bool FFileManagerGeneric::SetTimeStamp(const TCHAR* Filename, FDateTime Timestamp) {
    IPlatformFile& Files = GetLowLevel();
    if (!Files.FileExists(Filename)) return false;
    Files.SetTimeStamp(Filename, Timestamp);
    return true;
}

FDateTime FFileManagerGeneric::GetAccessTimeStamp(const TCHAR* Filename) {
    return GetLowLevel().GetAccessTimeStamp(Filename);
}

FString FFileManagerGeneric::ConvertToRelativePath(const TCHAR* Filename) {
    return ConvertToRelativePath(Filename, RootDirForRelativePaths(), FString(FPlatformProcess::BaseDir()));
}

// Tries the normalized root, then each shorter ancestor. For example, with root "C:/Eng/Root/" and
// file "C:/Eng/Other/x.txt", the root fails, then "C:/Eng/" matches and the file is made relative
// to BaseDir. The loop ends once the root has no "/" left.
FString FFileManagerGeneric::ConvertToRelativePath(const TCHAR* InFilename, const FString& RootDir,
                                                   const FString& BaseDir) {
    FString Filename(InFilename);
    FPaths::NormalizeFilename(Filename);
    FString Root = RootDir;
    FPaths::NormalizeFilename(Root);
    // The root itself, then each of its ancestors: a name next to the engine's tree is still
    // given relative to the executable.
    while (Root.Contains(u"/", ESearchCase::CaseSensitive)) {
        if (Filename.StartsWith(Root, ESearchCase::IgnoreCase)) {
            FString Relative = Filename;
            FPaths::MakePathRelativeTo(Relative, *BaseDir, BaseDir);
            return Relative;
        }
        // The search begins before the trailing "/", so it finds the separator in front of the
        // last directory name and drops that directory.
        const int32 Previous = Root.Find(u"/", ESearchCase::CaseSensitive, ESearchDir::FromEnd, Root.Len() - 1);
        if (Previous == INDEX_NONE) Root.Empty();
        else Root = Root.Left(Previous + 1);
    }
    // No ancestor matched, for example a file on another drive, so the normalized name is returned
    // as it is.
    return Filename;
}

FString FFileManagerGeneric::ConvertToAbsolutePathForRead(const TCHAR* Filename) {
    return GetLowLevel().ConvertToAbsolutePathForRead(Filename);
}

FString FFileManagerGeneric::ConvertToAbsolutePathForWrite(const TCHAR* Filename) {
    return GetLowLevel().ConvertToAbsolutePathForWrite(Filename);
}

int64 FFileManagerGeneric::FileSize(const TCHAR* Filename) { return GetLowLevel().FileSize(Filename); }

bool FFileManagerGeneric::SendServerMessage(const TCHAR* Message, IFileServerMessageHandler* Handler) {
    return GetLowLevel().SendServerMessage(Message, Handler);
}

FString FFileManagerGeneric::GetNameOnDisk(const TCHAR* Filename) { return GetLowLevel().GetNameOnDisk(Filename); }

// ---- FArchiveFileReader ----

FArchiveFileReader::FArchiveFileReader(IFileHandle* InHandle, const TCHAR* InFilename, int64 InSize)
    : Filename(InFilename), Size(InSize), Pos(0), BufferBase(0), BufferCount(0), HandlePos(0), Handle(InHandle) {
    // These mark the archive as one that loads from persistent storage.
    bLoading = true;
    bPersistent = true;
}

FArchiveFileReader::~FArchiveFileReader() { Close(); }

// Any error met while reading is reported here.
bool FArchiveFileReader::Close() {
    CloseLowLevel();
    return !bError;
}

// A seek only moves the position: the buffer stays, and the handle follows when a read needs the
// file. A package loader seeks to every body and back to where it was; both usually lie in what
// was read already.
void FArchiveFileReader::Seek(int64 InPos) {
    // Only negative positions fail at once. A position past the end fails on the next read, when
    // FillBuffer finds nothing left to fill.
    if (InPos < 0) {
        SetError();
        return;
    }
    Pos = InPos;
}

// Skips the low-level seek when the handle is already there, so front-to-back reads never seek.
bool FArchiveFileReader::MoveHandleTo(int64 InPos) {
    if (HandlePos == InPos) return true;
    if (!SeekLowLevel(InPos)) {
        SetError();
        return false;
    }
    HandlePos = InPos;
    return true;
}

bool FArchiveFileReader::FillBuffer(int64 PrecacheOffset, int64 PrecacheSize) {
    BufferBase = PrecacheOffset;
    // The buffer is emptied first, so a failed fill leaves nothing stale that Serialize could
    // serve.
    BufferCount = 0;
    // Never across a 1 KiB boundary, so that fills of a file read front to back line up.
    int64 Count = BufferSize - (PrecacheOffset & (BufferSize - 1));
    if (PrecacheSize < Count) Count = PrecacheSize;
    if (Size - PrecacheOffset < Count) Count = Size - PrecacheOffset;
    // A count below 1 means the fill starts at or past the end of the file.
    if (Count < 1 || Count > BufferSize) {
        FW_LOG(LogFileManager, Warning,
               u"Invalid BufferCount=%lld while reading %s. Pos=%lld, Size=%lld, PrecacheSize=%lld, PrecacheOffset=%lld",
               Count, *Filename, Pos, Size, PrecacheSize, PrecacheOffset);
        SetError();
        return false;
    }
    if (!MoveHandleTo(PrecacheOffset)) return false;
    int64 Read = 0;
    ReadLowLevel(Buffer, Count, Read);
    // HandlePos moves by what was actually read, so the next MoveHandleTo knows where the handle
    // really is.
    HandlePos += Read;
    if (Read != Count) {
        SetError();
        return false;
    }
    BufferCount = Count;
    return !bError;
}

// Serves bytes from the buffer while Pos is inside it. Reads of at least BufferSize go straight
// from the handle into the caller's memory, and smaller ones refill the buffer at Pos. For
// example, with 1024-byte fills, 100 bytes at Pos 1000 take 24 from a fill that ends at 1024, then
// 76 from a new fill at 1024.
void FArchiveFileReader::Serialize(void* V, int64 Length) {
    uint8* Dest = static_cast<uint8*>(V);
    while (Length > 0) {
        const bool bInBuffer = Pos >= BufferBase && Pos < BufferBase + BufferCount;
        int64 Copy = bInBuffer ? BufferBase + BufferCount - Pos : 0;
        if (Length < Copy) Copy = Length;
        if (Copy <= 0) {
            if (Length >= BufferSize) {
                int64 Read = 0;
                if (MoveHandleTo(Pos)) {
                    ReadLowLevel(Dest, Length, Read);
                    HandlePos += Read;
                }
                // Pos moves by the full Length even after a short read, and the error flag records
                // the loss.
                if (Read != Length) SetError();
                Pos += Length;
                return;
            }
            // The large cap leaves the alignment and the end of the file as the only limits. A
            // failed fill leaves the rest of the caller's bytes unwritten.
            if (!FillBuffer(Pos, 2147483647)) return;
            Copy = BufferBase + BufferCount - Pos;
            if (Length < Copy) Copy = Length;
        }
        FMemoryOps::Memcpy(Dest, Buffer + (Pos - BufferBase), SIZE_T(Copy));
        Pos += Copy;
        Length -= Copy;
        Dest += Copy;
    }
}

bool FArchiveFileReader::SeekLowLevel(int64 InPos) { return Handle && Handle->Seek(InPos); }

void FArchiveFileReader::CloseLowLevel() {
    delete Handle;
    Handle = nullptr;
}

void FArchiveFileReader::ReadLowLevel(uint8* Dest, int64 CountToRead, int64& OutBytesRead) {
    // All or nothing: a failed Read, or a handle already closed, counts as zero bytes read.
    OutBytesRead = Handle && Handle->Read(Dest, CountToRead) ? CountToRead : 0;
}

// ---- FArchiveFileWriter ----

FArchiveFileWriter::FArchiveFileWriter(IFileHandle* InHandle, const TCHAR* InFilename, int64 InPos)
    : Filename(InFilename), Pos(InPos), BufferCount(0), Handle(InHandle) {
    // These mark the archive as one that saves to persistent storage.
    bSaving = true;
    bPersistent = true;
}

FArchiveFileWriter::~FArchiveFileWriter() {
    // Skipped after an explicit Close, which has already flushed and freed the handle.
    if (Handle) Close();
}

void FArchiveFileWriter::Seek(int64 InPos) {
    // Buffered bytes are written at the old position before the handle moves. Pos takes the new
    // value even when the seek fails.
    Flush();
    if (!SeekLowLevel(InPos)) SetError();
    Pos = InPos;
}

int64 FArchiveFileWriter::TotalSize() {
    // Flushed first so that buffered bytes count in the size.
    Flush();
    return Handle ? Handle->Size() : -1;
}

bool FArchiveFileWriter::Close() {
    Flush();
    CloseLowLevel();
    return !bError;
}

// Pos moves ahead before the data is written. Writes of at least BufferSize flush the buffer and
// go straight to the handle. Smaller ones fill the buffer and flush each time it is full. For
// example, with 1024 bytes of room, 1000 buffered and 100 more: 24 fill it, it is flushed, and 76
// stay buffered.
void FArchiveFileWriter::Serialize(void* V, int64 Length) {
    const uint8* Src = static_cast<const uint8*>(V);
    Pos += Length;
    if (Length >= BufferSize) {
        Flush();
        if (!WriteLowLevel(Src, Length)) SetError();
        return;
    }
    // A write that exactly fills the buffer is not flushed until the next write, Seek, TotalSize
    // or Close.
    for (int64 Room; Length > (Room = BufferSize - BufferCount);) {
        FMemoryOps::Memcpy(Buffer + BufferCount, Src, SIZE_T(Room));
        BufferCount += Room;
        Src += Room;
        Length -= Room;
        Flush();
    }
    if (Length > 0) {
        FMemoryOps::Memcpy(Buffer + BufferCount, Src, SIZE_T(Length));
        BufferCount += Length;
    }
}

void FArchiveFileWriter::Flush() {
    // The count is cleared even on failure, so lost bytes are not retried; the error flag keeps
    // the record.
    if (BufferCount > 0 && !WriteLowLevel(Buffer, BufferCount)) SetError();
    BufferCount = 0;
}

bool FArchiveFileWriter::SeekLowLevel(int64 InPos) { return Handle && Handle->Seek(InPos); }

bool FArchiveFileWriter::CloseLowLevel() {
    delete Handle;
    Handle = nullptr;
    return true;
}

bool FArchiveFileWriter::WriteLowLevel(const uint8* Src, int64 CountToWrite) {
    return Handle && Handle->Write(Src, CountToWrite);
}

// ---- FArchiveFileWriterDummy ----

FArchiveFileWriterDummy::FArchiveFileWriterDummy() : Pos(0) {
    bSaving = true;
    bPersistent = true;
}

void FArchiveFileWriterDummy::Serialize(void* V, int64 Length) {
    // Pos still moves as though the bytes had been written.
    Pos += Length;
    // Nothing reaches the disk: a write that vanished is a failed write.
    if (Length > 0) SetError();
}
