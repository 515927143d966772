// Crash handling: the unhandled-exception filter, minidumps, error reports, the crash reporter
// and the auto-reporter, the pure-call handler, and the Windows error output device.
#include "Windows/WindowsPlatformCrashHandler.h"

#include "Containers/String.h"
#include "GenericPlatform/GenericPlatformCrashContext.h"
#include "HAL/CrashReportSources.h"
#include "HAL/FileManager.h"
#include "HAL/MallocCrash.h"
#include "HAL/MemoryOps.h"
#include "HAL/PlatformMisc.h"
#include "HAL/PlatformProcess.h"
#include "HAL/PlatformStackWalk.h"
#include "Internationalization/Text.h"
#include "Misc/App.h"
#include "Misc/AssertionMacros.h"
#include "Misc/CString.h"
#include "Misc/CommandLine.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/CoreDelegates.h"
#include "Misc/CoreGlobals.h"
#include "Misc/DateTime.h"
#include "Misc/EngineVersion.h"
#include "Misc/FileOutputDevice.h"
#include "Misc/LogRedirector.h"
#include "Misc/MessageDialog.h"
#include "Misc/Parse.h"
#include "Misc/Paths.h"
#include "Misc/StdStreamText.h"
#include "Serialization/Archive.h"
#include "Windows/WindowsCommandLineQuoting.h"
#include "Windows/WindowsErrorOutputDevice.h"
#include "Windows/WindowsPlatformCrashContext.h"

#include "Win32DbgHelp.h"
#include "Win32ErrorReporting.h"
#include "Win32Exceptions.h"
#include "Win32Files.h"
#include "Win32FileAttributes.h"
#include "Win32Library.h"
#include "Win32Process.h"
#include "Win32Registry.h"
#include "Win32Threads.h"
#include "Win32User.h"
#include "Win32Version.h"

#include <atomic>
#include <cstdio>
#include <cstring>

// Filled by BuildExceptionDescription, cut to 4095 characters plus the terminator.
TCHAR ExceptionDescription[4096] = {};
// While set, the error device raises exception code 1 for the guard's filter; HandleError clears
// it.
bool GIsGuarded = false;
// True submits through Windows Error Reporting and the crash report client; false writes a
// minidump to MiniDumpFilenameW, and HandleError starts the auto-reporter.
bool GUseCrashReportClient = true;
// Stays empty until PrepareMiniDumpFilename runs; WriteCrashMinidump refuses an empty path.
TCHAR MiniDumpFilenameW[1024] = {};

namespace {

// Counts entries into HandleUnhandledException; only the first entry reports.
std::atomic<int32> CrashHandlerCrashCount{0};
// Counts entries into HandleError; only the first caller does the shutdown work.
std::atomic<int32> CrashHandlerErrorCount{0};

// The handler that InstallPureVirtualCallHandler replaced; it is used for a nested pure call.
_purecall_handler PreviousPureCallHandler = nullptr;
// Set on the first pure virtual call.
bool bPureCallEntered = false;

// The release branch and the changelist the reports name.
const TCHAR* const CrashReportBranch = u"++depot+VT4-Releases+4.8";
constexpr int32 CrashReportBranchChangelist = 2634408;

const TCHAR* EngineModeText() { return GIsRunningCommandlet ? u"Commandlet" : u"Game"; }

// Appends Text to ErrorHistory as far as room remains; the history stays terminated.
void AppendToErrorHistory(const TCHAR* Text) {
    // Used stops at 16383 so the terminator still fits at that index. With 16380 used and a
    // 10-character text, three characters are copied and the terminator lands at 16383.
    int32 Used = FCString::Strlen(ErrorHistory);
    for (; *Text && Used < 16383; ++Text) ErrorHistory[Used++] = *Text;
    ErrorHistory[Used] = 0;
}

// The file name after the last '\' or '/'.
const TCHAR* CrashFileNameOnly(const TCHAR* Path) {
    // A path that ends in a separator yields an empty name, and a path without separators is
    // returned whole.
    const TCHAR* Name = Path;
    for (const TCHAR* Char = Path; *Char; ++Char) {
        if (*Char == u'\\' || *Char == u'/') Name = Char + 1;
    }
    return Name;
}

// Writes Text (cut to MaxLength characters) as UTF-16LE followed by one 16-bit zero.
void WriteAutoReportString(FArchive& Writer, const TCHAR* Text, int32 MaxLength) {
    // Each character is written low byte first whatever the host byte order. A MaxLength of 255
    // gives at most 255 characters plus the two-byte terminator, 512 bytes in all.
    int32 Length = FCString::Strlen(Text);
    if (Length > MaxLength) Length = MaxLength;
    for (int32 Index = 0; Index < Length; ++Index) {
        uint8 Bytes[2] = {uint8(Text[Index] & 0xFF), uint8(Text[Index] >> 8)};
        Writer.Serialize(Bytes, 2);
    }
    uint8 Zero[2] = {0, 0};
    Writer.Serialize(Zero, 2);
}

// A changelist given by the command-line switch overrides the engine version's; the switch is read
// only once the command line is set.
FString AutoReportChangelistText() {
    int32 Changelist = 0;
    if (FCommandLine::IsInitialized() && FParseHelpers::ValueToInt(FCommandLine::Get(), u"-gABC=", Changelist)) {
        return FString::Printf(u"%d", Changelist);
    }
    return FString::Printf(u"%u", GEngineVersion.GetChangelist());
}

// Gives an empty string before the command line is initialised, so early crashes can still parse
// it.
const TCHAR* CrashCommandLine() { return FCommandLine::IsInitialized() ? FCommandLine::Get() : u""; }

// Never destroyed: fatal errors can happen while static objects are being destroyed at exit.
union FWindowsErrorDeviceStorage {
    // constinit needs this constructor to be constant, so the device exists before any dynamic
    // initialisation runs.
    constexpr FWindowsErrorDeviceStorage() : Device() {}
    // A union member's destructor runs only when called explicitly, and this empty one does not
    // call it.
    ~FWindowsErrorDeviceStorage() {}
    FWindowsErrorOutputDevice Device;
};
constinit FWindowsErrorDeviceStorage WindowsErrorDevice;

} // namespace

