#include "Windows/WindowsPlatformProcess.h"

#include "Windows/WindowsCommandLineQuoting.h"

#include "Containers/Array.h"
#include "Containers/String.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformMisc.h"
#include "HAL/PlatformTime.h"
#include "HAL/SingleThreadEvent.h"
#include "HAL/ThreadSingleton.h"
#include "HAL/ThreadingBase.h"
#include "Internationalization/Text.h"
#include "Misc/CString.h"
#include "Misc/CommandLine.h"
#include "Misc/Parse.h"
#include "Misc/Paths.h"
#include "Win32Error.h"
#include "Win32Library.h"
#include "Win32Process.h"
#include "Win32Registry.h"
#include "Win32Shell.h"
#include "Win32Threads.h"
#include "Win32Time.h"
#include "Win32User.h"
#include "Windows/WindowsEvent.h"
#include "Windows/WindowsRunnableThread.h"

namespace {
// Whole milliseconds, cut toward zero; negative times sleep 0.
DWORD SleepMilliseconds(float Seconds) { return Seconds > 0.0f ? DWORD(Seconds * 1000.0f) : 0; }

// The module file name of the executable: the buffer's text and true, or false (buffer empty)
// when the system cannot give it whole.
bool ReadExecutablePath(TCHAR (&Buffer)[512]) {
    const DWORD Length = GetModuleFileNameW(nullptr, Buffer, 512);
    // A cut name is no name: its folder would be wrong.
    if (Length == 0 || Length >= 512) {
        Buffer[0] = 0;
        return false;
    }
    return true;
}

// A shell folder as the system gives it; the empty text when it gives none.
FString ShellFolder(int Folder) {
    TCHAR Path[MAX_PATH];
    if (SUCCEEDED(SHGetFolderPathW(nullptr, Folder, nullptr, SHGFP_TYPE_CURRENT, Path))) return FString(Path);
    return FString();
}

FString UserFolder(int Folder) {
    FString Path = ShellFolder(Folder);
    Path.ReplaceInline(TEXT("\\"), TEXT("/"));
    return Path + TEXT("/");
}

// The library folders pushed by PushDllDirectory, innermost last. Main thread only.
TArray<FString>& DllDirectoryStack() {
    static TArray<FString> Stack;
    return Stack;
}

// The arguments of a command-line text by the Windows rules: blanks and tabs separate, double
// quotes group, 2n backslashes before a quote give n and the quote groups, 2n+1 give n and a
// literal quote, "" inside quotes is a literal quote.
TArray<FString> SplitCommandLineArguments(const TCHAR* Cursor) {
    TArray<FString> Arguments;
    auto IsBlank = [](TCHAR Char) { return Char == TEXT(' ') || Char == TEXT('\t'); };
    for (;;) {
        while (IsBlank(*Cursor)) ++Cursor;
        if (!*Cursor) return Arguments;
        FString Argument;
        bool bInQuotes = false;
        while (*Cursor && (bInQuotes || !IsBlank(*Cursor))) {
            if (*Cursor == TEXT('\\')) {
                int32 Backslashes = 0;
                while (*Cursor == TEXT('\\')) {
                    ++Backslashes;
                    ++Cursor;
                }
                const bool bBeforeQuote = *Cursor == TEXT('"');
                for (int32 Index = 0; Index < (bBeforeQuote ? Backslashes / 2 : Backslashes); ++Index) Argument += TEXT('\\');
                if (bBeforeQuote && Backslashes % 2 == 1) {
                    Argument += TEXT('"');
                    ++Cursor;
                }
            } else if (*Cursor == TEXT('"')) {
                if (bInQuotes && Cursor[1] == TEXT('"')) {
                    Argument += TEXT('"');
                    Cursor += 2;
                } else {
                    bInQuotes = !bInQuotes;
                    ++Cursor;
                }
            } else {
                Argument += *Cursor++;
            }
        }
        Arguments.Add(Argument);
    }
}

// Starts the browser of BrowserCommand (a quoted program, then its arguments with "%1" where
// the address goes) with CommandText in place of every "%1". The command's arguments are taken
// apart before CommandText goes in, so whatever it holds stays inside its argument.
enum class EBrowserStart { Started, NoProgram, Failed };
EBrowserStart StartBrowser(const FString& BrowserCommand, const FString& CommandText) {
    int32 FirstQuote = INDEX_NONE, SecondQuote = INDEX_NONE;
    if (!BrowserCommand.FindChar(TEXT('"'), FirstQuote)) return EBrowserStart::NoProgram;
    SecondQuote = BrowserCommand.Find(TEXT("\""), ESearchCase::CaseSensitive, ESearchDir::FromStart, FirstQuote + 1);
    if (SecondQuote == INDEX_NONE || SecondQuote == FirstQuote + 1) return EBrowserStart::NoProgram;
    const FString Program = BrowserCommand.Mid(FirstQuote + 1, SecondQuote - FirstQuote - 1);
    FString CommandLine = TEXT("\"") + Program + TEXT("\"");
    for (FString& Argument : SplitCommandLineArguments(*BrowserCommand + SecondQuote + 1)) {
        Argument.ReplaceInline(TEXT("%1"), *CommandText, ESearchCase::CaseSensitive);
        CommandLine += TEXT(" ");
        CommandLine += WindowsProcessDetail::QuoteCommandLineArgument(Argument);
    }
    STARTUPINFOW Startup = {};
    Startup.cb = sizeof(Startup);
    PROCESS_INFORMATION Info = {};
    // No inherited handles: the browser has no business with this process's files.
    if (!CreateProcessW(nullptr, CommandLine.GetCharArray().GetData(), nullptr, nullptr, FALSE,
                        DETACHED_PROCESS | NORMAL_PRIORITY_CLASS, nullptr, nullptr, &Startup, &Info)) {
        return EBrowserStart::Failed;
    }
    CloseHandle(Info.hThread);
    CloseHandle(Info.hProcess);
    return EBrowserStart::Started;
}

// Whether a folder exists at Path, as the file manager sees it.
bool IsExistingDirectory(const TCHAR* Path) { return GetFileManager().DirectoryExists(Path); }
} // namespace

