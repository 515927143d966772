// Win32 stand-in: the debug-help library (stack walks, symbols, source lines, minidumps) and the
// process-status library's module list, for the running process only. Stack walks run over
// libunwind, symbols and lines come from the modules' ELF symbol tables and DWARF through libdw.
// A module is a loaded ELF object; its handle (HMODULE) is its load address. Names are the
// demangled C++ names. Minidumps use this layer's own small file format (see MiniDumpWriteDump).
// The symbol functions are not thread-safe, as on Windows: callers serialise them.
#pragma once

#include "Win32Exceptions.h"

#define IMAGE_FILE_MACHINE_AMD64 0x8664u

#define SYMOPT_UNDNAME 0x00000002u
#define SYMOPT_DEFERRED_LOADS 0x00000004u
#define SYMOPT_LOAD_LINES 0x00000010u
#define SYMOPT_FAIL_CRITICAL_ERRORS 0x00000200u
#define SYMOPT_EXACT_SYMBOLS 0x00000400u

enum ADDRESS_MODE { AddrMode1616, AddrMode1632, AddrModeReal, AddrModeFlat };

struct ADDRESS64 {
    DWORD64 Offset;
    WORD Segment;
    ADDRESS_MODE Mode;
};

// The frame a walk step reports. Reserved belongs to the walk: zero it before the first step.
struct STACKFRAME64 {
    ADDRESS64 AddrPC;
    ADDRESS64 AddrReturn;
    ADDRESS64 AddrFrame;
    ADDRESS64 AddrStack;
    ADDRESS64 AddrBStore;
    PVOID FuncTableEntry;
    DWORD64 Params[4];
    BOOL Far;
    BOOL Virtual;
    DWORD64 Reserved[3];
};
using LPSTACKFRAME64 = STACKFRAME64*;

using PREAD_PROCESS_MEMORY_ROUTINE64 = BOOL (*)(HANDLE, DWORD64, PVOID, DWORD, LPDWORD);
using PFUNCTION_TABLE_ACCESS_ROUTINE64 = PVOID (*)(HANDLE, DWORD64);
using PGET_MODULE_BASE_ROUTINE64 = DWORD64 (*)(HANDLE, DWORD64);
using PTRANSLATE_ADDRESS_ROUTINE64 = DWORD64 (*)(HANDLE, HANDLE, ADDRESS64*);

struct SYMBOL_INFO {
    ULONG SizeOfStruct; // sizeof(SYMBOL_INFO), without the name's room
    ULONG TypeIndex;
    DWORD64 Reserved[2];
    ULONG Index;
    ULONG Size;
    DWORD64 ModBase;
    ULONG Flags;
    DWORD64 Value;
    DWORD64 Address;
    ULONG Register;
    ULONG Scope;
    ULONG Tag;
    ULONG NameLen;
    ULONG MaxNameLen; // characters of Name the caller made room for, terminator included
    CHAR Name[1];
};
using PSYMBOL_INFO = SYMBOL_INFO*;

struct IMAGEHLP_LINE64 {
    DWORD SizeOfStruct;
    PVOID Key;
    DWORD LineNumber;
    CHAR* FileName; // owned by the library, valid until the next symbol call
    DWORD64 Address;
};
using PIMAGEHLP_LINE64 = IMAGEHLP_LINE64*;

struct IMAGEHLP_MODULE64 {
    DWORD SizeOfStruct;
    DWORD64 BaseOfImage;
    DWORD ImageSize;
    DWORD TimeDateStamp; // the file's modification time, seconds since 1970 (ELF has no stamp)
    DWORD CheckSum;
    DWORD NumSyms;
    CHAR ModuleName[32];
    CHAR ImageName[256];
    CHAR LoadedImageName[256];
};
using PIMAGEHLP_MODULE64 = IMAGEHLP_MODULE64*;

DWORD SymGetOptions();
DWORD SymSetOptions(DWORD Options);
// Only the current process (GetCurrentProcess). Reads the list of the modules loaded now; their
// symbols are read from their files when first asked for. FALSE when the list cannot be read.
BOOL SymInitialize(HANDLE Process, LPCSTR UserSearchPath, BOOL InvadeProcess);
BOOL SymCleanup(HANDLE Process);
// Reads the module list again (libraries loaded or unloaded since).
BOOL SymRefreshModuleList(HANDLE Process);
// Kept and returned by nothing: symbols are found through each module's own file.
BOOL SymSetSearchPath(HANDLE Process, LPCSTR SearchPath);
// Checks that a module of the process is loaded at BaseOfDll: its base, or 0 when none is.
DWORD64 SymLoadModuleEx(HANDLE Process, HANDLE File, LPCSTR ImageName, LPCSTR ModuleName, DWORD64 BaseOfDll,
                        DWORD DllSize, PVOID Data, DWORD Flags);
// The function symbol containing Address: name (cut to MaxNameLen - 1), its address and the
// distance of Address from it. FALSE when no symbol covers it.
BOOL SymFromAddr(HANDLE Process, DWORD64 Address, DWORD64* Displacement, PSYMBOL_INFO Symbol);
// The source file and line of Address; FALSE when the module has no line table for it.
BOOL SymGetLineFromAddr64(HANDLE Process, DWORD64 Address, DWORD* Displacement, PIMAGEHLP_LINE64 Line);
// The module containing Address (ImageName the full path of its file). FALSE when none does.
BOOL SymGetModuleInfo64(HANDLE Process, DWORD64 Address, PIMAGEHLP_MODULE64 ModuleInfo);
DWORD64 SymGetModuleBase64(HANDLE Process, DWORD64 Address);
// Unwind information lives in the modules; the walk reads it itself: always null.
PVOID SymFunctionTableAccess64(HANDLE Process, DWORD64 AddrBase);

