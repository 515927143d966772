/*
 * Converts between long package names such as "/Game/Maps/Level" and files on disk, and checks and
 * splits such names. A table built on first use holds ordered pairs of a root and a content folder
 * in both directions. AddMountPoint puts new pairs in front of the built-in ones, so that mounted
 * roots are matched first. Validation, name-to-file and file-to-name conversion, and the disk
 * search all read that one table. The string helpers for short names, paths and object paths, and
 * the startup package list read from config, work on their own.
 */
#include "Misc/PackageName.h"

#include "Containers/Map.h"
#include "HAL/FileManager.h"
#include "Internationalization/Text.h"
#include "Logging/LogMacros.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/CoreGlobals.h"
#include "Misc/Guid.h"
#include "Misc/Paths.h"
#include "UObject/NameTypes.h"

DEFINE_LOG_CATEGORY_STATIC(LogPackageName, Log, All);

namespace PackageNameDetail {

// The characters a long package name may not hold, in the order a reason lists them.
constexpr const TCHAR* InvalidLongPackageCharacters = TEXT("\\:*?\"<>|' ,.&!\n\r\t@#");
// CheckLongPackageName rejects names shorter than this.
constexpr int32 MinLongPackageNameLength = 4;

// One root, such as "/Game/", paired with the folder that holds its files.
struct FRootPair {
    FString RootPath;
    FString ContentPath;
};

class FPackageRootTable {
public:
    FString ConfigRoot = TEXT("/Config/");
    FString EngineRoot = TEXT("/Engine/");
    FString GameRoot = TEXT("/Game/");
    FString ScriptRoot = TEXT("/Script/");
    FString TempRoot = TEXT("/Temp/");
    // Roots added by AddMountPoint, in the order they were added; they are listed as valid roots.
    TArray<FString> MountedRoots;
    // Names to files: the first pair whose root begins the name wins.
    TArray<FRootPair> RootToContentPath;
    // Files to names: the first pair whose folder begins the file wins.
    TArray<FRootPair> ContentPathToRoot;

    // The order of adding matters, because lookups take the first pair that matches. /Engine/
    // names therefore map to the content folder rather than the shaders folder, and /Game/ names
    // map to the game's folder ahead of the rebased one. Only the file-to-name table accepts the
    // short "../../" folders, and /Config/ maps to the rebased folder for names but accepts the
    // game config folder for files. A slash is added before "Shaders/" when EngineDir lacks one.
    FPackageRootTable() {
        const FString EngineContentPath = FPaths::EngineDir() + TEXT("Content/");
        const FString ShortContentPath = TEXT("../../Content/");
        FString EngineShadersPath = FPaths::EngineDir();
        if (!EngineShadersPath.EndsWith(TEXT("/")) && !EngineShadersPath.EndsWith(TEXT("\\"))) {
            EngineShadersPath += TEXT("/");
        }
        EngineShadersPath += TEXT("Shaders/");
        const FString ShortShadersPath = TEXT("../../Shaders/");
        const FString GameContentPath = FPaths::GameDir() + TEXT("Content/");
        const FString GameConfigPath = FPaths::GameDir() + TEXT("Config/");
        const FString GameScriptPath = FPaths::GameDir() + TEXT("Script/");
        const FString GameSavedPath = FPaths::GameSavedDir();
        const FString RebasedGameDir = FString::Printf(TEXT("../../../%s/"), GGameName);
        const FString RebasedContentPath = RebasedGameDir + TEXT("Content/");
        const FString RebasedConfigPath = RebasedGameDir + TEXT("Config/");
        const FString RebasedScriptPath = RebasedGameDir + TEXT("Script/");
        const FString RebasedSavedPath = RebasedGameDir + TEXT("Saved/");

        RootToContentPath.Add({EngineRoot, EngineContentPath});
        RootToContentPath.Add({EngineRoot, EngineShadersPath});
        RootToContentPath.Add({GameRoot, GameContentPath});
        RootToContentPath.Add({ScriptRoot, GameScriptPath});
        RootToContentPath.Add({TempRoot, GameSavedPath});
        RootToContentPath.Add({GameRoot, RebasedContentPath});
        RootToContentPath.Add({ScriptRoot, RebasedScriptPath});
        RootToContentPath.Add({TempRoot, RebasedSavedPath});
        RootToContentPath.Add({ConfigRoot, RebasedConfigPath});

        ContentPathToRoot.Add({EngineRoot, EngineContentPath});
        ContentPathToRoot.Add({GameRoot, ShortContentPath});
        ContentPathToRoot.Add({EngineRoot, EngineShadersPath});
        ContentPathToRoot.Add({EngineRoot, ShortShadersPath});
        ContentPathToRoot.Add({GameRoot, GameContentPath});
        ContentPathToRoot.Add({ScriptRoot, GameScriptPath});
        ContentPathToRoot.Add({TempRoot, GameSavedPath});
        ContentPathToRoot.Add({GameRoot, RebasedContentPath});
        ContentPathToRoot.Add({ScriptRoot, RebasedScriptPath});
        ContentPathToRoot.Add({TempRoot, RebasedSavedPath});
        ContentPathToRoot.Add({ConfigRoot, GameConfigPath});
    }