// Argument as one argument of a Windows command line: kept as it is when it holds no blank,
// tab, line break or quote, else quoted with the backslashes before a quote (or the closing
// quote) doubled, so SplitCommandLineArguments gives it back unchanged whatever it holds.
FString WindowsProcessDetail::QuoteCommandLineArgument(const FString& Argument) {
    bool bPlain = !Argument.IsEmpty();
    for (TCHAR Char : Argument) {
        if (Char == TEXT(' ') || Char == TEXT('\t') || Char == TEXT('\n') || Char == TEXT('\v') || Char == TEXT('"')) bPlain = false;
    }
    if (bPlain) return Argument;
    FString Quoted(TEXT("\""));
    const int32 Length = Argument.Len();
    for (int32 Index = 0;; ++Index) {
        int32 Backslashes = 0;
        while (Index < Length && Argument[Index] == TEXT('\\')) {
            ++Backslashes;
            ++Index;
        }
        if (Index == Length) {
            for (int32 Count = 0; Count < Backslashes * 2; ++Count) Quoted += TEXT('\\');
            break;
        }
        const int32 Escaped = Argument[Index] == TEXT('"') ? Backslashes * 2 + 1 : Backslashes;
        for (int32 Count = 0; Count < Escaped; ++Count) Quoted += TEXT('\\');
        Quoted += Argument[Index];
    }
    Quoted += TEXT('"');
    return Quoted;
}

FEvent* FWindowsPlatformProcess::CreateSynchEvent(bool bIsManualReset) {
    FEvent* Event = SupportsMultithreading() ? static_cast<FEvent*>(new FWindowsEvent()) : new FSingleThreadEvent();
    if (!Event->Create(bIsManualReset)) {
        delete Event;
        Event = nullptr;
    }
    return Event;
}

FRunnableThread* FWindowsPlatformProcess::CreateRunnableThread() { return new FWindowsRunnableThread(); }

void FWindowsPlatformProcess::SetThreadAffinityMask(uint64 Mask) {
    if (Mask != ~uint64(0)) ::SetThreadAffinityMask(GetCurrentThread(), DWORD_PTR(Mask));
}

void FWindowsPlatformProcess::Sleep(float Seconds) {
    const uint32 Start = FPlatformTime::Cycles();
    ::Sleep(SleepMilliseconds(Seconds));
    FThreadIdleStats::Get()->Waits += FPlatformTime::Cycles() - Start;
}

void FWindowsPlatformProcess::SleepWithoutStats(float Seconds) { ::Sleep(SleepMilliseconds(Seconds)); }

