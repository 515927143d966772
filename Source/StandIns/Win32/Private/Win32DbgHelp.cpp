// The debug-help and process-status services over dl_iterate_phdr, libunwind and libdw.
#include "Win32DbgHelp.h"

#include "Win32Error.h"
#include "Win32Files.h"
#include "Win32Library.h"
#include "Win32Process.h"

#define UNW_LOCAL_ONLY
#include <libunwind.h>

#include <elfutils/libdwfl.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <dirent.h>
#include <link.h>
#include <string>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <ucontext.h>
#include <unistd.h>
#include <vector>

namespace Win32StandIn {
namespace {

// One loaded ELF object as ListModules reports it: Base is the page-aligned start of its lowest
// loadable segment, Size reaches to the end of its highest, and Path names its file.
struct FLoadedModule {
    std::uint64_t Base = 0;
    std::uint64_t Size = 0;
    std::string Path;
};

// Reads the /proc/self/exe link to get the running executable's path; readlink writes no
// terminator, so the string is built from the returned length, and a failure gives an empty
// string.
std::string ExecutablePath() {
    char Buffer[4096];
    const ssize_t Length = readlink("/proc/self/exe", Buffer, sizeof(Buffer) - 1);
    return Length > 0 ? std::string(Buffer, std::size_t(Length)) : std::string();
}

// The loaded ELF objects, the executable first; an object's extent covers its loadable segments.
std::vector<FLoadedModule> ListModules() {
    std::vector<FLoadedModule> Modules;
    // dl_iterate_phdr calls the captureless lambda once per loaded object, passing the vector
    // through Data; returning 0 lets the walk go on to the next object.
    dl_iterate_phdr(
        [](dl_phdr_info* Info, std::size_t, void* Data) -> int {
            // Low starts at the largest value and High at 0 so min and max can fold over the
            // PT_LOAD segments, whose p_vaddr is relative to the object's load bias dlpi_addr.
            std::uint64_t Low = ~std::uint64_t(0), High = 0;
            for (int Index = 0; Index < Info->dlpi_phnum; ++Index) {
                const ElfW(Phdr)& Header = Info->dlpi_phdr[Index];
                if (Header.p_type != PT_LOAD) continue;
                Low = std::min<std::uint64_t>(Low, Info->dlpi_addr + Header.p_vaddr);
                High = std::max<std::uint64_t>(High, Info->dlpi_addr + Header.p_vaddr + Header.p_memsz);
            }
            // An object with no loadable segment leaves High at 0 and is skipped.
            if (High == 0) return 0;
            FLoadedModule Module;
            // Rounds down to a 4096-byte boundary and widens Size to match: Low 0x401234 and High
            // 0x402000 give Base 0x401000 and Size 0x1000.
            Module.Base = Low & ~std::uint64_t(4095);
            Module.Size = High - Module.Base;
            // An object reported with no name takes the executable's path instead.
            Module.Path = (Info->dlpi_name && *Info->dlpi_name) ? Info->dlpi_name : ExecutablePath();
            static_cast<std::vector<FLoadedModule>*>(Data)->push_back(std::move(Module));
            return 0;
        },
        &Modules);
    return Modules;
}

// Rebuilds the module list on every call, so it sees loads and unloads since the last one; bByBase
// matches an exact base, as handles carry, otherwise the module whose extent holds the address.
// The first match wins and Out is untouched on a miss.
bool FindModule(std::uint64_t Address, FLoadedModule& Out, bool bByBase) {
    for (FLoadedModule& Module : ListModules()) {
        if (bByBase ? Module.Base == Address : (Address >= Module.Base && Address < Module.Base + Module.Size)) {
            Out = std::move(Module);
            return true;
        }
    }
    return false;
}

// Everything after the last slash, or the whole path when it has none.
std::string BaseName(const std::string& Path) {
    const std::size_t Slash = Path.rfind('/');
    return Slash == std::string::npos ? Path : Path.substr(Slash + 1);
}

// The file's modification time in whole seconds, cut to 32 bits; 0 when stat fails.
DWORD FileTimeStamp(const std::string& Path) {
    struct stat Info;
    return stat(Path.c_str(), &Info) == 0 ? DWORD(Info.st_mtime) : 0;
}

// Copies at most Size - 1 bytes and always terminates: Size 4 and "libc" give "lib". Size 0 writes
// nothing.
void CopyCut(CHAR* Destination, std::size_t Size, const std::string& Text) {
    if (Size == 0) return;
    const std::size_t Count = std::min(Size - 1, Text.size());
    std::memcpy(Destination, Text.data(), Count);
    Destination[Count] = 0;
}

// ---- Symbol session ----

DWORD GSymbolOptions = 0;
// The libdwfl session that SymInitialize opens and SymCleanup ends; symbol and line lookups find
// nothing while it is null.
Dwfl* GSession = nullptr;
// Left null, so the standard debug-info search uses libdwfl's default path.
char* GDebugInfoPath = nullptr;
// Holds the file name of the last line lookup; the FileName pointer handed out points into it and
// stays valid only until the next SymGetLineFromAddr64 or until it is changed.
std::string GLineFile;

// Modules are located through the live process, debug information by the standard search, and no
// section-address callback is given.
const Dwfl_Callbacks GCallbacks = {dwfl_linux_proc_find_elf, dwfl_standard_find_debuginfo, nullptr, &GDebugInfoPath};

// dwfl_report_end runs even when reporting failed, so the session never stays in reporting state;
// success needs both the /proc report and the end.
bool ReportModules(Dwfl* Session) {
    dwfl_report_begin(Session);
    const int Result = dwfl_linux_proc_report(Session, getpid());
    return dwfl_report_end(Session, nullptr, nullptr) == 0 && Result == 0;
}

// Only the calling process can be inspected; callers that check reject any other handle.
bool IsCurrentProcess(HANDLE Process) { return Process == GetCurrentProcess(); }

// Maps an address to the session's module; null before SymInitialize or after SymCleanup.
Dwfl_Module* SessionModule(DWORD64 Address) {
    return GSession ? dwfl_addrmodule(GSession, Dwarf_Addr(Address)) : nullptr;
}

// ---- Walks ----

void ToSignalContext(const CONTEXT& Context, ucontext_t& Out) {
    // Zeroed first so every field that is not copied has a defined value.
    std::memset(&Out, 0, sizeof(Out));
    greg_t* Registers = Out.uc_mcontext.gregs;
    Registers[REG_RAX] = greg_t(Context.Rax);
    Registers[REG_RCX] = greg_t(Context.Rcx);
    Registers[REG_RDX] = greg_t(Context.Rdx);
    Registers[REG_RBX] = greg_t(Context.Rbx);
    Registers[REG_RSP] = greg_t(Context.Rsp);
    Registers[REG_RBP] = greg_t(Context.Rbp);
    Registers[REG_RSI] = greg_t(Context.Rsi);
    Registers[REG_RDI] = greg_t(Context.Rdi);
    Registers[REG_R8] = greg_t(Context.R8);
    Registers[REG_R9] = greg_t(Context.R9);
    Registers[REG_R10] = greg_t(Context.R10);
    Registers[REG_R11] = greg_t(Context.R11);
    Registers[REG_R12] = greg_t(Context.R12);
    Registers[REG_R13] = greg_t(Context.R13);
    Registers[REG_R14] = greg_t(Context.R14);
    Registers[REG_R15] = greg_t(Context.R15);
    Registers[REG_RIP] = greg_t(Context.Rip);
    // Points the floating-point state at the context's own storage rather than leaving it null.
    Out.uc_mcontext.fpregs = &Out.__fpregs_mem;
}

// Unwinds one frame from Context and stores the caller's registers back; false at the end.
bool UnwindOneFrame(CONTEXT& Context) {
    ucontext_t Raw;
    ToSignalContext(Context, Raw);
    unw_cursor_t Cursor;
    // libunwind on x86-64 takes a ucontext as its starting context, so the walk starts from the
    // given registers rather than the current ones.
    if (unw_init_local(&Cursor, &Raw) != 0) return false;
    // unw_step gives 0 at the end of the chain and a negative value on error; both end the walk.
    if (unw_step(&Cursor) <= 0) return false;
    // Only the callee-saved registers, RSP and RIP are copied back; the volatile registers keep
    // their earlier values.
    const struct {
        unw_regnum_t Register;
        DWORD64* Field;
    } Map[] = {{UNW_X86_64_RBX, &Context.Rbx}, {UNW_X86_64_RBP, &Context.Rbp}, {UNW_X86_64_RSP, &Context.Rsp},
               {UNW_X86_64_R12, &Context.R12}, {UNW_X86_64_R13, &Context.R13}, {UNW_X86_64_R14, &Context.R14},
               {UNW_X86_64_R15, &Context.R15}, {UNW_X86_64_RIP, &Context.Rip}};
    for (const auto& Entry : Map) {
        unw_word_t Value = 0;
        // A register libunwind cannot recover keeps its old value.
        if (unw_get_reg(&Cursor, Entry.Register, &Value) == 0) *Entry.Field = Value;
    }
    // A zero return address ends the walk.
    return Context.Rip != 0;
}

// ---- Dump writing ----

struct FDumpWriter {
    HANDLE File;
    // Sticky: once set, every later write does nothing, so the caller checks once at the end.
    bool bFailed = false;
    void Bytes(const void* Data, std::size_t Count) {
        const auto* Cursor = static_cast<const std::uint8_t*>(Data);
        while (!bFailed && Count > 0) {
            // Chunks are capped at 1 << 30 bytes so each length fits a DWORD.
            const DWORD Chunk = DWORD(std::min<std::size_t>(Count, 1u << 30));
            DWORD Written = 0;
            // A short write advances by what was written and loops; zero bytes written counts as
            // failure, so the loop cannot spin.
            if (!WriteFile(File, Cursor, Chunk, &Written, nullptr) || Written == 0) bFailed = true;
            Cursor += Written;
            Count -= Written;
        }
    }
    void U32(std::uint32_t Value) { Bytes(&Value, 4); }
    void U64(std::uint64_t Value) { Bytes(&Value, 8); }
    // One stream record: a 32-bit type, a 32-bit payload length, then the payload.
    void Stream(std::uint32_t Type, const std::string& Data) {
        U32(Type);
        U32(std::uint32_t(Data.size()));
        Bytes(Data.data(), Data.size());
    }
};

// Appends the value's raw bytes in host byte order; streams are built in memory like this so their
// length is known before they are written.
template <typename T>
void Put(std::string& Out, T Value) {
    Out.append(reinterpret_cast<const char*>(&Value), sizeof(Value));
}

} // namespace
} // namespace Win32StandIn