    // Built on the first call and kept until the program ends; AddMountPoint changes this same
    // object.
    static FPackageRootTable& Get() {
        static FPackageRootTable Table;
        return Table;
    }

    // Appends to OutRoots without clearing it, in the order Engine, Game, mounted roots, then the
    // read-only roots if asked.
    void GetValidRoots(TArray<FString>& OutRoots, bool bIncludeReadOnlyRoots) const {
        OutRoots.Add(EngineRoot);
        OutRoots.Add(GameRoot);
        for (const FString& Root : MountedRoots) OutRoots.Add(Root);
        if (bIncludeReadOnlyRoots) {
            OutRoots.Add(ConfigRoot);
            OutRoots.Add(ScriptRoot);
            OutRoots.Add(TempRoot);
        }
    }
};

// "." , "\\" and ":" mark a conversion that did not come out as a long name.
FString FindNonNameCharacters(const FString& Text) {
    // Each of the three characters is listed at most once, in the order dot, backslash, colon.
    FString Found;
    for (const TCHAR* Char : {TEXT("."), TEXT("\\"), TEXT(":")}) {
        if (Text.Contains(Char, ESearchCase::CaseSensitive)) Found += Char;
    }
    return Found;
}

// Files to names: separators unified, made relative to the executable unless it already starts
// with a root, extension cut, and the first content folder that begins it replaced by its root.
FString ConvertToLongName(const FString& InFilename) {
    FPackageRootTable& Table = FPackageRootTable::Get();
    // Backslashes are turned to slashes first, so that the root test below can match.
    FString Result = InFilename.Replace(TEXT("\\"), TEXT("/"), ESearchCase::CaseSensitive);

    bool bStartsWithRoot = false;
    for (const FRootPair& Pair : Table.RootToContentPath) {
        if (Result.StartsWith(Pair.RootPath, ESearchCase::IgnoreCase)) {
            bStartsWithRoot = true;
            break;
        }
    }
    // Names that already begin with a root are kept. Anything else is passed to the file manager
    // to be made relative.
    if (!bStartsWithRoot) Result = GetFileManager().ConvertToRelativePath(*Result);

    int32 LastSlash = INDEX_NONE;
    Result.FindLastChar(TEXT('/'), LastSlash);
    int32 LastBackslash = INDEX_NONE;
    Result.FindLastChar(TEXT('\\'), LastBackslash);
    const int32 NameStart = (LastSlash > LastBackslash ? LastSlash : LastBackslash) + 1;
    // The dot is searched for only after the last separator, so the dots of "../" folders survive
    // and only the extension is cut.
    const int32 Dot = Result.Find(TEXT("."), ESearchCase::CaseSensitive, ESearchDir::FromStart, NameStart);
    if (Dot != INDEX_NONE) Result = Result.Left(Dot);
    // A second pass catches backslashes the relative conversion may bring back.
    Result.ReplaceInline(TEXT("\\"), TEXT("/"), ESearchCase::CaseSensitive);

    for (const FRootPair& Pair : Table.ContentPathToRoot) {
        if (Result.StartsWith(Pair.ContentPath, ESearchCase::IgnoreCase)) {
            // For example, if "../../Content/" is the first folder that begins
            // "../../Content/Maps/Level", the result is "/Game/Maps/Level".
            return Pair.RootPath + Result.Mid(Pair.ContentPath.Len());
        }
    }
    // An unmatched relative path such as "../x/y" still holds a dot, which makes
    // TryFilenameToLongPackageName fail on it.
    return Result;
}

FText CoreText(const TCHAR* Key, const TCHAR* Source) {
    // Text in the "Core" namespace with the given key and source string.
    return FText(FString(Source), FString(TEXT("Core")), FString(Key), 0);
}

} // namespace PackageNameDetail