// Points at the union's device, which is valid from static initialisation on.
FOutputDevice* ErrorOutputDevice = &WindowsErrorDevice.Device;

// ---- Starting the crash reporters ----

FString GetCrashReporterPath(const TCHAR* RelativeToExecutable) {
    // Resolves a path relative to the executable's directory; both reporter programs below are
    // reached this way.
    return FPaths::ConvertRelativePathToFull(FString(FPlatformProcess::BaseDir()), FString(RelativeToExecutable));
}

bool StartCrashReporterProgram(const FString& ProgramPath, const FString& Arguments) {
    // The program path is quoted so a directory with spaces stays one argument, and Arguments
    // follow as given.
    FString CommandLine = FString::Printf(u"\"%s\" %s", *ProgramPath, *Arguments);
    STARTUPINFOW StartupInfo = {};
    StartupInfo.cb = sizeof(StartupInfo);
    PROCESS_INFORMATION ProcessInfo = {};
    // CreateProcessW may write into the command line, so a writable character array is passed;
    // DETACHED_PROCESS gives the reporter no console.
    if (!CreateProcessW(nullptr, CommandLine.GetCharArray().GetData(), nullptr, nullptr, FALSE,
                        NORMAL_PRIORITY_CLASS | DETACHED_PROCESS, nullptr, nullptr, &StartupInfo, &ProcessInfo)) {
        return false;
    }
    // Only the launch matters: both handles are closed at once, without waiting for the reporter.
    CloseHandle(ProcessInfo.hThread);
    CloseHandle(ProcessInfo.hProcess);
    return true;
}

// ---- Unhandled exceptions ----

void PrepareMiniDumpFilename() {
    // Example name: the log directory, then vortan-v1234- with the current time, then .dmp.
    const FString Path = FString::Printf(u"%svortan-v%i-%s.dmp", *CrashReportSources::GameLogDir(),
                                         int32(GEngineVersion.GetChangelist()), *FDateTime::Now().ToString());
    // Cut to fit the 1024-character buffer.
    FCString::Strncpy(MiniDumpFilenameW, *FPaths::ConvertRelativePathToFull(Path), 1024);
}