using namespace Win32StandIn;

DWORD SymGetOptions() { return GSymbolOptions; }

// Every option is stored, but within these functions only SYMOPT_UNDNAME changes behaviour, in
// SymFromAddr.
DWORD SymSetOptions(DWORD Options) {
    GSymbolOptions = Options;
    return GSymbolOptions;
}

// The search path and invade flag are ignored; an open session is reused and its module list
// reported again on each call.
BOOL SymInitialize(HANDLE Process, LPCSTR, BOOL) {
    if (!IsCurrentProcess(Process)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!GSession) GSession = dwfl_begin(&GCallbacks);
    if (!GSession || !ReportModules(GSession)) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return FALSE;
    }
    return TRUE;
}

// Accepts any handle; a second call finds the session null and does nothing.
BOOL SymCleanup(HANDLE) {
    if (GSession) dwfl_end(GSession);
    GSession = nullptr;
    return TRUE;
}

BOOL SymRefreshModuleList(HANDLE Process) {
    if (!GSession || !IsCurrentProcess(Process)) return FALSE;
    return ReportModules(GSession) ? TRUE : FALSE;
}

BOOL SymSetSearchPath(HANDLE, LPCSTR) { return TRUE; }

// Loads nothing: the session already knows every mapped module, so this only confirms that a
// module starts exactly at BaseOfDll and returns that base.
DWORD64 SymLoadModuleEx(HANDLE Process, HANDLE, LPCSTR, LPCSTR, DWORD64 BaseOfDll, DWORD, PVOID, DWORD) {
    FLoadedModule Module;
    if (!IsCurrentProcess(Process) || !FindModule(BaseOfDll, Module, true)) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    return BaseOfDll;
}

