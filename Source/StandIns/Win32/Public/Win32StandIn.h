// Win32 stand-in: the Windows types, constants and functions the engine calls, with the
// signatures and meanings the engine expects, implemented over POSIX. Only what the engine
// actually uses is declared here; names stay in the global namespace as engine code calls them.
// This header holds the basic types; each service has its own header beside it
// (Win32Threads.h, Win32Interlocked.h, Win32Time.h).
#pragma once

#include <cstddef>
#include <cstdint>

using DWORD = std::uint32_t;
using BOOL = int;
using HANDLE = void*;

// LONG is 32-bit on Windows x64, unlike the C long of this platform.
using LONG = std::int32_t;
using LONGLONG = std::int64_t;
using SIZE_T = std::size_t;
using ULONG_PTR = std::uint64_t;
using DWORD_PTR = std::uint64_t;
using PVOID = void*;
using LPVOID = void*;
using WCHAR = char16_t;
using LPCWSTR = const WCHAR*;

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
