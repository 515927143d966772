// The engine's fixed-size types, its text character and the handful of macros every file
// uses. Included (directly or not) by every engine source; keep it free of anything heavier.
#pragma once

#include <cstddef>
#include <cstdint>

#include "HAL/Platform.h"

using uint8 = std::uint8_t;
using uint16 = std::uint16_t;
using uint32 = std::uint32_t;
using uint64 = std::uint64_t;
using int8 = std::int8_t;
using int16 = std::int16_t;
using int32 = std::int32_t;
using int64 = std::int64_t;

// Text is 16-bit everywhere, in memory and in archives (wchar_t is 32-bit on this platform).
using ANSICHAR = char;
using WIDECHAR = char16_t;
using TCHAR = char16_t;
using UTF8CHAR = std::uint8_t;
using UTF16CHAR = char16_t;
using UTF32CHAR = char32_t;

using SIZE_T = std::size_t;
using SSIZE_T = std::ptrdiff_t;
using PTRINT = std::intptr_t;
using UPTRINT = std::uintptr_t;

#define FW_TEXT_PASTE(x) u##x
#define TEXT(x) FW_TEXT_PASTE(x)

// The result of every failed search and the value of a start position that is not given.
enum { INDEX_NONE = -1 };

#define FW_ARRAY_COUNT(Array) (sizeof(Array) / sizeof((Array)[0]))
#define ARRAY_COUNT(Array) FW_ARRAY_COUNT(Array)

#include "Misc/AssertionMacros.h"
