// The last error per thread and the table from errno values to Windows error codes.
#include "Win32Error.h"
#include "Win32ErrnoError.h"

#include <cerrno>

namespace Win32StandIn {
namespace {

thread_local DWORD GLastError = 0;

struct FErrorPair {
    DWORD Code;
    int Errno;
};

// The first pair for an errno value decides what it reports.
constexpr FErrorPair GErrorTable[] = {
    {ERROR_FILE_NOT_FOUND, ENOENT},        {ERROR_PATH_NOT_FOUND, ENOTDIR},
    {ERROR_TOO_MANY_OPEN_FILES, EMFILE},   {ERROR_TOO_MANY_OPEN_FILES, ENFILE},
    {ERROR_ACCESS_DENIED, EACCES},         {ERROR_ACCESS_DENIED, EPERM},
    {ERROR_INVALID_HANDLE, EBADF},         {ERROR_NOT_ENOUGH_MEMORY, ENOMEM},
    {ERROR_WRITE_PROTECT, EROFS},          {ERROR_NOT_SUPPORTED, ENOTSUP},
    {ERROR_FILE_EXISTS, EEXIST},           {ERROR_INVALID_PARAMETER, EINVAL},
    {ERROR_DISK_FULL, ENOSPC},             {ERROR_DIR_NOT_EMPTY, ENOTEMPTY},
    {ERROR_BUSY, EBUSY},                   {ERROR_FILENAME_EXCED_RANGE, ENAMETOOLONG},
    {ERROR_CANTWRITE, EIO},
};

} // namespace

DWORD ErrorFromErrno(int Errno) {
    for (const FErrorPair& Pair : GErrorTable) {
        if (Pair.Errno == Errno) return Pair.Code;
    }
    return ERROR_INVALID_PARAMETER;
}

void SetLastErrorFromErrno(int Errno) { GLastError = ErrorFromErrno(Errno); }

} // namespace Win32StandIn

using namespace Win32StandIn;

DWORD GetLastError() { return GLastError; }
void SetLastError(DWORD ErrorCode) { GLastError = ErrorCode; }
