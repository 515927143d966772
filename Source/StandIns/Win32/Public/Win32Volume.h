// Win32 stand-in: the size of the file system holding a folder (statvfs).
#pragma once

#include "Win32StandIn.h"

union ULARGE_INTEGER {
    struct {
        DWORD LowPart;
        DWORD HighPart;
    };
    std::uint64_t QuadPart;
};
using PULARGE_INTEGER = ULARGE_INTEGER*;

// The bytes free for this user, the total bytes and the bytes free on the file system holding
// DirectoryName (any path on it; '\' counts as '/'; null: the current folder). Each output may
// be null. FALSE with the last error set (ERROR_PATH_NOT_FOUND, ...) when the path cannot be
// looked at.
BOOL GetDiskFreeSpaceExW(LPCWSTR DirectoryName, PULARGE_INTEGER FreeBytesAvailableToCaller,
                         PULARGE_INTEGER TotalNumberOfBytes, PULARGE_INTEGER TotalNumberOfFreeBytes);
