// Win32 stand-in: the running process (its id, executable, current directory, environment,
// termination), new processes and the list of running processes, over POSIX and /proc.
// New processes start through posix_spawn with an argument vector taken apart by the Windows
// command-line rules: no shell ever reads a command line, so no text in it can run a command.
#pragma once

#include "Win32StandIn.h"

struct SECURITY_ATTRIBUTES;

#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(std::intptr_t(-1)))

// --- The running process ---------------------------------------------------------------------

// A pseudo handle meaning "the calling process"; needs no CloseHandle.
HANDLE GetCurrentProcess();
DWORD GetCurrentProcessId();
// Ends a process at once with ExitCode: no exit handlers run, no buffers are flushed. For the
// calling process it does not return. For a process made by CreateProcessW it kills it; its
// handle is then signalled. FALSE for any other handle.
BOOL TerminateProcess(HANDLE Process, UINT ExitCode);

// Module null only: the full path of the running executable (as this system spells it). Copies
// at most Size - 1 characters and a terminator and returns the length; when the path does not
// fit, the text is cut to Size - 1 characters, Size is returned and the last error is
// ERROR_INSUFFICIENT_BUFFER. 0 on failure.
DWORD GetModuleFileNameW(HMODULE Module, LPWSTR FileName, DWORD Size);

// '\' is taken as '/'. FALSE, with the last error set, when the directory cannot be entered.
BOOL SetCurrentDirectoryW(LPCWSTR PathName);

// --- Environment -----------------------------------------------------------------------------

// The value of Name (names compare exactly). Copies it with a terminator into Buffer when it
// fits in Size characters and returns its length; otherwise returns the size needed,
// terminator included, and leaves Buffer untouched. 0 with ERROR_ENVVAR_NOT_FOUND when the
// variable does not exist.
//
// "PATH" is shown the Windows way: entries separated by ';' and spelled with '\'. Setting it
// turns ';' and '\' back into this system's ':' and '/', so the search paths of this system
// and those the engine edits stay one list (an entry holding ':' cannot exist here).
DWORD GetEnvironmentVariableW(LPCWSTR Name, LPWSTR Buffer, DWORD Size);
// Sets Name to Value, or removes it when Value is null. Not safe while another thread reads
// the environment (as the C library's environment is not).
BOOL SetEnvironmentVariableW(LPCWSTR Name, LPCWSTR Value);

// --- New processes ---------------------------------------------------------------------------

#define DETACHED_PROCESS 0x00000008u
#define NORMAL_PRIORITY_CLASS 0x00000020u

// Only cb is read; the window of a new process is the window layer's business.
struct STARTUPINFOW {
    DWORD cb;
    LPWSTR lpReserved;
    LPWSTR lpDesktop;
    LPWSTR lpTitle;
    DWORD dwX;
    DWORD dwY;
    DWORD dwXSize;
    DWORD dwYSize;
    DWORD dwXCountChars;
    DWORD dwYCountChars;
    DWORD dwFillAttribute;
    DWORD dwFlags;
    WORD wShowWindow;
    WORD cbReserved2;
    BYTE* lpReserved2;
    HANDLE hStdInput;
    HANDLE hStdOutput;
    HANDLE hStdError;
};
using LPSTARTUPINFOW = STARTUPINFOW*;

struct PROCESS_INFORMATION {
    HANDLE hProcess;
    HANDLE hThread;
    DWORD dwProcessId;
    DWORD dwThreadId;
};
using LPPROCESS_INFORMATION = PROCESS_INFORMATION*;

// Starts a program. The command line is taken apart into arguments by the Windows rules
// (blanks and tabs separate; double quotes group; 2n backslashes before a quote give n
// backslashes and the quote groups, 2n+1 give n and a literal quote; "" inside quotes is a
// literal quote; the first argument ends at the next blank or closing quote and knows no
// escapes). The program is ApplicationName when given, else the first argument, searched in
// the executable's directory, the current directory and "PATH" when it names no folder
// ('\' counts as '/'); a name ending in ".exe" that is not found is tried without it.
//
// The program is started directly with those arguments (posix_spawn; no shell). Without
// InheritHandles it gets only standard input, output and error of this process; with it every
// descriptor not marked close-on-exec. DETACHED_PROCESS starts it in a session of its own (no
// terminal). CreationFlags may also hold NORMAL_PRIORITY_CLASS; any other flag, an environment
// block or security attributes fail with ERROR_INVALID_PARAMETER. CurrentDirectory, when given,
// is the new process's directory. StartupInfo must not be null.
//
// The process handle is signalled when the program ends; the thread handle stands for its main
// thread and is signalled at the same time. Close both. FALSE, with the last error set, when
// the program is not found or cannot start.
BOOL CreateProcessW(LPCWSTR ApplicationName, LPWSTR CommandLine, SECURITY_ATTRIBUTES* ProcessAttributes,
                    SECURITY_ATTRIBUTES* ThreadAttributes, BOOL InheritHandles, DWORD CreationFlags, LPVOID Environment,
                    LPCWSTR CurrentDirectory, LPSTARTUPINFOW StartupInfo, LPPROCESS_INFORMATION ProcessInformation);

// --- Running processes -----------------------------------------------------------------------

#define TH32CS_SNAPPROCESS 0x00000002u

// szExeFile is the file name of the program without its folder. Programs of this system carry
// no ".exe"; it is appended to every name that does not already end in it, so the names read as
// those of Windows programs ("bash" is listed as "bash.exe").
struct PROCESSENTRY32W {
    DWORD dwSize;
    DWORD th32ProcessID;
    WCHAR szExeFile[MAX_PATH];
};
using LPPROCESSENTRY32W = PROCESSENTRY32W*;

// Flags TH32CS_SNAPPROCESS (ProcessId ignored): a list of the processes running now, read from
// /proc. INVALID_HANDLE_VALUE on failure. Close with CloseHandle.
HANDLE CreateToolhelp32Snapshot(DWORD Flags, DWORD ProcessId);
// The first and next entries of the list. Entry->dwSize must be sizeof(PROCESSENTRY32W). FALSE
// with ERROR_NO_MORE_FILES past the end.
BOOL Process32FirstW(HANDLE Snapshot, LPPROCESSENTRY32W Entry);
BOOL Process32NextW(HANDLE Snapshot, LPPROCESSENTRY32W Entry);
