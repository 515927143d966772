/*
 * Windows versions of the platform's miscellaneous services: values stored under the current
 * user's registry key, clipboard text, environment variables, GUIDs and adapter addresses, system
 * error text, COM set-up, exit requests, processor identification, core counts and start-up
 * settings. Stored values are written through StoredValueKeyPath and read back by QueryRegKey,
 * which also serves any other registry string lookup. Processor details are read once with CPUID
 * into a function-local static, which a static object fills before main runs. The core count goes
 * into an atomic cache only once the command line exists, because a switch chooses between
 * physical and logical cores.
 */
#include "Windows/WindowsPlatformMisc.h"

#include "Containers/String.h"
#include "HAL/MemoryOps.h"
#include "HAL/PlatformMemory.h"
#include "HAL/PlatformProcess.h"
#include "Misc/CString.h"
#include "Misc/CommandLine.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/CoreGlobals.h"
#include "Misc/FeedbackContext.h"
#include "Misc/Guid.h"
#include "Misc/LogRedirector.h"
#include "Misc/Parse.h"
#include "Misc/Paths.h"
#include "Modules/ModuleManager.h"
#include "Windows/WindowsPlatformStackWalk.h"
#include "Win32Clipboard.h"
#include "Win32Com.h"
#include "Win32Error.h"
#include "Win32Network.h"
#include "Win32Process.h"
#include "Win32Registry.h"
#include "Win32SystemInfo.h"
#include "Win32Time.h"
#include "Win32User.h"

#include <atomic>

namespace {

// The registry key of a stored value: "Software", the store id and the section joined as paths,
// then every "/" turned into a key separator.
FString StoredValueKeyPath(const FString& StoreId, const FString& SectionName) {
    // For example, store "Store" and section "A/B" give "Software/Store/A/B", which becomes
    // "Software\Store\A\B".
    FString Path = FPaths::Combine(TEXT("Software"), *StoreId, *SectionName);
    Path.ReplaceInline(TEXT("/"), TEXT("\\"));
    return Path;
}

// Reads the vendor from leaf 0, the brand from the extended leaves when present, the signature
// from leaf 1 and the cache line size from leaf 0x80000006.
FProcessorInfo ReadProcessorInfo() {
    FProcessorInfo Info;
    int Registers[4];
    __cpuid(Registers, 0);
    // 64-bit processors always have the identification instruction.
    Info.bHasCPUID = true;

    ANSICHAR Vendor[13] = {};
    const int VendorRegisters[3] = {Registers[1], Registers[3], Registers[2]}; // EBX, EDX, ECX
    // Index / 4 picks the register and Index % 4 the byte within it, lowest byte first: Index 5 is
    // byte 1 of EDX. The 13th character stays zero as the terminator.
    for (int32 Index = 0; Index < 12; ++Index) Vendor[Index] = ANSICHAR(VendorRegisters[Index / 4] >> (8 * (Index % 4)));
    Info.Vendor = FString(Vendor);

    // EAX of leaf 0x80000000 holds the highest extended leaf the processor supports.
    __cpuid(Registers, int(0x80000000u));
    const uint32 HighestExtendedLeaf = uint32(Registers[0]);
    // The brand needs leaves 0x80000002 to 0x80000004, so the highest leaf must be at least
    // 0x80000004; otherwise Brand stays empty.
    if (HighestExtendedLeaf > 0x80000003u) {
        ANSICHAR Brand[49] = {};
        for (uint32 Leaf = 0; Leaf < 3; ++Leaf) {
            __cpuid(Registers, int(0x80000002u + Leaf));
            for (int32 Index = 0; Index < 16; ++Index) {
                // Three leaves of 16 bytes fill 48 characters, and Brand[48] keeps its zero as the
                // terminator.
                Brand[Leaf * 16 + Index] = ANSICHAR(Registers[Index / 4] >> (8 * (Index % 4)));
            }
        }
        Info.Brand = FString(Brand);
    }

    __cpuid(Registers, 1);
    // EAX of leaf 1 is the processor signature (family, model, stepping).
    Info.CPUInfo = uint32(Registers[0]);
    __cpuid(Registers, int(0x80000006u));
    // The low byte of ECX of leaf 0x80000006 is the cache line size in bytes.
    Info.CacheLineSize = Registers[2] & 0xFF;
    return Info;
}

// The record is filled during static initialisation, before anyone asks for it.
struct FProcessorInfoAtStart {
    // The call fills the function-local static in GetProcessorInfo, so every later call only
    // returns it.
    FProcessorInfoAtStart() { FWindowsPlatformMisc::GetProcessorInfo(); }
} GProcessorInfoAtStart;

// The physical cores the system's processor information lists.
int32 CountPhysicalCores() {
    DWORD Size = 0;
    // With no buffer, this call only reports the byte size it needs in Size.
    GetLogicalProcessorInformation(nullptr, &Size);
    if (Size == 0) return 0;
    auto* Entries = static_cast<SYSTEM_LOGICAL_PROCESSOR_INFORMATION*>(FMemoryOps::Malloc(Size));
    int32 Cores = 0;
    if (GetLogicalProcessorInformation(Entries, &Size)) {
        for (DWORD Index = 0; Index < Size / sizeof(SYSTEM_LOGICAL_PROCESSOR_INFORMATION); ++Index) {
            // Each processor core has exactly one RelationProcessorCore entry, so counting these
            // entries gives the physical cores.
            if (Entries[Index].Relationship == RelationProcessorCore) ++Cores;
        }
    }
    FMemoryOps::Free(Entries);
    return Cores;
}

// Zero means no count is cached yet.
std::atomic<int32> GNumberOfCores{0};

} // namespace

