// Win32 stand-in: the calling thread's last error. The stand-ins report failures with the
// Windows codes below; each stands for the errno values that the function's POSIX call gave
// (Win32Error.cpp keeps the table).
#pragma once

#include "Win32StandIn.h"

#define ERROR_SUCCESS 0
#define ERROR_FILE_NOT_FOUND 2
#define ERROR_PATH_NOT_FOUND 3
#define ERROR_TOO_MANY_OPEN_FILES 4
#define ERROR_ACCESS_DENIED 5
#define ERROR_INVALID_HANDLE 6
#define ERROR_NOT_ENOUGH_MEMORY 8
#define ERROR_WRITE_PROTECT 19
#define ERROR_NOT_SUPPORTED 50
#define ERROR_FILE_EXISTS 80
#define ERROR_INVALID_PARAMETER 87
#define ERROR_DISK_FULL 112
#define ERROR_DIR_NOT_EMPTY 145
#define ERROR_BUSY 170
#define ERROR_ALREADY_EXISTS 183
#define ERROR_FILENAME_EXCED_RANGE 206
#define ERROR_NO_MORE_FILES 18
#define ERROR_CANTWRITE 1013

// The calling thread's last error: set by a failing stand-in function (and by some that
// succeed, as on Windows), read until the next one sets it. Starts at 0 on every thread.
DWORD GetLastError();
void SetLastError(DWORD ErrorCode);