int32 HandleUnhandledException(EXCEPTION_POINTERS* ExceptionInfo) {
    FMallocCrash::Get();
    // A crash inside this handler, or one on another thread, finds the count above 0 and returns 1
    // without reporting.
    if (CrashHandlerCrashCount.fetch_add(1) != 0) return 1;
    // The crash is this thread's to report: fatal errors of other threads wait for it.
    BeginCriticalError();

    FCoreDelegates::OnHandleSystemError.Broadcast();

    // The stack text is allocated on the heap; if the allocation fails, the report goes on without
    // a call stack.
    constexpr SIZE_T StackTextSize = 65535;
    ANSICHAR* StackText = static_cast<ANSICHAR*>(FMemoryOps::Malloc(StackTextSize));
    if (StackText) {
        StackText[0] = 0;
        FPlatformStackWalk::InitStackWalking();
        // ExceptionInfo may be null, and then a null context is passed.
        FPlatformStackWalk::DumpCallStack(StackText, StackTextSize, 0, ExceptionInfo ? ExceptionInfo->ContextRecord : nullptr);
    }
    // Code 1 is the exception the error device raises while guarded, so it gets no description.
    if (ExceptionInfo && ExceptionInfo->ExceptionRecord && ExceptionInfo->ExceptionRecord->ExceptionCode != 1) {
        BuildExceptionDescription(ExceptionInfo->ExceptionRecord);
        AppendToErrorHistory(ExceptionDescription);
        AppendToErrorHistory(u"\r\n\r\n");
    }
    if (StackText) {
        // The ANSI stack text is widened in chunks of up to 511 characters, each one terminated
        // and appended, so a 1200-character stack goes in as 511, 511 and 178. Each byte maps to
        // the code point of the same value.
        TCHAR Wide[512];
        const ANSICHAR* Cursor = StackText;
        while (*Cursor) {
            int32 Count = 0;
            for (; *Cursor && Count < 511; ++Cursor) Wide[Count++] = TCHAR(uint8(*Cursor));
            Wide[Count] = 0;
            AppendToErrorHistory(Wide);
        }
        FMemoryOps::Free(StackText);
    }

    // The client path writes its own dump into the crash folder; MiniDumpFilenameW is used only
    // when the client is off.
    if (GUseCrashReportClient) {
        SubmitCrashReport(ExceptionInfo, ErrorDescription);
    } else {
        WriteCrashMinidump(MiniDumpFilenameW, ExceptionInfo);
    }
    return 1;
}

void BuildExceptionDescription(const EXCEPTION_RECORD* Record) {
    FString Text(u"Unhandled Exception: ");
    switch (Record->ExceptionCode) {
    case EXCEPTION_DATATYPE_MISALIGNMENT: Text += u"EXCEPTION_DATATYPE_MISALIGNMENT"; break;
    case EXCEPTION_ACCESS_VIOLATION:
        Text += u"EXCEPTION_ACCESS_VIOLATION ";
        // ExceptionInformation[0] is 0 for a read and 1 for a write; any other value leaves only
        // the address.
        if (Record->ExceptionInformation[0] == 0) {
            Text += u"reading address ";
        } else if (Record->ExceptionInformation[0] == 1) {
            Text += u"writing address ";
        }
        Text += FString::Printf(u"0x%08x", uint32(Record->ExceptionInformation[1]));
        break;
    case EXCEPTION_ILLEGAL_INSTRUCTION: Text += u"EXCEPTION_ILLEGAL_INSTRUCTION"; break;
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED: Text += u"EXCEPTION_ARRAY_BOUNDS_EXCEEDED"; break;
    case EXCEPTION_FLT_DENORMAL_OPERAND: Text += u"EXCEPTION_FLT_DENORMAL_OPERAND"; break;
    case EXCEPTION_FLT_DIVIDE_BY_ZERO: Text += u"EXCEPTION_FLT_DIVIDE_BY_ZERO"; break;
    case EXCEPTION_FLT_INVALID_OPERATION: Text += u"EXCEPTION_FLT_INVALID_OPERATION"; break;
    case EXCEPTION_INT_DIVIDE_BY_ZERO: Text += u"EXCEPTION_INT_DIVIDE_BY_ZERO"; break;
    case EXCEPTION_PRIV_INSTRUCTION: Text += u"EXCEPTION_PRIV_INSTRUCTION"; break;
    case EXCEPTION_STACK_OVERFLOW: Text += u"EXCEPTION_STACK_OVERFLOW"; break;
    // Unlisted codes print as eight hex digits.
    default: Text += FString::Printf(u"0x%08x", uint32(Record->ExceptionCode)); break;
    }
    // Left(4095) leaves room for the terminator in the 4096-character buffer.
    FCString::Strcpy(ExceptionDescription, 4096, *Text.Left(4095));
}