void FWindowsPlatformProcess::SleepInfinite() {
    for (;;) ::Sleep(INFINITE);
}

// ---- Folders and names ----

const TCHAR* FWindowsPlatformProcess::BaseDir() {
    static TCHAR Result[512] = {};
    if (!Result[0]) {
        if (!ReadExecutablePath(Result)) return Result;
        for (TCHAR* Char = Result; *Char; ++Char) {
            if (*Char == TEXT('\\')) *Char = TEXT('/');
        }
        // Cut after the last separator before the final character, keeping the separator.
        for (int32 Index = FCString::Strlen(Result) - 2; Index >= 0; --Index) {
            if (Result[Index] == TEXT('/') || Result[Index] == TEXT('\\')) {
                Result[Index + 1] = 0;
                break;
            }
        }
        FString Collapsed(Result);
        FPaths::CollapseRelativeDirectories(Collapsed);
        FCString::Strcpy(Result, 512, *Collapsed);
    }
    return Result;
}

const TCHAR* FWindowsPlatformProcess::ExecutableName(bool bRemoveExtension) {
    static TCHAR WithExtension[512] = {};
    static TCHAR WithoutExtension[512] = {};
    if (!WithExtension[0]) {
        TCHAR Path[512];
        if (ReadExecutablePath(Path)) {
            const TCHAR* Name = Path;
            for (const TCHAR* Char = Path; *Char; ++Char) {
                if (*Char == TEXT('/') || *Char == TEXT('\\')) Name = Char + 1;
            }
            FCString::Strcpy(WithoutExtension, 512, Name);
            if (TCHAR* Dot = FCString::Strrchr(WithoutExtension, TEXT('.'))) *Dot = 0;
            FCString::Strcpy(WithExtension, 512, Name);
        }
    }
    return bRemoveExtension ? WithoutExtension : WithExtension;
}

const TCHAR* FWindowsPlatformProcess::UserDir() {
    static const FString Result = UserFolder(CSIDL_PERSONAL);
    return *Result;
}

const TCHAR* FWindowsPlatformProcess::UserSettingsDir() {
    static const FString Result = UserFolder(CSIDL_LOCAL_APPDATA);
    return *Result;
}

const TCHAR* FWindowsPlatformProcess::ApplicationSettingsDir() {
    static const FString Result = ShellFolder(CSIDL_COMMON_APPDATA) + TEXT("/Cinder/");
    return *Result;
}

void FWindowsPlatformProcess::SetCurrentWorkingDirectoryToBaseDir() { SetCurrentDirectoryW(BaseDir()); }

// ---- Libraries ----

void* FWindowsPlatformProcess::GetDllHandle(const TCHAR* Filename) {
    ::SetErrorMode(SEM_NOOPENFILEERRORBOX);
    return LoadLibraryW(Filename);
}

void FWindowsPlatformProcess::FreeDllHandle(void* DllHandle) { FreeLibrary(static_cast<HMODULE>(DllHandle)); }

void* FWindowsPlatformProcess::GetDllExport(void* DllHandle, const TCHAR* ProcName) {
    TArray<ANSICHAR> Name;
    for (const TCHAR* Char = ProcName; *Char; ++Char) Name.Add(*Char < 128 ? ANSICHAR(*Char) : '?');
    Name.Add(0);
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(DllHandle), Name.GetData()));
}

int32 FWindowsPlatformProcess::GetDllApiVersion(const TCHAR* Filename) {
    HMODULE Module = LoadLibraryExW(Filename, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!Module) return -1;
    int32 Result = -1;
    if (HRSRC Resource = FindResourceW(Module, MAKEINTRESOURCEW(191), RT_RCDATA)) {
        const DWORD Size = SizeofResource(Module, Resource);
        const HGLOBAL Loaded = LoadResource(Module, Resource);
        const ANSICHAR* Text = Loaded ? static_cast<const ANSICHAR*>(LockResource(Loaded)) : nullptr;
        if (Text && Size > 0 && Text[Size - 1] == 0) {
            // Digits only, at least one, up to the terminating zero.
            uint64 Value = 0;
            const ANSICHAR* Char = Text;
            while (*Char >= '0' && *Char <= '9' && Value <= 2147483647) Value = Value * 10 + uint64(*Char++ - '0');
            if (Char != Text && *Char == 0 && Value <= 2147483647) Result = int32(Value);
        }
    }
    FreeLibrary(Module);
    return Result;
}

