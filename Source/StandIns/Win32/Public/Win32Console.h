// Win32 stand-in: the process's console, and the console control events. This system's console
// is the process's standard output: text written to the console goes there as UTF-8, colours
// become ANSI escape sequences (only when standard output is a terminal, as a redirected
// Windows console handle takes no colours either), and the control events come from signals:
// SIGINT is Ctrl+C, SIGQUIT Ctrl+Break, SIGHUP the console being closed and SIGTERM shut-down.
// The process starts without a console of its own, as a Windows program with windows does; the
// console window's place and the screen buffer's size are kept by this layer (the terminal the
// program runs in belongs to the user, so it is never moved or resized).
// Threading: the functions may be called from any thread; control handlers run on a thread of
// this layer, one event at a time.
#pragma once

#include "Win32Error.h"
#include "Win32StandIn.h"
#include "Win32Window.h"

#include <cstdint>
#include <cstdio>


using SHORT = std::int16_t;

#ifndef INVALID_HANDLE_VALUE
#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(std::intptr_t(-1)))
#endif

struct COORD {
    SHORT X;
    SHORT Y;
};

struct SMALL_RECT {
    SHORT Left;
    SHORT Top;
    SHORT Right;
    SHORT Bottom;
};

struct CONSOLE_SCREEN_BUFFER_INFO {
    COORD dwSize;
    COORD dwCursorPosition;
    WORD wAttributes;
    SMALL_RECT srWindow;
    COORD dwMaximumWindowSize;
};


// ---- The console ----
// Gives the process a console; FALSE with ERROR_ACCESS_DENIED when it has one already.
BOOL AllocConsole();
// Detaches the process from its console (restoring the terminal's colours); FALSE with
// ERROR_INVALID_PARAMETER when it has none.
BOOL FreeConsole();
#define ATTACH_PARENT_PROCESS (DWORD(-1))
// Attaches to the console of the process that started this one (only ATTACH_PARENT_PROCESS):
// FALSE with ERROR_ACCESS_DENIED when the process has a console already, with
// ERROR_INVALID_HANDLE when it was not started from a terminal.
BOOL AttachConsole(DWORD ProcessId);

#define STD_INPUT_HANDLE (DWORD(-10))
#define STD_OUTPUT_HANDLE (DWORD(-11))
#define STD_ERROR_HANDLE (DWORD(-12))
// The handle of standard input, output or error; null when that descriptor is closed,
// INVALID_HANDLE_VALUE with ERROR_INVALID_PARAMETER for another number. Not to be closed.
HANDLE GetStdHandle(DWORD StdHandle);

// The screen buffer of a console output handle (standard output or error while the process has
// a console); FALSE with ERROR_INVALID_HANDLE otherwise. Sizes are 1 to 32767 in each
// direction (ERROR_INVALID_PARAMETER otherwise); the visible window is the terminal's size.
BOOL SetConsoleScreenBufferSize(HANDLE ConsoleOutput, COORD Size);
BOOL GetConsoleScreenBufferInfo(HANDLE ConsoleOutput, CONSOLE_SCREEN_BUFFER_INFO* Info);

#define FOREGROUND_BLUE 0x0001
#define FOREGROUND_GREEN 0x0002
#define FOREGROUND_RED 0x0004
#define FOREGROUND_INTENSITY 0x0008
#define BACKGROUND_BLUE 0x0010
#define BACKGROUND_GREEN 0x0020
#define BACKGROUND_RED 0x0040
#define BACKGROUND_INTENSITY 0x0080
// Colours of the text written after it. On a terminal: white without intensity on black is the
// terminal's own colours ("ESC[0m"); anything else is "ESC[0;<fg>;<bg>m" with the eight ANSI
// colours (90-97 / 100-107 with intensity) and the terminal's own background for black.
BOOL SetConsoleTextAttribute(HANDLE ConsoleOutput, WORD Attributes);
// Writes NumberOfCharsToWrite UTF-16 units to the console as UTF-8 (a lone surrogate becomes
// '?'); *NumberOfCharsWritten (when not null) receives the units written. FALSE with
// ERROR_INVALID_HANDLE without a console or for another handle.
BOOL WriteConsoleW(HANDLE ConsoleOutput, const void* Buffer, DWORD NumberOfCharsToWrite, LPDWORD NumberOfCharsWritten,
                   LPVOID Reserved);

// ---- The console window ----
// The console's window while the process has a console, else null. It is a window of this
// layer (Win32Window.h): made where the terminal's size puts it at the screen's origin.
HWND GetConsoleWindow();

// ---- Control events ----
#define CTRL_C_EVENT 0u
#define CTRL_BREAK_EVENT 1u
#define CTRL_CLOSE_EVENT 2u
#define CTRL_LOGOFF_EVENT 5u
#define CTRL_SHUTDOWN_EVENT 6u
// Returns TRUE when it handled the event; FALSE passes it to the handler registered before it.
using PHANDLER_ROUTINE = BOOL (*)(DWORD CtrlType);
// Adds (Add TRUE) or removes one registration of Routine. Handlers are called newest first
// until one returns TRUE; when none does, the event ends the process as the signal would
// without handlers. The signals are caught from the first registration on. A null Routine is
// not supported (FALSE, ERROR_INVALID_PARAMETER); removing a routine not registered gives FALSE
// with ERROR_INVALID_PARAMETER.
BOOL SetConsoleCtrlHandler(PHANDLER_ROUTINE Routine, BOOL Add);

// ---- The C run time's text modes ----
#define _O_TEXT 0x4000
#define _O_BINARY 0x8000
#define _O_U8TEXT 0x40000
#define _O_U16TEXT 0x20000
#define _O_WTEXT 0x10000
// The descriptor of a C stream.
int _fileno(std::FILE* Stream);
// Sets the translation mode of descriptor FileHandle and returns the previous one (_O_TEXT
// until set); -1 for a negative descriptor or an unknown mode. Text reaches this system's
// descriptors as UTF-8 in every mode, so the mode is only kept and reported.
int _setmode(int FileHandle, int Mode);
