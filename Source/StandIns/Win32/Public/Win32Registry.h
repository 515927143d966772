// Win32 stand-in: the registry, as a small store of keys and values in one file below the
// user's configuration folder:
//
//   $FENCEWATCH_REGISTRY_DIR/Registry.txt when that variable is set (tests point it at a
//   temporary folder), else $XDG_CONFIG_HOME/Fencewatch/Registry/Registry.txt, else
//   ~/.config/Fencewatch/Registry/Registry.txt.
//
// The file is read for every operation and every change is written whole to a temporary file
// that then replaces it (rename), under a lock file shared by all processes, so a reader never
// sees half a store and concurrent writers lose nothing. A store that cannot be read as one is
// reported on standard error, kept beside it as "Registry.txt.corrupt" and replaced by an empty
// one; an operation never fails because of it.
//
// Keys and value names compare ignoring ASCII case and keep the case they were created with.
// The roots HKEY_CLASSES_ROOT, HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE each hold their own
// tree. As on 64-bit Windows, the 32-bit view of HKEY_LOCAL_MACHINE\Software lives below
// Software\WOW6432Node; every other key is the same in both views.
//
// The system answers two values itself unless the store holds them: "MachineGuid" of
// HKEY_LOCAL_MACHINE\SOFTWARE\Microsoft\Cryptography (this machine's identifier from
// /etc/machine-id, as a lower-case GUID text with hyphens) and the default value of
// HKEY_CLASSES_ROOT\http\shell\open\command (the system's opener of web addresses, xdg-open
// found on PATH, as "\"<path>\" \"%1\""), with their keys.
#pragma once

#include "Win32StandIn.h"

struct SECURITY_ATTRIBUTES;

using HKEY = struct HKEY__*;
using PHKEY = HKEY*;
using REGSAM = DWORD;
using LSTATUS = LONG;

#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(ULONG_PTR(0x80000000u)))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(ULONG_PTR(0x80000001u)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(ULONG_PTR(0x80000002u)))

#define KEY_SET_VALUE 0x0002u
#define KEY_WOW64_64KEY 0x0100u
#define KEY_WOW64_32KEY 0x0200u
#define KEY_READ 0x20019u
#define KEY_WRITE 0x20006u
#define KEY_ALL_ACCESS 0xF003Fu

#define REG_OPTION_NON_VOLATILE 0x00000000u
#define REG_CREATED_NEW_KEY 0x00000001u
#define REG_OPENED_EXISTING_KEY 0x00000002u

#define REG_NONE 0u
#define REG_SZ 1u
#define REG_BINARY 3u
#define REG_DWORD 4u

// The functions return ERROR_SUCCESS or a Windows error code (Win32Error.h); they do not set
// the last error. SubKey null or empty names the key itself. A key handle opened with
// KEY_WOW64_32KEY stays in the 32-bit view for keys opened below it.

// ERROR_FILE_NOT_FOUND when the key does not exist.
LSTATUS RegOpenKeyExW(HKEY Key, LPCWSTR SubKey, DWORD Options, REGSAM Desired, PHKEY Result);
// Opens the key, creating it and its missing parents first. Options must be
// REG_OPTION_NON_VOLATILE; Class and SecurityAttributes must be null. Disposition, when not
// null, tells whether the key was created or already existed. Fails when the store cannot be
// written (ERROR_PATH_NOT_FOUND, ERROR_ACCESS_DENIED, ...).
LSTATUS RegCreateKeyExW(HKEY Key, LPCWSTR SubKey, DWORD Reserved, LPWSTR Class, DWORD Options, REGSAM Desired,
                        SECURITY_ATTRIBUTES* SecurityAttributes, PHKEY Result, LPDWORD Disposition);
// Stores Size bytes of Data as the value Name (null or empty: the key's default value) of type
// Type. The key must have been opened with KEY_SET_VALUE (ERROR_ACCESS_DENIED otherwise) and
// still exist (ERROR_BADKEY).
LSTATUS RegSetValueExW(HKEY Key, LPCWSTR ValueName, DWORD Reserved, DWORD Type, const BYTE* Data, DWORD Size);
// Reads the value Name. Type, when not null, receives its type. With Data null and Size not
// null, *Size receives the size of the data. With Data, *Size is the room in bytes:
// ERROR_MORE_DATA with *Size set to the size needed when it is too small, else the data is
// copied and *Size set to its size. Text values come back as stored (a stored terminator
// included, none added). ERROR_FILE_NOT_FOUND when there is no such value.
LSTATUS RegQueryValueExW(HKEY Key, LPCWSTR ValueName, LPDWORD Reserved, LPDWORD Type, BYTE* Data, LPDWORD Size);
// Closes a key opened above; the roots need no closing.
LSTATUS RegCloseKey(HKEY Key);
