// Win32 stand-in: which Windows this is, the computer's and the user's names, and file version
// resources. This system answers as Windows 8 (6.2, workstation, Professional) does to a
// program that declares no later version. The environment variable "FW_WINDOWS_VERSION" makes
// it answer as another Windows, for trying the engine's version rules: fields separated by ';',
// the first "major.minor[.build]", then any of "server", "suite=<number>", "r2" (the second
// release of a server), "sp=<service-pack text>", "slate" (a convertible in tablet mode). It is
// read on every call.
#pragma once

#include "Win32StandIn.h"

#define VER_NT_WORKSTATION 0x0000001u
#define VER_NT_SERVER 0x0000003u
#define VER_SUITE_ENTERPRISE 0x00000002u
#define VER_SUITE_DATACENTER 0x00000080u
#define VER_SUITE_PERSONAL 0x00000200u
#define VER_SUITE_STORAGE_SERVER 0x00002000u
#define VER_SUITE_WH_SERVER 0x00008000u

#define VER_MINORVERSION 0x0000001u
#define VER_MAJORVERSION 0x0000002u
#define VER_GREATER_EQUAL 3

using DWORDLONG = std::uint64_t;

struct OSVERSIONINFOEXW {
    DWORD dwOSVersionInfoSize; // sizeof(OSVERSIONINFOEXW)
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    WCHAR szCSDVersion[128];
    WORD wServicePackMajor;
    WORD wServicePackMinor;
    WORD wSuiteMask;
    BYTE wProductType;
    BYTE wReserved;
};
using LPOSVERSIONINFOEXW = OSVERSIONINFOEXW*;

// FALSE (ERROR_INVALID_PARAMETER) unless dwOSVersionInfoSize is that of the structure.
BOOL GetVersionExW(LPOSVERSIONINFOEXW VersionInformation);
// Adds Condition for the field Type (VER_MAJORVERSION or VER_MINORVERSION) to a mask.
DWORDLONG VerSetConditionMask(DWORDLONG ConditionMask, DWORD TypeMask, BYTE Condition);
// Compares the fields named in TypeMask (major, then minor version, in that order, as one
// version number) with VersionInformation by the conditions of ConditionMask (only
// VER_GREATER_EQUAL). FALSE, with ERROR_OLD_WIN_VERSION, when the system is older.
BOOL VerifyVersionInfoW(LPOSVERSIONINFOEXW VersionInformation, DWORD TypeMask, DWORDLONG ConditionMask);
// The product type of the edition (48, Professional, here); FALSE on systems before 6.0.
// Reached by name through "kernel32.dll" (GetProcAddress), as the engine looks it up.
BOOL GetProductInfo(DWORD OSMajorVersion, DWORD OSMinorVersion, DWORD SpMajorVersion, DWORD SpMinorVersion,
                    DWORD* ReturnedProductType);

// The host name. *Size: on entry the room in characters; on success the length without the
// terminator; FALSE with ERROR_BUFFER_OVERFLOW and the room needed when it does not fit.
BOOL GetComputerNameW(LPWSTR Buffer, LPDWORD Size);
// The name of the user the process runs as. *Size: on entry the room; on return the length with
// the terminator (also the room needed with ERROR_INSUFFICIENT_BUFFER).
BOOL GetUserNameW(LPWSTR Buffer, LPDWORD Size);

// Version resources: this system's executables carry none, so the size is 0 and the reads fail
// with ERROR_RESOURCE_TYPE_NOT_FOUND.
struct VS_FIXEDFILEINFO {
    DWORD dwSignature;
    DWORD dwStrucVersion;
    DWORD dwFileVersionMS;
    DWORD dwFileVersionLS;
    DWORD dwProductVersionMS;
    DWORD dwProductVersionLS;
    DWORD dwFileFlagsMask;
    DWORD dwFileFlags;
    DWORD dwFileOS;
    DWORD dwFileType;
    DWORD dwFileSubtype;
    DWORD dwFileDateMS;
    DWORD dwFileDateLS;
};
DWORD GetFileVersionInfoSizeW(LPCWSTR FileName, LPDWORD Handle);
BOOL GetFileVersionInfoW(LPCWSTR FileName, DWORD Handle, DWORD Length, LPVOID Data);
BOOL VerQueryValueW(const void* Block, LPCWSTR SubBlock, LPVOID* Buffer, UINT* Length);
