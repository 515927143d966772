// Win32 stand-in: the Windows types, constants and functions the engine calls, with the
// signatures and meanings the engine expects, implemented over POSIX. Only what the engine
// actually uses is declared here; names stay in the global namespace as engine code calls them.
// This header holds the basic types; each service has its own header beside it
// (Win32Threads.h, Win32Interlocked.h, Win32Time.h, Win32Error.h, Win32Process.h, ...).
// Paths handed back by the stand-ins are this system's own ("/" separators); paths handed in
// may use either separator.
#pragma once

#include <cstddef>
#include <cstdint>

using DWORD = std::uint32_t;
using BOOL = int;
using HANDLE = void*;
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using UINT = std::uint32_t;
using CHAR = char;

// LONG is 32-bit on Windows x64, unlike the C long of this platform.
using LONG = std::int32_t;
using LONGLONG = std::int64_t;
using SIZE_T = std::size_t;
using ULONG_PTR = std::uint64_t;
using DWORD_PTR = std::uint64_t;
using PVOID = void*;
using LPVOID = void*;
using ULONG = std::uint32_t;
using WCHAR = char16_t;
using LPCWSTR = const WCHAR*;
using LPWSTR = WCHAR*;
using LPCSTR = const CHAR*;
using LPDWORD = DWORD*;
using HRESULT = std::int32_t;
using WPARAM = std::uint64_t;
using LPARAM = std::int64_t;

// Module handles: a loaded library, or a file mapped as data only (see Win32Library.h).
using HMODULE = struct HINSTANCE__*;
using HINSTANCE = HMODULE;
using HWND = struct HWND__*;
// Memory blocks handed to the clipboard and resource data.
using HGLOBAL = HANDLE;

#define MAX_PATH 260

#define S_OK HRESULT(0)
#define S_FALSE HRESULT(1)
#define E_FAIL HRESULT(0x80004005u)
#define E_INVALIDARG HRESULT(0x80070057u)
#define SUCCEEDED(Result) (HRESULT(Result) >= 0)

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
#define WINAPI

union LARGE_INTEGER {
    struct {
        DWORD LowPart;
        LONG HighPart;
    };
    LONGLONG QuadPart;
};
