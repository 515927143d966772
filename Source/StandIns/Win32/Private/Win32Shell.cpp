// Shell folders from the XDG folders, shell verbs through the system's opener, and the
// component object model's per-thread count and GUIDs.
#include "Win32Com.h"
#include "Win32Shell.h"

#include "Win32ErrorMapping.h"
#include "Win32Spawn.h"
#include "Win32Text.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Win32StandIn {
namespace {

// The user's home is HOME when it holds an absolute path, else the home field of the password
// database entry for the real user ID, else empty; callers treat empty as having no home and fail
// or fall back.
std::string HomeFolder() {
    if (const char* Home = std::getenv("HOME"); Home && *Home == '/') return Home;
    if (const passwd* User = getpwuid(getuid()); User && User->pw_dir && *User->pw_dir == '/') return User->pw_dir;
    return std::string();
}

// An XDG base folder: the variable when it holds an absolute path, else Fallback below home.
std::string XdgBaseFolder(const char* Variable, const char* HomeRelative) {
    // Unset, empty or relative values are ignored: with HOME=/home/u and XDG_DATA_HOME unset,
    // ("XDG_DATA_HOME", ".local/share") gives /home/u/.local/share.
    if (const char* Value = std::getenv(Variable); Value && *Value == '/') return Value;
    const std::string Home = HomeFolder();
    return Home.empty() ? std::string() : Home + "/" + HomeRelative;
}

// XDG_DOCUMENTS_DIR of user-dirs.dirs: a line XDG_DOCUMENTS_DIR="$HOME/Documents" or an
// absolute path in quotes.
std::string DocumentsFolder() {
    const std::string Home = HomeFolder();
    if (Home.empty()) return std::string();
    const std::string Config = XdgBaseFolder("XDG_CONFIG_HOME", ".config");
    // The "e" mode opens the file close-on-exec, so spawned programs do not inherit it. A missing
    // file skips straight to the default below.
    if (FILE* File = std::fopen((Config + "/user-dirs.dirs").c_str(), "re")) {
        char Line[4096];
        std::string Found;
        // Every matching line is read and the last absolute one wins. With HOME=/home/u,
        // XDG_DOCUMENTS_DIR="$HOME/Docs" gives /home/u/Docs. A value that is still relative after
        // expansion is ignored.
        while (std::fgets(Line, sizeof(Line), File)) {
            const char* Key = "XDG_DOCUMENTS_DIR=\"";
            if (std::strncmp(Line, Key, std::strlen(Key)) != 0) continue;
            std::string Value(Line + std::strlen(Key));
            const std::size_t Quote = Value.find('"');
            if (Quote == std::string::npos) continue;
            Value.resize(Quote);
            if (Value.compare(0, 5, "$HOME") == 0) Value = Home + Value.substr(5);
            if (!Value.empty() && Value[0] == '/') Found = Value;
        }
        std::fclose(File);
        if (!Found.empty()) return Found;
    }
    return Home + "/Documents";
}

// Takes the first entry of a colon-separated XDG_DATA_DIRS when the variable starts with '/':
// "/opt/share:/usr/share" gives /opt/share. Otherwise the fixed default below is used.
std::string CommonDataFolder() {
    if (const char* Dirs = std::getenv("XDG_DATA_DIRS"); Dirs && *Dirs == '/') {
        const std::string List(Dirs);
        return List.substr(0, List.find(':'));
    }
    return "/usr/local/share";
}

// Tells whether Text starts with a URL scheme: letters, digits, '+', '-' or '.' followed by ':'.
bool HasUrlScheme(const std::u16string& Text) {
    std::size_t Index = 0;
    while (Index < Text.size()) {
        const char16_t Char = Text[Index];
        const bool bSchemeChar = (Char >= u'a' && Char <= u'z') || (Char >= u'A' && Char <= u'Z') ||
                                 (Char >= u'0' && Char <= u'9') || Char == u'+' || Char == u'-' || Char == u'.';
        if (!bSchemeChar) break;
        ++Index;
    }
    return Index >= 2 && Index < Text.size() && Text[Index] == u':';
}

// Compares only the last path component, lowercased, so "/x/Explorer.EXE" and "explorer" both
// match.
bool IsFileManager(const std::string& File) {
    const std::size_t Slash = File.rfind('/');
    std::string Name = File.substr(Slash == std::string::npos ? 0 : Slash + 1);
    for (char& Char : Name) Char = char(std::tolower(static_cast<unsigned char>(Char)));
    return Name == "explorer.exe" || Name == "explorer";
}

HINSTANCE ShellResult(std::uintptr_t Code) { return reinterpret_cast<HINSTANCE>(Code); }

// Starts the opener with Target as its one argument; the shell's result.
HINSTANCE OpenWithOpener(std::string Target) {
    // The opener is looked up only through the system's PATH. Without it, every verb reports
    // SE_ERR_NOASSOC.
    const std::string Opener = FindProgram("xdg-open", {});
    if (Opener.empty()) return ShellResult(SE_ERR_NOASSOC);
    // A relative name starting with '-' would read as an option of the opener.
    if (!Target.empty() && Target[0] == '-') Target = "./" + Target;
    FSpawnOptions Options;
    Options.bDetached = true;
    // Zero handle references means no handle keeps the process object, so only the reaper holds
    // it. The caller gets the fixed code 42, not a process.
    FStandInProcess* Process = SpawnProgram(Opener, {Opener, Target}, Options, 0);
    return ShellResult(Process ? 42 : SE_ERR_NOASSOC);
}

bool PathExists(const std::string& Path) {
    struct stat Info;
    return stat(Path.c_str(), &Info) == 0;
}

// Per-thread count of CoInitialize calls not yet balanced by CoUninitialize.
thread_local int GComInitCount = 0;

// Uses the environment override when it is set and non-empty, taken as given even when relative;
// otherwise /usr/bin.
std::string SystemProgramsFolder() {
    const char* Override = std::getenv("FENCEWATCH_SYSTEM_DIR");
    return Override && *Override ? std::string(Override) : std::string("/usr/bin");
}

// Makes the folder and its missing parents (0700 for new ones, as the user's data folders are).
bool MakeFolderTree(const std::string& Folder) {
    // Creates each prefix that ends before a '/', skipping the root: "/a/b/c" tries "/a", then
    // "/a/b", then "/a/b/c". EEXIST counts as success at every step.
    for (std::size_t Slash = Folder.find('/', 1);; Slash = Folder.find('/', Slash + 1)) {
        const std::string Part = Folder.substr(0, Slash);
        if (mkdir(Part.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (Slash == std::string::npos) break;
    }
    return PathExists(Folder);
}

} // namespace
} // namespace Win32StandIn

using namespace Win32StandIn;

// Only the current-user, current-path form is served: a token, a flag other than
// SHGFP_TYPE_CURRENT or a null buffer gives E_INVALIDARG. CSIDL_FLAG_CREATE is stripped before
// choosing the folder and only decides whether the folder is created.
HRESULT SHGetFolderPathW(HWND, int FolderAndFlags, HANDLE Token, DWORD Flags, LPWSTR Path) {
    if (Token || Flags != SHGFP_TYPE_CURRENT || !Path) return E_INVALIDARG;
    const int Folder = FolderAndFlags & ~CSIDL_FLAG_CREATE;
    std::string Found;
    switch (Folder) {
    case CSIDL_SYSTEM: Found = SystemProgramsFolder(); break;
    case CSIDL_PERSONAL: Found = DocumentsFolder(); break;
    case CSIDL_LOCAL_APPDATA: Found = XdgBaseFolder("XDG_DATA_HOME", ".local/share"); break;
    case CSIDL_COMMON_APPDATA: Found = CommonDataFolder(); break;
    default: return E_INVALIDARG;
    }
    while (Found.size() > 1 && Found.back() == '/') Found.pop_back();
    // Trailing slashes were trimmed just above: "/usr/bin/" becomes "/usr/bin", while "/" stays.
    // An empty result means no home or variable could supply the folder.
    if (Found.empty()) return E_FAIL;
    if ((FolderAndFlags & CSIDL_FLAG_CREATE) && !MakeFolderTree(Found)) return E_FAIL;
    const std::u16string Wide = WideFromUtf8(Found);
    // Path is taken to hold MAX_PATH characters. The result is S_OK only when CopyToWideBuffer
    // reports the whole path copied, so a longer path gives E_FAIL.
    return CopyToWideBuffer(Wide, Path, MAX_PATH) == Wide.size() ? S_OK : E_FAIL;
}

// Only the open and explore verbs are served, with a null verb meaning open, through the system
// opener. The directory and show arguments are ignored, and results are codes cast to HINSTANCE.
HINSTANCE ShellExecuteW(HWND, LPCWSTR Operation, LPCWSTR File, LPCWSTR Parameters, LPCWSTR, int) {
    const std::string Verb = Operation ? Utf8FromWide(Operation) : std::string("open");
    if ((Verb != "open" && Verb != "explore") || !File || !*File) return ShellResult(SE_ERR_ACCESSDENIED);
    const std::u16string WideFile(File);
    const std::u16string WideParameters(Parameters ? Parameters : u"");
    const std::string FilePath = SystemPathFromWide(File);

    // Opening the file manager opens a folder instead: the folder named by its parameters, or with
    // "/select,item" the folder holding item. Explore on the same path falls through to the
    // general case.
    if (IsFileManager(FilePath) && Verb == "open") {
        std::u16string Folder = WideParameters;
        const std::u16string Select = u"/select,";
        // The prefix is compared through FoldCase, so its letters match in whatever case FoldCase
        // folds.
        if (FoldCase(Folder.substr(0, Select.size())) == Select) {
            std::string Item = SystemPathFromWide(Folder.substr(Select.size()).c_str());
            while (Item.size() > 1 && Item.back() == '/') Item.pop_back();
            const std::size_t Slash = Item.rfind('/');
            // Trailing slashes are dropped first, then the parent is taken. "/select,/a/b/c.txt"
            // opens /a/b, "/select,/c.txt" opens /, and "/select,c.txt" opens the current folder.
            Folder = WideFromUtf8(Slash == std::string::npos ? std::string(".") : Slash == 0 ? std::string("/") : Item.substr(0, Slash));
        }
        const std::string Target = SystemPathFromWide(Folder.c_str());
        if (Target.empty() || !PathExists(Target)) return ShellResult(ERROR_FILE_NOT_FOUND);
        return OpenWithOpener(Target);
    }
    // No program is started here with arguments: any parameters make the call fail with
    // SE_ERR_ACCESSDENIED.
    if (!WideParameters.empty()) return ShellResult(SE_ERR_ACCESSDENIED);
    // URLs go to the opener as typed, with no existence check. Anything else must first exist as a
    // path.
    if (HasUrlScheme(WideFile)) return OpenWithOpener(Utf8FromWide(File));
    if (!PathExists(FilePath)) return ShellResult(ERROR_FILE_NOT_FOUND);
    return OpenWithOpener(FilePath);
}

// Only the thread's first unbalanced call returns S_OK; later ones return S_FALSE but are still
// counted. For example, init, init, uninit leaves the count at 1.
HRESULT CoInitialize(LPVOID Reserved) {
    if (Reserved) return E_INVALIDARG;
    return GComInitCount++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize() {
    // Calls beyond the matching CoInitialize calls are ignored, so the count never drops below
    // zero.
    if (GComInitCount > 0) --GComInitCount;
}

HRESULT CoCreateGuid(GUID* Guid) {
    if (!Guid) return E_INVALIDARG;
    std::uint8_t Bytes[16];
    std::size_t Filled = 0;
    // Loops until all 16 bytes are filled. Short reads, zero-byte returns and EINTR all try again;
    // any other failure gives E_FAIL.
    while (Filled < sizeof(Bytes)) {
        const ssize_t Got = getrandom(Bytes + Filled, sizeof(Bytes) - Filled, 0);
        if (Got > 0) Filled += std::size_t(Got);
        else if (Got < 0 && errno != EINTR) return E_FAIL;
    }
    // The random bytes fill Data1 to Data4 in memory order before the version and variant bits are
    // forced.
    std::memcpy(Guid, Bytes, sizeof(Bytes));
    // Version 4 (random) in the top bits of Data3, variant 10 in the top bits of Data4[0].
    Guid->Data3 = std::uint16_t((Guid->Data3 & 0x0FFF) | 0x4000);
    Guid->Data4[0] = std::uint8_t((Guid->Data4[0] & 0x3F) | 0x80);
    return S_OK;
}
