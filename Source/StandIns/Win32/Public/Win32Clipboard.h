// Win32 stand-in: movable global memory and the clipboard: one owner at a time, data kept per
// format, no conversion between formats. The data lives in this process; when there is a display
// (see Win32Dialogs.h) and the caller may use SDL's video (no other thread reads its events),
// CF_UNICODETEXT and CF_TEXT (read as Latin-1) set here also reach the display's clipboard as
// UTF-8, and a text another program put there since is what GetClipboardData then holds, as
// CF_UNICODETEXT alone. Without a display other programs do not see it.
#pragma once

#include "Win32StandIn.h"

#define GMEM_MOVEABLE 0x0002u
#define CF_TEXT 1u
#define CF_UNICODETEXT 13u

// A block of Bytes bytes (GMEM_MOVEABLE or 0; the handle is not the address: lock it). Null
// when memory runs out.
HGLOBAL GlobalAlloc(UINT Flags, SIZE_T Bytes);
// The block's address; each lock needs an unlock. Null for a handle that is none.
LPVOID GlobalLock(HGLOBAL Memory);
// FALSE once the last lock is gone (last error ERROR_SUCCESS) or for a block not locked.
BOOL GlobalUnlock(HGLOBAL Memory);
// The block's size in bytes; 0 for a handle that is none.
SIZE_T GlobalSize(HGLOBAL Memory);
// Null on success, the handle when it is none.
HGLOBAL GlobalFree(HGLOBAL Memory);

// Opens the clipboard for the calling thread. FALSE (ERROR_ACCESS_DENIED) while another thread
// has it open. The owner window is not looked at.
BOOL OpenClipboard(HWND NewOwner);
// FALSE (ERROR_CLIPBOARD_NOT_OPEN) unless the calling thread has it open.
BOOL CloseClipboard();
// Frees every format's data. The calling thread must have the clipboard open.
BOOL EmptyClipboard();
// The clipboard takes the block (the caller must neither free nor use it afterwards) and
// returns it; the format's old data is freed. Null, with the last error set, when the calling
// thread has not opened the clipboard or Memory is not a block of GlobalAlloc (the block then
// stays the caller's).
HANDLE SetClipboardData(UINT Format, HANDLE Memory);
// The format's block (owned by the clipboard: lock it to read, do not free it), or null when the
// format has no data or the calling thread has not opened the clipboard.
HANDLE GetClipboardData(UINT Format);
