// Win32 stand-in: the calling thread's last error and the system's texts for error codes. The
// stand-ins report failures with the Windows codes below; each stands for the errno values
// that the function's POSIX call gave (Win32Error.cpp keeps the table).
#pragma once

#include "Win32StandIn.h"

#define ERROR_SUCCESS 0
#define ERROR_FILE_NOT_FOUND 2
#define ERROR_PATH_NOT_FOUND 3
#define ERROR_TOO_MANY_OPEN_FILES 4
#define ERROR_ACCESS_DENIED 5
#define ERROR_INVALID_HANDLE 6
#define ERROR_NOT_ENOUGH_MEMORY 8
#define ERROR_BAD_FORMAT 11
#define ERROR_INVALID_DATA 13
#define ERROR_NOT_SAME_DEVICE 17
#define ERROR_WRITE_PROTECT 19
#define ERROR_NOT_SUPPORTED 50
#define ERROR_FILE_EXISTS 80
#define ERROR_INVALID_PARAMETER 87
#define ERROR_DISK_FULL 112
#define ERROR_INSUFFICIENT_BUFFER 122
#define ERROR_MOD_NOT_FOUND 126
#define ERROR_PROC_NOT_FOUND 127
#define ERROR_DIR_NOT_EMPTY 145
#define ERROR_BUSY 170
#define ERROR_ALREADY_EXISTS 183
#define ERROR_NOT_OWNER 288
#define ERROR_ENVVAR_NOT_FOUND 203
#define ERROR_FILENAME_EXCED_RANGE 206
#define ERROR_MORE_DATA 234
#define ERROR_NO_MORE_FILES 18
#define ERROR_MR_MID_NOT_FOUND 317
#define ERROR_BUFFER_OVERFLOW 111
#define ERROR_NO_DATA 232
#define ERROR_CLIPBOARD_NOT_OPEN 1418
#define ERROR_RESOURCE_TYPE_NOT_FOUND 1813
#define ERROR_BADKEY 1010
#define ERROR_CANTWRITE 1013
#define ERROR_WRITE_FAULT 29
#define ERROR_OLD_WIN_VERSION 1150

// The calling thread's last error: set by a failing stand-in function (and by some that
// succeed, as on Windows), read until the next one sets it. Starts at 0 on every thread.
DWORD GetLastError();
void SetLastError(DWORD ErrorCode);

#define FORMAT_MESSAGE_IGNORE_INSERTS 0x00000200u
#define FORMAT_MESSAGE_FROM_SYSTEM 0x00001000u
#define LANG_NEUTRAL 0x00
#define SUBLANG_DEFAULT 0x01
#define MAKELANGID(Primary, Sub) ((DWORD(WORD(Sub)) << 10) | DWORD(WORD(Primary)))

// Only FORMAT_MESSAGE_FROM_SYSTEM with FORMAT_MESSAGE_IGNORE_INSERTS, no source and no
// arguments. Writes the system's text for MessageId followed by "\r\n", as Windows ends its
// texts, into Buffer (Size characters, terminator included) and returns its length. The text is
// this system's own message for the error the code stands for, in the language of its C
// library. 0 with ERROR_MR_MID_NOT_FOUND for a code the table does not know, 0 with
// ERROR_INSUFFICIENT_BUFFER when the text does not fit. LanguageId is not looked at.
DWORD FormatMessageW(DWORD Flags, const void* Source, DWORD MessageId, DWORD LanguageId, LPWSTR Buffer, DWORD Size,
                     void* Arguments);
