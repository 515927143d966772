// The default operations of file handles and platform file layers, built on each layer's basic
// operations so that a wrapper running them reaches the layer below through its own forwards.
#include "GenericPlatform/GenericPlatformFile.h"

#include "HAL/MemoryOps.h"
#include "Misc/Paths.h"

namespace {

// Copies move at most this much per chunk, so a copy of any size needs a bounded buffer.
constexpr int64 GCopyChunkSize = 1024 * 1024;

// Names longer than this are not walked by CreateDirectoryTree: the longest Windows path.
constexpr int32 GMaxTreeWalkCharacters = 259;

class FRecursiveDirectoryVisitor : public FDirectoryVisitor {
public:
    FRecursiveDirectoryVisitor(IPlatformFile& InPlatformFile, FDirectoryVisitor& InVisitor)
        : PlatformFile(InPlatformFile), Visitor(InVisitor) {}

    virtual bool Visit(const TCHAR* FilenameOrDirectory, bool bIsDirectory) override {
        const bool bResult = Visitor.Visit(FilenameOrDirectory, bIsDirectory);
        if (bResult && bIsDirectory) return PlatformFile.IterateDirectory(FilenameOrDirectory, *this);
        return bResult;
    }

private:
    IPlatformFile& PlatformFile;
    FDirectoryVisitor& Visitor;
};

class FDeleteTreeVisitor : public FDirectoryVisitor {
public:
    explicit FDeleteTreeVisitor(IPlatformFile& InPlatformFile) : PlatformFile(InPlatformFile) {}

    // Keeps going past failures: whatever can go, goes; the caller judges by what remains.
    virtual bool Visit(const TCHAR* FilenameOrDirectory, bool bIsDirectory) override {
        if (bIsDirectory) {
            PlatformFile.IterateDirectory(FilenameOrDirectory, *this);
            PlatformFile.DeleteDirectory(FilenameOrDirectory);
        } else {
            PlatformFile.SetReadOnly(FilenameOrDirectory, false);
            PlatformFile.DeleteFile(FilenameOrDirectory);
        }
        return true;
    }

private:
    IPlatformFile& PlatformFile;
};

class FCopyTreeVisitor : public FDirectoryVisitor {
public:
    FCopyTreeVisitor(IPlatformFile& InPlatformFile, const FString& InSourceRoot, const FString& InDestRoot,
                     bool bInOverwrite)
        : PlatformFile(InPlatformFile), SourceRoot(InSourceRoot), DestRoot(InDestRoot), bOverwrite(bInOverwrite) {}

    virtual bool Visit(const TCHAR* FilenameOrDirectory, bool bIsDirectory) override {
        // Every path of the walk starts with the source directory's text; only that prefix is
        // replaced, so a name that happens to contain the text again ("Saved/SavedGames" copied
        // from "Saved") keeps it.
        FString NewName(FilenameOrDirectory);
        if (NewName.StartsWith(SourceRoot, ESearchCase::IgnoreCase)) {
            NewName = DestRoot + NewName.RightChop(SourceRoot.Len());
        }
        if (bIsDirectory) {
            return PlatformFile.CreateDirectoryTree(*NewName) || PlatformFile.DirectoryExists(*NewName);
        }
        if (bOverwrite && PlatformFile.FileExists(*NewName)) PlatformFile.DeleteFile(*NewName);
        return PlatformFile.CopyFile(*NewName, FilenameOrDirectory);
    }

private:
    IPlatformFile& PlatformFile;
    const FString& SourceRoot;
    const FString& DestRoot;
    bool bOverwrite;
};

} // namespace

int64 IFileHandle::Size() {
    const int64 Current = Tell();
    SeekFromEnd(0);
    const int64 Result = Tell();
    Seek(Current);
    return Result;
}

bool IPlatformFile::IterateDirectoryRecursively(const TCHAR* Directory, FDirectoryVisitor& Visitor) {
    FRecursiveDirectoryVisitor Recursive(*this, Visitor);
    return IterateDirectory(Directory, Recursive);
}

bool IPlatformFile::DeleteDirectoryRecursively(const TCHAR* Directory) {
    FDeleteTreeVisitor Deleter(*this);
    IterateDirectory(Directory, Deleter);
    DeleteDirectory(Directory);
    return !DirectoryExists(Directory);
}

bool IPlatformFile::CreateDirectoryTree(const TCHAR* Directory) {
    FString Normalized(Directory);
    FPaths::NormalizeDirectoryName(Normalized);
    const TCHAR* const Text = *Normalized;
    const int32 Length = Normalized.Len();
    for (int32 Index = 0; Index < GMaxTreeWalkCharacters && Index <= Length; ++Index) {
        if (Index < Length && Text[Index] != u'/') continue;
        // The part before each "/" and the whole name; the empty part of a rooted name and
        // drives ("C:", "//server") are never created.
        const FString Part = Normalized.Left(Index);
        if (Part.IsEmpty() || FPaths::IsDrive(Part)) continue;
        if (!CreateDirectory(*Part) && !DirectoryExists(*Part)) break;
    }
    return DirectoryExists(*Normalized);
}

bool IPlatformFile::CopyFile(const TCHAR* To, const TCHAR* From) {
    IFileHandle* Source = OpenRead(From);
    if (!Source) return false;
    IFileHandle* Destination = OpenWrite(To);
    if (!Destination) {
        delete Source;
        return false;
    }
    bool bResult = true;
    int64 Remaining = Source->Size();
    if (Remaining > 0) {
        const int64 BufferSize = Remaining < GCopyChunkSize ? Remaining : GCopyChunkSize;
        uint8* Buffer = static_cast<uint8*>(FMemoryOps::Malloc(SIZE_T(BufferSize)));
        while (Remaining > 0) {
            const int64 Chunk = Remaining < BufferSize ? Remaining : BufferSize;
            if (!Source->Read(Buffer, Chunk) || !Destination->Write(Buffer, Chunk)) {
                bResult = false;
                break;
            }
            Remaining -= Chunk;
        }
        FMemoryOps::Free(Buffer);
    }
    delete Source;
    delete Destination;
    return bResult;
}

bool IPlatformFile::CopyDirectoryTree(const TCHAR* DestinationDirectory, const TCHAR* Source, bool bOverwriteAllExisting) {
    FString DestRoot(DestinationDirectory);
    FPaths::NormalizeDirectoryName(DestRoot);
    FString SourceRoot(Source);
    FPaths::NormalizeDirectoryName(SourceRoot);
    if (!DirectoryExists(*SourceRoot)) return false;
    if (!DirectoryExists(*DestRoot) && !CreateDirectory(*DestRoot)) return false;
    FCopyTreeVisitor Copier(*this, SourceRoot, DestRoot, bOverwriteAllExisting);
    return IterateDirectoryRecursively(*SourceRoot, Copier);
}

FString IPlatformFile::ConvertToAbsolutePathForRead(const TCHAR* Filename) {
    return FPaths::ConvertRelativePathToFull(FString(Filename));
}

FString IPlatformFile::ConvertToAbsolutePathForWrite(const TCHAR* Filename) {
    return ConvertToAbsolutePathForRead(Filename);
}
