// The physical file layer over the Windows file functions.
#include "Windows/WindowsPlatformFile.h"

#include "Misc/Paths.h"
#include "Win32Files.h"
#include "Win32Threads.h"

namespace {

// Reads and writes reach the system in pieces of at most this size.
constexpr int64 GPhysicalTransferChunk = 1024 * 1024;

// The file system's times count from this date; made once.
const FDateTime& FileTimeEpochDate() {
    static const FDateTime Epoch(1970, 1, 1);
    return Epoch;
}

// FILETIME ticks (100 ns since 1601) as whole seconds since 1970, rounded down.
int64 SecondsSinceEpoch(const FILETIME& Time) {
    constexpr int64 TicksFrom1601To1970 = 116444736000000000LL;
    // The high and low words form one 64-bit count of 100 ns ticks since 1601, and the subtraction
    // moves that count to start at 1970.
    const int64 Ticks = int64((uint64(Time.dwHighDateTime) << 32) | Time.dwLowDateTime) - TicksFrom1601To1970;
    const int64 Seconds = Ticks / ETimespan::TicksPerSecond;
    // Division in C++ cuts toward zero, so a time before 1970 is moved down by one. For example,
    // minus one and a half seconds of ticks divides to -1 with a negative remainder and gives -2,
    // the floor. A count of zero or more never takes this branch.
    return (Ticks % ETimespan::TicksPerSecond < 0) ? Seconds - 1 : Seconds;
}

// This undoes SecondsSinceEpoch only in part: the fraction dropped there is not restored, so every
// time read from the disk comes out in whole seconds.
FDateTime DateFromSeconds(int64 Seconds) { return FileTimeEpochDate() + FTimespan(Seconds * ETimespan::TicksPerSecond); }

// Owns one open system handle. OpenRead and OpenWrite hand it out as a heap object that the caller
// deletes, and deleting it closes the handle.
class FWindowsFileHandle : public IFileHandle {
public:
    explicit FWindowsFileHandle(HANDLE InFileHandle) : FileHandle(InFileHandle) {}
    virtual ~FWindowsFileHandle() override { CloseHandle(FileHandle); }

    // Moving by zero from the current place reports the position without changing it, or -1 on
    // failure.
    virtual int64 Tell() override { return MovePointer(0, FILE_CURRENT); }
    virtual bool Seek(int64 NewPosition) override { return MovePointer(NewPosition, FILE_BEGIN) != -1; }
    virtual bool SeekFromEnd(int64 NewPositionRelativeToEnd) override {
        return MovePointer(NewPositionRelativeToEnd, FILE_END) != -1;
    }

    // Splits a large request into calls of at most GPhysicalTransferChunk bytes, so each count
    // fits the DWORD the system takes; 2.5 MiB goes as 1 MiB, 1 MiB and 0.5 MiB. On a failed or
    // short piece it returns false, with the earlier pieces already in Destination and the file
    // pointer moved past them.
    virtual bool Read(uint8* Destination, int64 BytesToRead) override {
        while (BytesToRead > 0) {
            const DWORD Chunk = DWORD(BytesToRead < GPhysicalTransferChunk ? BytesToRead : GPhysicalTransferChunk);
            DWORD Done = 0;
            // Fewer bytes than asked means the end of the file came first.
            if (!ReadFile(FileHandle, Destination, Chunk, &Done, nullptr) || Done != Chunk) return false;
            Destination += Chunk;
            BytesToRead -= Chunk;
        }
        return true;
    }

