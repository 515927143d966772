// Win32 stand-in: a file's attributes, over stat (implemented with the other file functions,
// Win32Files.h: names missing in their exact spelling are found ignoring case).
#pragma once

#include "Win32StandIn.h"

#define INVALID_FILE_ATTRIBUTES 0xFFFFFFFFu
#define FILE_ATTRIBUTE_READONLY 0x00000001u
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010u
#define FILE_ATTRIBUTE_NORMAL 0x00000080u

// FILE_ATTRIBUTE_DIRECTORY for a folder; for a file FILE_ATTRIBUTE_READONLY when its owner may
// not write it (as on Windows, such a file is then not written or deleted by anyone), else
// FILE_ATTRIBUTE_NORMAL. INVALID_FILE_ATTRIBUTES, with the last error set, when there is
// nothing at the path. '\' counts as '/'.
DWORD GetFileAttributesW(LPCWSTR FileName);