// ---- Stored values ----

bool FWindowsPlatformMisc::SetStoredValue(const FString& StoreId, const FString& SectionName, const FString& KeyName,
                                          const FString& Value) {
    const FString KeyPath = StoredValueKeyPath(StoreId, SectionName);
    HKEY Key = nullptr;
    // Creates the key path if it is missing, so a first store needs no set-up.
    LSTATUS Result = RegCreateKeyExW(HKEY_CURRENT_USER, *KeyPath, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &Key, nullptr);
    if (Result == ERROR_SUCCESS) {
        // The byte size counts the terminator, as REG_SZ data needs it: "abc" takes (3 + 1) *
        // sizeof(TCHAR) bytes.
        Result = RegSetValueExW(Key, *KeyName, 0, REG_SZ, reinterpret_cast<const BYTE*>(*Value), DWORD((Value.Len() + 1) * sizeof(TCHAR)));
        RegCloseKey(Key);
    }
    // A failure to create the key or to set the value both end here; the warning is only logged
    // when WarningOutputDevice is set.
    if (Result != ERROR_SUCCESS) {
        TCHAR Message[1024] = {};
        FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, DWORD(Result),
                       MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), Message, 1024, nullptr);
        if (WarningOutputDevice) {
            WarningOutputDevice->LogFormatWithVerbosity(
                EVerbosityLevel::Warning, TEXT("FWindowsPlatformMisc::SetStoredValue: ERROR: Could not store value for '%s'. Error Code %u: %s"),
                *KeyName, uint32(Result), Message);
        }
        return false;
    }
    return true;
}

bool FWindowsPlatformMisc::GetStoredValue(const FString& StoreId, const FString& SectionName, const FString& KeyName,
                                          FString& OutValue) {
    return QueryRegKey(HKEY_CURRENT_USER, *StoredValueKeyPath(StoreId, SectionName), *KeyName, OutValue);
}

