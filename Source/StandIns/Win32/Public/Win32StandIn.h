// Win32 stand-in: the Windows types, constants and functions the engine calls, with the
// signatures and meanings the engine expects, implemented over POSIX. Only what the engine
// actually uses is declared here; names stay in the global namespace as engine code calls them.
#pragma once

#include <cstdint>

using DWORD = std::uint32_t;
using BOOL = int;
using HANDLE = void*;