using namespace PackageNameDetail;

FPackageName::FOnContentPathMounted& FPackageName::OnContentPathMounted() {
    // The event is created on first use and shared by every caller.
    static FOnContentPathMounted Event;
    return Event;
}

void FPackageName::EnsureRootTableCreated() { FPackageRootTable::Get(); }

// The content path is made relative and given a trailing slash. The new pair is inserted at index
// 0 of both tables, so it wins over every earlier pair, including earlier mounts of the same root.
// Mounting a root twice lists it twice in MountedRoots. Listeners receive the content path as it
// was passed in, not the relative form.
void FPackageName::AddMountPoint(const FString& RootPath, const FString& ContentPath) {
    FPackageRootTable& Table = FPackageRootTable::Get();
    FString RelativeContentPath = GetFileManager().ConvertToRelativePath(*ContentPath);
    if (!RelativeContentPath.EndsWith(TEXT("/"))) RelativeContentPath += TEXT("/");
    Table.RootToContentPath.Insert(FRootPair{RootPath, RelativeContentPath}, 0);
    Table.ContentPathToRoot.Insert(FRootPair{RootPath, RelativeContentPath}, 0);
    Table.MountedRoots.Add(RootPath);
    OnContentPathMounted().Broadcast(RootPath, ContentPath);
}

void FPackageName::GetRootPaths(TArray<FString>& OutRoots, bool bIncludeReadOnlyRoots) {
    FPackageRootTable::Get().GetValidRoots(OutRoots, bIncludeReadOnlyRoots);
}

bool FPackageName::FindIllegalCharacters(const FString& Name, FText* OutReason) {
    FString Found;
    // Each invalid character counts once, in the table's order. For example, "My Level.v2" yields
    // " ." with the space before the dot.
    for (const TCHAR* Char = InvalidLongPackageCharacters; *Char; ++Char) {
        int32 Position = INDEX_NONE;
        if (Name.FindChar(*Char, Position)) Found.AppendChar(*Char);
    }
    if (Found.IsEmpty()) return false;
    if (OutReason) {
        FTextNamedArgs Args;
        Args.Add(FString(TEXT("IllegalNameCharacters")), FText::FromString(Found));
        *OutReason = FText::Format(CoreText(TEXT("NameContainsInvalidCharacters"),
                                            TEXT("Name may not contain the following characters: {IllegalNameCharacters}")),
                                   Args);
    }
    return true;
}

