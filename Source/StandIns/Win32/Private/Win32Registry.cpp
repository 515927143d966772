// The registry as a file-backed store (see Win32Registry.h for the rules).
//
// Store file, UTF-8 text, one record per line, fields separated by tabs:
//   FencewatchRegistry 1                                        (first line)
//   K <root> <key path>                                         a key
//   V <root> <key path> <value name> <type> <data as hex bytes> a value of that key
// <root> is HKCR, HKCU or HKLM. Texts escape '%', tab, line breaks and other control bytes
// as %XX. Keys are written before their values, parents before children (sorted paths).
#include "Win32Registry.h"

#include "Win32ErrorMapping.h"
#include "Win32Spawn.h"
#include "Win32Text.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Win32StandIn {
namespace {

// The first line every store file must match exactly; ParseStore rejects the file if it does not,
// and FormatStore writes it first.
constexpr const char* GRegistryHeader = "FencewatchRegistry 1";
// Stamped into every handle made by MakeHandle; ResolveKey refuses any pointer whose block does
// not start with this number, and RegCloseKey clears it before freeing.
constexpr std::uint32_t GRegistryKeyMagic = 0x52454759u;

// The integer value of each root is its index into GRegRootNames and its offset from 0x80000000 in
// ResolveKey, so all three must keep the same order.
enum class ERegRoot : int { ClassesRoot = 0, CurrentUser = 1, LocalMachine = 2, Count = 3 };
const char* const GRegRootNames[] = {"HKCR", "HKCU", "HKLM"};

// Data holds the value's raw bytes as given to RegSetValueExW; Type is stored but never checked
// against them.
struct FRegValue {
    std::u16string Name;
    DWORD Type = REG_NONE;
    std::string Data;
    // Answered by the system, never written to the file.
    bool bSystem = false;
};

// Keys are never nested in memory: each key, parents included, is its own entry in FRegKeyMap.
struct FRegKey {
    ERegRoot Root = ERegRoot::CurrentUser;
    // Components joined by '\', in the case they were created with.
    std::u16string Path;
    std::vector<FRegValue> Values;
    bool bSystem = false;
};

// Keys by root and folded path.
using FRegKeyMap = std::map<std::pair<int, std::u16string>, FRegKey>;

// The block an opened HKEY points at; the handle is owned by the caller until RegCloseKey deletes
// it. Access keeps the requested rights, and RegSetValueExW checks it for KEY_SET_VALUE.
struct FRegKeyHandle {
    std::uint32_t Magic = GRegistryKeyMagic;
    ERegRoot Root;
    std::u16string Path;
    REGSAM Access;
    bool b32BitView;
};

// Serialises threads of this process; the flock taken in FRegistryStore::Load serialises other
// processes.
std::mutex GRegistryMutex;

// ---- Where the store lives ----

std::string RegistryFolder() {
    // A non-empty override wins outright; an empty one is ignored as if unset.
    if (const char* Override = std::getenv("FENCEWATCH_REGISTRY_DIR")) {
        if (*Override) return Override;
    }
    std::string Config;
    // XDG_CONFIG_HOME counts only when it is an absolute path; otherwise the HOME, then
    // password-database fallbacks are tried.
    if (const char* XdgConfig = std::getenv("XDG_CONFIG_HOME"); XdgConfig && *XdgConfig == '/') {
        Config = XdgConfig;
    } else if (const char* Home = std::getenv("HOME"); Home && *Home) {
        Config = std::string(Home) + "/.config";
    } else if (const passwd* User = getpwuid(getuid()); User && User->pw_dir) {
        Config = std::string(User->pw_dir) + "/.config";
    } else {
        // An empty folder means no store: Load then skips the lock and the file, and Save fails.
        return std::string();
    }
    return Config + "/Fencewatch/Registry";
}

// Creates Folder and its parents; errno on failure.
bool MakeFolders(const std::string& Folder) {
    if (Folder.empty()) {
        errno = ENOENT;
        return false;
    }
    // Each prefix up to a slash is created in turn, ending with the whole path. Starting the
    // search at index 1 keeps a leading '/' from giving an empty prefix. For "/a/b" the prefixes
    // are "/a", then "/a/b".
    for (std::size_t Slash = Folder.find('/', 1);; Slash = Folder.find('/', Slash + 1)) {
        const std::string Part = Folder.substr(0, Slash);
        if (mkdir(Part.c_str(), 0700) != 0 && errno != EEXIST) return false;
        if (Slash == std::string::npos) break;
    }
    struct stat Info;
    // EEXIST was ignored above, so this check catches a final component that exists but is not a
    // folder.
    if (stat(Folder.c_str(), &Info) != 0) return false;
    if (!S_ISDIR(Info.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    return true;
}

// ---- Paths ----

std::vector<std::u16string> SplitKeyPath(const std::u16string& Path) {
    std::vector<std::u16string> Parts;
    std::u16string Part;
    // Empty components are dropped, so "\\A\\\\B\\" splits into {"A", "B"}, and an empty or
    // all-backslash path gives no parts at all.
    for (char16_t Char : Path) {
        if (Char == u'\\') {
            if (!Part.empty()) Parts.push_back(Part);
            Part.clear();
        } else {
            Part += Char;
        }
    }
    if (!Part.empty()) Parts.push_back(Part);
    return Parts;
}

// Joins only the first Count parts, which AddKey uses to build each ancestor path.
std::u16string JoinKeyPath(const std::vector<std::u16string>& Parts, std::size_t Count) {
    std::u16string Path;
    for (std::size_t Index = 0; Index < Count; ++Index) {
        if (Index) Path += u'\\';
        Path += Parts[Index];
    }
    return Path;
}

// The key path that a path seen through a view names.
std::u16string ApplyView(ERegRoot Root, const std::u16string& Path, bool b32BitView) {
    // Only HKLM\SOFTWARE is redirected. With the 32-bit view, "SOFTWARE\\App" becomes
    // "SOFTWARE\\WOW6432Node\\App". A path already naming WOW6432Node as its second part is left
    // alone, so redirecting twice has no further effect.
    if (!b32BitView || Root != ERegRoot::LocalMachine) return Path;
    std::vector<std::u16string> Parts = SplitKeyPath(Path);
    if (Parts.empty() || FoldCase(Parts[0]) != u"software") return Path;
    if (Parts.size() > 1 && FoldCase(Parts[1]) == u"wow6432node") return Path;
    Parts.insert(Parts.begin() + 1, u"WOW6432Node");
    return JoinKeyPath(Parts, Parts.size());
}

std::pair<int, std::u16string> KeyId(ERegRoot Root, const std::u16string& Path) {
    // The map key: the root number and the path with empty components removed and case folded.
    // "Software\\App" and "\\SOFTWARE\\\\app" give the same id.
    return {int(Root), FoldCase(JoinKeyPath(SplitKeyPath(Path), SplitKeyPath(Path).size()))};
}

// Adds the key and its missing parents; returns the key.
FRegKey& AddKey(FRegKeyMap& Keys, ERegRoot Root, const std::u16string& Path, bool bSystem) {
    const std::vector<std::u16string> Parts = SplitKeyPath(Path);
    FRegKey* Key = nullptr;
    // Walks from the top ancestor down: for "A\\B" it adds "A", then "A\\B", keeping each one's
    // spelling as first created. A system key becomes a stored key once a non-system add touches
    // it, but a system add never turns a stored key into a system one.
    for (std::size_t Count = 1; Count <= Parts.size(); ++Count) {
        const std::u16string Sub = JoinKeyPath(Parts, Count);
        auto [It, bAdded] = Keys.try_emplace(KeyId(Root, Sub));
        if (bAdded) {
            It->second.Root = Root;
            It->second.Path = Sub;
            It->second.bSystem = bSystem;
        } else if (!bSystem) {
            It->second.bSystem = false;
        }
        Key = &It->second;
    }
    // An empty path adds nothing, and the caller gets a shared static key that is in no map.
    static FRegKey NoKey;
    return Key ? *Key : NoKey;
}

// A linear search matching names without regard to case; the empty name is the key's default
// value.
FRegValue* FindValue(FRegKey& Key, const std::u16string& Name) {
    const std::u16string Folded = FoldCase(Name);
    for (FRegValue& Value : Key.Values) {
        if (FoldCase(Value.Name) == Folded) return &Value;
    }
    return nullptr;
}

// ---- The file ----

std::string EscapeField(const std::u16string& Text) {
    // Escaping works on UTF-8 bytes. A tab (0x09) becomes "%09" and '%' becomes "%25"; backslashes
    // and non-ASCII bytes pass through unchanged.
    static const char Hex[] = "0123456789ABCDEF";
    std::string Result;
    for (char Byte : Utf8FromWide(Text.c_str(), Text.size())) {
        const unsigned char Code = static_cast<unsigned char>(Byte);
        if (Code < 0x20 || Code == 0x7F || Code == '%') {
            Result += '%';
            Result += Hex[Code >> 4];
            Result += Hex[Code & 15];
        } else {
            Result += Byte;
        }
    }
    return Result;
}

int HexValue(char Char) {
    if (Char >= '0' && Char <= '9') return Char - '0';
    if (Char >= 'A' && Char <= 'F') return Char - 'A' + 10;
    if (Char >= 'a' && Char <= 'f') return Char - 'a' + 10;
    return -1;
}

bool UnescapeField(const std::string& Field, std::u16string& Out) {
    std::string Bytes;
    for (std::size_t Index = 0; Index < Field.size(); ++Index) {
        if (Field[Index] != '%') {
            Bytes += Field[Index];
            continue;
        }
        // A '%' needs two more characters after it: "%4" at the end of a field fails, while "%41"
        // is read as one byte.
        if (Index + 2 >= Field.size()) return false;
        const int High = HexValue(Field[Index + 1]);
        const int Low = HexValue(Field[Index + 2]);
        if (High < 0 || Low < 0) return false;
        Bytes += char(High * 16 + Low);
        Index += 2;
    }
    Out = WideFromUtf8(Bytes);
    return true;
}

bool DecodeHex(const std::string& Text, std::string& Out) {
    // Two hex digits per byte, so an odd-length field fails; an empty field gives empty data.
    if (Text.size() % 2) return false;
    Out.clear();
    for (std::size_t Index = 0; Index < Text.size(); Index += 2) {
        const int High = HexValue(Text[Index]);
        const int Low = HexValue(Text[Index + 1]);
        if (High < 0 || Low < 0) return false;
        Out += char(High * 16 + Low);
    }
    return true;
}

// Root names must match exactly, in upper case.
bool ParseRoot(const std::string& Name, ERegRoot& Out) {
    for (int Index = 0; Index < int(ERegRoot::Count); ++Index) {
        if (Name == GRegRootNames[Index]) {
            Out = ERegRoot(Index);
            return true;
        }
    }
    return false;
}

// A trailing tab yields a final empty field, so "K\tHKCU\tA\t" has four fields and is rejected as
// a key line.
std::vector<std::string> SplitTabs(const std::string& Line) {
    std::vector<std::string> Fields;
    std::size_t Start = 0;
    for (;;) {
        const std::size_t Tab = Line.find('\t', Start);
        Fields.push_back(Line.substr(Start, Tab == std::string::npos ? std::string::npos : Tab - Start));
        if (Tab == std::string::npos) return Fields;
        Start = Tab + 1;
    }
}

// Parses the store text; false with the number of the first bad line.
bool ParseStore(const std::string& Text, FRegKeyMap& Keys, int& BadLine) {
    std::size_t Start = 0;
    int LineNumber = 0;
    // Records are applied in file order, so a later value with the same name replaces an earlier
    // one, and a V line whose K line is missing still creates the key and its parents.
    while (Start < Text.size()) {
        std::size_t End = Text.find('\n', Start);
        if (End == std::string::npos) {
            // Every record ends with a line break; a missing one is a cut-off file.
            BadLine = LineNumber + 1;
            return false;
        }
        const std::string Line = Text.substr(Start, End - Start);
        Start = End + 1;
        ++LineNumber;
        // BadLine is set before each check so that any early return reports this line.
        BadLine = LineNumber;
        if (LineNumber == 1) {
            if (Line != GRegistryHeader) return false;
            continue;
        }
        const std::vector<std::string> Fields = SplitTabs(Line);
        ERegRoot Root;
        std::u16string Path;
        if (Fields.size() < 3 || !ParseRoot(Fields[1], Root) || !UnescapeField(Fields[2], Path)) return false;
        // A key line must have exactly three fields, and a value line exactly six: marker, root,
        // path, name, decimal type and hex data.
        if (Fields[0] == "K" && Fields.size() == 3) {
            AddKey(Keys, Root, Path, false);
        } else if (Fields[0] == "V" && Fields.size() == 6) {
            FRegValue Value;
            char* TypeEnd = nullptr;
            // The type is written in decimal by FormatStore; an empty field, trailing characters,
            // or a number above 32 bits rejects the line.
            const unsigned long Type = std::strtoul(Fields[4].c_str(), &TypeEnd, 10);
            if (Fields[4].empty() || *TypeEnd || Type > 0xFFFFFFFFul || !UnescapeField(Fields[3], Value.Name) ||
                !DecodeHex(Fields[5], Value.Data)) {
                return false;
            }
            Value.Type = DWORD(Type);
            FRegKey& Key = AddKey(Keys, Root, Path, false);
            if (FRegValue* Existing = FindValue(Key, Value.Name)) *Existing = Value;
            else Key.Values.push_back(Value);
        } else {
            return false;
        }
    }
    if (LineNumber == 0) {
        // An empty file: a store whose first write never finished cannot exist (writes replace
        // the file whole), so this is damage too.
        BadLine = 1;
        return false;
    }
    return true;
}

std::string FormatStore(const FRegKeyMap& Keys) {
    static const char Hex[] = "0123456789ABCDEF";
    // Keys come out in map order, sorted by root and folded path, so a parent's path, being a
    // prefix of its child's, always comes before it.
    std::string Text = std::string(GRegistryHeader) + "\n";
    for (const auto& [Id, Key] : Keys) {
        const std::string Prefix = std::string(GRegRootNames[int(Key.Root)]) + "\t" + EscapeField(Key.Path);
        // System keys get no K line, but any stored values they hold are still written; their V
        // lines recreate the key on the next read.
        if (!Key.bSystem) Text += "K\t" + Prefix + "\n";
        for (const FRegValue& Value : Key.Values) {
            if (Value.bSystem) continue;
            Text += "V\t" + Prefix + "\t" + EscapeField(Value.Name) + "\t" + std::to_string(Value.Type) + "\t";
            for (char Byte : Value.Data) {
                Text += Hex[static_cast<unsigned char>(Byte) >> 4];
                Text += Hex[static_cast<unsigned char>(Byte) & 15];
            }
            Text += "\n";
        }
    }
    return Text;
}

std::string WideBytes(const std::u16string& Text) {
    // REG_SZ data as UTF-16 code units including the terminating zero: "ab" becomes 6 bytes.
    std::string Bytes(reinterpret_cast<const char*>(Text.c_str()), (Text.size() + 1) * sizeof(char16_t));
    return Bytes;
}

// The values the system answers itself (see the header).
void AddSystemValues(FRegKeyMap& Keys) {
    // A value already present, such as one read from the store file, is kept; these are added
    // after ReadFile, so stored values take precedence.
    auto AddSystemValue = [&Keys](ERegRoot Root, const std::u16string& Path, const std::u16string& Name, const std::u16string& Text) {
        FRegKey& Key = AddKey(Keys, Root, Path, true);
        if (FindValue(Key, Name)) return;
        FRegValue Value;
        Value.Name = Name;
        Value.Type = REG_SZ;
        Value.Data = WideBytes(Text);
        Value.bSystem = true;
        Key.Values.push_back(Value);
    };

    // The first file giving a usable ID wins; the loop stops after it.
    for (const char* IdFile : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        FILE* File = std::fopen(IdFile, "re");
        if (!File) continue;
        char Id[64] = {};
        const bool bRead = std::fgets(Id, sizeof(Id), File) != nullptr;
        std::fclose(File);
        if (!bRead) continue;
        std::string Digits;
        // Takes the leading run of hex digits in lower case, stopping at the newline. Only exactly
        // 32 digits are used, split 8-4-4-4-12 as a GUID string.
        for (const char* Char = Id; *Char && HexValue(*Char) >= 0; ++Char) Digits += char(std::tolower(static_cast<unsigned char>(*Char)));
        if (Digits.size() != 32) continue;
        const std::string Guid = Digits.substr(0, 8) + "-" + Digits.substr(8, 4) + "-" + Digits.substr(12, 4) + "-" +
                                 Digits.substr(16, 4) + "-" + Digits.substr(20);
        AddSystemValue(ERegRoot::LocalMachine, u"SOFTWARE\\Microsoft\\Cryptography", u"MachineGuid", WideFromUtf8(Guid));
        // The same value is placed under WOW6432Node so the 32-bit view of HKLM finds it too.
        AddSystemValue(ERegRoot::LocalMachine, u"SOFTWARE\\WOW6432Node\\Microsoft\\Cryptography", u"MachineGuid", WideFromUtf8(Guid));
        break;
    }

    // An empty result means the program was not found, and no http handler is added.
    const std::string Opener = FindProgram("xdg-open", {});
    if (!Opener.empty()) {
        // The key's default value (empty name) holds the quoted program followed by a quoted "%1"
        // argument.
        AddSystemValue(ERegRoot::ClassesRoot, u"http\\shell\\open\\command", u"", WideFromUtf8("\"" + Opener + "\" \"%1\""));
    }
}

// The store of one operation: the file's keys and the lock that keeps other processes out
// until it is done. Everything happens under GRegistryMutex as well.
class FRegistryStore {
public:
    // The folder is read from the environment once per store, that is once per operation.
    FRegistryStore() : Folder(RegistryFolder()) {}
    ~FRegistryStore() {
        // Closing the descriptor releases the flock taken in Load.
        if (LockFile >= 0) close(LockFile);
    }

    // Reads the store. Missing folder or file: an empty store. An operation that will write
    // makes the folder first, so that it holds the lock from its read to its write.
    void Load(bool bForWriting) {
        Keys.clear();
        // A failure here is not reported; the lock open below then fails, and Save reports the
        // error itself.
        if (bForWriting) MakeFolders(Folder);
        if (!Folder.empty()) {
            const std::string LockPath = Folder + "/Registry.lock";
            // O_CREAT makes the lock file if the folder exists; a read-only operation on a missing
            // folder gets no lock and reads nothing.
            LockFile = open(LockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            if (LockFile >= 0) {
                // A call interrupted by a signal is retried; any other failure leaves the file
                // open but unlocked.
                while (flock(LockFile, LOCK_EX) != 0 && errno == EINTR) {
                }
            }
            ReadFile();
        }
        // Runs even without a folder, so the system values can be read with no store at all.
        AddSystemValues(Keys);
    }

    // Writes the store: temporary file, then rename over the old one. Windows code on failure.
    LSTATUS Save() {
        // Made again here in case Load ran without writing or the folder was removed in between.
        if (!MakeFolders(Folder)) return LSTATUS(ErrorFromErrno(errno));
        // Without the lock another process may be writing too: one of the two would be lost.
        if (LockFile < 0) return ERROR_ACCESS_DENIED;
        const std::string Text = FormatStore(Keys);
        // The process ID in the name keeps temporary files of different processes apart; threads
        // of one process are kept apart by GRegistryMutex.
        const std::string Temporary = StorePath() + ".tmp." + std::to_string(getpid());
        const int File = open(Temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (File < 0) return LSTATUS(ErrorFromErrno(errno));
        std::size_t Written = 0;
        while (Written < Text.size()) {
            const ssize_t Count = write(File, Text.data() + Written, Text.size() - Written);
            if (Count < 0 && errno == EINTR) continue;
            if (Count <= 0) {
                const int Error = errno;
                close(File);
                unlink(Temporary.c_str());
                return LSTATUS(ErrorFromErrno(Error));
            }
            Written += std::size_t(Count);
        }
        // The data must be on disk before the name points at it, or a crash could leave an
        // empty store behind.
        if (fsync(File) != 0 || close(File) != 0 || rename(Temporary.c_str(), StorePath().c_str()) != 0) {
            const int Error = errno;
            unlink(Temporary.c_str());
            return LSTATUS(ErrorFromErrno(Error));
        }
        return ERROR_SUCCESS;
    }

    FRegKey* Find(ERegRoot Root, const std::u16string& Path) {
        auto It = Keys.find(KeyId(Root, Path));
        return It == Keys.end() ? nullptr : &It->second;
    }
    // An empty path is a root, which always exists. System keys count as existing as well, since
    // Find sees them.
    bool Exists(ERegRoot Root, const std::u16string& Path) { return SplitKeyPath(Path).empty() || Find(Root, Path); }

    FRegKeyMap Keys;

private:
    std::string StorePath() const { return Folder + "/Registry.txt"; }

    void ReadFile() {
        const std::string Path = StorePath();
        const int File = open(Path.c_str(), O_RDONLY | O_CLOEXEC);
        // A missing or unreadable file leaves Keys empty, which gives an empty store.
        if (File < 0) return;
        std::string Text;
        char Buffer[65536];
        for (;;) {
            const ssize_t Count = read(File, Buffer, sizeof(Buffer));
            if (Count < 0 && errno == EINTR) continue;
            if (Count <= 0) break;
            Text.append(Buffer, std::size_t(Count));
        }
        close(File);
        int BadLine = 0;
        if (ParseStore(Text, Keys, BadLine)) return;
        // Keys from lines parsed before the bad one are discarded too, so no partial store is
        // used.
        Keys.clear();
        const std::string Kept = Path + ".corrupt";
        const bool bKept = rename(Path.c_str(), Kept.c_str()) == 0;
        std::fprintf(stderr,
                     "Win32 stand-in: the registry store %s is damaged (line %d); %s and an empty store takes its place.\n",
                     Path.c_str(), BadLine, bKept ? ("it was moved to " + Kept).c_str() : "it could not be moved aside");
    }

    std::string Folder;
    int LockFile = -1;
};

bool ResolveKey(HKEY Key, ERegRoot& Root, std::u16string& Path, bool& b32BitView) {
    const ULONG_PTR Value = reinterpret_cast<ULONG_PTR>(Key);
    // The predefined roots are the numbers 0x80000000 to 0x80000002 in ERegRoot order: HKCR, HKCU,
    // HKLM. They name the root itself, with an empty path and the default view.
    if (Value >= 0x80000000u && Value < 0x80000000u + ULONG_PTR(ERegRoot::Count)) {
        Root = ERegRoot(Value - 0x80000000u);
        Path.clear();
        b32BitView = false;
        return true;
    }
    // Null and misaligned values are refused before the block is read for its mark.
    if (!Key || (Value & 7) != 0) return false;
    const FRegKeyHandle* Handle = reinterpret_cast<const FRegKeyHandle*>(Key);
    if (Handle->Magic != GRegistryKeyMagic) return false;
    Root = Handle->Root;
    Path = Handle->Path;
    b32BitView = Handle->b32BitView;
    return true;
}

// The key that SubKey below Key names, through the view of Desired.
bool TargetKey(HKEY Key, LPCWSTR SubKey, REGSAM Desired, ERegRoot& Root, std::u16string& Path, bool& b32BitView) {
    if (!ResolveKey(Key, Root, Path, b32BitView)) return false;
    // KEY_WOW64_64KEY is tested last, so it wins when both flags are given; with neither, the view
    // of the parent handle carries over.
    if (Desired & KEY_WOW64_32KEY) b32BitView = true;
    if (Desired & KEY_WOW64_64KEY) b32BitView = false;
    if (SubKey && *SubKey) {
        if (!Path.empty()) Path += u'\\';
        Path += SubKey;
    }
    // Normalises the combined path, dropping empty components, before the view is applied. A
    // handle therefore always stores the redirected, normalised path.
    Path = ApplyView(Root, JoinKeyPath(SplitKeyPath(Path), SplitKeyPath(Path).size()), b32BitView);
    return true;
}

HKEY MakeHandle(ERegRoot Root, const std::u16string& Path, REGSAM Desired, bool b32BitView) {
    return reinterpret_cast<HKEY>(new FRegKeyHandle{GRegistryKeyMagic, Root, Path, Desired, b32BitView});
}

} // namespace
} // namespace Win32StandIn

using namespace Win32StandIn;

// Options is ignored. The store is only read, so opening never creates the folder or the file.
LSTATUS RegOpenKeyExW(HKEY Key, LPCWSTR SubKey, DWORD Options, REGSAM Desired, PHKEY Result) {
    if (!Result) return ERROR_INVALID_PARAMETER;
    *Result = nullptr;
    ERegRoot Root;
    std::u16string Path;
    bool b32BitView;
    if (!TargetKey(Key, SubKey, Desired, Root, Path, b32BitView)) return ERROR_INVALID_HANDLE;
    std::lock_guard<std::mutex> Lock(GRegistryMutex);
    FRegistryStore Store;
    Store.Load(false);
    if (!Store.Exists(Root, Path)) return ERROR_FILE_NOT_FOUND;
    *Result = MakeHandle(Root, Path, Desired, b32BitView);
    return ERROR_SUCCESS;
}

LSTATUS RegCreateKeyExW(HKEY Key, LPCWSTR SubKey, DWORD, LPWSTR Class, DWORD Options, REGSAM Desired,
                        SECURITY_ATTRIBUTES* SecurityAttributes, PHKEY Result, LPDWORD Disposition) {
    // Only non-volatile keys with no class and no security attributes are accepted.
    if (!Result || Class || SecurityAttributes || Options != REG_OPTION_NON_VOLATILE) return ERROR_INVALID_PARAMETER;
    *Result = nullptr;
    ERegRoot Root;
    std::u16string Path;
    bool b32BitView;
    if (!TargetKey(Key, SubKey, Desired, Root, Path, b32BitView)) return ERROR_INVALID_HANDLE;
    std::lock_guard<std::mutex> Lock(GRegistryMutex);
    FRegistryStore Store;
    Store.Load(true);
    const FRegKey* Existing = Store.Find(Root, Path);
    // A system key counts as missing here, so creating it writes it to the store; Disposition
    // still reports it as existing.
    const bool bExists = SplitKeyPath(Path).empty() || (Existing && !Existing->bSystem);
    if (!bExists) {
        AddKey(Store.Keys, Root, Path, false);
        // If saving fails, no handle is made and *Result stays null.
        if (const LSTATUS Saved = Store.Save(); Saved != ERROR_SUCCESS) return Saved;
    }
    if (Disposition) *Disposition = (bExists || Existing) ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
    *Result = MakeHandle(Root, Path, Desired, b32BitView);
    return ERROR_SUCCESS;
}

LSTATUS RegSetValueExW(HKEY Key, LPCWSTR ValueName, DWORD, DWORD Type, const BYTE* Data, DWORD Size) {
    ERegRoot Root;
    std::u16string Path;
    bool b32BitView;
    if (!ResolveKey(Key, Root, Path, b32BitView)) return ERROR_INVALID_HANDLE;
    // Checked before the cast below, because a predefined root handle is a bare number, not a
    // FRegKeyHandle.
    if (SplitKeyPath(Path).empty()) return ERROR_ACCESS_DENIED; // the roots hold no values
    const FRegKeyHandle* Handle = reinterpret_cast<const FRegKeyHandle*>(Key);
    if ((Handle->Access & KEY_SET_VALUE) == 0) return ERROR_ACCESS_DENIED;
    if (Size && !Data) return ERROR_INVALID_PARAMETER;
    std::lock_guard<std::mutex> Lock(GRegistryMutex);
    FRegistryStore Store;
    Store.Load(true);
    // The key must exist, either stored or system. AddKey then clears a system key's flag so that
    // FormatStore writes it with its new value.
    if (!Store.Find(Root, Path)) return ERROR_BADKEY;
    FRegKey& Target = AddKey(Store.Keys, Root, Path, false);
    FRegValue Value;
    Value.Name = ValueName ? std::u16string(ValueName) : std::u16string();
    Value.Type = Type;
    // With Size zero, Data may be null and the value gets empty data; the bytes are stored
    // unchanged, whatever the type.
    Value.Data.assign(reinterpret_cast<const char*>(Data), Size);
    if (FRegValue* Existing = FindValue(Target, Value.Name)) *Existing = Value;
    else Target.Values.push_back(Value);
    return Store.Save();
}

LSTATUS RegQueryValueExW(HKEY Key, LPCWSTR ValueName, LPDWORD Reserved, LPDWORD Type, BYTE* Data, LPDWORD Size) {
    if (Reserved || (Data && !Size)) return ERROR_INVALID_PARAMETER;
    ERegRoot Root;
    std::u16string Path;
    bool b32BitView;
    if (!ResolveKey(Key, Root, Path, b32BitView)) return ERROR_INVALID_HANDLE;
    std::lock_guard<std::mutex> Lock(GRegistryMutex);
    FRegistryStore Store;
    Store.Load(false);
    // No key is ever stored under an empty path, so querying a predefined root handle directly
    // gives ERROR_BADKEY.
    FRegKey* Target = Store.Find(Root, Path);
    if (!Target) return ERROR_BADKEY;
    const FRegValue* Value = FindValue(*Target, ValueName ? std::u16string(ValueName) : std::u16string());
    if (!Value) return ERROR_FILE_NOT_FOUND;
    if (Type) *Type = Value->Type;
    const DWORD Needed = DWORD(Value->Data.size());
    // With Data null, only the type and the needed size are reported. When the buffer is too
    // small, nothing is copied and *Size is set to the needed length.
    if (Data) {
        if (*Size < Needed) {
            *Size = Needed;
            return ERROR_MORE_DATA;
        }
        std::memcpy(Data, Value->Data.data(), Needed);
    }
    if (Size) *Size = Needed;
    return ERROR_SUCCESS;
}

namespace Win32StandIn {
bool CloseDeviceKey(HKEY Key);
}

LSTATUS RegCloseKey(HKEY Key) {
    if (Win32StandIn::CloseDeviceKey(Key)) return ERROR_SUCCESS;
    const ULONG_PTR Value = reinterpret_cast<ULONG_PTR>(Key);
    // The predefined roots were never allocated, so closing them does nothing.
    if (Value >= 0x80000000u && Value < 0x80000000u + ULONG_PTR(ERegRoot::Count)) return ERROR_SUCCESS;
    ERegRoot Root;
    std::u16string Path;
    bool b32BitView;
    if (!ResolveKey(Key, Root, Path, b32BitView)) return ERROR_INVALID_HANDLE;
    FRegKeyHandle* Handle = reinterpret_cast<FRegKeyHandle*>(Key);
    // The mark is zeroed first, so the freed block no longer carries it.
    Handle->Magic = 0;
    delete Handle;
    return ERROR_SUCCESS;
}