void FWindowsPlatformProcess::PushDllDirectory(const TCHAR* Directory) {
    SetDllDirectoryW(Directory);
    DllDirectoryStack().Add(FString(Directory));
}

void FWindowsPlatformProcess::PopDllDirectory(const TCHAR*) {
    TArray<FString>& Stack = DllDirectoryStack();
    checkf(Stack.Num() > 0, TEXT("PopDllDirectory without a matching PushDllDirectory"));
    Stack.Pop();
    // The empty text also takes the current directory out of the library search.
    SetDllDirectoryW(Stack.Num() > 0 ? *Stack.Last() : TEXT(""));
}

void FWindowsPlatformProcess::AddDllDirectory(const TCHAR* Directory) {
    FString NormalizedDirectory(Directory);
    FPaths::NormalizeDirectoryName(NormalizedDirectory);
    FPaths::MakePlatformFilename(NormalizedDirectory);

    FString OldPath;
    const DWORD Size = GetEnvironmentVariableW(TEXT("PATH"), nullptr, 0);
    if (Size > 0) {
        TArray<TCHAR> Buffer;
        Buffer.AddZeroed(int32(Size));
        if (GetEnvironmentVariableW(TEXT("PATH"), Buffer.GetData(), Size) + 1 == Size) OldPath = Buffer.GetData();
    }
    if (OldPath.IsEmpty()) OldPath = TEXT(";");

    // Every ";"-separated entry in order; a final empty piece after a trailing ";" is none.
    FString NewPath = NormalizedDirectory;
    const TCHAR* Entry = *OldPath;
    while (*Entry) {
        const TCHAR* End = Entry;
        while (*End && *End != TEXT(';')) ++End;
        const int32 Length = int32(End - Entry);
        const bool bSameDirectory = Length == NormalizedDirectory.Len() &&
                                    FCString::Strnicmp(Entry, *NormalizedDirectory, SIZE_T(Length)) == 0;
        if (!bSameDirectory) {
            NewPath += TEXT(";");
            NewPath.AppendChars(Entry, Length);
        }
        Entry = *End ? End + 1 : End;
    }
    SetEnvironmentVariableW(TEXT("PATH"), *NewPath);
}

// ---- Web addresses, folders, processes ----

void FWindowsPlatformProcess::LaunchURL(const TCHAR* URL, const TCHAR* Parms, FString* Error) {
    if (Error) Error->Empty();
    auto Fail = [Error] {
        if (Error) *Error = FText::CreateLocalizedLiteral(TEXT("Failed launching URL"), TEXT("Core"), TEXT("UrlFailed")).ToString();
    };

    // Only web addresses are opened. Other schemes would reach whatever program the system
    // associates with them, and a text without a scheme would be a file or a program to run
    // (or, starting with "-", an option of the browser).
    FString Scheme;
    if (!URL || !FParseHelpers::UrlScheme(URL, Scheme) ||
        !(Scheme.Equals(TEXT("http"), ESearchCase::IgnoreCase) || Scheme.Equals(TEXT("https"), ESearchCase::IgnoreCase))) {
        Fail();
        return;
    }

    FString CommandText = FString::Printf(TEXT("%s %s"), URL, Parms ? Parms : TEXT(""));
    CommandText.TrimTrailing();

    FString BrowserCommand;
    FString ProgId;
    if (FPlatformMisc::QueryRegKey(HKEY_CURRENT_USER,
                                   TEXT("Software\\Microsoft\\Windows\\Shell\\Associations\\UrlAssociations\\http\\UserChoice"),
                                   TEXT("Progid"), ProgId)) {
        FPlatformMisc::QueryRegKey(HKEY_CLASSES_ROOT, *(ProgId + TEXT("\\shell\\open\\command")), TEXT(""), BrowserCommand);
    }
    if (BrowserCommand.IsEmpty()) FPlatformMisc::QueryRegKey(HKEY_CLASSES_ROOT, TEXT("http\\shell\\open\\command"), TEXT(""), BrowserCommand);

    if (!BrowserCommand.IsEmpty()) {
        const EBrowserStart Started = StartBrowser(BrowserCommand, CommandText);
        if (Started == EBrowserStart::Started) return;
        if (Started == EBrowserStart::Failed) Fail();
    }
    if (CommandText.StartsWith(TEXT("http://"), ESearchCase::IgnoreCase) || CommandText.StartsWith(TEXT("https://"), ESearchCase::IgnoreCase)) {
        const HINSTANCE Result = ShellExecuteW(nullptr, TEXT("open"), *CommandText, nullptr, nullptr, SW_SHOWNORMAL);
        if (reinterpret_cast<UPTRINT>(Result) <= 32) Fail();
        else if (Error) Error->Empty();
    }
}