BOOL SymFromAddr(HANDLE, DWORD64 Address, DWORD64* Displacement, PSYMBOL_INFO Symbol) {
    Dwfl_Module* Module = SessionModule(Address);
    // Needs an open session from SymInitialize; the process handle is not looked at.
    if (!Module || !Symbol) return FALSE;
    GElf_Off Offset = 0;
    GElf_Sym Info;
    const char* Name = dwfl_module_addrinfo(Module, GElf_Addr(Address), &Offset, &Info, nullptr, nullptr, nullptr);
    if (!Name) return FALSE;
    std::string Text = Name;
    if (GSymbolOptions & SYMOPT_UNDNAME) {
        int Status = 0;
        if (char* Demangled = abi::__cxa_demangle(Name, nullptr, nullptr, &Status)) {
            // The demangled text is used only when demangling succeeded; otherwise the raw symbol
            // name stays.
            if (Status == 0) Text = Demangled;
            std::free(Demangled);
        }
    }
    // Offset is the distance from the symbol's start: Address 0x1050 in a function at 0x1000 gives
    // Offset 0x50 and Symbol->Address 0x1000.
    Symbol->Address = Address - Offset;
    Symbol->Size = ULONG(Info.st_size);
    // NameLen is the full length even when Name is cut to MaxNameLen - 1 characters.
    Symbol->NameLen = ULONG(Text.size());
    if (Symbol->MaxNameLen > 0) CopyCut(Symbol->Name, Symbol->MaxNameLen, Text);
    if (Displacement) *Displacement = Offset;
    return TRUE;
}

