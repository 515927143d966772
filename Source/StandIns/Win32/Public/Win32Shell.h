// Win32 stand-in: the shell's folders and verbs. The folders are the user's XDG folders; the
// verbs hand a file, folder or web address to the system's opener (xdg-open, found on PATH),
// started directly with the target as its one argument (no shell reads it).
#pragma once

#include "Win32StandIn.h"

#define CSIDL_PERSONAL 0x0005
#define CSIDL_LOCAL_APPDATA 0x001c
#define CSIDL_COMMON_APPDATA 0x0023
#define CSIDL_SYSTEM 0x0025
#define CSIDL_FLAG_CREATE 0x8000
#define SHGFP_TYPE_CURRENT 0

#define SW_SHOWNORMAL 1

// Path (MAX_PATH characters) receives the folder:
//   CSIDL_PERSONAL       the documents folder: XDG_DOCUMENTS_DIR of user-dirs.dirs in the
//                        configuration folder, else ~/Documents;
//   CSIDL_LOCAL_APPDATA  $XDG_DATA_HOME, else ~/.local/share;
//   CSIDL_COMMON_APPDATA the first folder of $XDG_DATA_DIRS, else /usr/local/share.
//   CSIDL_SYSTEM         the folder of the system's programs: $FENCEWATCH_SYSTEM_DIR when set
//                        (tests point it at a folder of their own), else /usr/bin.
// With CSIDL_FLAG_CREATE added to the folder id the folder and its parents are made when
// missing (E_FAIL when that fails); otherwise the folder need not exist. E_FAIL when the home folder is unknown or the path does not fit;
// E_INVALIDARG for any other folder id, a token or flags other than SHGFP_TYPE_CURRENT.
HRESULT SHGetFolderPathW(HWND Owner, int Folder, HANDLE Token, DWORD Flags, LPWSTR Path);

// Operation "open" (or null) and "explore":
//   - File "explorer.exe" (the file manager; with or without a folder) and Parameters
//     "/select,<path>": opens the folder holding <path>; other parameters name a folder to open;
//   - File a web address or other URL (a scheme of two or more characters before ':'): opens it;
//   - File an existing file or folder: opens it.
// Parameters with any other file are refused (SE_ERR_ACCESSDENIED): this layer starts no
// programs through the shell. Directory and ShowCommand are not looked at. Returns a value above
// 32 once the opener was started (it runs on, unwatched; what it then does is its business),
// ERROR_FILE_NOT_FOUND (2) for a missing file or folder, SE_ERR_NOASSOC when there is no
// opener, SE_ERR_ACCESSDENIED for a request that is not served.
#define SE_ERR_ACCESSDENIED 5
#define SE_ERR_NOASSOC 31
HINSTANCE ShellExecuteW(HWND Owner, LPCWSTR Operation, LPCWSTR File, LPCWSTR Parameters, LPCWSTR Directory,
                        int ShowCommand);