bool FWindowsPlatformMisc::QueryRegKey(HKEY__* InKey, const TCHAR* SubKey, const TCHAR* ValueName, FString& OutData) {
    // The 32-bit view is tried first; the first view that gives a value wins, so a value in both
    // views is read from the 32-bit one.
    for (const REGSAM View : {REGSAM(KEY_WOW64_32KEY), REGSAM(KEY_WOW64_64KEY)}) {
        HKEY Key = nullptr;
        if (RegOpenKeyExW(InKey, SubKey, 0, KEY_READ | View, &Key) != ERROR_SUCCESS) continue;
        bool bRead = false;
        DWORD Size = 0;
        // A missing or zero-sized value counts as not found, and the next view is tried.
        if (RegQueryValueExW(Key, ValueName, nullptr, nullptr, nullptr, &Size) == ERROR_SUCCESS && Size != 0) {
            // Room for one more character, so data without a terminator still ends in one.
            TArray<TCHAR> Buffer;
            // For example, an odd 11-byte value gets 5 + 1 = 6 characters, which is 12 bytes, so
            // even a value whose byte size rounds down still fits.
            Buffer.AddZeroed(int32(Size / sizeof(TCHAR)) + 1);
            // Only Size bytes may be written, so the extra zeroed character is never overwritten.
            DWORD ReadSize = Size;
            if (RegQueryValueExW(Key, ValueName, nullptr, nullptr, reinterpret_cast<BYTE*>(Buffer.GetData()), &ReadSize) == ERROR_SUCCESS) {
                OutData = FString(Buffer.GetData());
                bRead = true;
            }
        }
        RegCloseKey(Key);
        if (bRead) return true;
    }
    return false;
}

// ---- Clipboard ----

void FWindowsPlatformMisc::ClipboardCopy(const TCHAR* Text) {
    // When the clipboard cannot be opened, nothing is copied and no error is reported.
    if (!OpenClipboard(GetActiveWindow())) return;
    EmptyClipboard();
    // Bytes include the terminator, which Strcpy writes as well.
    const SIZE_T Bytes = SIZE_T(FCString::Strlen(Text) + 1) * sizeof(TCHAR);
    HGLOBAL Memory = GlobalAlloc(GMEM_MOVEABLE, Bytes);
    if (Memory) {
        TCHAR* Data = static_cast<TCHAR*>(GlobalLock(Memory));
        FCString::Strcpy(Data, Bytes / sizeof(TCHAR), Text);
        GlobalUnlock(Memory);
    }
    // Once SetClipboardData succeeds, the system owns Memory, so it is not freed here.
    if (SetClipboardData(CF_UNICODETEXT, Memory) == nullptr) {
        LowLevelFatalError("Runtime/Core/Private/Windows/WindowsPlatformMisc", 1034, TEXT("SetClipboardData failed with error code %i"),
                           int32(::GetLastError()));
    }
    CloseClipboard();
}

void FWindowsPlatformMisc::ClipboardPaste(FString& Dest) {
    if (!OpenClipboard(GetActiveWindow())) {
        Dest = FString();
        return;
    }
    bool bUnicode = true;
    // Unicode text is preferred, and plain 8-bit text is the fallback.
    HANDLE Data = GetClipboardData(CF_UNICODETEXT);
    if (!Data) {
        Data = GetClipboardData(CF_TEXT);
        bUnicode = false;
    }
    if (!Data) {
        Dest = FString();
    } else if (bUnicode) {
        Dest = FString(static_cast<const TCHAR*>(GlobalLock(Data)));
        GlobalUnlock(Data);
    } else {
        const ANSICHAR* Text = static_cast<const ANSICHAR*>(GlobalLock(Data));
        Dest = FString();
        // Only 7-bit characters are kept; a byte such as 0xE9 becomes '?'.
        for (; *Text; ++Text) Dest.AppendChar(uint8(*Text) < 128 ? TCHAR(*Text) : TEXT('?'));
        GlobalUnlock(Data);
    }
    CloseClipboard();
}

// ---- Environment, identifiers, errors ----