BOOL SymGetLineFromAddr64(HANDLE, DWORD64 Address, DWORD* Displacement, PIMAGEHLP_LINE64 Line) {
    Dwfl_Module* Module = SessionModule(Address);
    if (!Module || !Line) return FALSE;
    Dwfl_Line* Found = dwfl_module_getsrc(Module, Dwarf_Addr(Address));
    if (!Found) return FALSE;
    Dwarf_Addr LineAddress = 0;
    int LineNumber = 0;
    const char* File = dwfl_lineinfo(Found, &LineAddress, &LineNumber, nullptr, nullptr, nullptr);
    if (!File) return FALSE;
    GLineFile = File;
    Line->FileName = GLineFile.data();
    Line->LineNumber = DWORD(LineNumber);
    Line->Address = LineAddress;
    // Displacement counts the bytes from the start of the line's code to Address.
    if (Displacement) *Displacement = DWORD(Address - LineAddress);
    return TRUE;
}

BOOL SymGetModuleInfo64(HANDLE, DWORD64 Address, PIMAGEHLP_MODULE64 ModuleInfo) {
    FLoadedModule Module;
    // Works from the loader's module list rather than the symbol session, so it answers without
    // SymInitialize.
    if (!ModuleInfo || !FindModule(Address, Module, false)) return FALSE;
    ModuleInfo->BaseOfImage = Module.Base;
    ModuleInfo->ImageSize = DWORD(Module.Size);
    ModuleInfo->TimeDateStamp = FileTimeStamp(Module.Path);
    // Checksum and symbol count are not reported.
    ModuleInfo->CheckSum = 0;
    ModuleInfo->NumSyms = 0;
    std::string Name = BaseName(Module.Path);
    // The module name stops at the first dot: "libc.so.6" becomes "libc".
    const std::size_t Dot = Name.find('.');
    CopyCut(ModuleInfo->ModuleName, sizeof(ModuleInfo->ModuleName), Dot == std::string::npos ? Name : Name.substr(0, Dot));
    CopyCut(ModuleInfo->ImageName, sizeof(ModuleInfo->ImageName), Module.Path);
    CopyCut(ModuleInfo->LoadedImageName, sizeof(ModuleInfo->LoadedImageName), Module.Path);
    return TRUE;
}

DWORD64 SymGetModuleBase64(HANDLE, DWORD64 Address) {
    FLoadedModule Module;
    // 0 when no loaded module holds the address.
    return FindModule(Address, Module, false) ? Module.Base : 0;
}

// StackWalk64 here unwinds through libunwind and never calls a function-table callback.
PVOID SymFunctionTableAccess64(HANDLE, DWORD64) { return nullptr; }

