// Win32 stand-in: files and directories, over POSIX. Names are UTF-16 and may use '\' or '/'
// as separators; they reach this system as UTF-8 with '/'. Where no entry of the exact spelling
// exists, each folder and the file are looked up ignoring case (every character folded to
// upper case by the Unicode tables, as Windows compares names), so engine code written for a
// case-insensitive file system finds its files here too; names this layer creates keep the
// spelling they were given. Failing functions set the last error (Win32Error.h).
//
// What differs from Windows: share modes are accepted and not enforced (this system has none);
// the read-only attribute is the owner's write permission, and, as on Windows, a read-only file
// cannot be opened for writing or deleted, also by a privileged user; there are no drive
// letters (absolute names start with '/').
#pragma once

#include "Win32Error.h"
#include "Win32FileAttributes.h"
#include "Win32StandIn.h"
#include "Win32Time.h"

struct SECURITY_ATTRIBUTES;
struct OVERLAPPED;
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;
using LPOVERLAPPED = OVERLAPPED*;
using LPCVOID = const void*;
using PLONG = LONG*;

#ifndef INVALID_HANDLE_VALUE
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(std::intptr_t(-1)))
#endif

#define ERROR_NEGATIVE_SEEK 131

// --- Open files ------------------------------------------------------------------------------

#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define FILE_SHARE_READ 0x00000001u
#define FILE_SHARE_WRITE 0x00000002u
#define CREATE_ALWAYS 2u
#define OPEN_EXISTING 3u
#define OPEN_ALWAYS 4u

// Opens or creates a file. DesiredAccess: GENERIC_READ and/or GENERIC_WRITE. ShareMode is not
// enforced. CreationDisposition: OPEN_EXISTING (ERROR_FILE_NOT_FOUND when missing),
// CREATE_ALWAYS (created, or emptied when it exists), OPEN_ALWAYS (created when missing,
// content kept). FlagsAndAttributes: FILE_ATTRIBUTE_NORMAL. The file pointer starts at 0.
// INVALID_HANDLE_VALUE on failure: ERROR_ACCESS_DENIED for a directory and for write access to
// a read-only file, ERROR_PATH_NOT_FOUND when a folder of the name is missing. Close the
// handle with CloseHandle.
HANDLE CreateFileW(LPCWSTR FileName, DWORD DesiredAccess, DWORD ShareMode, LPSECURITY_ATTRIBUTES SecurityAttributes,
                   DWORD CreationDisposition, DWORD FlagsAndAttributes, HANDLE TemplateFile);

// Synchronous only (Overlapped must be null). ReadFile stops early only at the end of the file:
// *NumberOfBytesRead below the request with TRUE means the end was reached. WriteFile writes
// everything or fails. The counts may be null.
BOOL ReadFile(HANDLE File, LPVOID Buffer, DWORD NumberOfBytesToRead, LPDWORD NumberOfBytesRead, LPOVERLAPPED Overlapped);
BOOL WriteFile(HANDLE File, LPCVOID Buffer, DWORD NumberOfBytesToWrite, LPDWORD NumberOfBytesWritten,
               LPOVERLAPPED Overlapped);

#define FILE_BEGIN 0u
#define FILE_CURRENT 1u
#define FILE_END 2u
#define INVALID_SET_FILE_POINTER 0xFFFFFFFFu

// Moves the file pointer by the 64-bit distance (*DistanceToMoveHigh, DistanceToMoveLow) or,
// with a null DistanceToMoveHigh, by the sign-extended 32-bit DistanceToMove; positions past
// the end are allowed. Returns the low 32 bits of the new position and stores the high 32 bits
// in *DistanceToMoveHigh. The last error is set to ERROR_SUCCESS on success, so a position
// whose low 32 bits are all ones is told from a failure (INVALID_SET_FILE_POINTER with
// ERROR_NEGATIVE_SEEK for a position before the start, or ERROR_INVALID_HANDLE) by
// GetLastError.
DWORD SetFilePointer(HANDLE File, LONG DistanceToMove, PLONG DistanceToMoveHigh, DWORD MoveMethod);

// --- Attributes and times (GetFileAttributesW: Win32FileAttributes.h) ------------------------

enum GET_FILEEX_INFO_LEVELS { GetFileExInfoStandard = 0 };

struct WIN32_FILE_ATTRIBUTE_DATA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
};