// The checks run in order: length, leading slash, trailing slash, characters, then root. The first
// failure sets the reason and returns.
bool FPackageName::CheckLongPackageName(const FString& Name, bool bIncludeReadOnlyRoots, FText* OutReason) {
    if (Name.Len() < MinLongPackageNameLength) {
        if (OutReason) {
            *OutReason = FText::Format(CoreText(TEXT("LongPackageNames_PathTooShort"),
                                                TEXT("Path should be no less than {0} characters long.")),
                                       FText::AsNumber(MinLongPackageNameLength));
        }
        return false;
    }
    if (Name[0] != TEXT('/')) {
        if (OutReason) {
            *OutReason = CoreText(TEXT("LongPackageNames_PathWithNoStartingSlash"), TEXT("Path should start with a '/'"));
        }
        return false;
    }
    // The length check above guarantees at least four characters, so the last index is valid.
    if (Name[Name.Len() - 1] == TEXT('/')) {
        if (OutReason) {
            *OutReason = CoreText(TEXT("LongPackageNames_PathWithTrailingSlash"), TEXT("Path may not end with a '/'"));
        }
        return false;
    }
    if (FindIllegalCharacters(Name, OutReason)) return false;

    TArray<FString> Roots;
    FPackageRootTable::Get().GetValidRoots(Roots, bIncludeReadOnlyRoots);
    for (const FString& Root : Roots) {
        // Roots are compared ignoring case and all end with "/", so "/game/X" passes but "/Game"
        // alone does not.
        if (Name.StartsWith(Root, ESearchCase::IgnoreCase)) return true;
    }
    if (OutReason) {
        if (Roots.Num() == 0) {
            *OutReason = CoreText(TEXT("LongPackageNames_NoValidRoots"), TEXT("No valid roots exist!"));
        } else {
            FString RootList;
            if (Roots.Num() == 1) {
                RootList = FString::Printf(TEXT("'%s'"), *Roots[0]);
            } else {
                // With three roots the list reads "'/Engine/', '/Game/', or '/Foo/'".
                for (int32 Index = 0; Index < Roots.Num() - 1; ++Index) {
                    RootList += FString::Printf(TEXT("'%s', "), *Roots[Index]);
                }
                RootList += FString::Printf(TEXT("or '%s'"), *Roots.Last());
            }
            *OutReason = FText::Format(CoreText(TEXT("LongPackageNames_InvalidRoot"),
                                                TEXT("Path does not start with a valid root. Path must begin with: {0}")),
                                       FText::FromString(RootList));
        }
    }
    return false;
}

// Uses the first pair whose root begins the name and appends Extension. For example,
// "/Game/Maps/Level" with ".umap" becomes the game's Content folder plus "Maps/Level.umap", unless
// a mount of "/Game/" was added later. An unmatched name is logged and returned unchanged, without
// the extension.
FString FPackageName::LongPackageNameToFilename(const FString& LongName, const FString& Extension) {
    for (const FRootPair& Pair : FPackageRootTable::Get().RootToContentPath) {
        if (LongName.StartsWith(Pair.RootPath, ESearchCase::IgnoreCase)) {
            return Pair.ContentPath + LongName.Mid(Pair.RootPath.Len()) + Extension;
        }
    }
    FW_LOG(LogPackageName, Error, TEXT("LongPackageNameToFilename failed to convert '%s'. Path does not map to any roots."),
           *LongName);
    return LongName;
}

bool FPackageName::TryFilenameToLongPackageName(const FString& Filename, FString& OutLongName, FString* OutFailureReason) {
    const FString Result = ConvertToLongName(Filename);
    const FString Illegal = FindNonNameCharacters(Result);
    // Success needs only the absence of dot, backslash and colon; the root is not checked here.
    if (Illegal.IsEmpty()) {
        OutLongName = Result;
        return true;
    }
    if (OutFailureReason) {
        *OutFailureReason = FString::Printf(
            TEXT("FilenameToLongPackageName failed to convert '%s'. Attempt result was '%s', but the path contains illegal characters '%s'"),
            *Filename, *Result, *Illegal);
    }
    return false;
}