bool WriteCrashMinidump(const TCHAR* Path, EXCEPTION_POINTERS* ExceptionInfo) {
    // A null or empty path writes nothing and returns false, as happens when
    // PrepareMiniDumpFilename has not run.
    if (!Path || !*Path) return false;
    // CREATE_ALWAYS replaces an earlier dump of the same name, and share mode 0 keeps the file to
    // this writer.
    HANDLE File = CreateFileW(Path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (File == INVALID_HANDLE_VALUE) return false;

    MINIDUMP_EXCEPTION_INFORMATION ExceptionParam = {};
    // The exception is attributed to the calling thread, and ClientPointers FALSE means
    // ExceptionInfo points into this process.
    ExceptionParam.ThreadId = GetCurrentThreadId();
    ExceptionParam.ExceptionPointers = ExceptionInfo;
    ExceptionParam.ClientPointers = FALSE;

    FWindowsPlatformCrashContext CrashContext;
    CrashContext.BuildDocument();
    // The stream is the document's whole reserved buffer (twice its capacity in bytes, 65538 at
    // least); the room after the text is zero.
    const TArray<TCHAR>& Characters = CrashContext.GetDocument().GetCharArray();
    // A document with Max() of 40000 gives an 80000-byte stream; smaller ones are padded to 32769
    // characters.
    const int32 Capacity = Characters.Max() > 32769 ? Characters.Max() : 32769;
    TArray<TCHAR> StreamText;
    StreamText.AddZeroed(Capacity);
    FMemoryOps::Memcpy(StreamText.GetData(), Characters.GetData(), SIZE_T(Characters.Num()) * sizeof(TCHAR));
    MINIDUMP_USER_STREAM UserStream = {};
    UserStream.Type = 0x10000;
    UserStream.BufferSize = ULONG(Capacity * sizeof(TCHAR));
    UserStream.Buffer = StreamText.GetData();
    MINIDUMP_USER_STREAM_INFORMATION UserStreams = {1, &UserStream};

    // Without ExceptionInfo, no exception information is passed to the dump.
    const BOOL bWritten = MiniDumpWriteDump(GetCurrentProcess(), GetCurrentProcessId(), File, MiniDumpNormal,
                                            ExceptionInfo ? &ExceptionParam : nullptr, &UserStreams, nullptr);
    CloseHandle(File);
    return bWritten == TRUE;
}

// Returns -1 on every path, whether or not submission worked.
int32 SubmitCrashReport(EXCEPTION_POINTERS* ExceptionInfo, const TCHAR* ErrorText) {
    // Flushing first lets the log file attached below hold the last lines.
    FLogRedirector::Get().EmergencyFlush();
    // A crash in a process whose executable name contains CrashReportClient returns at once, so it
    // starts no reporter.
    if (FString(FPlatformProcess::ExecutableName(true)).Contains(u"CrashReportClient")) return -1;
    // ForceQueue is set only for this report and cleared at the end; the early return above leaves
    // it untouched.
    SetErrorReportingForceQueue(true);

    WER_REPORT_INFORMATION ReportInfo = {};
    ReportInfo.dwSize = 2208;
    // The names are cut to the fixed report field sizes of 128, 260 and 512 characters.
    FCString::Strncpy(ReportInfo.wzApplicationName, *(FString(u"VT4-") + GGameName), 128);
    FCString::Strncpy(ReportInfo.wzApplicationPath,
                      *(FString(FPlatformProcess::BaseDir()) + FPlatformProcess::ExecutableName(true) + u".exe"), 260);
    FCString::Strncpy(ReportInfo.wzDescription,
                      *(FString(u"The application crashed while running ") + (GIsRunningCommandlet ? u"a commandlet" : u"the game")),
                      512);

    HREPORT Report = nullptr;
    // If the report cannot be created, no files or parameters are attached, but the reporter
    // program below is still started.
    if (SUCCEEDED(WerReportCreate(u"APPCRASH", WerReportApplicationCrash, &ReportInfo, &Report))) {
        SetCrashReportParameters(Report, ExceptionInfo, ErrorText);

        const FString LogDir = CrashReportSources::GameLogDir();
        // The files go into a folder under the game log directory named by GetCrashName; the
        // context is saved there before it is attached.
        const FString CrashFolder = FPaths::Combine(*LogDir, *FGenericCrashContext::GetCrashName());
        const FString ContextPath = FPaths::Combine(*CrashFolder, u"CrashContext.runtime-xml");
        FWindowsPlatformCrashContext CrashContext;
        CrashContext.SaveDocument(ContextPath);
        WerReportAddFile(Report, *ContextPath, WerFileTypeOther, WER_FILE_ANONYMOUS_DATA);

        const FString MinidumpPath = FPaths::Combine(*CrashFolder, u"VT4Minidump.dmp");
        // A dump that fails to write is left out of the report.
        if (WriteCrashMinidump(*MinidumpPath, ExceptionInfo)) {
            WerReportAddFile(Report, *MinidumpPath, WerFileTypeMinidump, WER_FILE_ANONYMOUS_DATA);
        }

        FString LogDirWithSlash = LogDir;
        // A directory that ends in either separator is used as is; any other gets '/' so the file
        // names join onto it.
        if (!LogDirWithSlash.EndsWith(u"/", ESearchCase::CaseSensitive) && !LogDirWithSlash.EndsWith(u"\\", ESearchCase::CaseSensitive)) {
            LogDirWithSlash.AppendChar(u'/');
        }
        // The log and the crash video are attached by path, without checking that they exist.
        WerReportAddFile(Report, *(LogDirWithSlash + GGameName + u".log"), WerFileTypeOther, WER_FILE_ANONYMOUS_DATA);
        WerReportAddFile(Report, *(LogDirWithSlash + u"CrashVideo.avi"), WerFileTypeOther, WER_FILE_ANONYMOUS_DATA);

        WER_SUBMIT_RESULT SubmitResult = 0;
        // The report is queued rather than shown at once, with data throttling bypassed, and the
        // user is asked for consent.
        WerReportSubmit(Report, WerConsentAlwaysPrompt, WER_SUBMIT_QUEUE | WER_SUBMIT_BYPASS_DATA_THROTTLING, &SubmitResult);
        WerReportCloseHandle(Report);
    }

    // Each switch begins with a space, for example " -Unattended -AppName=<name>", and goes after
    // the quoted program path.
    FString Arguments;
    if (IsUnattended()) Arguments += u" -Unattended";
    if (ReportInfo.wzApplicationName[0] != 0) Arguments += FString(u" -AppName=") + ReportInfo.wzApplicationName;

    const FString ReporterPath = GetCrashReporterPath(u"../../../Engine/Binaries/Win64/CrashReportClient.exe");
    // If the launch fails, the whole error history is shown in a dialog instead, except in
    // unattended runs.
    if (!StartCrashReporterProgram(ReporterPath, Arguments) && !IsUnattended()) {
        FLogRedirector::Get().EmergencyFlush();
        const FText Title = FText::Format(
            FText::CreateLocalizedLiteral(u"The {0} {1} has crashed and will close", u"MessageDialog", u"AppHasCrashed"),
            FText::FromString(FString(ReportInfo.wzApplicationName)), FText::FromString(FString(EngineModeText())));
        ShowMessageDialog(EMessageDialogType::Ok, FText::FromString(FString(ErrorHistory)), &Title);
    }

    SetErrorReportingForceQueue(false);
    return -1;
}

void SetErrorReportingForceQueue(bool bValue) {
    HKEY Key = nullptr;
    // Without write access to the key the setting stays as it was, and nothing reports this.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Microsoft\\Windows\\Windows Error Reporting", 0, KEY_WRITE, &Key) !=
        ERROR_SUCCESS) {
        return;
    }
    const DWORD Value = bValue ? 1 : 0;
    RegSetValueExW(Key, u"ForceQueue", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&Value), sizeof(Value));
    RegCloseKey(Key);
}