    // Writes in the same pieces as Read. A piece the system only partly writes ends the call with
    // false, and the earlier pieces stay written.
    virtual bool Write(const uint8* Source, int64 BytesToWrite) override {
        while (BytesToWrite > 0) {
            const DWORD Chunk = DWORD(BytesToWrite < GPhysicalTransferChunk ? BytesToWrite : GPhysicalTransferChunk);
            DWORD Done = 0;
            if (!WriteFile(FileHandle, Source, Chunk, &Done, nullptr) || Done != Chunk) return false;
            Source += Chunk;
            BytesToWrite -= Chunk;
        }
        return true;
    }

private:
    // The new position, or -1. The system reports a failure as a low word of all ones with a
    // last error other than 0: a position whose low word is all ones is still a position.
    int64 MovePointer(int64 Distance, DWORD MoveMethod) {
        LARGE_INTEGER Position;
        Position.QuadPart = Distance;
        // The 64-bit distance goes in as a signed low word plus a high word passed by pointer. The
        // system writes the new high word back through that pointer and returns the new low word,
        // so QuadPart afterwards holds the new position.
        Position.LowPart = SetFilePointer(FileHandle, LONG(Position.LowPart), &Position.HighPart, MoveMethod);
        if (Position.LowPart == INVALID_SET_FILE_POINTER && GetLastError() != ERROR_SUCCESS) return -1;
        return Position.QuadPart;
    }

    // Every construction in this file passes a handle already checked against
    // INVALID_HANDLE_VALUE.
    HANDLE FileHandle;
};

// One system call yields the attributes, size and times together; it returns false when the name
// cannot be read, for example when it does not exist.
bool ReadAttributeData(const FString& Name, WIN32_FILE_ATTRIBUTE_DATA& OutData) {
    return GetFileAttributesExW(*Name, GetFileExInfoStandard, &OutData) != FALSE;
}

} // namespace

IPlatformFile& GetPhysicalPlatformFile() {
    // Built on first use and the same object on every call, so it is there even before any layer
    // above it is set up.
    static FWindowsPlatformFile PhysicalPlatformFile;
    return PhysicalPlatformFile;
}

// Every file operation below passes its names through this or NormalizeDirectory, so the system is
// always given the name produced by FPaths::ConvertRelativePathToFull.
FString FWindowsPlatformFile::NormalizeFilename(const TCHAR* Filename) {
    FString Result(Filename);
    FPaths::NormalizeFilename(Result);
    return FPaths::ConvertRelativePathToFull(Result);
}

FString FWindowsPlatformFile::NormalizeDirectory(const TCHAR* Directory) {
    FString Result(Directory);
    FPaths::NormalizeDirectoryName(Result);
    return FPaths::ConvertRelativePathToFull(Result);
}

bool FWindowsPlatformFile::FileExists(const TCHAR* Filename) {
    const DWORD Attributes = GetFileAttributesW(*NormalizeFilename(Filename));
    // A directory of that name counts as no file.
    return Attributes != INVALID_FILE_ATTRIBUTES && !(Attributes & FILE_ATTRIBUTE_DIRECTORY);
}