BOOL StackWalk64(DWORD MachineType, HANDLE, HANDLE, LPSTACKFRAME64 StackFrame, PVOID ContextRecord,
                 PREAD_PROCESS_MEMORY_ROUTINE64, PFUNCTION_TABLE_ACCESS_ROUTINE64, PGET_MODULE_BASE_ROUTINE64,
                 PTRANSLATE_ADDRESS_ROUTINE64) {
    // Only AMD64 is walked; the memory, function-table, module-base and translation callbacks are
    // ignored and the walk reads this process's own memory.
    if (MachineType != IMAGE_FILE_MACHINE_AMD64 || !StackFrame || !ContextRecord) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    CONTEXT& Context = *static_cast<CONTEXT*>(ContextRecord);
    // Reserved[0] counts the steps taken.
    if (StackFrame->Reserved[0]++ != 0 && !UnwindOneFrame(Context)) {
        // At the end of the stack both the program counter and the return address read 0. The
        // caller must zero StackFrame before the first call, so its first call reports the context
        // unchanged and later calls step one frame each.
        StackFrame->AddrPC.Offset = 0;
        StackFrame->AddrReturn.Offset = 0;
        return FALSE;
    }
    // Above the first frame the address is a return address. This compiler may end a function
    // with a call that does not return, so its return address can be the next function's first
    // byte: the call's last byte is reported instead, which always lies in the calling function.
    StackFrame->AddrPC.Offset = StackFrame->Reserved[0] > 1 ? Context.Rip - 1 : Context.Rip;
    // All addresses are flat 64-bit addresses.
    StackFrame->AddrPC.Mode = AddrModeFlat;
    // The frame's address is its stack pointer, as the x64 walk reports a frame computed from the
    // unwind tables: optimised code keeps no frame pointer, and Rbp may hold anything, 0 too.
    StackFrame->AddrFrame.Offset = Context.Rsp;
    StackFrame->AddrFrame.Mode = AddrModeFlat;
    // The stack address is the same stack pointer as the frame address.
    StackFrame->AddrStack.Offset = Context.Rsp;
    StackFrame->AddrStack.Mode = AddrModeFlat;
    return TRUE;
}

// Kept out of line so its own frame is always the first entry of the trace, which the skip below
// relies on.
[[gnu::noinline]] WORD RtlCaptureStackBackTrace(DWORD FramesToSkip, DWORD FramesToCapture, PVOID* BackTrace,
                                                DWORD* BackTraceHash) {
    // Room for 512 entries, one of them this function's own.
    void* Frames[512];
    // unw_backtrace's first entry is this function's own frame.
    const int Count = unw_backtrace(Frames, 512);
    WORD Stored = 0;
    DWORD Hash = 0;
    // Starts past FramesToSkip callers plus this frame: with FramesToSkip 2, entries 1 and 2 are
    // skipped and entry 3 is stored first.
    for (int Index = int(FramesToSkip) + 1; Index < Count && Stored < FramesToCapture; ++Index) {
        BackTrace[Stored++] = Frames[Index];
        // The hash is the sum of the stored addresses cut to 32 bits.
        Hash += DWORD(reinterpret_cast<std::uintptr_t>(Frames[Index]));
    }
    if (BackTraceHash) *BackTraceHash = Hash;
    return Stored;
}

BOOL EnumProcesses(DWORD* ProcessIds, DWORD Bytes, DWORD* BytesReturned) {
    // Each fully numeric name under /proc is a process id.
    DIR* Folder = opendir("/proc");
    if (!Folder) return FALSE;
    DWORD Stored = 0;
    while (const dirent* Entry = readdir(Folder)) {
        char* End = nullptr;
        const unsigned long Id = std::strtoul(Entry->d_name, &End, 10);
        // Names such as "self" or "." are not wholly numeric and are skipped.
        if (End == Entry->d_name || *End != 0) continue;
        // Stops once the next id would pass Bytes, so BytesReturned counts only what was stored.
        if ((Stored + 1) * sizeof(DWORD) > Bytes) break;
        ProcessIds[Stored++] = DWORD(Id);
    }
    closedir(Folder);
    if (BytesReturned) *BytesReturned = Stored * DWORD(sizeof(DWORD));
    return TRUE;
}

