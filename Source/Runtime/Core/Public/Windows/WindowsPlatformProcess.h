// Process services of the Windows platform: events, threads, affinity and sleeping; the
// folders and names of the running program; libraries and their search path; opening web
// addresses and folders; questions about processes. The folder and name texts are computed on
// first use (by the main thread during start-up) and kept for the process's life. The library
// search path and its stack are for the main thread only.
#pragma once

#include "GenericPlatform/GenericPlatformProcess.h"

class FRunnableThread;
class FString;

struct FWindowsPlatformProcess : public FGenericPlatformProcess {
    // A new event, owned by the caller (delete it, or prefer the pools). Without multithreading a
    // single-thread event whose waits return at once. Null when the system refuses.
    static FEvent* CreateSynchEvent(bool bIsManualReset = false);
    // A new native thread object with no thread yet (FRunnableThread::Create uses it).
    static FRunnableThread* CreateRunnableThread();
    // Restricts the calling thread to Mask; all ones leaves it unrestricted.
    static void SetThreadAffinityMask(uint64 Mask);
    // Sleeps Seconds (cut to whole milliseconds; below one gives up the time slice) and charges
    // the time to the calling thread's idle statistics.
    static void Sleep(float Seconds);
    // The same without charging idle time.
    static void SleepWithoutStats(float Seconds);
    // The directory of the running executable with "/" separators and a trailing "/". Valid for
    // the process's life.
    static const TCHAR* BaseDir();
    // Sleeps for ever: the calling thread never wakes.
    FW_NORETURN static void SleepInfinite();

    // ---- Folders and names ----
    // The executable's file name without its folder ("Game.exe"), or without its extension
    // too ("Game"). Empty while the system cannot tell (asked again on the next call).
    static const TCHAR* ExecutableName(bool bRemoveExtension = true);
    // The user's documents folder, the user's local application-data folder, and the
    // all-users application-data folder followed by "Cinder/": each with "/" separators (the
    // last as the system gives it) and a trailing "/"; "/" (or "/Cinder/") when the system
    // names none.
    static const TCHAR* UserDir();
    static const TCHAR* UserSettingsDir();
    static const TCHAR* ApplicationSettingsDir();
    // The computer's name, asked for on the first call and kept (at most 255 characters).
    static const TCHAR* ComputerName();
    // The name of the user the process runs as, asked for on the first call and kept; with
    // bOnlyAlphaNumeric only its letters and digits (iswalnum), in order.
    static const TCHAR* UserName(bool bOnlyAlphaNumeric = true);
    // Makes BaseDir the current directory.
    static void SetCurrentWorkingDirectoryToBaseDir();
    // The folder below "Binaries" holding this platform's executables and libraries.
    static const TCHAR* PlatformBinariesFolder() { return TEXT("Win64"); }
    // The file extension of libraries (module files), without the dot.
    static const TCHAR* GetModuleExtension() { return TEXT("dll"); }

    // ---- Libraries ----
    // Loads a library (no message box for a file the system cannot open); its handle or null.
    static void* GetDllHandle(const TCHAR* Filename);
    static void FreeDllHandle(void* DllHandle);
    // The address of the export ProcName (characters outside 7 bits read as "?"), or null.
    static void* GetDllExport(void* DllHandle, const TCHAR* ProcName);
    // The module API version a module file carries (its data resource 191: decimal digits and a
    // zero byte), without running any of its code; -1 when the file or the resource is missing
    // or the text is not a number up to 2147483647.
    static int32 GetDllApiVersion(const TCHAR* Filename);
    // Makes Directory the system's extra library folder and remembers it on a stack;
    // PopDllDirectory goes back to the folder pushed before it (none: the current directory is
    // taken out of the search). Pushes and pops pair up; popping an empty stack is fatal.
    static void PushDllDirectory(const TCHAR* Directory);
    static void PopDllDirectory(const TCHAR* Directory);
    // Puts Directory first in "PATH" (in platform form, without a trailing separator), removing
    // other entries naming it (ignoring case), so libraries loaded by name are looked for there
    // first and repeated calls do not grow the variable.
    static void AddDllDirectory(const TCHAR* Directory);

    // ---- Web addresses, folders, processes ----
    // Opens an http or https address (with Parms, when given, after a blank) in the user's web
    // browser. The address and Parms reach the browser as exactly one argument of a program
    // started without a shell and without this process's handles. Any other text (another
    // scheme, a file or program name) is refused. When Error is given it is emptied, then set
    // to the "Failed launching URL" text ("Core", "UrlFailed") for a refused text or a browser
    // that could not be started.
    static void LaunchURL(const TCHAR* URL, const TCHAR* Parms, FString* Error);
    // Shows a folder in the file manager; for a file, its folder with the file selected.
    static void ExploreFolder(const TCHAR* FilePath);
    // Whether a process runs whose program is ProcName (".exe" appended unless the name holds
    // it; the program name compares exactly, case included).
    static bool IsApplicationRunning(const TCHAR* ProcName);
    // Whether the window the user works with belongs to this process.
    static bool IsThisApplicationForeground();
    static uint32 GetCurrentProcessId();

    // ---- First instance ----
    // Called once at process entry: creates the engine's named mutex. This is the first instance
    // when no other process held it and CmdLine lacks "NEVERFIRST"; otherwise the mutex is
    // released at once so that it never marks a later instance as first.
    static void SetupFirstInstance(const TCHAR* CmdLine);
    // Lets the next process become the first instance (the entry's crash handler calls it).
    static void ReleaseFirstInstanceMutex();
    static bool IsFirstInstance();
    // In the first instance without "Multiprocess": deletes the user's copy of the engine's
    // shader folder (when it differs from the installed one) and the shader working folder.
    static void CleanShaderFilesAtStart();
};
