/*
 * Captures call stacks and turns their addresses into function, file, line and module names
 * through DbgHelp. InitStackWalking sets up the symbol handler once under a lock, loading PSAPI
 * functions and every module's symbols. On a later call it reloads the modules if OnModulesChanged
 * has set its flag. CaptureCallStack walks with StackWalk64 from a given or freshly captured
 * register context once symbols are ready, and uses RtlCaptureStackBackTrace before that.
 * DumpCallStack captures a stack, looks up each frame and passes it to FormatSymbolLine with the
 * caller's buffer.
 */
#include "Windows/WindowsPlatformStackWalk.h"

#include "GenericPlatform/GenericPlatformMisc.h"
#include "HAL/CriticalSection.h"
#include "HAL/MemoryOps.h"
#include "HAL/PlatformMisc.h"
#include "Misc/CommandLine.h"
#include "Misc/Parse.h"

#include "Win32DbgHelp.h"
#include "Win32Debug.h"
#include "Win32Files.h"
#include "Win32Library.h"
#include "Win32Process.h"

#include <atomic>
#include <cstdio>
#include <cstring>

namespace {

// Set only by a successful InitStackWalking; CaptureCallStack reads it without the lock to choose
// its walker.
bool bStackWalkingAvailable = false;
// Set from any thread by OnModulesChanged, and cleared under the symbol lock once the modules are
// reloaded.
std::atomic<bool> bStackWalkModulesChanged{false};

FCriticalSection& StackWalkSymbolLock() {
    static FCriticalSection Lock;
    return Lock;
}

// The process-status functions, looked up by name once the library loads.
using FEnumProcesses = BOOL (*)(DWORD*, DWORD, DWORD*);
using FEnumProcessModules = BOOL (*)(HANDLE, HMODULE*, DWORD, LPDWORD);
using FGetModuleFileNameExA = DWORD (*)(HANDLE, HMODULE, CHAR*, DWORD);
using FGetModuleBaseNameA = DWORD (*)(HANDLE, HMODULE, CHAR*, DWORD);
using FGetModuleInformation = BOOL (*)(HANDLE, HMODULE, LPMODULEINFO, DWORD);

FEnumProcesses StackWalkEnumProcesses = nullptr;
FEnumProcessModules StackWalkEnumProcessModules = nullptr;
FGetModuleFileNameExA StackWalkGetModuleFileNameExA = nullptr;
FGetModuleBaseNameA StackWalkGetModuleBaseNameA = nullptr;
FGetModuleInformation StackWalkGetModuleInformation = nullptr;

int32 MaxFastCaptureDepth = 0;

int32 GetMaxFastCaptureDepth() {
    if (MaxFastCaptureDepth == 0) {
        // The fast capture takes at most 62 frames before Windows Vista.
        MaxFastCaptureDepth = FPlatformMisc::VerifyWindowsMajorVersion(6, 0) ? 128 : 62;
    }
    return MaxFastCaptureDepth;
}

// Succeeds only if the library loads and all five functions are found.
bool LoadProcessStatusFunctions() {
    HMODULE Library = LoadLibraryW(u"PSAPI.DLL");
    if (!Library) return false;
    StackWalkEnumProcesses = reinterpret_cast<FEnumProcesses>(GetProcAddress(Library, "EnumProcesses"));
    StackWalkEnumProcessModules = reinterpret_cast<FEnumProcessModules>(GetProcAddress(Library, "EnumProcessModules"));
    StackWalkGetModuleFileNameExA = reinterpret_cast<FGetModuleFileNameExA>(GetProcAddress(Library, "GetModuleFileNameExA"));
    StackWalkGetModuleBaseNameA = reinterpret_cast<FGetModuleBaseNameA>(GetProcAddress(Library, "GetModuleBaseNameA"));
    StackWalkGetModuleInformation = reinterpret_cast<FGetModuleInformation>(GetProcAddress(Library, "GetModuleInformation"));
    return StackWalkEnumProcesses && StackWalkEnumProcessModules && StackWalkGetModuleFileNameExA &&
           StackWalkGetModuleBaseNameA && StackWalkGetModuleInformation;
}

// Called with the symbol lock held.
void LoadModuleSymbols() {
    const HANDLE Process = GetCurrentProcess();
    // Up to 1024 handles (8192 bytes on 64-bit) fit on the stack; when BytesNeeded reports more,
    // such as 12000 bytes for 1500 modules, a heap buffer of that size is enumerated again.
    HMODULE ModuleHandles[1024];
    HMODULE* Modules = ModuleHandles;
    DWORD BytesNeeded = 0;
    if (!StackWalkEnumProcessModules(Process, ModuleHandles, sizeof(ModuleHandles), &BytesNeeded)) return;
    HMODULE* Allocated = nullptr;
    if (BytesNeeded > sizeof(ModuleHandles)) {
        Allocated = static_cast<HMODULE*>(FMemoryOps::Malloc(BytesNeeded));
        if (!StackWalkEnumProcessModules(Process, Allocated, BytesNeeded, &BytesNeeded)) {
            FMemoryOps::Free(Allocated);
            return;
        }
        Modules = Allocated;
    }
    const DWORD Count = BytesNeeded / sizeof(HMODULE);
    for (DWORD Index = 0; Index < Count; ++Index) {
        MODULEINFO Info = {};
        ANSICHAR ImageName[1024] = {};
        ANSICHAR ModuleName[1024] = {};
        // Results are not checked; the zeroed buffers leave empty names and a zero base when a
        // call fails.
        StackWalkGetModuleInformation(Process, Modules[Index], &Info, sizeof(Info));
        StackWalkGetModuleFileNameExA(Process, Modules[Index], ImageName, 1024);
        StackWalkGetModuleBaseNameA(Process, Modules[Index], ModuleName, 1024);
        // The module's own folder is where its symbols are looked for.
        ANSICHAR SearchPath[MAX_PATH] = {};
        ANSICHAR* FileName = nullptr;
        // Ending the string at the file-name part leaves only the directory, so
        // C:\Game\Bin\Game.exe becomes C:\Game\Bin\. A result of MAX_PATH or more means the path
        // did not fit, and the search path is left unchanged.
        const DWORD Length = GetFullPathNameA(ImageName, MAX_PATH, SearchPath, &FileName);
        if (Length > 0 && Length < MAX_PATH && FileName) {
            *FileName = 0;
            SymSetSearchPath(Process, SearchPath);
        }
        SymLoadModuleEx(Process, Modules[Index], ImageName, ModuleName, reinterpret_cast<DWORD64>(Info.lpBaseOfDll),
                        Info.SizeOfImage, nullptr, 0);
    }
    if (Allocated) FMemoryOps::Free(Allocated);
}

} // namespace