// InfoLevel GetFileExInfoStandard; FileInformation points at a WIN32_FILE_ATTRIBUTE_DATA.
// Directories have size 0; the creation time is the birth time where the file system keeps
// one, else the modification time.
BOOL GetFileAttributesExW(LPCWSTR FileName, GET_FILEEX_INFO_LEVELS InfoLevel, LPVOID FileInformation);
// FILE_ATTRIBUTE_READONLY takes every write permission away; without it the owner may write.
// Other attributes have no meaning here and are ignored.
BOOL SetFileAttributesW(LPCWSTR FileName, DWORD FileAttributes);

// The C run time's time setter: seconds since 1970-01-01 00:00:00 UTC.
struct _utimbuf {
    std::int64_t actime;
    std::int64_t modtime;
};
// Sets the access and modification times; a null Times sets both to now. 0 on success, -1
// when the file cannot be found or changed.
int _wutime(const WCHAR* FileName, struct _utimbuf* Times);

// --- Names -----------------------------------------------------------------------------------

// Files only: ERROR_ACCESS_DENIED for a directory or a read-only file.
BOOL DeleteFileW(LPCWSTR FileName);
// Moves or renames a file or directory. Fails with ERROR_ALREADY_EXISTS when the new name
// exists, unless it is the same entry spelled in another case (the spelling then changes).
// Files may move between file systems (copied, then the original deleted); directories not.
BOOL MoveFileW(LPCWSTR ExistingFileName, LPCWSTR NewFileName);
#define MOVEFILE_REPLACE_EXISTING 0x1u
#define MOVEFILE_COPY_ALLOWED 0x2u
// MoveFileW with choices: MOVEFILE_REPLACE_EXISTING replaces an existing file in one step, so
// the new name always names either the old file or the moved one (ERROR_ACCESS_DENIED when it
// is a directory or a read-only file, or the moved entry is a directory); without
// MOVEFILE_COPY_ALLOWED a move between file systems fails (ERROR_NOT_SAME_DEVICE). Other flags:
// ERROR_INVALID_PARAMETER.
BOOL MoveFileExW(LPCWSTR ExistingFileName, LPCWSTR NewFileName, DWORD Flags);
// ERROR_ALREADY_EXISTS when an entry of that name exists, ERROR_PATH_NOT_FOUND when its parent
// does not. SecurityAttributes must be null (default security).
BOOL CreateDirectoryW(LPCWSTR PathName, LPSECURITY_ATTRIBUTES SecurityAttributes);
// Empty directories only (ERROR_DIR_NOT_EMPTY otherwise).
BOOL RemoveDirectoryW(LPCWSTR PathName);

// --- Directory searches ----------------------------------------------------------------------

struct WIN32_FIND_DATAW {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    WCHAR cFileName[MAX_PATH];
    WCHAR cAlternateFileName[14];
};
using LPWIN32_FIND_DATAW = WIN32_FIND_DATAW*;

// Starts a search of the entries of one directory whose names match the last component of
// FileName: '*' stands for any run of characters, '?' for one, "*.*" for every name, and names
// compare ignoring case (a pattern without wildcards finds the entry of that name as it is
// spelled on disk). "." and ".." are entries like any other. Entries come in the order of
// their names compared ignoring case, as an NTFS volume lists them; the list is taken when the
// search starts. Fills FindFileData with the first entry; INVALID_HANDLE_VALUE with
// ERROR_FILE_NOT_FOUND when nothing matches, ERROR_PATH_NOT_FOUND when the directory is
// missing or cannot be read. Close the search with FindClose (not CloseHandle).
HANDLE FindFirstFileW(LPCWSTR FileName, LPWIN32_FIND_DATAW FindFileData);
// The next entry; FALSE with ERROR_NO_MORE_FILES after the last.
BOOL FindNextFileW(HANDLE FindFile, LPWIN32_FIND_DATAW FindFileData);
BOOL FindClose(HANDLE FindFile);

// The absolute form of FileName (relative names are taken from the current folder; '\' counts
// as '/'; "." and ".." segments are resolved as text, the disk is not looked at). Copies it with
// a terminator when it fits in BufferLength characters and returns its length, with *FilePart
// (when not null) at its last segment; otherwise returns the room needed, terminator included.
// 0 on failure.
DWORD GetFullPathNameA(LPCSTR FileName, DWORD BufferLength, CHAR* Buffer, CHAR** FilePart);
