// The "CachedReadFile" layer and its block cache.
#include "HAL/IPlatformFileCachedWrapper.h"

#include "HAL/MemoryOps.h"

// ---- FCachedFileHandle ----

FCachedFileHandle::FCachedFileHandle(IFileHandle* InFileHandle, bool bInReadable, bool bInWritable)
    : InnerHandle(InFileHandle), FilePos(0), InnerPos(-1), FileSize(InFileHandle->Size()), bWritable(bInWritable),
      bReadable(bInReadable), CurrentCache(0) {
    // An appending handle stands at the end of the file; the user's position starts there too.
    const int64 Position = InnerHandle->Tell();
    if (Position >= 0) FilePos = InnerPos = Position;
    InvalidateCaches();
}

FCachedFileHandle::~FCachedFileHandle() { delete InnerHandle; }

void FCachedFileHandle::InvalidateCaches() {
    for (int32 Index = 0; Index < 2; ++Index) CacheStart[Index] = CacheEnd[Index] = -1;
}

bool FCachedFileHandle::InnerSeek(int64 Position) {
    if (InnerPos == Position) return true;
    if (!InnerHandle->Seek(Position)) {
        InnerPos = -1;
        return false;
    }
    InnerPos = Position;
    return true;
}

bool FCachedFileHandle::Seek(int64 NewPosition) {
    if (NewPosition < 0 || NewPosition > FileSize) return false;
    FilePos = NewPosition;
    return true;
}

bool FCachedFileHandle::SeekFromEnd(int64 NewPositionRelativeToEnd) { return Seek(FileSize + NewPositionRelativeToEnd); }

bool FCachedFileHandle::Read(uint8* Destination, int64 BytesToRead) {
    if (!bReadable || BytesToRead < 0 || FilePos + BytesToRead > FileSize) return false;
    if (BytesToRead == 0) return true;

    if (BytesToRead > BufferCacheSize) {
        // A large read takes what is cached of its head, then goes straight to the file.
        for (int32 Index = 0; Index < 2; ++Index) {
            if (FilePos >= CacheStart[Index] && FilePos < CacheEnd[Index]) {
                const int64 Head = CacheEnd[Index] - FilePos;
                FMemoryOps::Memcpy(Destination, CacheBuffers[Index] + (FilePos - CacheStart[Index]), SIZE_T(Head));
                FilePos += Head;
                Destination += Head;
                BytesToRead -= Head;
                break;
            }
        }
        // Reading from wherever the lower handle happens to stand would hand back the wrong
        // bytes as if they were right, so a failed positioning fails the read.
        if (!InnerSeek(FilePos)) return false;
        if (!InnerHandle->Read(Destination, BytesToRead)) {
            InnerPos = -1;
            return false;
        }
        FilePos += BytesToRead;
        InnerPos += BytesToRead;
        return true;
    }

    while (BytesToRead > 0) {
        int32 Index = -1;
        for (int32 Candidate = 0; Candidate < 2; ++Candidate) {
            if (FilePos >= CacheStart[Candidate] && FilePos < CacheEnd[Candidate]) {
                Index = Candidate;
                break;
            }
        }
        if (Index < 0) {
            // Blocks are aligned to their size, so nearby reads on either side of a block
            // boundary keep both neighbours.
            const int64 AlignedPos = FilePos & ~(BufferCacheSize - 1);
            const int64 Remaining = FileSize - AlignedPos;
            const int64 Count = Remaining < BufferCacheSize ? Remaining : BufferCacheSize;
            if (FilePos == AlignedPos && BytesToRead >= Count) {
                // The caller takes the whole block: the same lower read goes straight into its
                // memory. Filling a block first would copy every byte twice, which costs a
                // reader of block-sized requests about a third of its bandwidth. The blocks keep
                // what they held, which is still the file's bytes.
                if (!InnerSeek(AlignedPos)) return false;
                if (!InnerHandle->Read(Destination, Count)) {
                    InnerPos = -1;
                    return false;
                }
                InnerPos += Count;
                FilePos += Count;
                Destination += Count;
                BytesToRead -= Count;
                continue;
            }
            Index = CurrentCache;
            // The block is emptied first: a failed fill must not leave old ranges over new bytes.
            CacheStart[Index] = CacheEnd[Index] = -1;
            if (!InnerSeek(AlignedPos)) return false;
            if (!InnerHandle->Read(CacheBuffers[Index], Count)) {
                InnerPos = -1;
                return false;
            }
            InnerPos += Count;
            CacheStart[Index] = AlignedPos;
            CacheEnd[Index] = AlignedPos + Count;
            CurrentCache = 1 - CurrentCache;
        }
        const int64 Available = CacheEnd[Index] - FilePos;
        const int64 Copy = Available < BytesToRead ? Available : BytesToRead;
        FMemoryOps::Memcpy(Destination, CacheBuffers[Index] + (FilePos - CacheStart[Index]), SIZE_T(Copy));
        FilePos += Copy;
        Destination += Copy;
        BytesToRead -= Copy;
    }
    return true;
}