// A failed first setup leaves the flag false, so every later call tries again; once setup
// succeeds, later calls only reload modules after a change.
bool FWindowsPlatformStackWalk::InitStackWalking() {
    FScopeLock Lock(&StackWalkSymbolLock());
    if (!bStackWalkingAvailable) {
        SetErrorMode(SEM_NOOPENFILEERRORBOX);
        if (LoadProcessStatusFunctions()) {
            // Undecorated names, deferred loads, line numbers, no critical-error boxes, exact
            // symbols only.
            SymSetOptions(SymGetOptions() | 0x616);
            if (SymInitialize(GetCurrentProcess(), nullptr, TRUE)) {
                LoadModuleSymbols();
                bStackWalkingAvailable = true;
                bStackWalkModulesChanged = false;
            }
        }
    } else if (bStackWalkModulesChanged) {
        SymRefreshModuleList(GetCurrentProcess());
        LoadModuleSymbols();
        bStackWalkModulesChanged = false;
    }
    return bStackWalkingAvailable;
}

// Only sets the flag; the reload waits for the next InitStackWalking, which LookUpSymbol calls.
void FWindowsPlatformStackWalk::OnModulesChanged() { bStackWalkModulesChanged = true; }

// BackTrace must hold MaxDepth entries; all of them are written, with zeros after the last frame.
// A null buffer or a zero depth does nothing.
[[gnu::noinline]] void FWindowsPlatformStackWalk::CaptureCallStack(uint64* BackTrace, uint32 MaxDepth, void* Context) {
    if (!BackTrace || MaxDepth == 0) return;
    if (Context) {
        WalkStackFromContext(BackTrace, MaxDepth, Context);
    } else if (bStackWalkingAvailable) {
        CONTEXT HelperContext;
        RtlCaptureContext(&HelperContext);
        WalkStackFromContext(BackTrace, MaxDepth, &HelperContext);
    } else {
        // The fast path is clamped to the version limit: with MaxDepth 100 before Vista, 62 frames
        // are captured and entries 62 to 99 are zeroed.
        const uint32 Depth = MaxDepth < uint32(GetMaxFastCaptureDepth()) ? MaxDepth : uint32(GetMaxFastCaptureDepth());
        void* Frames[128] = {};
        const WORD Captured = RtlCaptureStackBackTrace(0, Depth, Frames, nullptr);
        for (uint32 Index = 0; Index < MaxDepth; ++Index) {
            BackTrace[Index] = Index < Captured ? reinterpret_cast<uint64>(Frames[Index]) : 0;
        }
    }
    // No tail call: a walk from this function's registers passes through this frame.
    asm volatile("" ::: "memory");
}