void SetCrashReportParameters(HREPORT__* Report, EXCEPTION_POINTERS* ExceptionInfo, const TCHAR* ErrorText) {
    // One buffer serves every parameter, so each value is formatted just before its SetParameter
    // call.
    TCHAR Value[1024];
    auto SetParameter = [Report](DWORD Index, const TCHAR* Name, const TCHAR* Text) {
        WerReportSetParameter(Report, Index, Name, Text);
    };

    FCString::FormatInto(Value, 1024, u"VT4-%s", GGameName);
    SetParameter(0, u"Application Name", Value);

    TCHAR ExecutablePath[1024] = {};
    GetModuleFileNameW(nullptr, ExecutablePath, 1024);
    const TCHAR* ExecutableFile = CrashFileNameOnly(ExecutablePath);
    GetFileProductVersion(ExecutableFile, Value, 1024);
    SetParameter(1, u"Application Version", Value);
    // The main module's header timestamp, printed as eight hex digits.
    FCString::FormatInto(Value, 1024, u"%08x", uint32(GetTimestampForLoadedLibrary(GetModuleHandleW(nullptr))));
    SetParameter(2, u"Application Timestamp", Value);

    const EXCEPTION_RECORD* Record = ExceptionInfo ? ExceptionInfo->ExceptionRecord : nullptr;
    const void* ExceptionAddress = Record ? Record->ExceptionAddress : nullptr;
    HMODULE FaultModule = nullptr;
    // With FROM_ADDRESS the address is passed where a name pointer would go; UNCHANGED_REFCOUNT
    // means the handle needs no freeing.
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(ExceptionAddress), &FaultModule);
    TCHAR FaultModuleFile[1024] = {};
    IMAGEHLP_MODULE64 ModuleInfo = {};
    ModuleInfo.SizeOfStruct = sizeof(ModuleInfo);
    // The name needs both the module handle and symbol info for the address; otherwise it stays
    // empty, and its version keeps the 0.0.0 default when the lookup fails.
    if (FaultModule && SymGetModuleInfo64(GetCurrentProcess(), reinterpret_cast<DWORD64>(ExceptionAddress), &ModuleInfo)) {
        const FString ImageName(ModuleInfo.ImageName);
        FCString::Strncpy(FaultModuleFile, CrashFileNameOnly(*ImageName), 1024);
    }
    SetParameter(3, u"Fault Module Name", FaultModuleFile);
    GetFileProductVersion(FaultModuleFile, Value, 1024);
    SetParameter(4, u"Fault Module Version", Value);
    FCString::FormatInto(Value, 1024, u"%08x", uint32(FaultModule ? GetTimestampForLoadedLibrary(FaultModule) : 0));
    SetParameter(5, u"Fault Module Timestamp", Value);
    FCString::FormatInto(Value, 1024, u"%08x", uint32(Record ? Record->ExceptionCode : 0));
    SetParameter(6, u"Exception Code", Value);
    // The offset is relative to the module base, so a fault at base plus 0x1234 gives 0x1234; with
    // no fault module it is the raw address.
    const uint64 Offset = reinterpret_cast<uint64>(ExceptionAddress) - reinterpret_cast<uint64>(FaultModule);
    FCString::FormatInto(Value, 1024, u"%p", reinterpret_cast<void*>(Offset));
    SetParameter(7, u"Exception Offset", Value);

    // The error text travels inside one parameter: line breaks and double quotes would end it.
    TCHAR AssertLog[1024] = {};
    FCString::Strncpy(AssertLog, ErrorText ? ErrorText : u"", 1024);
    // For example, He said "no" followed by CRLF and line2 becomes He said 'no'##line2.
    for (TCHAR* Char = AssertLog; *Char; ++Char) {
        if (*Char == u'\r' || *Char == u'\n') *Char = u'#';
        if (*Char == u'"') *Char = u'\'';
    }
    FCString::FormatInto(Value, 1024, u"!%s!AssertLog=\"%s\"", FCommandLine::IsInitialized() ? FCommandLine::GetInitial() : u"",
                         AssertLog);
    SetParameter(8, u"Commandline", Value);
    // Joined by '!': the branch, the base directory, the engine mode and the fixed changelist.
    FCString::FormatInto(Value, 1024, u"%s!%s!%s!%d", CrashReportBranch, FPlatformProcess::BaseDir(), EngineModeText(),
                         CrashReportBranchChangelist);
    SetParameter(9, u"BranchBaseDir", Value);
}

