// Libraries over dlopen with the Windows search order, and the (absent) resources.
#include "Win32Library.h"

#include "Win32DbgHelp.h"
#include "Win32ErrorMapping.h"
#include "Win32Version.h"
#include "Win32Spawn.h"
#include "Win32Text.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <dlfcn.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace Win32StandIn {
namespace {

// Data-file handles carry the low bit, as on Windows; dlopen handles are aligned pointers.
struct FDataModule {
    // The path of the file the search found; the caller's handle is this object's address with bit
    // 0 set, and only FreeLibrary deletes it.
    std::string Path;
};

// Tested before any other handle check in FreeLibrary and GetProcAddress, so a data handle never
// reaches dlclose or dlsym.
bool IsDataModule(HMODULE Module) { return (reinterpret_cast<std::uintptr_t>(Module) & 1) != 0; }

// Libraries of the system that this layer itself provides, found by file name whatever the
// folder or case; their handles carry bit 1.
struct FSystemExport {
    // Compared with strcmp, so lookups are exact and case-sensitive.
    const char* Name;
    FARPROC Address;
};
struct FSystemLibrary {
    const char* FileName; // lower case
    const FSystemExport* Exports;
    // Entry count of Exports, taken from the array size where GSystemLibraries is built.
    std::size_t Count;
};

// Lets export tables hold functions of differing signatures in one FARPROC field; a caller of
// GetProcAddress must cast back to the true signature.
template <typename FunctionType>
FARPROC AsProc(FunctionType* Function) {
    return reinterpret_cast<FARPROC>(Function);
}

const FSystemExport GProcessStatusExports[] = {
    {"EnumProcesses", AsProc(&EnumProcesses)},
    {"EnumProcessModules", AsProc(&EnumProcessModules)},
    {"GetModuleFileNameExA", AsProc(&GetModuleFileNameExA)},
    {"GetModuleBaseNameA", AsProc(&GetModuleBaseNameA)},
    {"GetModuleInformation", AsProc(&GetModuleInformation)},
};
const FSystemExport GKernelExports[] = {
    {"GetProductInfo", AsProc(&GetProductInfo)},
};
// alignas(8) keeps the low bits of each entry's address zero, so FindSystemLibrary can set bit 1
// on it and ToSystemLibrary can clear it again.
alignas(8) const FSystemLibrary GSystemLibraries[] = {
    {"psapi.dll", GProcessStatusExports, sizeof(GProcessStatusExports) / sizeof(GProcessStatusExports[0])},
    {"kernel32.dll", GKernelExports, sizeof(GKernelExports) / sizeof(GKernelExports[0])},
};

// Data handles use bit 0 and system handles bit 1, so each kind can be told apart from a dlopen
// handle by its bits alone.
bool IsSystemModule(HMODULE Module) { return (reinterpret_cast<std::uintptr_t>(Module) & 2) != 0; }
const FSystemLibrary* ToSystemLibrary(HMODULE Module) {
    // Clears bit 1 to recover the table entry; only meaningful when IsSystemModule holds.
    return reinterpret_cast<const FSystemLibrary*>(reinterpret_cast<std::uintptr_t>(Module) & ~std::uintptr_t(2));
}

// Only the part after the last '/' is compared, lower-cased, so "/any/dir/PSAPI.DLL" and
// "psapi.dll" both give the psapi entry; the name must already carry its extension.
HMODULE FindSystemLibrary(const std::string& Name) {
    const std::size_t Slash = Name.rfind('/');
    std::string File = Name.substr(Slash == std::string::npos ? 0 : Slash + 1);
    // ASCII-only lower-casing; every other byte is kept as it is.
    for (char& Char : File) Char = (Char >= 'A' && Char <= 'Z') ? char(Char - 'A' + 'a') : Char;
    for (const FSystemLibrary& Library : GSystemLibraries) {
        if (File == Library.FileName) {
            // The handle is the entry's own address, so repeated loads return the same value and
            // need no freeing.
            return reinterpret_cast<HMODULE>(reinterpret_cast<std::uintptr_t>(&Library) | 2);
        }
    }
    return nullptr;
}
FDataModule* ToDataModule(HMODULE Module) {
    // Clears bit 0 to get back the object allocated by LoadLibraryExW.
    return reinterpret_cast<FDataModule*>(reinterpret_cast<std::uintptr_t>(Module) & ~std::uintptr_t(1));
}

// Guards bDllDirectorySet and GDllDirectory together so SearchFolders reads them as one consistent
// pair.
std::mutex GDllDirectoryMutex;
// True after SetDllDirectoryW with any non-null path, even an empty one; while true the current
// folder drops out of the search.
bool bDllDirectorySet = false;
std::string GDllDirectory;
// Only swapped by SetErrorMode; nothing shown here reads it.
std::atomic<UINT> GErrorMode{0};

// The Windows extension rule: a file name without '.' gets ".dll"; a trailing '.' is dropped.
std::string WithLibraryExtension(std::string Name) {
    const std::size_t Slash = Name.rfind('/');
    const std::size_t FileStart = Slash == std::string::npos ? 0 : Slash + 1;
    // Only a '.' in the file part counts: "foo." becomes "foo", "foo.so" stays, and "lib.d/foo"
    // becomes "lib.d/foo.dll".
    if (!Name.empty() && Name.back() == '.') {
        Name.pop_back();
    } else if (Name.find('.', FileStart) == std::string::npos) {
        Name += ".dll";
    }
    return Name;
}

bool IsFile(const std::string& Path) {
    struct stat Info;
    // stat follows symbolic links, so a link to a regular file counts; folders and missing paths
    // do not.
    return stat(Path.c_str(), &Info) == 0 && S_ISREG(Info.st_mode);
}

// The folders searched before this system's own library folders, and those searched after.
void SearchFolders(std::vector<std::string>& Before, std::vector<std::string>& After) {
    Before.push_back(ExecutableFolder());
    bool bSet;
    {
        std::lock_guard<std::mutex> Lock(GDllDirectoryMutex);
        bSet = bDllDirectorySet;
        if (bSet && !GDllDirectory.empty()) Before.push_back(GDllDirectory);
    }
    // The current folder is used only while no DLL directory is set, and only after this system's
    // own search.
    if (!bSet) {
        // A working folder longer than the buffer makes getcwd fail, and the current folder is
        // then skipped.
        char Current[4096];
        if (getcwd(Current, sizeof(Current))) After.push_back(Current);
    }
    if (const char* Path = std::getenv("PATH")) {
        const std::string List(Path);
        std::size_t Start = 0;
        for (;;) {
            // Example: PATH "/bin::/usr/bin" gives "/bin" and "/usr/bin"; the empty entry between
            // the colons is skipped, not read as the current folder.
            const std::size_t End = List.find(':', Start);
            const std::string Folder = List.substr(Start, End == std::string::npos ? std::string::npos : End - Start);
            if (!Folder.empty()) After.push_back(Folder);
            if (End == std::string::npos) break;
            Start = End + 1;
        }
    }
}

// RTLD_NOW resolves every symbol at load, so unresolved dependencies fail here rather than at
// first call; RTLD_LOCAL keeps the library's symbols from resolving later loads.
void* OpenLibrary(const std::string& Path) { return dlopen(Path.c_str(), RTLD_NOW | RTLD_LOCAL); }

// Loads Name by the search order; null when nothing loads.
void* LoadBySearch(const std::string& Name) {
    // A name holding '/' is a path and is opened as given, with no folder search and no IsFile
    // check.
    if (Name.find('/') != std::string::npos) return OpenLibrary(Name);
    std::vector<std::string> Before, After;
    SearchFolders(Before, After);
    for (const std::string& Folder : Before) {
        const std::string Candidate = Folder + "/" + Name;
        // A candidate that exists but fails to load does not end the search; later folders still
        // get a try.
        if (IsFile(Candidate)) {
            if (void* Handle = OpenLibrary(Candidate)) return Handle;
        }
    }
    // This system's own search (its configured folders); a bare name never means the current
    // folder to it.
    if (void* Handle = OpenLibrary(Name)) return Handle;
    for (const std::string& Folder : After) {
        const std::string Candidate = Folder + "/" + Name;
        if (IsFile(Candidate)) {
            if (void* Handle = OpenLibrary(Candidate)) return Handle;
        }
    }
    return nullptr;
}

// The file a data-file load looks at: the same folders, without this system's own.
std::string FindDataFile(const std::string& Name) {
    // A path is returned only when it names a regular file, otherwise empty.
    if (Name.find('/') != std::string::npos) return IsFile(Name) ? Name : std::string();
    std::vector<std::string> Before, After;
    SearchFolders(Before, After);
    // The first regular file in the executable folder, DLL directory, current folder or PATH wins;
    // nothing is loaded, so any file type qualifies.
    for (const std::vector<std::string>* List : {&Before, &After}) {
        for (const std::string& Folder : *List) {
            const std::string Candidate = Folder + "/" + Name;
            if (IsFile(Candidate)) return Candidate;
        }
    }
    return std::string();
}

} // namespace
} // namespace Win32StandIn