bool FWindowsPlatformStackWalk::WalkStackFromContext(uint64* BackTrace, uint32 MaxDepth, void* Context) {
    // StackWalk64 updates the context as it steps, so the walk works on a copy and the caller's
    // context stays unchanged.
    CONTEXT WalkContext = *static_cast<CONTEXT*>(Context);
    STACKFRAME64 Frame = {};
    Frame.AddrPC.Offset = WalkContext.Rip;
    Frame.AddrPC.Mode = AddrModeFlat;
    Frame.AddrStack.Offset = WalkContext.Rsp;
    Frame.AddrStack.Mode = AddrModeFlat;
    Frame.AddrFrame.Offset = WalkContext.Rbp;
    Frame.AddrFrame.Mode = AddrModeFlat;
    uint32 Depth = 0;
    // Each pass stores the PC after the step, including the step that ends the walk; the walk
    // stops on a failed step or on a zero frame pointer or PC.
    while (Depth < MaxDepth) {
        const BOOL bStepped = StackWalk64(IMAGE_FILE_MACHINE_AMD64, GetCurrentProcess(), nullptr, &Frame, &WalkContext, nullptr,
                                          &SymFunctionTableAccess64, &SymGetModuleBase64, nullptr);
        BackTrace[Depth++] = Frame.AddrPC.Offset;
        if (!bStepped || Frame.AddrFrame.Offset == 0 || Frame.AddrPC.Offset == 0) break;
    }
    for (uint32 Index = Depth; Index < MaxDepth; ++Index) BackTrace[Index] = 0;
    return true;
}