int64 FWindowsPlatformFile::FileSize(const TCHAR* Filename) {
    WIN32_FILE_ATTRIBUTE_DATA Info;
    // -1 stands for both a missing name and a directory.
    if (!ReadAttributeData(NormalizeFilename(Filename), Info) || (Info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return -1;
    }
    return int64((uint64(Info.nFileSizeHigh) << 32) | Info.nFileSizeLow);
}

bool FWindowsPlatformFile::DeleteFile(const TCHAR* Filename) { return DeleteFileW(*NormalizeFilename(Filename)) != FALSE; }

bool FWindowsPlatformFile::IsReadOnly(const TCHAR* Filename) {
    const DWORD Attributes = GetFileAttributesW(*NormalizeFilename(Filename));
    return Attributes != INVALID_FILE_ATTRIBUTES && (Attributes & FILE_ATTRIBUTE_READONLY);
}

// The system takes the source first, the reverse of this method's arguments. An existing target is
// replaced, and a move across volumes is done as a copy and a delete.
bool FWindowsPlatformFile::MoveFile(const TCHAR* To, const TCHAR* From) {
    return MoveFileExW(*NormalizeFilename(From), *NormalizeFilename(To), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED) !=
           FALSE;
}

// The given attribute replaces all of the file's attributes, so either way other flags such as
// hidden are cleared.
bool FWindowsPlatformFile::SetReadOnly(const TCHAR* Filename, bool bNewReadOnlyValue) {
    return SetFileAttributesW(*NormalizeFilename(Filename),
                              bNewReadOnlyValue ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL) != FALSE;
}

FDateTime FWindowsPlatformFile::GetTimeStamp(const TCHAR* Filename) {
    WIN32_FILE_ATTRIBUTE_DATA Info;
    // A default FDateTime means the name could not be read.
    if (!ReadAttributeData(NormalizeFilename(Filename), Info)) return FDateTime();
    return DateFromSeconds(SecondsSinceEpoch(Info.ftLastWriteTime));
}

FDateTime FWindowsPlatformFile::GetAccessTimeStamp(const TCHAR* Filename) {
    WIN32_FILE_ATTRIBUTE_DATA Info;
    if (!ReadAttributeData(NormalizeFilename(Filename), Info)) return FDateTime();
    return DateFromSeconds(SecondsSinceEpoch(Info.ftLastAccessTime));
}

// Sets the modification time, with rounding unlike the reads: a DateTime 2.7 s after 1970 is
// stored as 2, and one 2.7 s before it as -2, where SecondsSinceEpoch would floor to -3.
void FWindowsPlatformFile::SetTimeStamp(const TCHAR* Filename, FDateTime DateTime) {
    const FString Name = NormalizeFilename(Filename);
    WIN32_FILE_ATTRIBUTE_DATA Info;
    if (!ReadAttributeData(Name, Info)) return;
    // _wutime sets both times, so the access time is read first and written back, cut to whole
    // seconds. A name that cannot be read changes nothing.
    _utimbuf Times;
    Times.actime = SecondsSinceEpoch(Info.ftLastAccessTime);
    // Whole seconds, the fraction cut off toward zero.
    Times.modtime = (DateTime - FileTimeEpochDate()).GetTicks() / ETimespan::TicksPerSecond;
    _wutime(*Name, &Times);
}

// Rebuilds the name with each part spelled as stored on disk. It searches each level from the last
// part up toward the root and puts each found name in front. For c:/game/FOO.txt stored as
// Game/foo.txt, the passes find foo.txt, then Game; the path shrinks to c:, and the result is
// c:/Game/foo.txt.
FString FWindowsPlatformFile::GetNameOnDisk(const TCHAR* Filename) {
    FString Result;
    FString Path = NormalizeFilename(Filename);
    while (!Path.IsEmpty()) {
        WIN32_FIND_DATAW Data;
        const HANDLE Search = FindFirstFileW(*Path, &Data);
        const bool bFound = Search != INVALID_HANDLE_VALUE;
        if (bFound) {
            const FString OnDisk(Data.cFileName);
            Result = Result.IsEmpty() ? OnDisk : OnDisk + u"/" + Result;
            FindClose(Search);
        }
        int32 Separator = INDEX_NONE;
        if (!Path.FindLastChar(u'/', Separator)) {
            // A name without any "/" (a drive-relative name such as "C:foo"): the drive part
            // stays in front of what the search found, or the name stays as it was.
            if (bFound) {
                int32 Colon = INDEX_NONE;
                if (Path.FindLastChar(u':', Colon)) Result = Path.Left(Colon + 1) + Result;
            } else {
                Result = Path / Result;
            }
            break;
        }
        if (Separator == 0) {
            // The root of this system's absolute names plays the part of a drive.
            Result = FString(u"/") + Result;
            break;
        }
        Path = Path.Left(Separator);
        // A drive is never searched, so it keeps the spelling it was given.
        if (Path.EndsWith(u":", ESearchCase::CaseSensitive)) {
            Result = Path / Result;
            break;
        }
    }
    return Result;
}

IFileHandle* FWindowsPlatformFile::OpenRead(const TCHAR* Filename, bool bAllowWrite) {
    // Others may read the file while it is open, and may write to it only when bAllowWrite is set.
    const DWORD Share = FILE_SHARE_READ | (bAllowWrite ? FILE_SHARE_WRITE : 0u);
    const HANDLE Handle = CreateFileW(*NormalizeFilename(Filename), GENERIC_READ, Share, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    // Returns nullptr when the file does not exist or cannot be opened; otherwise the caller owns
    // the handle and deletes it.
    return Handle != INVALID_HANDLE_VALUE ? new FWindowsFileHandle(Handle) : nullptr;
}

IFileHandle* FWindowsPlatformFile::OpenWrite(const TCHAR* Filename, bool bAppend, bool bAllowRead) {
    // CREATE_ALWAYS empties an existing file and OPEN_ALWAYS keeps its content; both create a
    // missing file. Others may read it only when bAllowRead is set.
    const HANDLE Handle = CreateFileW(*NormalizeFilename(Filename), GENERIC_WRITE, bAllowRead ? FILE_SHARE_READ : 0u,
                                      nullptr, bAppend ? OPEN_ALWAYS : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (Handle == INVALID_HANDLE_VALUE) return nullptr;
    IFileHandle* Result = new FWindowsFileHandle(Handle);
    // The system leaves an opened file's pointer at its start; appending writes after the
    // content, so the handle starts at the end.
    if (bAppend && !Result->SeekFromEnd(0)) {
        // Deleting the handle object closes the system handle too.
        delete Result;
        return nullptr;
    }
    return Result;
}

bool FWindowsPlatformFile::DirectoryExists(const TCHAR* Directory) {
    // A null or empty name reports true without asking the system.
    if (!Directory || !*Directory) return true;
    const DWORD Attributes = GetFileAttributesW(*NormalizeDirectory(Directory));
    return Attributes != INVALID_FILE_ATTRIBUTES && (Attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool FWindowsPlatformFile::CreateDirectory(const TCHAR* Directory) {
    const FString Name = NormalizeDirectory(Directory);
    // Only the last level is created; a missing parent makes this fail.
    if (CreateDirectoryW(*Name, nullptr)) return true;
    // The system reports "already exists" for a file of that name too; only a directory that is
    // there counts as success, or a caller would go on to use a directory that does not exist.
    if (GetLastError() != ERROR_ALREADY_EXISTS) return false;
    const DWORD Attributes = GetFileAttributesW(*Name);
    return Attributes != INVALID_FILE_ATTRIBUTES && (Attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool FWindowsPlatformFile::DeleteDirectory(const TCHAR* Directory) {
    // The result of the removal is not used. Success means no directory is left afterwards, so a
    // name already absent also gives true, and a directory that still has content gives false.
    RemoveDirectoryW(*NormalizeDirectory(Directory));
    return !DirectoryExists(Directory);
}

// Visits each entry of one level, without recursion. Paths are built on the caller's own spelling
// of Directory, not the normalized one, so Content and Content/ both give Content/a.txt. It stops
// when Visit returns false and returns that false.
bool FWindowsPlatformFile::IterateDirectory(const TCHAR* Directory, FDirectoryVisitor& Visitor) {
    const FString Given(Directory);
    const bool bNeedsSeparator = !Given.IsEmpty() && !Given.EndsWith(u"/", ESearchCase::CaseSensitive) &&
                                 !Given.EndsWith(u"\\", ESearchCase::CaseSensitive);
    FString Pattern = NormalizeDirectory(Directory);
    if (!Pattern.EndsWith(u"/", ESearchCase::CaseSensitive) && !Pattern.EndsWith(u"\\", ESearchCase::CaseSensitive)) {
        Pattern += u"/";
    }
    // On Windows *.* matches every name, with or without a dot.
    Pattern += u"*.*";

    WIN32_FIND_DATAW Data;
    const HANDLE Search = FindFirstFileW(*Pattern, &Data);
    // A directory that cannot be searched returns false before any visit.
    if (Search == INVALID_HANDLE_VALUE) return false;
    bool bResult = true;
    do {
        const TCHAR* Name = Data.cFileName;
        // A continue in a do-while goes to the condition, so the search still advances and bResult
        // keeps its last value.
        if (FCString::Strcmp(Name, u".") == 0 || FCString::Strcmp(Name, u"..") == 0) continue;
        FString EntryPath = Given;
        if (bNeedsSeparator) EntryPath += u"/";
        EntryPath += Name;
        bResult = Visitor.Visit(*EntryPath, (Data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
    } while (bResult && FindNextFileW(Search, &Data));
    FindClose(Search);
    return bResult;
}