FString FPackageName::FilenameToLongPackageName(const FString& Filename) {
    FString Result;
    FString Reason;
    if (!TryFilenameToLongPackageName(Filename, Result, &Reason)) {
        FW_LOG(LogPackageName, Error, TEXT("%s"), *Reason);
        // On failure the reason is logged and an empty string is returned.
        return FString();
    }
    return Result;
}

const FString& FPackageName::GetAssetPackageExtension() {
    // Each extension string is built on first use and shared.
    static const FString Extension(TEXT(".uasset"));
    return Extension;
}

const FString& FPackageName::GetMapPackageExtension() {
    static const FString Extension(TEXT(".umap"));
    return Extension;
}

// Guid is ignored. The name is normalised first, so a file path is accepted too. /Script/ names
// are refused, and CheckLongPackageName is called with the read-only roots included.
bool FPackageName::PackageFileExists(const FString& LongPackageName, const FGuid* Guid, FString* OutFilename) {
    (void)Guid;
    const FString Name = ConvertToLongName(LongPackageName);
    if (!FindNonNameCharacters(Name).IsEmpty()) return false;
    if (Name.StartsWith(FPackageRootTable::Get().ScriptRoot, ESearchCase::IgnoreCase)) return false;
    if (!CheckLongPackageName(Name, true)) return false;

    const FString BaseFilename = LongPackageNameToFilename(Name);
    for (const FString* Extension : {&GetAssetPackageExtension(), &GetMapPackageExtension()}) {
        const FString Candidate = BaseFilename + *Extension;
        // A timestamp with ticks above zero counts as the file existing. ".uasset" is tried before
        // ".umap", and the first file found wins.
        if (GetFileManager().GetTimeStamp(*Candidate).GetTicks() > 0) {
            if (OutFilename) *OutFilename = Candidate;
            return true;
        }
    }
    return false;
}

bool FPackageName::FindPackageOnDisk(const FString& PackageName, FString* OutLongPackageName, FString* OutFilename) {
    // Any name holding a slash is taken as a long name and checked directly.
    if (!IsShortName(PackageName)) {
        FString Filename;
        if (!PackageFileExists(PackageName, nullptr, &Filename)) return false;
        if (OutLongPackageName) *OutLongPackageName = PackageName;
        if (OutFilename) *OutFilename = Filename;
        return true;
    }

    // A short name without a dot gets ".*", so that files with any extension are found.
    const FString Wildcard =
        PackageName.Contains(TEXT("."), ESearchCase::CaseSensitive) ? PackageName : PackageName + TEXT(".*");
    TArray<FString> Roots;
    GetRootPaths(Roots, false);
    for (const FString& Root : Roots) {
        // A root converted as a name gives its content folder; for example, "/Game/" gives the
        // game's Content folder.
        const FString Directory = LongPackageNameToFilename(Root);
        TArray<FString> Found;
        GetFileManager().FindFilesRecursive(Found, *Directory, *Wildcard, true, false);
        for (const FString& File : Found) {
            // Only files with the asset or map extension count. The first one that converts to a
            // long name wins, and its filename is standardised before it is returned.
            if (!File.EndsWith(GetAssetPackageExtension(), ESearchCase::IgnoreCase) &&
                !File.EndsWith(GetMapPackageExtension(), ESearchCase::IgnoreCase)) {
                continue;
            }
            FString LongName;
            if (!TryFilenameToLongPackageName(File, LongName)) continue;
            if (OutLongPackageName) *OutLongPackageName = LongName;
            if (OutFilename) {
                FString Standard = File;
                FPaths::MakeStandardFilename(Standard);
                *OutFilename = Standard;
            }
            return true;
        }
    }
    return false;
}

FString FPackageName::ShortNameOf(const FString& LongName) {
    int32 Slash = INDEX_NONE;
    // The text after the last slash: "/Game/Maps/Level" gives "Level". A name with no slash is
    // returned whole.
    return LongName.FindLastChar(TEXT('/'), Slash) ? LongName.Mid(Slash + 1) : LongName;
}