uint32 FWindowsPlatformMisc::GetEnvironmentVariable(const TCHAR* VariableName, TCHAR* Result, int32 ResultLength) {
    // On success the count is the length without the terminator; when the buffer is too small it
    // is the size needed, terminator included. The count goes back unchanged so the caller can
    // tell the two apart.
    const DWORD Count = GetEnvironmentVariableW(VariableName, Result, DWORD(ResultLength));
    // A value that does not fit leaves the buffer as it was, which need not be text at all.
    if ((Count == 0 || Count >= DWORD(ResultLength)) && ResultLength > 0) *Result = 0;
    return Count;
}

void FWindowsPlatformMisc::CreateGuid(FGuid& Result) {
    static_assert(sizeof(FGuid) == sizeof(GUID), "a GUID fills the four words");
    CoCreateGuid(reinterpret_cast<GUID*>(&Result));
}

TArray<uint8> FWindowsPlatformMisc::GetMacAddress() {
    TArray<uint8> Result;
    // Room for 16 adapters first; a machine with more is asked again with the room it needs.
    TArray<IP_ADAPTER_INFO> Adapters;
    Adapters.AddZeroed(16);
    ULONG Size = ULONG(Adapters.Num() * sizeof(IP_ADAPTER_INFO));
    ULONG Status = GetAdaptersInfo(Adapters.GetData(), &Size);
    if (Status == ERROR_BUFFER_OVERFLOW) {
        Adapters.Empty();
        // Size now holds the bytes needed; one extra entry covers a remainder that would otherwise
        // be cut off.
        Adapters.AddZeroed(int32(Size / sizeof(IP_ADAPTER_INFO)) + 1);
        Size = ULONG(Adapters.Num() * sizeof(IP_ADAPTER_INFO));
        Status = GetAdaptersInfo(Adapters.GetData(), &Size);
    }
    if (Status != ERROR_SUCCESS) return Result;
    // The adapter records are linked through Next inside the buffer; only the first adapter that
    // has an address is used.
    for (const IP_ADAPTER_INFO* Adapter = Adapters.GetData(); Adapter; Adapter = Adapter->Next) {
        if (Adapter->AddressLength == 0) continue;
        for (UINT Index = 0; Index < Adapter->AddressLength; ++Index) Result.Add(Adapter->Address[Index]);
        break;
    }
    return Result;
}

uint32 FWindowsPlatformMisc::GetLastError() { return ::GetLastError(); }

const TCHAR* FWindowsPlatformMisc::FormatSystemError(TCHAR* Buffer, int32 BufferLength, int32 Error) {
    check(Buffer && BufferLength > 0);
    *Buffer = 0;
    // Zero asks for the text of the calling thread's last error.
    if (Error == 0) Error = int32(::GetLastError());
    FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, DWORD(Error),
                   MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), Buffer, DWORD(BufferLength), nullptr);
    // Cutting at the first CR and then the first LF leaves only the first line of the message.
    if (TCHAR* Break = FCString::Strchr(Buffer, TEXT('\r'))) *Break = 0;
    if (TCHAR* Break = FCString::Strchr(Buffer, TEXT('\n'))) *Break = 0;
    return Buffer;
}

// ---- Component object model ----

bool FWindowsPlatformMisc::CoInitialize() {
    const HRESULT Result = ::CoInitialize(nullptr);
    // S_FALSE means COM was already set up on this thread; both results count as success, and each
    // one needs its own CoUninitialize.
    return Result == S_OK || Result == S_FALSE;
}

void FWindowsPlatformMisc::CoUninitialize() { ::CoUninitialize(); }

// ---- Exit ----

void FWindowsPlatformMisc::RequestExit(bool Force) {
    if (Force) {
        // Lines other threads logged are delivered first: the process ends without unwinding.
        FLogRedirector& Log = FLogRedirector::Get();
        Log.MakeCurrentThreadOwner();
        Log.TearDown();
        // The exit code is 3 while a critical error is in progress and 0 otherwise.
        TerminateProcess(GetCurrentProcess(), bCriticalErrorInProgress ? 3 : 0);
    } else {
        // Only posts WM_QUIT to this thread's message queue and raises the flag; shutdown itself
        // happens wherever the loop sees them.
        PostQuitMessage(0);
        bRequestingExit = true;
    }
}

