// File system sizes over statvfs.
#include "Win32Volume.h"

#include "Win32ErrorMapping.h"
#include "Win32Text.h"

#include <cerrno>
#include <sys/statvfs.h>

using namespace Win32StandIn;

// A null or empty directory means the current directory. Each byte count is a block count times
// the fragment size, or times f_bsize when f_frsize is 0. The caller's share uses f_bavail, the
// total free uses f_bfree. Any output pointer may be null.
BOOL GetDiskFreeSpaceExW(LPCWSTR DirectoryName, PULARGE_INTEGER FreeBytesAvailableToCaller,
                         PULARGE_INTEGER TotalNumberOfBytes, PULARGE_INTEGER TotalNumberOfFreeBytes) {
    const std::string Path = DirectoryName && *DirectoryName ? SystemPathFromWide(DirectoryName) : std::string(".");
    struct statvfs Info;
    if (statvfs(Path.c_str(), &Info) != 0) {
        // The path names a folder: a missing one is a missing path, as Windows reports it.
        SetLastError(errno == ENOENT ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno));
        return FALSE;
    }
    const std::uint64_t Fragment = Info.f_frsize ? Info.f_frsize : Info.f_bsize;
    if (FreeBytesAvailableToCaller) FreeBytesAvailableToCaller->QuadPart = std::uint64_t(Info.f_bavail) * Fragment;
    if (TotalNumberOfBytes) TotalNumberOfBytes->QuadPart = std::uint64_t(Info.f_blocks) * Fragment;
    if (TotalNumberOfFreeBytes) TotalNumberOfFreeBytes->QuadPart = std::uint64_t(Info.f_bfree) * Fragment;
    return TRUE;
}