FName FPackageName::ShortNameOf(const FName& LongName) { return FName(*ShortNameOf(LongName.ToString())); }

FString FPackageName::PathOf(const FString& LongName) {
    int32 Slash = INDEX_NONE;
    // "/Game/Maps/Level" gives "/Game/Maps"; a name with no slash comes back whole.
    return LongName.FindLastChar(TEXT('/'), Slash) ? LongName.Left(Slash) : LongName;
}

bool FPackageName::IsShortName(const FString& Name) {
    int32 Slash = INDEX_NONE;
    // A name is short exactly when it holds no slash at all.
    return !Name.FindLastChar(TEXT('/'), Slash);
}

bool FPackageName::IsShortName(const FName& Name) { return IsShortName(Name.ToString()); }

// Splits at the first quote. For example, "Class'/Game/A.B'" gives "Class" and "/Game/A.B". A
// closing quote is dropped only if present. Without any quote, false is returned and the outputs
// are left untouched.
bool FPackageName::SplitExportTextPath(const FString& ExportTextPath, FString* OutClassName, FString* OutObjectPath) {
    int32 Quote = INDEX_NONE;
    if (!ExportTextPath.FindChar(TEXT('\''), Quote)) return false;
    if (OutClassName) *OutClassName = ExportTextPath.Left(Quote);
    if (OutObjectPath) {
        FString Path = ExportTextPath.Mid(Quote + 1);
        if (Path.EndsWith(TEXT("'"), ESearchCase::CaseSensitive)) Path = Path.LeftChop(1);
        *OutObjectPath = Path;
    }
    return true;
}

FString FPackageName::ExportTextPathToObjectPath(const FString& ExportTextPath) {
    FString ObjectPath;
    // Text with no quote is returned as it was given.
    return SplitExportTextPath(ExportTextPath, nullptr, &ObjectPath) ? ObjectPath : ExportTextPath;
}

FString FPackageName::ObjectPathToObjectName(const FString& ObjectPath) {
    int32 Index = INDEX_NONE;
    // A colon is looked for before a dot, so "/Game/A.B:C" gives "C" and "/Game/A.B" gives "B".
    if (ObjectPath.FindChar(TEXT(':'), Index)) return ObjectPath.Mid(Index + 1);
    if (ObjectPath.FindChar(TEXT('.'), Index)) return ObjectPath.Mid(Index + 1);
    return ObjectPath;
}

FString FPackageName::ObjectPathToPackageName(const FString& ObjectPath) {
    int32 Dot = INDEX_NONE;
    // The text before the first dot: "/Game/A.B" gives "/Game/A".
    return ObjectPath.FindChar(TEXT('.'), Dot) ? ObjectPath.Left(Dot) : ObjectPath;
}

bool FPackageName::DirectoryHasEntries(const FString& Directory) {
    TArray<FString> Entries;
    // Both files and folders are listed, and the "." and ".." entries do not count as contents.
    GetFileManager().FindFiles(Entries, *(Directory / TEXT("*.*")), true, true);
    for (const FString& Entry : Entries) {
        if (Entry != TEXT(".") && Entry != TEXT("..")) return true;
    }
    return false;
}

void FStartupPackages::GetNames(TArray<FString>& OutNames, const FString& ConfigFilename, bool bCreatingHashes) {
    // When hashes are being built, the two fixed names are returned instead of the config list.
    if (bCreatingHashes) {
        OutNames.Add(FString(TEXT("Startup_LOC")));
        OutNames.Add(FString(TEXT("Startup")));
        return;
    }
    // With no config loaded nothing is added. Otherwise the names are appended, and OutNames is
    // never cleared.
    if (!GConfig) return;
    TArray<FString> Names;
    GConfig->GetArray(TEXT("Engine.StartupPackages"), TEXT("Package"), Names, ConfigFilename);
    for (const FString& Name : Names) OutNames.Add(Name);
}