bool FWindowsPlatformMisc::HandleFirstInstall() {
    // A first-install run only flushes the log and the configuration and answers false.
    if (FParseHelpers::HasParam(FCommandLine::Get(), TEXT("firstinstall"))) {
        FLogRedirector::Get().Flush();
        if (GConfig) GConfig->Flush(false);
        return false;
    }
    return HandleGameExplorer();
}

// ---- Processor ----

const FProcessorInfo& FWindowsPlatformMisc::GetProcessorInfo() {
    // A function-local static: it is read once, even when several threads call at the same time.
    static const FProcessorInfo Info = ReadProcessorInfo();
    return Info;
}

int32 FWindowsPlatformMisc::NumberOfCores() {
    // Relaxed order is enough, because the cached count is a single value that every thread would
    // compute the same way.
    const int32 Cached = GNumberOfCores.load(std::memory_order_relaxed);
    if (Cached != 0) return Cached;
    // Before the command line is set no switch can have been given: answer without caching.
    const bool bCommandLineSet = FCommandLine::IsInitialized();
    int32 Cores = bCommandLineSet && FParseHelpers::HasParam(FCommandLine::Get(), TEXT("usehyperthreading"))
                      ? NumberOfCoresIncludingHyperthreads()
                      : CountPhysicalCores();
    // A zero count is not stored, so the next call tries again.
    if (bCommandLineSet && Cores != 0) GNumberOfCores.store(Cores, std::memory_order_relaxed);
    // Callers always get at least 1, even when the system lists no cores.
    return Cores > 0 ? Cores : 1;
}

int32 FWindowsPlatformMisc::NumberOfCoresIncludingHyperthreads() {
    static const int32 Count = [] {
        SYSTEM_INFO Info;
        GetSystemInfo(&Info);
        // Never below 1, even if the system reports no processors.
        return int32(Info.dwNumberOfProcessors > 0 ? Info.dwNumberOfProcessors : 1);
    }();
    return Count;
}

// ---- Start-up ----

void FWindowsPlatformMisc::PlatformInit() {
    // Results of the mathematics functions must not depend on the processor they run on.
    _set_FMA3_enable(0);
    // Sleeps and waits of the engine count on millisecond timing.
    timeBeginPeriod(1);
    // Reads the memory constants now, so later callers find them filled.
    FPlatformMemory::GetConstants();
    // Symbols are looked up again once modules come or go.
    FModuleManager::Get().OnModulesChanged().AddLambda(
        [](FName, EModuleChangeReason) { FWindowsPlatformStackWalk::OnModulesChanged(); });
}

void FWindowsPlatformMisc::KillPopUpBlockingWindows() {
    const TCHAR* CommandLine = FCommandLine::Get();
    int32 AutomatedPerfTesting = 0;
    FParseHelpers::ValueToInt(CommandLine, TEXT("AutomatedPerfTesting="), AutomatedPerfTesting);
    // Static, so the switch is looked at only on the first call, while AutomatedPerfTesting is
    // parsed on every call.
    static const bool bUnattendedSwitch = FParseHelpers::HasParam(CommandLine, TEXT("UNATTENDED"));
    // All three conditions must hold: a nonzero AutomatedPerfTesting, an unattended or automation
    // run, and the KillAllPopUpBlockingWindows switch.
    if (AutomatedPerfTesting != 0 && (bUnattendedSwitch || AutomationTestsRunning) &&
        FParseHelpers::HasParam(CommandLine, TEXT("KillAllPopUpBlockingWindows"))) {
        FPlatformProcess::LaunchURL(TEXT("KillAllPopUpBlockingWindows.bat"), nullptr, nullptr);
    }
}