using namespace Win32StandIn;

HMODULE LoadLibraryW(LPCWSTR FileName) {
    if (!FileName || !*FileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Example: "PSAPI" becomes "PSAPI.dll", which FindSystemLibrary matches, so no file is opened.
    const std::string Name = WithLibraryExtension(SystemPathFromWide(FileName));
    // A provided system library wins over any file of the same name in the search folders.
    if (HMODULE System = FindSystemLibrary(Name)) return System;
    void* Handle = LoadBySearch(Name);
    if (!Handle) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    // The dlopen handle itself is the module handle, so FreeLibrary passes it straight to dlclose.
    return static_cast<HMODULE>(Handle);
}

HMODULE LoadLibraryExW(LPCWSTR FileName, HANDLE File, DWORD Flags) {
    // Only a plain load or LOAD_LIBRARY_AS_DATAFILE alone is accepted, and never with a file
    // handle.
    if (File || (Flags != 0 && Flags != LOAD_LIBRARY_AS_DATAFILE)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Flags 0 is exactly LoadLibraryW, including its empty-name check.
    if (Flags == 0) return LoadLibraryW(FileName);
    if (!FileName || !*FileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Data loads never consult the system library table, so they need a real file.
    const std::string Path = FindDataFile(WithLibraryExtension(SystemPathFromWide(FileName)));
    // The file must also be readable by this process; existing is not enough.
    if (Path.empty() || access(Path.c_str(), R_OK) != 0) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    // Each call allocates anew, so loading one file twice gives two handles that each need
    // FreeLibrary.
    FDataModule* Module = new FDataModule{Path};
    return reinterpret_cast<HMODULE>(reinterpret_cast<std::uintptr_t>(Module) | 1);
}

BOOL FreeLibrary(HMODULE Module) {
    if (!Module) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (IsDataModule(Module)) {
        delete ToDataModule(Module);
        return TRUE;
    }
    // System handles point into a static table, so freeing them does nothing and succeeds.
    if (IsSystemModule(Module)) return TRUE;
    // dlclose drops one reference; the library unloads only once its count reaches zero.
    if (dlclose(Module) != 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

FARPROC GetProcAddress(HMODULE Module, LPCSTR ProcName) {
    // A name whose pointer fits in 16 bits is an ordinal.
    if (!Module || IsDataModule(Module) || reinterpret_cast<std::uintptr_t>(ProcName) <= 0xFFFF) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    if (IsSystemModule(Module)) {
        const FSystemLibrary* Library = ToSystemLibrary(Module);
        // Linear search of the library's table; an unlisted name fails with ERROR_PROC_NOT_FOUND.
        for (std::size_t Index = 0; Index < Library->Count; ++Index) {
            if (std::strcmp(Library->Exports[Index].Name, ProcName) == 0) return Library->Exports[Index].Address;
        }
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    void* Address = dlsym(Module, ProcName);
    // Example: "_Func@8" not found as is is retried as "_Func$8"; a name without '@' gets no
    // retry.
    if (!Address && std::strchr(ProcName, '@')) {
        // This system's linker reads '@' in a symbol name as a version, so decorated names are
        // exported with '$' in its place.
        std::string Spelled(ProcName);
        for (char& Char : Spelled) {
            if (Char == '@') Char = '$';
        }
        Address = dlsym(Module, Spelled.c_str());
    }
    if (!Address) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return reinterpret_cast<FARPROC>(Address);
}

// A null path clears the setting and brings the current folder back into the search; a non-null
// path replaces the previous one.
BOOL SetDllDirectoryW(LPCWSTR PathName) {
    std::lock_guard<std::mutex> Lock(GDllDirectoryMutex);
    bDllDirectorySet = PathName != nullptr;
    GDllDirectory = PathName ? SystemPathFromWide(PathName) : std::string();
    while (GDllDirectory.size() > 1 && GDllDirectory.back() == '/') GDllDirectory.pop_back();
    return TRUE;
}

// Returns the previous mode, as the Windows call does.
UINT SetErrorMode(UINT Mode) { return GErrorMode.exchange(Mode); }

// No module has resources here, so every lookup fails and the later resource calls only see null.
HRSRC FindResourceW(HMODULE, LPCWSTR, LPCWSTR) {
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return nullptr;
}

HGLOBAL LoadResource(HMODULE, HRSRC ResourceInfo) {
    // Always returns null; the error is set only for a null resource handle.
    if (!ResourceInfo) SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
}

// Passes the handle through, so the null from LoadResource stays null.
LPVOID LockResource(HGLOBAL ResourceData) { return ResourceData; }

DWORD SizeofResource(HMODULE, HRSRC ResourceInfo) {
    if (!ResourceInfo) SetLastError(ERROR_INVALID_HANDLE);
    return 0;
}

// Only the null name, the program itself, is supported; any named module fails with error 126
// without looking at loaded libraries.
HMODULE GetModuleHandleW(LPCWSTR ModuleName) {
    if (ModuleName) {
        SetLastError(126 /* ERROR_MOD_NOT_FOUND */);
        return nullptr;
    }
    // dlopen of null is the program itself; opening it again only counts a reference.
    static void* const Executable = dlopen(nullptr, RTLD_NOW);
    return static_cast<HMODULE>(Executable);
}