void GetFileProductVersion(const TCHAR* FileName, TCHAR* Buffer, uint32 BufferLength) {
    // A null buffer or zero length returns with nothing written; otherwise the buffer starts as
    // 0.0.0 and keeps that value if any lookup step fails.
    if (!Buffer || BufferLength == 0) return;
    FCString::Strncpy(Buffer, u"0.0.0", int32(BufferLength));
    DWORD Handle = 0;
    const DWORD Size = GetFileVersionInfoSizeW(FileName, &Handle);
    if (Size == 0) return;
    TArray<uint8> Data;
    Data.AddZeroed(int32(Size));
    if (!GetFileVersionInfoW(FileName, Handle, Size, Data.GetData())) return;
    VS_FIXEDFILEINFO* Info = nullptr;
    UINT InfoLength = 0;
    if (VerQueryValueW(Data.GetData(), u"\\", reinterpret_cast<LPVOID*>(&Info), &InfoLength) && Info) {
        FCString::FormatInto(Buffer, int32(BufferLength), u"%u.%u.%u", Info->dwProductVersionMS >> 16,
                             Info->dwProductVersionMS & 0xFFFF, Info->dwProductVersionLS >> 16);
    }
}

void LaunchAutoReporter(const TCHAR* ErrorText) {
    const TCHAR* CommandLine = CrashCommandLine();
    // CrashForVAT skips the auto-reporter and also the pop-up handling at the end.
    if (FParseHelpers::HasParam(CommandLine, u"CrashForVAT")) return;
    // With the crash report client on, SubmitCrashReport does the reporting, and only the pop-up
    // handling below runs here.
    if (!GUseCrashReportClient) {
        const FString LogDir = CrashReportSources::GameLogDir();
        const FString DumpFile = FPaths::CreateTempFilename(*LogDir, u"VortanAutoReportDump", u".txt");
        IFileManager& FileManager = GetFileManager();
        // The directory is made before the writer opens a file in it.
        FileManager.MakeDirectory(*LogDir, true);
        // If the dump file cannot be opened, nothing is launched and no dialog is shown.
        if (FArchive* Writer = FileManager.CreateFileWriter(*DumpFile, FILEWRITE_EvenIfReadOnly)) {
            // Thirteen fields in fixed order, each UTF-16LE and zero-terminated. Most are capped
            // at 255 characters, the command line at 2047, the base directory at 259 and the error
            // text at 16383.
            WriteAutoReportString(*Writer, u"3", 255);
            WriteAutoReportString(*Writer, FPlatformProcess::ComputerName(), 255);
            WriteAutoReportString(*Writer, FPlatformProcess::UserName(true), 255);
            WriteAutoReportString(*Writer, *FString::Printf(u"%s %s", CrashReportBranch, GGameName), 255);
            WriteAutoReportString(*Writer, u"PC 64-bit", 255);
            WriteAutoReportString(*Writer, *CrashReportSources::CurrentCultureName(), 255);
            WriteAutoReportString(*Writer, *FDateTime::Now().ToString(), 255);
            WriteAutoReportString(*Writer, *GEngineVersion.ToString(EVersionComponent::Changelist), 255);
            WriteAutoReportString(*Writer, *AutoReportChangelistText(), 255);
            WriteAutoReportString(*Writer, CommandLine, 2047);
            WriteAutoReportString(*Writer, FPlatformProcess::BaseDir(), 259);
            WriteAutoReportString(*Writer, ErrorText ? ErrorText : u"", 16383);
            WriteAutoReportString(*Writer, EngineModeText(), 255);
            Writer->Close();
            // Closed and freed before the reporter starts, so the file is complete when the
            // reporter reads it.
            delete Writer;

            FString IniDumpFile;
            // The ini dump is made only when a game name is set; otherwise IniDumpFile stays
            // empty.
            if (GGameName[0] != 0) {
                IniDumpFile = FPaths::CreateTempFilename(*LogDir, u"VortanAutoReportIniDump", u".txt");
                FFileOutputDevice IniDump(*IniDumpFile);
                // Without GConfig nothing is dumped into the file.
                if (GConfig) GConfig->Dump(IniDump);
                IniDump.TearDown();
            }

            TCHAR LogName[1024] = {};
            FString LogFile;
            // LOG= names the log inside the log directory. Without it the log is the game name
            // plus .Log, or VT4.Log when no game name is set.
            if (FParseHelpers::ValueToBuffer(CommandLine, u"LOG=", LogName, 1024)) {
                LogFile = LogDir + LogName;
            } else if (GGameName[0] != 0) {
                LogFile = LogDir + FString::Printf(u"%s.Log", GGameName);
            } else {
                LogFile = LogDir + u"VT4.Log";
            }
            const FString CrashVideo = LogDir + u"CrashVideo.avi";

            // Empty paths are kept empty instead of being made full.
            auto Absolute = [](const FString& Path) { return Path.IsEmpty() ? Path : FPaths::ConvertRelativePathToFull(Path); };
            // The order is the process id, dump file, log file, ini dump, minidump path and crash
            // video, each quoted; the minidump path was already made full by
            // PrepareMiniDumpFilename.
            const FString Arguments = FString::Printf(
                u"%d %s %s %s %s %s", int32(FPlatformProcess::GetCurrentProcessId()), *WindowsProcessDetail::QuoteCommandLineArgument(Absolute(DumpFile)),
                *WindowsProcessDetail::QuoteCommandLineArgument(Absolute(LogFile)), *WindowsProcessDetail::QuoteCommandLineArgument(Absolute(IniDumpFile)),
                *WindowsProcessDetail::QuoteCommandLineArgument(FString(MiniDumpFilenameW)), *WindowsProcessDetail::QuoteCommandLineArgument(Absolute(CrashVideo)));
            // If the auto-reporter cannot start, the error text is shown in a dialog instead,
            // after a flush.
            if (!StartCrashReporterProgram(GetCrashReporterPath(u"../../../Engine/Binaries/DotNET/AutoReporter.exe"), Arguments)) {
                FLogRedirector::Get().EmergencyFlush();
                ShowMessageDialog(EMessageDialogType::Ok, FText::FromString(FString(ErrorText ? ErrorText : u"")));
            }
        }
    }
    // Its switches are those of the command line; before the command line is set there are none.
    if (FCommandLine::IsInitialized()) FPlatformMisc::KillPopUpBlockingWindows();
}

