// The "LogFile" layer: every operation passes through to the layer below.
#include "HAL/IPlatformFileLogWrapper.h"

#include "Misc/Parse.h"

namespace {
// Passes each visit of a walk through this layer to the caller's visitor.
class FLoggedFileVisitor : public FDirectoryVisitor {
public:
    // Holds only a reference to the caller's visitor, so it must not outlive the walk; each one is
    // made on the stack of the iterating call below.
    explicit FLoggedFileVisitor(FDirectoryVisitor& InVisitor) : Visitor(InVisitor) {}
    // Hands back the caller's answer unchanged, so the lower layer gets the same answer it would
    // have got from the caller's own visitor.
    virtual bool Visit(const TCHAR* FilenameOrDirectory, bool bIsDirectory) override {
        return Visitor.Visit(FilenameOrDirectory, bIsDirectory);
    }

private:
    FDirectoryVisitor& Visitor;
};
} // namespace

// ---- FLoggedFileHandle ----

FLoggedFileHandle::FLoggedFileHandle(IFileHandle* InFileHandle, const TCHAR* InFilename)
    : FileHandle(InFileHandle), Filename(InFilename) {}

// Deleting the wrapper deletes the lower handle too, so only the wrapper may be deleted.
FLoggedFileHandle::~FLoggedFileHandle() { delete FileHandle; }

// Every handle call forwards straight to the lower handle; position and size live there, and the
// wrapper keeps no copy of them.
int64 FLoggedFileHandle::Tell() { return FileHandle->Tell(); }
bool FLoggedFileHandle::Seek(int64 NewPosition) { return FileHandle->Seek(NewPosition); }
bool FLoggedFileHandle::SeekFromEnd(int64 NewPositionRelativeToEnd) { return FileHandle->SeekFromEnd(NewPositionRelativeToEnd); }
bool FLoggedFileHandle::Read(uint8* Destination, int64 BytesToRead) { return FileHandle->Read(Destination, BytesToRead); }
bool FLoggedFileHandle::Write(const uint8* Source, int64 BytesToWrite) { return FileHandle->Write(Source, BytesToWrite); }
int64 FLoggedFileHandle::Size() { return FileHandle->Size(); }

// ---- FLoggedPlatformFile ----

bool FLoggedPlatformFile::ShouldBeUsed(IPlatformFile* Inner, const TCHAR* CmdLine) const {
    // Chosen only when the command line carries the FileLog parameter; the lower layer plays no
    // part in the choice.
    return FParseHelpers::HasParam(CmdLine, u"FileLog");
}

// Fails when no lower layer is given, and every call below relies on that, using LowerLevel
// without a null test.
bool FLoggedPlatformFile::Initialize(IPlatformFile* Inner, const TCHAR* CmdLine) {
    LowerLevel = Inner;
    return LowerLevel != nullptr;
}

// Queries below pass their arguments and results through unchanged.
bool FLoggedPlatformFile::FileExists(const TCHAR* Filename) { return LowerLevel->FileExists(Filename); }
int64 FLoggedPlatformFile::FileSize(const TCHAR* Filename) { return LowerLevel->FileSize(Filename); }
bool FLoggedPlatformFile::DeleteFile(const TCHAR* Filename) { return LowerLevel->DeleteFile(Filename); }
bool FLoggedPlatformFile::IsReadOnly(const TCHAR* Filename) { return LowerLevel->IsReadOnly(Filename); }
bool FLoggedPlatformFile::MoveFile(const TCHAR* To, const TCHAR* From) { return LowerLevel->MoveFile(To, From); }
bool FLoggedPlatformFile::SetReadOnly(const TCHAR* Filename, bool bNewReadOnlyValue) {
    return LowerLevel->SetReadOnly(Filename, bNewReadOnlyValue);
}
FDateTime FLoggedPlatformFile::GetTimeStamp(const TCHAR* Filename) { return LowerLevel->GetTimeStamp(Filename); }
void FLoggedPlatformFile::SetTimeStamp(const TCHAR* Filename, FDateTime DateTime) {
    LowerLevel->SetTimeStamp(Filename, DateTime);
}
FDateTime FLoggedPlatformFile::GetAccessTimeStamp(const TCHAR* Filename) { return LowerLevel->GetAccessTimeStamp(Filename); }
FString FLoggedPlatformFile::GetNameOnDisk(const TCHAR* Filename) { return LowerLevel->GetNameOnDisk(Filename); }

// A failed lower open returns null instead of a wrapper around null; on success the wrapper takes
// ownership of the lower handle and is given the name it was opened under.
IFileHandle* FLoggedPlatformFile::OpenRead(const TCHAR* Filename, bool bAllowWrite) {
    IFileHandle* Result = LowerLevel->OpenRead(Filename, bAllowWrite);
    return Result ? new FLoggedFileHandle(Result, Filename) : nullptr;
}

IFileHandle* FLoggedPlatformFile::OpenWrite(const TCHAR* Filename, bool bAppend, bool bAllowRead) {
    IFileHandle* Result = LowerLevel->OpenWrite(Filename, bAppend, bAllowRead);
    return Result ? new FLoggedFileHandle(Result, Filename) : nullptr;
}

bool FLoggedPlatformFile::DirectoryExists(const TCHAR* Directory) { return LowerLevel->DirectoryExists(Directory); }
bool FLoggedPlatformFile::CreateDirectory(const TCHAR* Directory) { return LowerLevel->CreateDirectory(Directory); }
bool FLoggedPlatformFile::DeleteDirectory(const TCHAR* Directory) { return LowerLevel->DeleteDirectory(Directory); }

// The wrapping visitor lives only for this call, so the lower layer must not keep it beyond the
// walk.
bool FLoggedPlatformFile::IterateDirectory(const TCHAR* Directory, FDirectoryVisitor& Visitor) {
    FLoggedFileVisitor LoggedVisitor(Visitor);
    return LowerLevel->IterateDirectory(Directory, LoggedVisitor);
}

bool FLoggedPlatformFile::IterateDirectoryRecursively(const TCHAR* Directory, FDirectoryVisitor& Visitor) {
    FLoggedFileVisitor LoggedVisitor(Visitor);
    return LowerLevel->IterateDirectoryRecursively(Directory, LoggedVisitor);
}

bool FLoggedPlatformFile::DeleteDirectoryRecursively(const TCHAR* Directory) {
    return LowerLevel->DeleteDirectoryRecursively(Directory);
}

bool FLoggedPlatformFile::CopyFile(const TCHAR* To, const TCHAR* From) { return LowerLevel->CopyFile(To, From); }