void FWindowsPlatformProcess::ExploreFolder(const TCHAR* FilePath) {
    if (IsExistingDirectory(FilePath)) {
        ShellExecuteW(nullptr, TEXT("explore"), FilePath, nullptr, nullptr, SW_SHOWNORMAL);
    } else {
        // The containing folder, with the item selected.
        FString Item(FilePath);
        Item.ReplaceInline(TEXT("/"), TEXT("\\"));
        const FString Parameters = FString::Printf(TEXT("/select,%s"), *Item);
        ShellExecuteW(nullptr, TEXT("open"), TEXT("explorer.exe"), *Parameters, nullptr, SW_SHOWNORMAL);
    }
}

bool FWindowsPlatformProcess::IsApplicationRunning(const TCHAR* ProcName) {
    FString ProgramName(ProcName);
    if (ProgramName.Find(TEXT(".exe"), ESearchCase::IgnoreCase, ESearchDir::FromEnd) == INDEX_NONE) ProgramName += TEXT(".exe");

    HANDLE Snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (Snapshot == INVALID_HANDLE_VALUE) return false;
    bool bFound = false;
    PROCESSENTRY32W Entry;
    Entry.dwSize = sizeof(Entry);
    for (BOOL bMore = Process32FirstW(Snapshot, &Entry); bMore && !bFound; bMore = Process32NextW(Snapshot, &Entry)) {
        bFound = FCString::Strcmp(*ProgramName, Entry.szExeFile) == 0;
    }
    CloseHandle(Snapshot);
    return bFound;
}

bool FWindowsPlatformProcess::IsThisApplicationForeground() {
    DWORD ForegroundProcess = 0;
    GetWindowThreadProcessId(GetForegroundWindow(), &ForegroundProcess);
    return ForegroundProcess == ::GetCurrentProcessId();
}

uint32 FWindowsPlatformProcess::GetCurrentProcessId() { return ::GetCurrentProcessId(); }

// ---- First instance ----

namespace {
// The mutex stays held for the process's life: its existence is what later instances see.
HANDLE GFirstInstanceMutex = nullptr;
bool GIsFirstInstance = false;
} // namespace

void FWindowsPlatformProcess::SetupFirstInstance(const TCHAR* CmdLine) {
    GFirstInstanceMutex = CreateMutexW(nullptr, TRUE, TEXT("FencewatchEngineInstanceMutex"));
    const bool bExisted = GetLastError() == ERROR_ALREADY_EXISTS;
    if (GFirstInstanceMutex && !bExisted && !FParseHelpers::HasParam(CmdLine, TEXT("NEVERFIRST"))) {
        GIsFirstInstance = true;
    } else {
        GIsFirstInstance = false;
        ReleaseFirstInstanceMutex();
    }
}

void FWindowsPlatformProcess::ReleaseFirstInstanceMutex() {
    if (GFirstInstanceMutex) {
        ReleaseMutex(GFirstInstanceMutex);
        CloseHandle(GFirstInstanceMutex);
        GFirstInstanceMutex = nullptr;
    }
}

bool FWindowsPlatformProcess::IsFirstInstance() { return GIsFirstInstance; }

void FWindowsPlatformProcess::CleanShaderFilesAtStart() {
    if (!GIsFirstInstance || FParseHelpers::HasParam(FCommandLine::Get(), TEXT("Multiprocess"))) return;
    static const FString ShaderDir = FPaths::Combine(*FPaths::EngineDir(), TEXT("Shaders"));
    IFileManager& FileManager = GetFileManager();
    FString Shader = FPaths::Combine(BaseDir(), *ShaderDir);
    const FString UserShader = FileManager.ConvertToAbsolutePathForWrite(*Shader);
    FPaths::CollapseRelativeDirectories(Shader);
    if (FCString::Stricmp(*Shader, *UserShader) != 0) FileManager.DeleteDirectory(*UserShader, false, true);
    FileManager.DeleteDirectory(*FPaths::ShaderWorkingDir(), false, true);
}