BOOL EnumProcessModules(HANDLE Process, HMODULE* Modules, DWORD Bytes, LPDWORD BytesNeeded) {
    if (!IsCurrentProcess(Process)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::vector<FLoadedModule> List = ListModules();
    // A module handle is its base address; only as many as fit in Bytes are written, while
    // BytesNeeded always gives the full count.
    for (std::size_t Index = 0; Index < List.size() && (Index + 1) * sizeof(HMODULE) <= Bytes; ++Index) {
        Modules[Index] = reinterpret_cast<HMODULE>(List[Index].Base);
    }
    if (BytesNeeded) *BytesNeeded = DWORD(List.size() * sizeof(HMODULE));
    return TRUE;
}

DWORD GetModuleFileNameExA(HANDLE, HMODULE Module, CHAR* FileName, DWORD Size) {
    FLoadedModule Found;
    // The handle must equal a module's base exactly; the result is the length of the copied,
    // possibly cut, path.
    if (!FindModule(reinterpret_cast<std::uint64_t>(Module), Found, true) || Size == 0) return 0;
    CopyCut(FileName, Size, Found.Path);
    return DWORD(std::strlen(FileName));
}

DWORD GetModuleBaseNameA(HANDLE, HMODULE Module, CHAR* BaseNameOut, DWORD Size) {
    FLoadedModule Found;
    if (!FindModule(reinterpret_cast<std::uint64_t>(Module), Found, true) || Size == 0) return 0;
    CopyCut(BaseNameOut, Size, BaseName(Found.Path));
    return DWORD(std::strlen(BaseNameOut));
}

BOOL GetModuleInformation(HANDLE, HMODULE Module, LPMODULEINFO ModuleInfo, DWORD Bytes) {
    FLoadedModule Found;
    if (!ModuleInfo || Bytes < sizeof(MODULEINFO) || !FindModule(reinterpret_cast<std::uint64_t>(Module), Found, true)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    ModuleInfo->lpBaseOfDll = reinterpret_cast<LPVOID>(Found.Base);
    ModuleInfo->SizeOfImage = DWORD(Found.Size);
    // The entry point is not reported.
    ModuleInfo->EntryPoint = nullptr;
    return TRUE;
}

DWORD GetTimestampForLoadedLibrary(HMODULE Module) {
    // The executable's own handle (GetModuleHandleW of null) names the first module.
    if (!Module || Module == GetModuleHandleW(nullptr)) {
        const std::vector<FLoadedModule> List = ListModules();
        // The executable's entry is first in the list.
        return List.empty() ? 0 : FileTimeStamp(List.front().Path);
    }
    FLoadedModule Found;
    return FindModule(reinterpret_cast<std::uint64_t>(Module), Found, true) ? FileTimeStamp(Found.Path) : 0;
}

BOOL GetModuleHandleExW(DWORD Flags, LPCWSTR ModuleName, HMODULE* Module) {
    // Only the from-address form is served, with the unchanged-refcount flag allowed; no reference
    // is taken either way.
    if (!Module || (Flags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS) == 0 ||
        (Flags & ~(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT)) != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    FLoadedModule Found;
    // ModuleName carries an address inside the wanted module, not a name.
    if (!FindModule(reinterpret_cast<std::uint64_t>(ModuleName), Found, false)) {
        *Module = nullptr;
        SetLastError(ERROR_MOD_NOT_FOUND);
        return FALSE;
    }
    *Module = reinterpret_cast<HMODULE>(Found.Base);
    return TRUE;
}

BOOL MiniDumpWriteDump(HANDLE Process, DWORD ProcessId, HANDLE File, MINIDUMP_TYPE, const MINIDUMP_EXCEPTION_INFORMATION* ExceptionParam,
                       const MINIDUMP_USER_STREAM_INFORMATION* UserStreamParam, PVOID) {
    // Writes its own layout: an 8-byte tag, version 1, a stream count, then records of type,
    // length and payload; the dump type and callback are ignored.
    if (!IsCurrentProcess(Process) || File == INVALID_HANDLE_VALUE || !File) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const PEXCEPTION_POINTERS Pointers = ExceptionParam ? ExceptionParam->ExceptionPointers : nullptr;
    FDumpWriter Writer{File};
    const std::uint32_t UserStreams = UserStreamParam ? UserStreamParam->UserStreamCount : 0;
    Writer.Bytes("FWMDMP\0\0", 8);
    Writer.U32(1);
    // The count is 4 with exception pointers, else 3, plus the user streams.
    Writer.U32((Pointers ? 4 : 3) + UserStreams);

    std::string System;
    // Stream 1: process id, faulting thread id or 0, then system name, release and machine joined
    // by spaces with no terminator.
    Put<std::uint32_t>(System, ProcessId);
    Put<std::uint32_t>(System, Pointers ? ExceptionParam->ThreadId : 0);
    utsname Names;
    if (uname(&Names) == 0) System += std::string(Names.sysname) + " " + Names.release + " " + Names.machine;
    Writer.Stream(1, System);

    CONTEXT Walk;
    // The walk starts from the exception's registers, or from the current ones when no context is
    // given.
    if (Pointers && Pointers->ContextRecord) {
        Walk = *Pointers->ContextRecord;
    } else {
        RtlCaptureContext(&Walk);
    }
    if (Pointers && Pointers->ExceptionRecord) {
        // Stream 2: code, flags, address, a parameter count capped at
        // EXCEPTION_MAXIMUM_PARAMETERS, the parameters, then 17 general registers in the order
        // listed.
        const EXCEPTION_RECORD& Record = *Pointers->ExceptionRecord;
        std::string Exception;
        Put<std::uint32_t>(Exception, Record.ExceptionCode);
        Put<std::uint32_t>(Exception, Record.ExceptionFlags);
        Put<std::uint64_t>(Exception, reinterpret_cast<std::uint64_t>(Record.ExceptionAddress));
        const DWORD Count = std::min<DWORD>(Record.NumberParameters, EXCEPTION_MAXIMUM_PARAMETERS);
        Put<std::uint32_t>(Exception, Count);
        for (DWORD Index = 0; Index < Count; ++Index) Put<std::uint64_t>(Exception, Record.ExceptionInformation[Index]);
        for (const DWORD64 Register : {Walk.Rax, Walk.Rcx, Walk.Rdx, Walk.Rbx, Walk.Rsp, Walk.Rbp, Walk.Rsi, Walk.Rdi, Walk.R8,
                                       Walk.R9, Walk.R10, Walk.R11, Walk.R12, Walk.R13, Walk.R14, Walk.R15, Walk.Rip}) {
            Put<std::uint64_t>(Exception, Register);
        }
        Writer.Stream(2, Exception);
    }

    std::string Stack;
    // Zeroed so the first StackWalk64 call reports the starting context; stream 3 holds at most
    // 256 program counters of 8 bytes each.
    STACKFRAME64 Frame{};
    for (int Depth = 0; Depth < 256; ++Depth) {
        if (!StackWalk64(IMAGE_FILE_MACHINE_AMD64, Process, nullptr, &Frame, &Walk, nullptr, nullptr, nullptr, nullptr)) break;
        Put<std::uint64_t>(Stack, Frame.AddrPC.Offset);
    }
    Writer.Stream(3, Stack);

    std::string Modules;
    // Stream 4: for each module an 8-byte base, 4-byte size, 4-byte path length, then the path
    // bytes.
    for (const FLoadedModule& Module : ListModules()) {
        Put<std::uint64_t>(Modules, Module.Base);
        Put<std::uint32_t>(Modules, std::uint32_t(Module.Size));
        Put<std::uint32_t>(Modules, std::uint32_t(Module.Path.size()));
        Modules += Module.Path;
    }
    Writer.Stream(4, Modules);

    // User streams are copied in the same type, length and payload form as given.
    for (std::uint32_t Index = 0; Index < UserStreams; ++Index) {
        const MINIDUMP_USER_STREAM& User = UserStreamParam->UserStreamArray[Index];
        Writer.U32(User.Type);
        Writer.U32(User.BufferSize);
        Writer.Bytes(User.Buffer, User.BufferSize);
    }
    // Any failed write anywhere in the dump fails the whole call.
    if (Writer.bFailed) {
        SetLastError(ERROR_WRITE_FAULT);
        return FALSE;
    }
    return TRUE;
}