bool FCachedFileHandle::Write(const uint8* Source, int64 BytesToWrite) {
    if (!bWritable || BytesToWrite < 0) return false;
    if (BytesToWrite == 0) return true;
    // Writing wherever the lower handle happens to stand would overwrite other bytes.
    if (!InnerSeek(FilePos)) return false;
    // Whatever happens, the written range may overlap a block.
    InvalidateCaches();
    if (!InnerHandle->Write(Source, BytesToWrite)) {
        InnerPos = -1;
        return false;
    }
    FilePos += BytesToWrite;
    if (FilePos > FileSize) FileSize = FilePos;
    InnerPos = FilePos;
    return true;
}

// ---- FCachedReadPlatformFile ----

bool FCachedReadPlatformFile::Initialize(IPlatformFile* Inner, const TCHAR* CmdLine) {
    LowerLevel = Inner;
    return LowerLevel != nullptr;
}

bool FCachedReadPlatformFile::FileExists(const TCHAR* Filename) { return LowerLevel->FileExists(Filename); }
int64 FCachedReadPlatformFile::FileSize(const TCHAR* Filename) { return LowerLevel->FileSize(Filename); }
bool FCachedReadPlatformFile::DeleteFile(const TCHAR* Filename) { return LowerLevel->DeleteFile(Filename); }
bool FCachedReadPlatformFile::IsReadOnly(const TCHAR* Filename) { return LowerLevel->IsReadOnly(Filename); }
bool FCachedReadPlatformFile::MoveFile(const TCHAR* To, const TCHAR* From) { return LowerLevel->MoveFile(To, From); }
bool FCachedReadPlatformFile::SetReadOnly(const TCHAR* Filename, bool bNewReadOnlyValue) {
    return LowerLevel->SetReadOnly(Filename, bNewReadOnlyValue);
}
FDateTime FCachedReadPlatformFile::GetTimeStamp(const TCHAR* Filename) { return LowerLevel->GetTimeStamp(Filename); }
void FCachedReadPlatformFile::SetTimeStamp(const TCHAR* Filename, FDateTime DateTime) {
    LowerLevel->SetTimeStamp(Filename, DateTime);
}
FDateTime FCachedReadPlatformFile::GetAccessTimeStamp(const TCHAR* Filename) {
    return LowerLevel->GetAccessTimeStamp(Filename);
}
FString FCachedReadPlatformFile::GetNameOnDisk(const TCHAR* Filename) { return LowerLevel->GetNameOnDisk(Filename); }

IFileHandle* FCachedReadPlatformFile::OpenRead(const TCHAR* Filename, bool bAllowWrite) {
    IFileHandle* Handle = LowerLevel->OpenRead(Filename, bAllowWrite);
    return Handle ? new FCachedFileHandle(Handle, true, false) : nullptr;
}

IFileHandle* FCachedReadPlatformFile::OpenWrite(const TCHAR* Filename, bool bAppend, bool bAllowRead) {
    IFileHandle* Handle = LowerLevel->OpenWrite(Filename, bAppend, bAllowRead);
    return Handle ? new FCachedFileHandle(Handle, bAllowRead, true) : nullptr;
}

bool FCachedReadPlatformFile::DirectoryExists(const TCHAR* Directory) { return LowerLevel->DirectoryExists(Directory); }
bool FCachedReadPlatformFile::CreateDirectory(const TCHAR* Directory) { return LowerLevel->CreateDirectory(Directory); }
bool FCachedReadPlatformFile::DeleteDirectory(const TCHAR* Directory) { return LowerLevel->DeleteDirectory(Directory); }
bool FCachedReadPlatformFile::IterateDirectory(const TCHAR* Directory, FDirectoryVisitor& Visitor) {
    return LowerLevel->IterateDirectory(Directory, Visitor);
}
bool FCachedReadPlatformFile::IterateDirectoryRecursively(const TCHAR* Directory, FDirectoryVisitor& Visitor) {
    return LowerLevel->IterateDirectoryRecursively(Directory, Visitor);
}
bool FCachedReadPlatformFile::DeleteDirectoryRecursively(const TCHAR* Directory) {
    return LowerLevel->DeleteDirectoryRecursively(Directory);
}
bool FCachedReadPlatformFile::CreateDirectoryTree(const TCHAR* Directory) {
    return LowerLevel->CreateDirectoryTree(Directory);
}
bool FCachedReadPlatformFile::CopyFile(const TCHAR* To, const TCHAR* From) { return LowerLevel->CopyFile(To, From); }
bool FCachedReadPlatformFile::CopyDirectoryTree(const TCHAR* DestinationDirectory, const TCHAR* Source,
                                                bool bOverwriteAllExisting) {
    return LowerLevel->CopyDirectoryTree(DestinationDirectory, Source, bOverwriteAllExisting);
}
FString FCachedReadPlatformFile::ConvertToAbsolutePathForRead(const TCHAR* Filename) {
    return LowerLevel->ConvertToAbsolutePathForRead(Filename);
}
FString FCachedReadPlatformFile::ConvertToAbsolutePathForWrite(const TCHAR* Filename) {
    return LowerLevel->ConvertToAbsolutePathForWrite(Filename);
}
bool FCachedReadPlatformFile::SendServerMessage(const TCHAR* Message, IFileServerMessageHandler* Handler) {
    return LowerLevel->SendServerMessage(Message, Handler);
}
