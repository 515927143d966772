// The running process, its environment, new processes over posix_spawn and the process list
// from /proc.
#include "Win32Process.h"

#include "Win32ErrorMapping.h"
#include "Win32Spawn.h"
#include "Win32Text.h"

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Handed to posix_spawn, so children inherit this process's current environment, including changes
// made through SetEnvironmentVariableW.
extern char** environ;

namespace Win32StandIn {
namespace {

// The same pseudo-handle value Windows uses for the current process. TerminateProcess and
// GetProcessMemoryInfo compare against it before looking up any object, and it is never closed.
const HANDLE GStandInCurrentProcess = reinterpret_cast<HANDLE>(std::intptr_t(-1));

// Runs on its own detached thread for each child, or inline if that thread could not start. It
// blocks in waitpid and retries on EINTR, then records the exit code, wakes waiters, and drops the
// reference SpawnProgram took for it.
void* ReapProcess(void* Arg) {
    FStandInProcess* Process = static_cast<FStandInProcess*>(Arg);
    int Status = 0;
    pid_t Result;
    do {
        Result = waitpid(Process->Pid, &Status, 0);
    } while (Result < 0 && errno == EINTR);
    // A normal exit stores its status. Death by signal stores 128 plus the signal number (SIGSEGV
    // 11 gives 139), but only while ExitCode still holds 259, so a code already stored by
    // TerminateProcess is kept. If waitpid fails, the code is left as it is.
    if (Result == Process->Pid) {
        // A program killed by TerminateProcess keeps the code it was given.
        if (WIFEXITED(Status)) Process->ExitCode.store(WEXITSTATUS(Status));
        else if (Process->ExitCode.load() == 259) Process->ExitCode.store(128 + WTERMSIG(Status));
    }
    // Exited is set before the reaper's reference is dropped, because after Release the object may
    // already be gone.
    Process->Exited.Set();
    Process->Release();
    return nullptr;
}

bool IsExecutableFile(const std::string& Path) {
    struct stat Info;
    // Requires a regular file the caller may execute, so a directory with its x bit set is
    // rejected.
    return stat(Path.c_str(), &Info) == 0 && S_ISREG(Info.st_mode) && access(Path.c_str(), X_OK) == 0;
}

bool EndsWithExe(const std::string& Name) {
    // Compares the suffix without regard to case, so "a.EXE" matches and any name shorter than
    // four characters does not.
    if (Name.size() < 4) return false;
    std::string Tail = Name.substr(Name.size() - 4);
    for (char& Char : Tail) Char = char(std::tolower(static_cast<unsigned char>(Char)));
    return Tail == ".exe";
}

// The Windows rules of taking a command line apart (see CreateProcessW).
std::vector<std::u16string> SplitCommandLine(const WCHAR* Cursor) {
    // The first token follows the program-name rule: quotes toggle grouping and backslashes stay
    // literal. In later tokens, 2n backslashes before a quote give n backslashes and the quote
    // toggles; 2n+1 give n backslashes and a literal quote. For example, a\\\"b gives a\"b.
    std::vector<std::u16string> Arguments;
    auto IsBlank = [](WCHAR Char) { return Char == u' ' || Char == u'\t'; };
    while (IsBlank(*Cursor)) ++Cursor;
    // A blank or empty command line gives no arguments, and CreateProcessW then builds argv from
    // the application name.
    if (!*Cursor) return Arguments;

    // The program name: quotes group, backslashes are plain characters.
    std::u16string Program;
    bool bInQuotes = false;
    for (; *Cursor; ++Cursor) {
        // Quotes are dropped, not kept: "C:\Program Files\x.exe" -v yields the program C:\Program
        // Files\x.exe.
        if (*Cursor == u'"') {
            bInQuotes = !bInQuotes;
            continue;
        }
        if (!bInQuotes && IsBlank(*Cursor)) break;
        Program += *Cursor;
    }
    // Pushed even when empty, so a command line of "" still gives one empty argument.
    Arguments.push_back(Program);

    for (;;) {
        while (IsBlank(*Cursor)) ++Cursor;
        if (!*Cursor) break;
        std::u16string Argument;
        bInQuotes = false;
        // An argument ends at an unquoted blank or at the terminator. An unclosed quote runs to
        // the end of the line.
        while (*Cursor && (bInQuotes || !IsBlank(*Cursor))) {
            if (*Cursor == u'\\') {
                std::size_t Backslashes = 0;
                while (*Cursor == u'\\') {
                    ++Backslashes;
                    ++Cursor;
                }
                if (*Cursor == u'"') {
                    Argument.append(Backslashes / 2, u'\\');
                    if (Backslashes % 2 == 1) {
                        Argument += u'"';
                        ++Cursor;
                    }
                } else {
                    Argument.append(Backslashes, u'\\');
                }
            } else if (*Cursor == u'"') {
                // Inside quotes, a doubled quote gives one literal quote and keeps the quoting on,
                // so "a""b" becomes a"b.
                if (bInQuotes && Cursor[1] == u'"') {
                    Argument += u'"';
                    Cursor += 2;
                } else {
                    bInQuotes = !bInQuotes;
                    ++Cursor;
                }
            } else {
                Argument += *Cursor++;
            }
        }
        Arguments.push_back(Argument);
    }
    return Arguments;
}

struct FProcessListEntry {
    DWORD ProcessId;
    std::u16string ExeFile;
};

// Holds the list as it was when the snapshot was made. Next is the cursor for Process32FirstW and
// Process32NextW. The object cannot be waited on, and Close deletes it at once, so it has a single
// owner.
struct FStandInSnapshot final : FStandInObject {
    FStandInSnapshot() : FStandInObject(EObjectKind::Snapshot) {}
    DWORD Wait(DWORD) override { return WAIT_FAILED; }
    void Close() override { delete this; }
    std::vector<FProcessListEntry> Entries;
    std::size_t Next = 0;
};

// The program file name of a process: the target of /proc/<pid>/exe, else (kernel threads, or
// processes of other users when we may not look) its command name.
std::string ProcessProgramName(const char* Pid) {
    char Path[64];
    std::snprintf(Path, sizeof(Path), "/proc/%s/exe", Pid);
    char Target[4096];
    // readlink writes no terminator, so the returned length is used. The sizeof - 1 bound keeps
    // that length inside Target.
    const ssize_t Length = readlink(Path, Target, sizeof(Target) - 1);
    if (Length > 0) {
        std::string Program(Target, std::size_t(Length));
        // The kernel appends this suffix when the executable has been removed; stripping it keeps
        // the plain program name.
        const char* const Deleted = " (deleted)";
        if (Program.size() > std::strlen(Deleted) && Program.compare(Program.size() - std::strlen(Deleted), std::string::npos, Deleted) == 0) {
            Program.resize(Program.size() - std::strlen(Deleted));
        }
        const std::size_t Slash = Program.rfind('/');
        // Only the base name is kept: "/usr/bin/bash" becomes "bash".
        return Slash == std::string::npos ? Program : Program.substr(Slash + 1);
    }
    std::snprintf(Path, sizeof(Path), "/proc/%s/comm", Pid);
    const int File = open(Path, O_RDONLY | O_CLOEXEC);
    if (File < 0) return std::string();
    char Name[64];
    const ssize_t Read = read(File, Name, sizeof(Name) - 1);
    close(File);
    if (Read <= 0) return std::string();
    std::string Result(Name, std::size_t(Read));
    while (!Result.empty() && (Result.back() == '\n' || Result.back() == '\0')) Result.pop_back();
    return Result;
}

FStandInSnapshot* ToSnapshot(HANDLE Handle) {
    FStandInObject* Object = ToObject(Handle);
    // Gives null for any handle that is not a live snapshot, so the enumeration calls never act on
    // another kind of object.
    return Object && Object->Magic == EObjectKind::Snapshot ? static_cast<FStandInSnapshot*>(Object) : nullptr;
}

// Shared by Process32FirstW (rewind) and Process32NextW. dwSize must match exactly. At the end it
// fails with ERROR_NO_MORE_FILES and leaves the cursor where it is.
BOOL FillProcessEntry(HANDLE Snapshot, LPPROCESSENTRY32W Entry, bool bRestart) {
    FStandInSnapshot* List = ToSnapshot(Snapshot);
    if (!List || !Entry || Entry->dwSize != sizeof(PROCESSENTRY32W)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (bRestart) List->Next = 0;
    if (List->Next >= List->Entries.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    const FProcessListEntry& Source = List->Entries[List->Next++];
    Entry->th32ProcessID = Source.ProcessId;
    // Longer names are cut to MAX_PATH - 1 characters to leave room for the terminator, so a
    // 300-character name keeps 259.
    const std::size_t Count = Source.ExeFile.size() < MAX_PATH ? Source.ExeFile.size() : MAX_PATH - 1;
    std::memcpy(Entry->szExeFile, Source.ExeFile.data(), Count * sizeof(WCHAR));
    Entry->szExeFile[Count] = 0;
    return TRUE;
}

bool IsPathVariable(LPCWSTR Name) {
    static const char16_t Path[] = u"PATH";
    // Compares five characters including the terminator, so only exactly "PATH" matches, with case
    // counting. "Path" and "PATHX" both fail. The loop stops at the first mismatch, so it never
    // reads past a shorter name's end.
    for (int Index = 0; Index < 5; ++Index) {
        if (Name[Index] != Path[Index]) return false;
    }
    return true;
}

} // namespace

// Arguments include argv[0]. On success the object carries HandleReferences + 1 references, the
// extra one owned by the reaper. When posix_spawn fails, the last error is set from the error
// number it returns and the result is null.
FStandInProcess* SpawnProgram(const std::string& Program, const std::vector<std::string>& Arguments,
                              const FSpawnOptions& Options, int HandleReferences) {
    std::vector<char*> Argv;
    // The pointers borrow the caller's strings, which outlive the posix_spawn call below.
    for (const std::string& Argument : Arguments) Argv.push_back(const_cast<char*>(Argument.c_str()));
    Argv.push_back(nullptr);

    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    // Closing from descriptor 3 up leaves the child only stdin, stdout and stderr.
    if (!Options.bInheritDescriptors) posix_spawn_file_actions_addclosefrom_np(&Actions, 3);
    if (!Options.CurrentDirectory.empty()) posix_spawn_file_actions_addchdir_np(&Actions, Options.CurrentDirectory.c_str());

    // The program starts with every signal delivered and handled the default way, whatever
    // this process blocks or ignores.
    posix_spawnattr_t Attributes;
    posix_spawnattr_init(&Attributes);
    short Flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    // A new session detaches the child from this process's terminal and its session-wide signals.
    if (Options.bDetached) Flags |= POSIX_SPAWN_SETSID;
    posix_spawnattr_setflags(&Attributes, Flags);
    sigset_t NoSignals;
    sigemptyset(&NoSignals);
    posix_spawnattr_setsigmask(&Attributes, &NoSignals);
    sigset_t AllSignals;
    sigfillset(&AllSignals);
    // SIGKILL and SIGSTOP cannot be caught or ignored, so they are left out of the reset set.
    sigdelset(&AllSignals, SIGKILL);
    sigdelset(&AllSignals, SIGSTOP);
    posix_spawnattr_setsigdefault(&Attributes, &AllSignals);

    pid_t Pid = 0;
    // posix_spawn returns its error number rather than setting errno.
    const int Error = posix_spawn(&Pid, Program.c_str(), &Actions, &Attributes, Argv.data(), environ);
    posix_spawnattr_destroy(&Attributes);
    posix_spawn_file_actions_destroy(&Actions);
    if (Error != 0) {
        SetLastErrorFromErrno(Error);
        return nullptr;
    }

    FStandInProcess* Process = new FStandInProcess(HandleReferences + 1);
    Process->Pid = Pid;
    pthread_attr_t ThreadAttributes;
    pthread_attr_init(&ThreadAttributes);
    // A small stack is enough, since the reaper only waits and stores a code.
    pthread_attr_setstacksize(&ThreadAttributes, 64 * 1024);
    pthread_attr_setdetachstate(&ThreadAttributes, PTHREAD_CREATE_DETACHED);
    pthread_t Reaper;
    const int ThreadError = pthread_create(&Reaper, &ThreadAttributes, ReapProcess, Process);
    pthread_attr_destroy(&ThreadAttributes);
    if (ThreadError != 0) {
        // Without a reaper nobody could tell the end; waiting here is the lesser evil.
        ReapProcess(Process);
    }
    // If the reaper ran inline, the child has already ended and its reference has already been
    // dropped.
    return Process;
}

std::string ExecutableFolder() {
    char Path[4096];
    const ssize_t Length = readlink("/proc/self/exe", Path, sizeof(Path) - 1);
    // Gives the folder without a trailing slash, or an empty string when the link cannot be read
    // or holds no slash.
    if (Length <= 0) return std::string();
    std::string Folder(Path, std::size_t(Length));
    const std::size_t Slash = Folder.rfind('/');
    return Slash == std::string::npos ? std::string() : Folder.substr(0, Slash);
}

std::string FindProgram(const std::string& Name, const std::vector<std::string>& Folders) {
    if (Name.empty()) return std::string();
    // A name containing a slash is checked as given (relative to the working folder when not
    // absolute). Otherwise the given folders come first, then PATH. An empty entry means ".", so a
    // PATH of "/bin::/usr/bin" tries /bin/x, then ./x, then /usr/bin/x.
    if (Name.find('/') != std::string::npos) return IsExecutableFile(Name) ? Name : std::string();
    for (const std::string& Folder : Folders) {
        const std::string Candidate = (Folder.empty() ? std::string(".") : Folder) + "/" + Name;
        if (IsExecutableFile(Candidate)) return Candidate;
    }
    const char* Path = std::getenv("PATH");
    if (!Path) return std::string();
    const std::string List(Path);
    std::size_t Start = 0;
    for (;;) {
        const std::size_t End = List.find(':', Start);
        const std::string Folder = List.substr(Start, End == std::string::npos ? std::string::npos : End - Start);
        const std::string Candidate = (Folder.empty() ? std::string(".") : Folder) + "/" + Name;
        if (IsExecutableFile(Candidate)) return Candidate;
        if (End == std::string::npos) break;
        Start = End + 1;
    }
    return std::string();
}

} // namespace Win32StandIn

using namespace Win32StandIn;

HANDLE GetCurrentProcess() { return GStandInCurrentProcess; }

DWORD GetCurrentProcessId() { return DWORD(getpid()); }

BOOL TerminateProcess(HANDLE Process, UINT ExitCode) {
    // Ends this process at once with the given code; _exit runs no atexit handlers and flushes no
    // stdio buffers.
    if (Process == GStandInCurrentProcess) _exit(int(ExitCode));
    FStandInObject* Object = ToObject(Process);
    if (!Object || Object->Magic != EObjectKind::Process) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    FStandInProcess* Child = static_cast<FStandInProcess*>(Object);
    // A child that has already been reaped is refused with ERROR_ACCESS_DENIED.
    if (Child->Exited.Wait(0) == WAIT_OBJECT_0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // Stored before the kill, so the reaper keeps this code rather than 128 + 9.
    Child->ExitCode.store(int(ExitCode));
    if (kill(Child->Pid, SIGKILL) != 0) {
        SetLastErrorFromErrno(errno);
        return FALSE;
    }
    return TRUE;
}

DWORD GetModuleFileNameW(HMODULE Module, LPWSTR FileName, DWORD Size) {
    // Only the null module, meaning this executable, is supported.
    if (Module) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    char Path[4096];
    const ssize_t Length = readlink("/proc/self/exe", Path, sizeof(Path) - 1);
    if (Length <= 0) {
        SetLastErrorFromErrno(errno);
        return 0;
    }
    const std::u16string Wide = WideFromUtf8(std::string(Path, std::size_t(Length)));
    if (!FileName || Size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // No room for the terminator: the path is truncated, and Size is returned with
    // ERROR_INSUFFICIENT_BUFFER. A 10-character path with Size 8 gives 7 characters plus the
    // terminator and returns 8.
    if (Wide.size() >= Size) {
        std::memcpy(FileName, Wide.data(), (Size - 1) * sizeof(WCHAR));
        FileName[Size - 1] = 0;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return Size;
    }
    return CopyToWideBuffer(Wide, FileName, Size);
}

BOOL SetCurrentDirectoryW(LPCWSTR PathName) {
    if (!PathName || chdir(SystemPathFromWide(PathName).c_str()) != 0) {
        // A null path reports EINVAL instead of a stale errno.
        SetLastErrorFromErrno(PathName ? errno : EINVAL);
        return FALSE;
    }
    return TRUE;
}

DWORD GetEnvironmentVariableW(LPCWSTR Name, LPWSTR Buffer, DWORD Size) {
    if (!Name || !*Name) {
        SetLastError(ERROR_ENVVAR_NOT_FOUND);
        return 0;
    }
    const char* Value = std::getenv(Utf8FromWide(Name).c_str());
    if (!Value) {
        SetLastError(ERROR_ENVVAR_NOT_FOUND);
        return 0;
    }
    std::u16string Wide = WideFromUtf8(Value);
    if (IsPathVariable(Name)) {
        for (char16_t& Char : Wide) {
            if (Char == u':') Char = u';';
            else if (Char == u'/') Char = u'\\';
        }
    }
    return CopyToWideBuffer(Wide, Buffer, Size);
}

BOOL SetEnvironmentVariableW(LPCWSTR Name, LPCWSTR Value) {
    if (!Name || !*Name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::string NarrowName = Utf8FromWide(Name);
    // setenv refuses names containing '=', so such names are rejected up front with a Windows
    // error.
    if (NarrowName.find('=') != std::string::npos) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // A null value removes the variable.
    if (!Value) {
        unsetenv(NarrowName.c_str());
        return TRUE;
    }
    std::string NarrowValue = Utf8FromWide(Value);
    if (IsPathVariable(Name)) {
        for (char& Char : NarrowValue) {
            if (Char == ';') Char = ':';
            else if (Char == '\\') Char = '/';
        }
    }
    if (setenv(NarrowName.c_str(), NarrowValue.c_str(), 1) != 0) {
        SetLastErrorFromErrno(errno);
        return FALSE;
    }
    return TRUE;
}

BOOL CreateProcessW(LPCWSTR ApplicationName, LPWSTR CommandLine, SECURITY_ATTRIBUTES* ProcessAttributes,
                    SECURITY_ATTRIBUTES* ThreadAttributes, BOOL InheritHandles, DWORD CreationFlags, LPVOID Environment,
                    LPCWSTR CurrentDirectory, LPSTARTUPINFOW StartupInfo, LPPROCESS_INFORMATION ProcessInformation) {
    // Only a subset is accepted: no security attributes, no custom environment, and no creation
    // flags other than DETACHED_PROCESS and NORMAL_PRIORITY_CLASS. StartupInfo must be present but
    // is not read.
    if (ProcessAttributes || ThreadAttributes || Environment || !StartupInfo || !ProcessInformation ||
        (CreationFlags & ~(DETACHED_PROCESS | NORMAL_PRIORITY_CLASS)) != 0 || (!ApplicationName && !CommandLine)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::vector<std::u16string> WideArguments = SplitCommandLine(CommandLine ? CommandLine : u"");
    // The program is the application name when given, otherwise the first command-line argument.
    // argv keeps the command line as written, and falls back to the program path only when the
    // command line is empty.
    const std::string Requested = ApplicationName ? SystemPathFromWide(ApplicationName)
                                  : WideArguments.empty() ? std::string()
                                                          : SystemPathFromWide(WideArguments[0].c_str());
    if (WideArguments.empty()) WideArguments.push_back(WideFromUtf8(Requested));

    char CurrentFolder[4096];
    // Searched after a name containing a slash and before PATH: this executable's folder, then the
    // working folder. If getcwd fails, its entry is empty and counts as ".".
    const std::vector<std::string> Folders = {ExecutableFolder(), getcwd(CurrentFolder, sizeof(CurrentFolder)) ? std::string(CurrentFolder) : std::string()};
    std::string Program = FindProgram(Requested, Folders);
    // Retries without the suffix, so "tool.exe" can find "tool".
    if (Program.empty() && EndsWithExe(Requested)) Program = FindProgram(Requested.substr(0, Requested.size() - 4), Folders);
    if (Program.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return FALSE;
    }

    std::vector<std::string> Arguments;
    for (const std::u16string& Argument : WideArguments) Arguments.push_back(Utf8FromWide(Argument.c_str(), Argument.size()));
    FSpawnOptions Options;
    Options.bInheritDescriptors = InheritHandles != FALSE;
    Options.bDetached = (CreationFlags & DETACHED_PROCESS) != 0;
    if (CurrentDirectory) Options.CurrentDirectory = SystemPathFromWide(CurrentDirectory);

    // Two references, because hProcess and hThread name the same object; each CloseHandle drops
    // one.
    FStandInProcess* Process = SpawnProgram(Program, Arguments, Options, 2);
    if (!Process) return FALSE;
    ProcessInformation->hProcess = Process;
    // The main thread's handle is a second reference to the process: this system gives no handle
    // on another process's threads, and the main thread ends with the program.
    ProcessInformation->hThread = Process;
    ProcessInformation->dwProcessId = DWORD(Process->Pid);
    // The thread id is the child's pid as well.
    ProcessInformation->dwThreadId = DWORD(Process->Pid);
    return TRUE;
}

HANDLE CreateToolhelp32Snapshot(DWORD Flags, DWORD) {
    // Only process lists are supported, and the second argument is ignored.
    if (Flags != TH32CS_SNAPPROCESS) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    DIR* Proc = opendir("/proc");
    if (!Proc) {
        SetLastErrorFromErrno(errno);
        return INVALID_HANDLE_VALUE;
    }
    FStandInSnapshot* Snapshot = new FStandInSnapshot();
    while (dirent* Entry = readdir(Proc)) {
        char* End = nullptr;
        const unsigned long Pid = std::strtoul(Entry->d_name, &End, 10);
        // Skips non-numeric entries such as "self", where strtoul stops before the terminator.
        if (*End != 0 || End == Entry->d_name) continue;
        // A process that ended since the directory was read has no name any more.
        std::string Name = ProcessProgramName(Entry->d_name);
        if (Name.empty()) continue;
        // Appends ".exe" so callers matching Windows names find the process: "bash" is listed as
        // "bash.exe".
        if (!EndsWithExe(Name)) Name += ".exe";
        Snapshot->Entries.push_back({DWORD(Pid), WideFromUtf8(Name)});
    }
    closedir(Proc);
    return Snapshot;
}

// Rewinds the cursor, so a snapshot can be walked more than once.
BOOL Process32FirstW(HANDLE Snapshot, LPPROCESSENTRY32W Entry) { return FillProcessEntry(Snapshot, Entry, true); }

BOOL Process32NextW(HANDLE Snapshot, LPPROCESSENTRY32W Entry) { return FillProcessEntry(Snapshot, Entry, false); }
