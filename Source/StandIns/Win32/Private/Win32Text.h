// Text conversions between the UTF-16 of the Windows interfaces and the UTF-8 of this system's
// interfaces, and the path spelling shared by the stand-ins.
#pragma once

#include "Win32StandIn.h"

#include <string>

namespace Win32StandIn {

// UTF-16 to UTF-8; a lone surrogate becomes '?'. Null gives the empty string.
std::string Utf8FromWide(LPCWSTR Text);
std::string Utf8FromWide(const WCHAR* Text, std::size_t Count);
// UTF-8 to UTF-16; a malformed byte becomes U+FFFD.
std::u16string WideFromUtf8(const std::string& Text);

// A path handed in by Windows code, as this system spells it: every '\' becomes '/'.
std::string SystemPathFromWide(LPCWSTR Path);

// Copies Text and a terminator into Buffer of Size characters. Returns the length copied
// (without the terminator), or, when it does not fit, the size needed including the terminator
// and leaves Buffer untouched: the rule of the Windows text queries.
DWORD CopyToWideBuffer(const std::u16string& Text, LPWSTR Buffer, DWORD Size);

// Lower-cases ASCII letters only, as the registry and file name comparisons of this layer do.
std::u16string FoldCase(const std::u16string& Text);

} // namespace Win32StandIn
