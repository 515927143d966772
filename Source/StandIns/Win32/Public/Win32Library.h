// Win32 stand-in: libraries and their exports over dlopen/dlsym, and resources. Libraries are
// this system's shared objects, whatever their file name ends in (engine modules keep the
// Windows extension ".dll"). Resources are not kept in this system's executables: every
// resource is reported absent. The system libraries "PSAPI.DLL" and "kernel32.dll" are this
// layer's own: loading them by name (any folder, any case) always succeeds, and GetProcAddress
// finds the functions of Win32DbgHelp.h and Win32Version.h that the engine looks up there.
#pragma once

#include "Win32StandIn.h"

using FARPROC = std::intptr_t (*)();
using HRSRC = struct HRSRC__*;

#define LOAD_LIBRARY_AS_DATAFILE 0x00000002u
#define SEM_FAILCRITICALERRORS 0x0001u
#define SEM_NOOPENFILEERRORBOX 0x8000u

#define MAKEINTRESOURCEW(Id) (reinterpret_cast<LPWSTR>(ULONG_PTR(WORD(Id))))
#define RT_RCDATA MAKEINTRESOURCEW(10)

// Loads a library (or takes another reference on one already loaded) and runs its
// initialisers. A name without an extension gets ".dll" (a trailing '.' means none); '\' counts
// as '/'. A name naming no folder is looked for, in order, in the executable's folder, the
// folder set by SetDllDirectoryW, this system's library folders, the current folder (unless
// SetDllDirectoryW set any folder, the empty one included) and the folders of "PATH". Null with
// ERROR_MOD_NOT_FOUND when it is found nowhere or cannot be loaded.
HMODULE LoadLibraryW(LPCWSTR FileName);
// Flags 0: LoadLibraryW. Flags LOAD_LIBRARY_AS_DATAFILE: the file (found as above) is only
// looked at, no code of it runs; the handle serves FindResourceW and FreeLibrary. File must be
// null.
HMODULE LoadLibraryExW(LPCWSTR FileName, HANDLE File, DWORD Flags);
// Drops one reference; the last unloads the library. FALSE for a handle that is none.
BOOL FreeLibrary(HMODULE Module);
// ModuleName null: the executable's own module (its dlopen handle), which needs no freeing.
// Other names: null with ERROR_MOD_NOT_FOUND (only the executable is asked for here).
HMODULE GetModuleHandleW(LPCWSTR ModuleName);
// The address of the export ProcName (by name; ordinals are not served). Null with
// ERROR_PROC_NOT_FOUND when there is none, also for a data-file handle. Decorated names
// ("_Name@4") are exported here with '$' for '@' ("_Name$4": this system's linker reads '@' as a
// symbol version) and are found under either spelling.
FARPROC GetProcAddress(HMODULE Module, LPCSTR ProcName);

// The extra library folder of the search above: a folder, or the empty text to take the current
// folder out of the search, or null to restore the default. The name is copied.
BOOL SetDllDirectoryW(LPCWSTR PathName);
// Records the mode and returns the previous one. No dialog is ever shown here, whatever the
// mode.
UINT SetErrorMode(UINT Mode);

// Resources: always null with ERROR_RESOURCE_TYPE_NOT_FOUND (none are kept).
HRSRC FindResourceW(HMODULE Module, LPCWSTR Name, LPCWSTR Type);
// Null for a null resource.
HGLOBAL LoadResource(HMODULE Module, HRSRC ResourceInfo);
LPVOID LockResource(HGLOBAL ResourceData);
// 0 for a null resource.
DWORD SizeofResource(HMODULE Module, HRSRC ResourceInfo);