// One step of a walk of the current process's thread from ContextRecord (a CONTEXT, updated to
// the next frame's registers by each step). The first step (StackFrame->Reserved zeroed) reports
// the frame of the context itself; each later one unwinds one frame with the modules' unwind
// tables. AddrPC is the context's instruction pointer for the first frame and, above it, the
// last byte of the call (return address - 1). AddrFrame is the frame's stack pointer. FALSE, with AddrPC zeroed, when no further
// frame can be found. MachineType must be
// IMAGE_FILE_MACHINE_AMD64; the routines are ignored.
BOOL StackWalk64(DWORD MachineType, HANDLE Process, HANDLE Thread, LPSTACKFRAME64 StackFrame, PVOID ContextRecord,
                 PREAD_PROCESS_MEMORY_ROUTINE64 ReadMemoryRoutine,
                 PFUNCTION_TABLE_ACCESS_ROUTINE64 FunctionTableAccessRoutine,
                 PGET_MODULE_BASE_ROUTINE64 GetModuleBaseRoutine, PTRANSLATE_ADDRESS_ROUTINE64 TranslateAddress);

// The calling thread's return addresses, innermost first, skipping FramesToSkip frames after
// this call's own; the number stored. BackTraceHash, when given, receives a sum of them.
WORD RtlCaptureStackBackTrace(DWORD FramesToSkip, DWORD FramesToCapture, PVOID* BackTrace, DWORD* BackTraceHash);

// ---- Process-status library (loaded by name: "PSAPI.DLL", see Win32Library.h) ----

struct MODULEINFO {
    LPVOID lpBaseOfDll;
    DWORD SizeOfImage;
    LPVOID EntryPoint;
};
using LPMODULEINFO = MODULEINFO*;

// The ids of the running processes (from /proc); *BytesReturned the bytes stored.
BOOL EnumProcesses(DWORD* ProcessIds, DWORD Bytes, DWORD* BytesReturned);
// The current process's modules (the executable first); *BytesNeeded the room for all of them,
// which may exceed Bytes (then only the first fit).
BOOL EnumProcessModules(HANDLE Process, HMODULE* Modules, DWORD Bytes, LPDWORD BytesNeeded);
// The full path (or the file name) of a module of the current process, cut to Size - 1
// characters; its length, 0 for a handle that is no module.
DWORD GetModuleFileNameExA(HANDLE Process, HMODULE Module, CHAR* FileName, DWORD Size);
DWORD GetModuleBaseNameA(HANDLE Process, HMODULE Module, CHAR* BaseName, DWORD Size);
BOOL GetModuleInformation(HANDLE Process, HMODULE Module, LPMODULEINFO ModuleInfo, DWORD Bytes);

// The modification time of a module's file (seconds since 1970), standing in for its link time
// stamp; 0 for a handle that is no module. Module null or GetModuleHandleW(null): the
// executable.
DWORD GetTimestampForLoadedLibrary(HMODULE Module);
#define GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT 0x00000002u
#define GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS 0x00000004u
// With GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS (ModuleName is then an address): the module
// whose image contains that address; FALSE (ERROR_MOD_NOT_FOUND) when none does. Other flags
// than those two are refused. No reference is taken.
BOOL GetModuleHandleExW(DWORD Flags, LPCWSTR ModuleName, HMODULE* Module);

// ---- Minidumps ----

enum MINIDUMP_TYPE { MiniDumpNormal = 0 };

struct MINIDUMP_EXCEPTION_INFORMATION {
    DWORD ThreadId;
    PEXCEPTION_POINTERS ExceptionPointers;
    BOOL ClientPointers;
};
struct MINIDUMP_USER_STREAM {
    ULONG Type;
    ULONG BufferSize;
    PVOID Buffer;
};
struct MINIDUMP_USER_STREAM_INFORMATION {
    ULONG UserStreamCount;
    MINIDUMP_USER_STREAM* UserStreamArray;
};

// Writes a dump of the current process into File (at its current position), in this layer's
// format (all numbers little-endian):
//   header:  "FWMDMP\0\0" (8 bytes), u32 version 1, u32 stream count
//   streams: u32 type, u32 byte count, the bytes; in this order:
//     1 system:     u32 process id, u32 thread id of the exception (0 without one), then the
//                   UTF-8 text "<sysname> <release> <machine>"
//     2 exception:  (only with ExceptionParam) u32 code, u32 flags, u64 address, u32 parameter
//                   count, u64 parameters[count], then the 17 u64 registers of CONTEXT in
//                   declaration order (Rax ... R15, Rip)
//     3 stack:      the return addresses (u64 each) walked from the exception's context, or from
//                   the caller's when there is none, at most 256
//     4 modules:    per module u64 base, u32 size, u32 path byte count, the UTF-8 path
//     the user streams, with their own types and bytes
// FALSE (ERROR_WRITE_FAULT) when the file cannot be written.
BOOL MiniDumpWriteDump(HANDLE Process, DWORD ProcessId, HANDLE File, MINIDUMP_TYPE DumpType,
                       const MINIDUMP_EXCEPTION_INFORMATION* ExceptionParam,
                       const MINIDUMP_USER_STREAM_INFORMATION* UserStreamParam, PVOID CallbackParam);
