// Files and directories over POSIX: UTF-16 names become UTF-8 with '/', names that do not exist
// in the exact spelling are looked up ignoring case, open files are stand-in handles over file
// descriptors, and directory searches list a directory once when they start.
#include "Win32Files.h"

#include "Win32Error.h"
#include "Win32ErrorMapping.h"
#include "Win32Objects.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <clocale>
#include <cstdint>
#include <cstring>
#include <cwctype>
#include <dirent.h>
#include <fcntl.h>
#include <locale.h>
#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>
#include <wctype.h>

namespace Win32StandIn {
namespace Files {
namespace {

// ---- Names ----------------------------------------------------------------------------------

void AppendUtf8(std::string& Out, std::uint32_t CodePoint) {
    if (CodePoint < 0x80) {
        Out += char(CodePoint);
    } else if (CodePoint < 0x800) {
        Out += char(0xC0 | (CodePoint >> 6));
        Out += char(0x80 | (CodePoint & 0x3F));
    } else if (CodePoint < 0x10000) {
        Out += char(0xE0 | (CodePoint >> 12));
        Out += char(0x80 | ((CodePoint >> 6) & 0x3F));
        Out += char(0x80 | (CodePoint & 0x3F));
    } else {
        Out += char(0xF0 | (CodePoint >> 18));
        Out += char(0x80 | ((CodePoint >> 12) & 0x3F));
        Out += char(0x80 | ((CodePoint >> 6) & 0x3F));
        Out += char(0x80 | (CodePoint & 0x3F));
    }
}

// A Windows name as this system spells it: UTF-8, every '\' a '/'. A lone surrogate, which no
// UTF-8 name can hold, becomes U+FFFD.
std::string SystemPath(LPCWSTR Name) {
    std::string Result;
    for (const WCHAR* Cursor = Name; *Cursor; ++Cursor) {
        std::uint32_t Char = *Cursor;
        if (Char == u'\\') {
            Char = u'/';
        } else if (Char >= 0xD800 && Char <= 0xDBFF && Cursor[1] >= 0xDC00 && Cursor[1] <= 0xDFFF) {
            Char = 0x10000 + ((Char - 0xD800) << 10) + (Cursor[1] - 0xDC00);
            ++Cursor;
        } else if (Char >= 0xD800 && Char <= 0xDFFF) {
            Char = 0xFFFD;
        }
        AppendUtf8(Result, Char);
    }
    return Result;
}

// Decodes one code point of UTF-8; a byte that does not start a valid sequence gives U+FFFD
// and is skipped alone.
std::uint32_t NextCodePoint(const unsigned char*& Cursor, const unsigned char* End) {
    const unsigned char Lead = *Cursor;
    if (Lead < 0x80) {
        ++Cursor;
        return Lead;
    }
    int Extra = 0;
    std::uint32_t CodePoint = 0;
    std::uint32_t Minimum = 0;
    if ((Lead & 0xE0) == 0xC0) {
        Extra = 1, CodePoint = Lead & 0x1F, Minimum = 0x80;
    } else if ((Lead & 0xF0) == 0xE0) {
        Extra = 2, CodePoint = Lead & 0x0F, Minimum = 0x800;
    } else if ((Lead & 0xF8) == 0xF0) {
        Extra = 3, CodePoint = Lead & 0x07, Minimum = 0x10000;
    } else {
        ++Cursor;
        return 0xFFFD;
    }
    if (End - Cursor <= Extra) {
        ++Cursor;
        return 0xFFFD;
    }
    for (int Index = 1; Index <= Extra; ++Index) {
        if ((Cursor[Index] & 0xC0) != 0x80) {
            ++Cursor;
            return 0xFFFD;
        }
        CodePoint = (CodePoint << 6) | (Cursor[Index] & 0x3F);
    }
    if (CodePoint < Minimum || CodePoint > 0x10FFFF || (CodePoint >= 0xD800 && CodePoint <= 0xDFFF)) {
        ++Cursor;
        return 0xFFFD;
    }
    Cursor += Extra + 1;
    return CodePoint;
}

std::u16string WideName(const std::string& Name) {
    std::u16string Result;
    const unsigned char* Cursor = reinterpret_cast<const unsigned char*>(Name.data());
    const unsigned char* End = Cursor + Name.size();
    while (Cursor < End) {
        std::uint32_t CodePoint = NextCodePoint(Cursor, End);
        if (CodePoint >= 0x10000) {
            CodePoint -= 0x10000;
            Result += char16_t(0xD800 + (CodePoint >> 10));
            Result += char16_t(0xDC00 + (CodePoint & 0x3FF));
        } else {
            Result += char16_t(CodePoint);
        }
    }
    return Result;
}

// Windows compares names by upper-casing every character with the Unicode tables; the "C"
// locale of this process knows ASCII only, so the fold uses a UTF-8 locale of its own.
locale_t FoldLocale() {
    static const locale_t Locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
    return Locale;
}

std::u32string FoldName(const std::string& Name) {
    std::u32string Result;
    Result.reserve(Name.size());
    const locale_t Locale = FoldLocale();
    const unsigned char* Cursor = reinterpret_cast<const unsigned char*>(Name.data());
    const unsigned char* End = Cursor + Name.size();
    while (Cursor < End) {
        const std::uint32_t CodePoint = NextCodePoint(Cursor, End);
        if (Locale) {
            Result += char32_t(towupper_l(wint_t(CodePoint), Locale));
        } else {
            Result += char32_t(CodePoint >= 'a' && CodePoint <= 'z' ? CodePoint - 32 : CodePoint);
        }
    }
    return Result;
}

std::string JoinPath(const std::string& Folder, const std::string& Name) {
    if (Folder.empty()) return Name;
    return Folder.back() == '/' ? Folder + Name : Folder + "/" + Name;
}

bool EntryExists(const std::string& Path) {
    struct stat Info;
    return ::lstat(Path.c_str(), &Info) == 0;
}

// ---- Folder listings for lookups ignoring case ----------------------------------------------

// A name missing in its exact spelling is looked for ignoring case, which needs the folder's
// whole listing; reading it on every miss made each miss cost a scan of the folder. A listing is
// kept per folder (by its path) and trusted while the folder is unchanged: this layer forgets a
// folder's listing whenever it creates, deletes or renames an entry of it, and the folder's
// identity and modification and change times are compared on every use, which catches other
// programs' changes. A folder modified within the last GUnsettledSeconds may be modified again
// within the same tick of its file system's clock, which the times cannot show, so its listing
// is used once and not kept.
constexpr std::int64_t GUnsettledSeconds = 2;
constexpr std::size_t GMaxListings = 64;

struct FFolderStamp {
    dev_t Device = 0;
    ino_t Inode = 0;
    timespec Modified{};
    timespec Changed{};
    bool operator==(const FFolderStamp& Other) const {
        return Device == Other.Device && Inode == Other.Inode && Modified.tv_sec == Other.Modified.tv_sec &&
               Modified.tv_nsec == Other.Modified.tv_nsec && Changed.tv_sec == Other.Changed.tv_sec &&
               Changed.tv_nsec == Other.Changed.tv_nsec;
    }
};

struct FFolderListing {
    FFolderStamp Stamp;
    // Folded name -> the entry of that name; of several, the first in byte order, so the choice
    // does not depend on the order the folder happens to list them in.
    std::unordered_map<std::u32string, std::string> Entries;
};

std::mutex GListingsMutex;
std::unordered_map<std::string, std::shared_ptr<const FFolderListing>>& Listings() {
    static auto* Kept = new std::unordered_map<std::string, std::shared_ptr<const FFolderListing>>();
    return *Kept;
}

bool ReadFolderStamp(const std::string& Folder, FFolderStamp& Out) {
    struct stat Info;
    if (::stat(Folder.c_str(), &Info) != 0 || !S_ISDIR(Info.st_mode)) return false;
    Out.Device = Info.st_dev;
    Out.Inode = Info.st_ino;
    Out.Modified = Info.st_mtim;
    Out.Changed = Info.st_ctim;
    return true;
}

std::shared_ptr<const FFolderListing> ReadListing(const std::string& Folder, const FFolderStamp& Stamp) {
    DIR* Directory = ::opendir(Folder.c_str());
    if (!Directory) return nullptr;
    auto Listing = std::make_shared<FFolderListing>();
    Listing->Stamp = Stamp;
    while (const dirent* Entry = ::readdir(Directory)) {
        const std::string Candidate = Entry->d_name;
        if (Candidate == "." || Candidate == "..") continue;
        auto [Slot, bAdded] = Listing->Entries.try_emplace(FoldName(Candidate), Candidate);
        if (!bAdded && Candidate < Slot->second) Slot->second = Candidate;
    }
    ::closedir(Directory);
    return Listing;
}

// Entries added, removed or renamed set the modification time; the change time alone (the
// folder's own permissions or times changed) says nothing about its entries.
bool IsSettled(const FFolderStamp& Stamp) {
    timespec Now{};
    ::clock_gettime(CLOCK_REALTIME, &Now);
    return Now.tv_sec - Stamp.Modified.tv_sec >= GUnsettledSeconds;
}

// The entry of Folder whose name equals Name ignoring case.
bool FindEntryIgnoringCase(const std::string& InFolder, const std::string& Name, std::string& OutName) {
    const std::string Folder = InFolder.empty() ? std::string(".") : InFolder;
    FFolderStamp Stamp;
    if (!ReadFolderStamp(Folder, Stamp)) return false;
    std::shared_ptr<const FFolderListing> Listing;
    {
        std::lock_guard<std::mutex> Lock(GListingsMutex);
        auto Found = Listings().find(Folder);
        if (Found != Listings().end() && Found->second->Stamp == Stamp) Listing = Found->second;
    }
    if (!Listing) {
        Listing = ReadListing(Folder, Stamp);
        if (!Listing) return false;
        if (IsSettled(Stamp)) {
            std::lock_guard<std::mutex> Lock(GListingsMutex);
            if (Listings().size() >= GMaxListings) Listings().clear();
            Listings()[Folder] = Listing;
        }
    }
    auto Match = Listing->Entries.find(FoldName(Name));
    if (Match == Listing->Entries.end()) return false;
    OutName = Match->second;
    return true;
}

// Drops the kept listing of the folder, whatever path it was kept under.
void ForgetListing(const std::string& InFolder) {
    const std::string Folder = InFolder.empty() ? std::string(".") : InFolder;
    FFolderStamp Stamp;
    const bool bStamped = ReadFolderStamp(Folder, Stamp);
    std::lock_guard<std::mutex> Lock(GListingsMutex);
    Listings().erase(Folder);
    if (!bStamped) return;
    for (auto It = Listings().begin(); It != Listings().end();) {
        const FFolderStamp& Kept = It->second->Stamp;
        It = (Kept.Device == Stamp.Device && Kept.Inode == Stamp.Inode) ? Listings().erase(It) : std::next(It);
    }
}

// The path with each component that does not exist in the given spelling replaced by the entry
// that matches it ignoring case. From the first component that matches nothing on, the rest is
// kept as given: that is where a new entry would be created, or the name of what is missing.
std::string ResolvePath(const std::string& Path) {
    if (Path.empty() || EntryExists(Path)) return Path;
    std::string Result;
    std::size_t Position = 0;
    if (Path[0] == '/') {
        Result = "/";
        Position = 1;
    }
    while (Position < Path.size()) {
        std::size_t Slash = Path.find('/', Position);
        if (Slash == std::string::npos) Slash = Path.size();
        const std::string Component = Path.substr(Position, Slash - Position);
        Position = Slash + 1;
        if (Component.empty()) continue;
        const std::string Joined = JoinPath(Result, Component);
        std::string Match;
        if (Component == "." || Component == ".." || EntryExists(Joined)) {
            Result = Joined;
        } else if (FindEntryIgnoringCase(Result, Component, Match)) {
            Result = JoinPath(Result, Match);
        } else {
            Result = Joined;
            if (Slash < Path.size()) Result += Path.substr(Slash);
            return Result;
        }
    }
    if (Path.back() == '/' && (Result.empty() || Result.back() != '/')) Result += '/';
    return Result;
}

std::string ResolvedSystemPath(LPCWSTR Name) { return ResolvePath(SystemPath(Name)); }

std::string ParentOf(const std::string& Path) {
    std::size_t End = Path.size();
    while (End > 1 && Path[End - 1] == '/') --End;
    const std::size_t Slash = Path.rfind('/', End - 1);
    if (Slash == std::string::npos) return ".";
    return Slash == 0 ? "/" : Path.substr(0, Slash);
}

std::string LastComponentOf(const std::string& Path) {
    std::size_t End = Path.size();
    while (End > 1 && Path[End - 1] == '/') --End;
    const std::size_t Slash = Path.rfind('/', End - 1);
    return Slash == std::string::npos ? Path.substr(0, End) : Path.substr(Slash + 1, End - Slash - 1);
}

// A missing entry is ERROR_FILE_NOT_FOUND when its folder exists and ERROR_PATH_NOT_FOUND when
// the folder does not, as Windows tells them apart.
void SetPathError(int Errno, const std::string& Path) {
    if (Errno == ENOENT) {
        struct stat Info;
        const bool bFolderExists = ::stat(ParentOf(Path).c_str(), &Info) == 0 && S_ISDIR(Info.st_mode);
        SetLastError(bFolderExists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
        return;
    }
    SetLastErrorFromErrno(Errno);
}

// ---- Attributes -----------------------------------------------------------------------------

// Seconds between 1601-01-01 and 1970-01-01.
constexpr std::int64_t GFileTimeEpochOffsetSeconds = 11644473600LL;

FILETIME ToFileTime(std::int64_t Seconds, std::int64_t Nanoseconds) {
    const std::uint64_t Ticks = std::uint64_t((Seconds + GFileTimeEpochOffsetSeconds) * 10000000LL + Nanoseconds / 100);
    return FILETIME{DWORD(Ticks & 0xFFFFFFFFu), DWORD(Ticks >> 32)};
}

struct FEntryInfo {
    DWORD Attributes = 0;
    FILETIME Creation{};
    FILETIME Access{};
    FILETIME Write{};
    std::uint64_t Size = 0;
};

// Read-only is the owner's write permission; directories are never reported read-only, since
// the attribute means nothing for a Windows directory's contents.
DWORD AttributesOf(std::uint32_t Mode) {
    if (S_ISDIR(Mode)) return FILE_ATTRIBUTE_DIRECTORY;
    return (Mode & S_IWUSR) ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_READONLY;
}

// Follows links; a link whose target is missing is described by itself. Relative to Folder
// (a descriptor) or to the working directory (AT_FDCWD).
bool ReadEntryInfo(int Folder, const char* Path, FEntryInfo& Out, int& OutErrno) {
    struct statx Info;
    const unsigned Mask = STATX_BASIC_STATS | STATX_BTIME;
    if (::statx(Folder, Path, 0, Mask, &Info) != 0) {
        OutErrno = errno;
        if (::statx(Folder, Path, AT_SYMLINK_NOFOLLOW, Mask, &Info) != 0) return false;
    }
    Out.Attributes = AttributesOf(Info.stx_mode);
    Out.Write = ToFileTime(Info.stx_mtime.tv_sec, Info.stx_mtime.tv_nsec);
    Out.Access = ToFileTime(Info.stx_atime.tv_sec, Info.stx_atime.tv_nsec);
    Out.Creation = (Info.stx_mask & STATX_BTIME) ? ToFileTime(Info.stx_btime.tv_sec, Info.stx_btime.tv_nsec) : Out.Write;
    Out.Size = S_ISDIR(Info.stx_mode) ? 0 : Info.stx_size;
    return true;
}

// ---- Open files -----------------------------------------------------------------------------

struct FStandInFile final : FStandInObject {
    explicit FStandInFile(int InDescriptor) : FStandInObject(EObjectKind::File), Descriptor(InDescriptor) {}
    ~FStandInFile() override { ::close(Descriptor); }
    // A file has no I/O of its own in flight here, so it always reads as signalled.
    DWORD Wait(DWORD) override { return WAIT_OBJECT_0; }
    void Close() override { delete this; }

    int Descriptor;
};

FStandInFile* ToFile(HANDLE Handle) {
    FStandInObject* Object = ToObject(Handle);
    return Object && Object->Magic == EObjectKind::File ? static_cast<FStandInFile*>(Object) : nullptr;
}

// A read or write on a descriptor opened without that access is a refused access on Windows.
void SetTransferError(int Errno) { SetLastError(Errno == EBADF ? ERROR_ACCESS_DENIED : ErrorFromErrno(Errno)); }

// Copies a regular file for a move between file systems; the new file gets the old one's
// permissions and times. False, with the partial copy removed, on any failure.
bool CopyForMove(const std::string& From, const std::string& To, int& OutErrno) {
    const int Source = ::open(From.c_str(), O_RDONLY | O_CLOEXEC);
    if (Source < 0) {
        OutErrno = errno;
        return false;
    }
    struct stat Info;
    ::fstat(Source, &Info);
    const int Target = ::open(To.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, Info.st_mode & 07777);
    if (Target < 0) {
        OutErrno = errno;
        ::close(Source);
        return false;
    }
    std::vector<char> Buffer(1 << 20);
    bool bOk = true;
    for (;;) {
        const ssize_t Read = ::read(Source, Buffer.data(), Buffer.size());
        if (Read < 0 && errno == EINTR) continue;
        if (Read <= 0) {
            if (Read < 0) OutErrno = errno, bOk = false;
            break;
        }
        for (ssize_t Written = 0; Written < Read;) {
            const ssize_t Step = ::write(Target, Buffer.data() + Written, std::size_t(Read - Written));
            if (Step < 0 && errno == EINTR) continue;
            if (Step <= 0) {
                OutErrno = Step < 0 ? errno : EIO;
                bOk = false;
                break;
            }
            Written += Step;
        }
        if (!bOk) break;
    }
    if (bOk) {
        const timespec Times[2] = {Info.st_atim, Info.st_mtim};
        ::futimens(Target, Times);
    }
    if (::close(Target) != 0 && bOk) OutErrno = errno, bOk = false;
    ::close(Source);
    if (!bOk) ::unlink(To.c_str());
    return bOk;
}

// A name beside Path that nothing else uses, for a copy that is renamed over Path when done.
std::string StagingNameBeside(const std::string& Path) {
    static std::atomic<std::uint32_t> Counter{0};
    return Path + ".fwmove-" + std::to_string(::getpid()) + "-" + std::to_string(Counter.fetch_add(1));
}

// ---- Directory searches ---------------------------------------------------------------------

// '*' any run, '?' exactly one character; both sides already folded.
bool MatchesPattern(const std::u32string& Name, const std::u32string& Pattern) {
    std::size_t N = 0, P = 0, StarP = std::u32string::npos, StarN = 0;
    while (N < Name.size()) {
        if (P < Pattern.size() && (Pattern[P] == U'?' || Pattern[P] == Name[N])) {
            ++N, ++P;
        } else if (P < Pattern.size() && Pattern[P] == U'*') {
            StarP = P++;
            StarN = N;
        } else if (StarP != std::u32string::npos) {
            P = StarP + 1;
            N = ++StarN;
        } else {
            return false;
        }
    }
    while (P < Pattern.size() && Pattern[P] == U'*') ++P;
    return P == Pattern.size();
}

struct FFoundEntry {
    std::u16string Name;
    std::u32string SortKey;
    FEntryInfo Info;
};

constexpr std::uint32_t GSearchMagic = 0x46494E44u; // "FIND"

struct FDirectorySearch {
    std::uint32_t Magic = GSearchMagic;
    std::vector<FFoundEntry> Entries;
    std::size_t Next = 0;
};

FDirectorySearch* ToSearch(HANDLE Handle) {
    if (!Handle || Handle == INVALID_HANDLE_VALUE) return nullptr;
    FDirectorySearch* Search = static_cast<FDirectorySearch*>(Handle);
    return Search->Magic == GSearchMagic ? Search : nullptr;
}

void FillFindData(const FFoundEntry& Entry, LPWIN32_FIND_DATAW Out) {
    std::memset(Out, 0, sizeof(*Out));
    Out->dwFileAttributes = Entry.Info.Attributes;
    Out->ftCreationTime = Entry.Info.Creation;
    Out->ftLastAccessTime = Entry.Info.Access;
    Out->ftLastWriteTime = Entry.Info.Write;
    Out->nFileSizeHigh = DWORD(Entry.Info.Size >> 32);
    Out->nFileSizeLow = DWORD(Entry.Info.Size & 0xFFFFFFFFu);
    std::memcpy(Out->cFileName, Entry.Name.data(), Entry.Name.size() * sizeof(WCHAR));
}

} // namespace
} // namespace Files
} // namespace Win32StandIn

using namespace Win32StandIn;

HANDLE CreateFileW(LPCWSTR FileName, DWORD DesiredAccess, DWORD, LPSECURITY_ATTRIBUTES, DWORD CreationDisposition,
                   DWORD, HANDLE) {
    const DWORD Access = DesiredAccess & (GENERIC_READ | GENERIC_WRITE);
    if (!FileName || Access == 0 || Access != DesiredAccess) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    int Flags = O_CLOEXEC;
    if (Access == (GENERIC_READ | GENERIC_WRITE)) Flags |= O_RDWR;
    else Flags |= Access == GENERIC_WRITE ? O_WRONLY : O_RDONLY;
    switch (CreationDisposition) {
    case OPEN_EXISTING: break;
    case CREATE_ALWAYS: Flags |= O_CREAT | O_TRUNC; break;
    case OPEN_ALWAYS: Flags |= O_CREAT; break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return INVALID_HANDLE_VALUE;
    }

    const std::string Path = Files::ResolvedSystemPath(FileName);
    struct stat Info;
    const bool bExists = ::stat(Path.c_str(), &Info) == 0;
    if (bExists && (S_ISDIR(Info.st_mode) || ((Access & GENERIC_WRITE) && !(Info.st_mode & S_IWUSR)))) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    if (!bExists && CreationDisposition == OPEN_EXISTING) {
        Files::SetPathError(ENOENT, Path);
        return INVALID_HANDLE_VALUE;
    }
    const int Descriptor = ::open(Path.c_str(), Flags, 0666);
    if (Descriptor < 0) {
        Files::SetPathError(errno == EISDIR ? EACCES : errno, Path);
        return INVALID_HANDLE_VALUE;
    }
    if (!bExists) Files::ForgetListing(Files::ParentOf(Path));
    // Windows reports through the last error that a creating open found the file already there.
    SetLastError(bExists && CreationDisposition != OPEN_EXISTING ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return new Files::FStandInFile(Descriptor);
}

BOOL ReadFile(HANDLE File, LPVOID Buffer, DWORD NumberOfBytesToRead, LPDWORD NumberOfBytesRead, LPOVERLAPPED Overlapped) {
    if (NumberOfBytesRead) *NumberOfBytesRead = 0;
    Files::FStandInFile* Object = Files::ToFile(File);
    if (!Object || Overlapped) {
        SetLastError(Object ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    DWORD Done = 0;
    while (Done < NumberOfBytesToRead) {
        const ssize_t Step = ::read(Object->Descriptor, static_cast<char*>(Buffer) + Done, NumberOfBytesToRead - Done);
        if (Step < 0 && errno == EINTR) continue;
        if (Step < 0) {
            Files::SetTransferError(errno);
            if (NumberOfBytesRead) *NumberOfBytesRead = Done;
            return FALSE;
        }
        if (Step == 0) break;
        Done += DWORD(Step);
    }
    if (NumberOfBytesRead) *NumberOfBytesRead = Done;
    return TRUE;
}

BOOL WriteFile(HANDLE File, LPCVOID Buffer, DWORD NumberOfBytesToWrite, LPDWORD NumberOfBytesWritten,
               LPOVERLAPPED Overlapped) {
    if (NumberOfBytesWritten) *NumberOfBytesWritten = 0;
    Files::FStandInFile* Object = Files::ToFile(File);
    if (!Object || Overlapped) {
        SetLastError(Object ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    DWORD Done = 0;
    while (Done < NumberOfBytesToWrite) {
        const ssize_t Step =
            ::write(Object->Descriptor, static_cast<const char*>(Buffer) + Done, NumberOfBytesToWrite - Done);
        if (Step < 0 && errno == EINTR) continue;
        if (Step <= 0) {
            Files::SetTransferError(Step < 0 ? errno : EIO);
            if (NumberOfBytesWritten) *NumberOfBytesWritten = Done;
            return FALSE;
        }
        Done += DWORD(Step);
    }
    if (NumberOfBytesWritten) *NumberOfBytesWritten = Done;
    return TRUE;
}

DWORD SetFilePointer(HANDLE File, LONG DistanceToMove, PLONG DistanceToMoveHigh, DWORD MoveMethod) {
    Files::FStandInFile* Object = Files::ToFile(File);
    if (!Object || MoveMethod > FILE_END) {
        SetLastError(Object ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return INVALID_SET_FILE_POINTER;
    }
    const std::int64_t Distance = DistanceToMoveHigh
                                      ? std::int64_t((std::uint64_t(std::uint32_t(*DistanceToMoveHigh)) << 32) |
                                                     std::uint32_t(DistanceToMove))
                                      : std::int64_t(DistanceToMove);
    const int Whence = MoveMethod == FILE_BEGIN ? SEEK_SET : MoveMethod == FILE_CURRENT ? SEEK_CUR : SEEK_END;
    const off_t Position = ::lseek(Object->Descriptor, off_t(Distance), Whence);
    if (Position < 0) {
        // lseek refuses a resulting position before the start with EINVAL.
        SetLastError(errno == EINVAL ? ERROR_NEGATIVE_SEEK : ErrorFromErrno(errno));
        return INVALID_SET_FILE_POINTER;
    }
    if (DistanceToMoveHigh) *DistanceToMoveHigh = LONG(std::uint64_t(Position) >> 32);
    SetLastError(ERROR_SUCCESS);
    return DWORD(std::uint64_t(Position) & 0xFFFFFFFFu);
}

DWORD GetFileAttributesW(LPCWSTR FileName) {
    if (!FileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_FILE_ATTRIBUTES;
    }
    const std::string Path = Files::ResolvedSystemPath(FileName);
    Files::FEntryInfo Info;
    int Errno = ENOENT;
    if (!Files::ReadEntryInfo(AT_FDCWD, Path.c_str(), Info, Errno)) {
        Files::SetPathError(Errno, Path);
        return INVALID_FILE_ATTRIBUTES;
    }
    return Info.Attributes;
}

BOOL GetFileAttributesExW(LPCWSTR FileName, GET_FILEEX_INFO_LEVELS InfoLevel, LPVOID FileInformation) {
    if (!FileName || InfoLevel != GetFileExInfoStandard || !FileInformation) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::string Path = Files::ResolvedSystemPath(FileName);
    Files::FEntryInfo Info;
    int Errno = ENOENT;
    if (!Files::ReadEntryInfo(AT_FDCWD, Path.c_str(), Info, Errno)) {
        Files::SetPathError(Errno, Path);
        return FALSE;
    }
    WIN32_FILE_ATTRIBUTE_DATA* Out = static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(FileInformation);
    Out->dwFileAttributes = Info.Attributes;
    Out->ftCreationTime = Info.Creation;
    Out->ftLastAccessTime = Info.Access;
    Out->ftLastWriteTime = Info.Write;
    Out->nFileSizeHigh = DWORD(Info.Size >> 32);
    Out->nFileSizeLow = DWORD(Info.Size & 0xFFFFFFFFu);
    return TRUE;
}

BOOL SetFileAttributesW(LPCWSTR FileName, DWORD FileAttributes) {
    if (!FileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::string Path = Files::ResolvedSystemPath(FileName);
    struct stat Info;
    if (::stat(Path.c_str(), &Info) != 0) {
        Files::SetPathError(errno, Path);
        return FALSE;
    }
    if (S_ISDIR(Info.st_mode)) return TRUE;
    const mode_t Mode = (FileAttributes & FILE_ATTRIBUTE_READONLY) ? (Info.st_mode & 07777 & ~mode_t(0222))
                                                                  : ((Info.st_mode & 07777) | S_IWUSR);
    if (::chmod(Path.c_str(), Mode) != 0) {
        SetLastErrorFromErrno(errno);
        return FALSE;
    }
    return TRUE;
}

int _wutime(const WCHAR* FileName, struct _utimbuf* Times) {
    if (!FileName) {
        errno = EINVAL;
        return -1;
    }
    const std::string Path = Files::ResolvedSystemPath(FileName);
    timespec NewTimes[2];
    if (Times) {
        NewTimes[0] = timespec{time_t(Times->actime), 0};
        NewTimes[1] = timespec{time_t(Times->modtime), 0};
    }
    return ::utimensat(AT_FDCWD, Path.c_str(), Times ? NewTimes : nullptr, 0) == 0 ? 0 : -1;
}

BOOL DeleteFileW(LPCWSTR FileName) {
    if (!FileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::string Path = Files::ResolvedSystemPath(FileName);
    struct stat Info;
    if (::lstat(Path.c_str(), &Info) != 0) {
        Files::SetPathError(errno, Path);
        return FALSE;
    }
    if (S_ISDIR(Info.st_mode) || (!S_ISLNK(Info.st_mode) && !(Info.st_mode & S_IWUSR))) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (::unlink(Path.c_str()) != 0) {
        Files::SetPathError(errno, Path);
        return FALSE;
    }
    Files::ForgetListing(Files::ParentOf(Path));
    return TRUE;
}

BOOL MoveFileW(LPCWSTR ExistingFileName, LPCWSTR NewFileName) {
    return MoveFileExW(ExistingFileName, NewFileName, MOVEFILE_COPY_ALLOWED);
}

BOOL MoveFileExW(LPCWSTR ExistingFileName, LPCWSTR NewFileName, DWORD Flags) {
    if (!ExistingFileName || !NewFileName || (Flags & ~(MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED)) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const bool bReplace = (Flags & MOVEFILE_REPLACE_EXISTING) != 0;
    const std::string From = Files::ResolvedSystemPath(ExistingFileName);
    struct stat FromInfo;
    if (::lstat(From.c_str(), &FromInfo) != 0) {
        Files::SetPathError(errno, From);
        return FALSE;
    }
    std::string To = Files::ResolvedSystemPath(NewFileName);
    struct stat ToInfo;
    bool bTargetExists = false;
    if (::lstat(To.c_str(), &ToInfo) == 0) {
        if (ToInfo.st_dev == FromInfo.st_dev && ToInfo.st_ino == FromInfo.st_ino) {
            // The same entry spelled in another case: a rename to the new spelling.
            To = Files::JoinPath(Files::ParentOf(To), Files::LastComponentOf(Files::SystemPath(NewFileName)));
            if (To == From) return TRUE;
        } else if (!bReplace) {
            SetLastError(ERROR_ALREADY_EXISTS);
            return FALSE;
        } else {
            // What Windows will not replace: a directory, a read-only file, or anything by a
            // directory. rename(2) would take some of these; the engine must not come to rely on it.
            const bool bReadOnly = !S_ISLNK(ToInfo.st_mode) && !(ToInfo.st_mode & S_IWUSR);
            if (S_ISDIR(ToInfo.st_mode) || S_ISDIR(FromInfo.st_mode) || bReadOnly) {
                SetLastError(ERROR_ACCESS_DENIED);
                return FALSE;
            }
            bTargetExists = true;
        }
    }
    // rename(2) swaps the name over in one step: a reader of To never finds it missing.
    if (::rename(From.c_str(), To.c_str()) == 0) {
        Files::ForgetListing(Files::ParentOf(From));
        Files::ForgetListing(Files::ParentOf(To));
        return TRUE;
    }
    int Errno = errno;
    if (Errno == EXDEV && S_ISREG(FromInfo.st_mode) && (Flags & MOVEFILE_COPY_ALLOWED)) {
        // Between file systems the copy is made beside the target and renamed over it, so the
        // target still changes in one step.
        const std::string Staging = bTargetExists ? Files::StagingNameBeside(To) : To;
        if (Files::CopyForMove(From, Staging, Errno)) {
            if (Staging == To || ::rename(Staging.c_str(), To.c_str()) == 0) {
                ::unlink(From.c_str());
                Files::ForgetListing(Files::ParentOf(From));
                Files::ForgetListing(Files::ParentOf(To));
                return TRUE;
            }
            Errno = errno;
            ::unlink(Staging.c_str());
        }
    }
    Files::SetPathError(Errno, To);
    return FALSE;
}

BOOL CreateDirectoryW(LPCWSTR PathName, LPSECURITY_ATTRIBUTES SecurityAttributes) {
    if (!PathName || SecurityAttributes) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::string Path = Files::ResolvedSystemPath(PathName);
    if (Files::EntryExists(Path)) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return FALSE;
    }
    if (::mkdir(Path.c_str(), 0777) != 0) {
        if (errno == EEXIST) SetLastError(ERROR_ALREADY_EXISTS);
        else if (errno == ENOENT) SetLastError(ERROR_PATH_NOT_FOUND);
        else SetLastErrorFromErrno(errno);
        return FALSE;
    }
    Files::ForgetListing(Files::ParentOf(Path));
    return TRUE;
}

BOOL RemoveDirectoryW(LPCWSTR PathName) {
    if (!PathName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::string Path = Files::ResolvedSystemPath(PathName);
    if (::rmdir(Path.c_str()) != 0) {
        if (errno == ENOTEMPTY || errno == EEXIST) SetLastError(ERROR_DIR_NOT_EMPTY);
        else Files::SetPathError(errno, Path);
        return FALSE;
    }
    Files::ForgetListing(Files::ParentOf(Path));
    return TRUE;
}

HANDLE FindFirstFileW(LPCWSTR FileName, LPWIN32_FIND_DATAW FindFileData) {
    if (!FileName || !FindFileData) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    const std::string Path = Files::SystemPath(FileName);
    const std::size_t Slash = Path.rfind('/');
    const std::string Folder = Slash == std::string::npos ? std::string(".") : Slash == 0 ? std::string("/")
                                                                                             : Path.substr(0, Slash);
    const std::string Pattern = Slash == std::string::npos ? Path : Path.substr(Slash + 1);
    if (Pattern.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    const std::string ResolvedFolder = Files::ResolvePath(Folder);
    DIR* Directory = ::opendir(ResolvedFolder.c_str());
    if (!Directory) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    const bool bEverything = Pattern == "*.*" || Pattern == "*";
    const std::u32string FoldedPattern = Files::FoldName(Pattern);
    Files::FDirectorySearch* Search = new Files::FDirectorySearch();
    while (const dirent* Entry = ::readdir(Directory)) {
        Files::FFoundEntry Found;
        Found.SortKey = Files::FoldName(Entry->d_name);
        if (!bEverything && !Files::MatchesPattern(Found.SortKey, FoldedPattern)) continue;
        Found.Name = Files::WideName(Entry->d_name);
        // A name this long fits no Windows search record.
        if (Found.Name.size() >= MAX_PATH) continue;
        int Errno = 0;
        if (!Files::ReadEntryInfo(::dirfd(Directory), Entry->d_name, Found.Info, Errno)) continue;
        Search->Entries.push_back(std::move(Found));
    }
    ::closedir(Directory);
    if (Search->Entries.empty()) {
        delete Search;
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    std::sort(Search->Entries.begin(), Search->Entries.end(), [](const Files::FFoundEntry& A, const Files::FFoundEntry& B) {
        return A.SortKey != B.SortKey ? A.SortKey < B.SortKey : A.Name < B.Name;
    });
    Files::FillFindData(Search->Entries[0], FindFileData);
    Search->Next = 1;
    return Search;
}

BOOL FindNextFileW(HANDLE FindFile, LPWIN32_FIND_DATAW FindFileData) {
    Files::FDirectorySearch* Search = Files::ToSearch(FindFile);
    if (!Search || !FindFileData) {
        SetLastError(Search ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (Search->Next >= Search->Entries.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    Files::FillFindData(Search->Entries[Search->Next++], FindFileData);
    return TRUE;
}

BOOL FindClose(HANDLE FindFile) {
    Files::FDirectorySearch* Search = Files::ToSearch(FindFile);
    if (!Search) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    Search->Magic = 0;
    delete Search;
    return TRUE;
}

DWORD GetFullPathNameA(LPCSTR FileName, DWORD BufferLength, CHAR* Buffer, CHAR** FilePart) {
    if (!FileName || !*FileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string Path(FileName);
    for (char& Char : Path) {
        if (Char == '\\') Char = '/';
    }
    if (Path[0] != '/') {
        char Current[4096];
        if (!getcwd(Current, sizeof(Current))) {
            SetLastError(ERROR_PATH_NOT_FOUND);
            return 0;
        }
        Path = std::string(Current) + "/" + Path;
    }
    // Resolve "." and ".." as text; a trailing separator is kept.
    std::vector<std::string> Segments;
    std::size_t Start = 1;
    while (Start <= Path.size()) {
        std::size_t End = Path.find('/', Start);
        if (End == std::string::npos) End = Path.size();
        const std::string Segment = Path.substr(Start, End - Start);
        if (Segment == "..") {
            if (!Segments.empty()) Segments.pop_back();
        } else if (!Segment.empty() && Segment != ".") {
            Segments.push_back(Segment);
        }
        Start = End + 1;
    }
    std::string Full;
    for (const std::string& Segment : Segments) Full += "/" + Segment;
    if (Full.empty() || Path.back() == '/') Full += "/";
    if (!Buffer || BufferLength < Full.size() + 1) return DWORD(Full.size() + 1);
    std::memcpy(Buffer, Full.c_str(), Full.size() + 1);
    if (FilePart) {
        const std::size_t Slash = Full.rfind('/');
        *FilePart = Slash + 1 < Full.size() ? Buffer + Slash + 1 : nullptr;
    }
    return DWORD(Full.size());
}