// ---- Pure virtual calls ----

void HandlePureVirtualCall() {
    // A pure call raised while the first one is handled goes to the previous handler, if there is
    // one, and returns.
    if (bPureCallEntered) {
        if (PreviousPureCallHandler) PreviousPureCallHandler();
        return;
    }
    bPureCallEntered = true;
    // The dialog appears only while the application runs; in either case the fatal error follows.
    if (GIsRunning) {
        ShowMessageDialog(EMessageDialogType::Ok,
                          FText::CreateLocalizedLiteral(u"Pure virtual function being called while application was running (GIsRunning == 1).",
                                                        u"Core", u"PureVirtualFunctionCalledWhileRunningApp"));
    }
    LowLevelFatalError("Runtime/Core/Private/Windows/WindowsPlatformMisc", 317, u"Pure virtual function being called");
}

// Keeps the returned handler for the nested case in HandlePureVirtualCall.
void InstallPureVirtualCallHandler() { PreviousPureCallHandler = _set_purecall_handler(&HandlePureVirtualCall); }

// ---- The error output device ----

void FWindowsErrorOutputDevice::Serialize(const TCHAR* Text, EVerbosityLevel::Type, const FName&) {
    // A second fatal error (another thread, or this one while handling the first) returns: the
    // caller then waits for, or takes, the end of the process.
    if (!BeginCriticalError()) return;
    // Standard error first: it needs no engine lock and no allocation.
    WriteTextToStream(stderr, Text);
    std::fflush(stderr);
    if (GIsGuarded) {
        // The guard's filter reports it without an exception description.
        RaiseException(1, 0, 0, nullptr);
    }
    // HandleError has its own counter, so its work runs once even if this path is reached again.
    HandleError();
    FLogRedirector& Log = FLogRedirector::Get();
    Log.MakeCurrentThreadOwner();
    Log.TearDown();
    std::fflush(stdout);
    // Exit code 3 once HandleError has set the flag, otherwise 0.
    TerminateProcess(GetCurrentProcess(), bCriticalErrorInProgress ? 3 : 0);
}

void FWindowsErrorOutputDevice::HandleError() {
    // Only the first caller goes on; later calls return before touching any state.
    if (CrashHandlerErrorCount.fetch_add(1) != 0) return;
    bCriticalErrorInProgress = true;
    // Cleared so a later fatal error does not raise into the guard again.
    GIsGuarded = false;
    GIsRunning = false;
    GLogConsole = nullptr;
    // Terminates at the last index so the history is a valid string even if earlier writes filled
    // it.
    ErrorHistory[16383] = 0;

    FCoreDelegates::OnHandleSystemError.Broadcast();
    FLogRedirector::Get().EmergencyFlush();

    // ShowCursor keeps a display counter, so calling until it is non-negative shows the cursor
    // however many times it was hidden; a counter of -3 takes three calls.
    while (ShowCursor(TRUE) < 0) {
    }
    // Releasing capture and clipping lets the mouse reach the dialogs and the reporter.
    ReleaseCapture();
    ClipCursor(nullptr);

    // The history goes to the clipboard before the auto-reporter starts, and the shutdown
    // delegates run last.
    FPlatformMisc::ClipboardCopy(ErrorHistory);
    LaunchAutoReporter(ErrorHistory);
    FCoreDelegates::OnShutdownAfterError.Broadcast();
}