void FWindowsPlatformStackWalk::LookUpSymbol(uint64 ProgramCounter, FProgramCounterSymbolInfo& OutSymbolInfo) {
    // Called on every lookup so that modules changed since the last call get their symbols; fields
    // whose lookup fails keep the caller's values.
    InitStackWalking();
    OutSymbolInfo.ProgramCounter = ProgramCounter;
    const HANDLE Process = GetCurrentProcess();

    // SYMBOL_INFO ends in a name array, so the 1024 extra bytes hold a name as long as MaxNameLen
    // allows.
    alignas(SYMBOL_INFO) uint8 SymbolBuffer[sizeof(SYMBOL_INFO) + 1024] = {};
    SYMBOL_INFO* Symbol = reinterpret_cast<SYMBOL_INFO*>(SymbolBuffer);
    Symbol->SizeOfStruct = sizeof(SYMBOL_INFO);
    Symbol->MaxNameLen = 1024;
    DWORD64 SymbolDisplacement = 0;
    if (SymFromAddr(Process, ProgramCounter, &SymbolDisplacement, Symbol)) {
        const ANSICHAR* Name = Symbol->Name;
        // Some names start with control characters; they are not part of the name.
        while (*Name && uint8(*Name) < uint8(' ')) ++Name;
        std::snprintf(OutSymbolInfo.FunctionName, sizeof(OutSymbolInfo.FunctionName), "%s", Name);
        const std::size_t Length = std::strlen(OutSymbolInfo.FunctionName);
        // Appends "()" only if it and the null still fit: in a 64-byte field, a 61-character name
        // gets them and a 62-character one does not.
        if (Length + 2 < sizeof(OutSymbolInfo.FunctionName)) std::memcpy(OutSymbolInfo.FunctionName + Length, "()", 3);
    }

    IMAGEHLP_LINE64 Line = {};
    Line.SizeOfStruct = sizeof(Line);
    DWORD LineDisplacement = 0;
    if (SymGetLineFromAddr64(Process, ProgramCounter, &LineDisplacement, &Line)) {
        std::snprintf(OutSymbolInfo.Filename, sizeof(OutSymbolInfo.Filename), "%s", Line.FileName ? Line.FileName : "");
        OutSymbolInfo.LineNumber = int32(Line.LineNumber);
        OutSymbolInfo.SymbolDisplacement = int32(LineDisplacement);
    }

    IMAGEHLP_MODULE64 Module = {};
    Module.SizeOfStruct = sizeof(Module);
    if (SymGetModuleInfo64(Process, ProgramCounter, &Module)) {
        std::snprintf(OutSymbolInfo.ModuleName, sizeof(OutSymbolInfo.ModuleName), "%s", Module.ImageName);
    }
}

[[gnu::noinline]] void FWindowsPlatformStackWalk::DumpCallStack(ANSICHAR* HumanReadableString, SIZE_T HumanReadableStringSize,
                                                                int32 IgnoreCount, void* Context) {
    constexpr int32 MaxFrames = 100;
    uint64 BackTrace[MaxFrames] = {};
    CaptureCallStack(BackTrace, MaxFrames, Context);
    // A negative IgnoreCount counts as zero; an IgnoreCount of 100 or more formats nothing.
    for (int32 Index = IgnoreCount < 0 ? 0 : IgnoreCount; Index < MaxFrames; ++Index) {
        // The entry at IgnoreCount is formatted even if it is zero; after it, the first zero ends
        // the list. With IgnoreCount 2 and a zero at index 5, frames 2 to 4 are written.
        if (BackTrace[Index] == 0 && Index != IgnoreCount) break;
        if (HumanReadableString && HumanReadableStringSize > 0) {
            FProgramCounterSymbolInfo Symbol;
            LookUpSymbol(BackTrace[Index], Symbol);
            FGenericPlatformMisc::FormatSymbolLine(Symbol, HumanReadableString, uint32(HumanReadableStringSize));
            const SIZE_T Used = strnlen(HumanReadableString, HumanReadableStringSize);
            // Each line gets CRLF only if two characters and the null still fit after the text
            // already in the buffer.
            if (Used + 2 < HumanReadableStringSize) std::memcpy(HumanReadableString + Used, "\r\n", 3);
        }
    }
    if (FCommandLine::IsInitialized() && FParseHelpers::HasParam(FCommandLine::Get(), u"CrashForVAT") &&
        FParseHelpers::HasParam(FCommandLine::Get(), u"stdout") && HumanReadableString) {
        TArray<TCHAR> Wide;
        // Each byte is widened on its own, so bytes above 127 become the code points with the same
        // value.
        for (const ANSICHAR* Char = HumanReadableString; *Char; ++Char) Wide.Add(TCHAR(uint8(*Char)));
        Wide.Add(0);
        OutputDebugStringW(Wide.GetData());
        std::printf("\nbegin: stack for VAT");
        std::printf("\n%s", HumanReadableString);
        std::printf("\nend: stack for VAT");
        std::fflush(stdout);
    }
    asm volatile("" ::: "memory");
}
