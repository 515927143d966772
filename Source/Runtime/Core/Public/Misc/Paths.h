// FPaths: the engine's rules for taking paths apart and putting them together. Paths are plain
// FString values using "/" inside the engine; "\" is accepted on input everywhere and converted
// where a rule says so. Directory texts end in "/". The rules keep the Windows meanings: drive
// letters ("C:"), network paths ("\\server"), and the root marker "root:/". Nothing here touches
// the disk. All functions are static and thread-safe (they keep no state).
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/String.h"
#include "HAL/PlatformProcess.h"

class FPaths {
public:
    // ---- Directories ----
    // Each is a new text ending in "/" (except EngineBinariesDir and SandboxesDir). Relative
    // results are relative to the executable's directory, which the first engine-directory
    // query makes the working directory. The engine and root directories are fixed on first
    // use; the game directory is worked out once before and once after the configuration is
    // ready (GConfig->bReadyForUse). First calls belong to the start-up thread; afterwards any
    // thread may read.
    static FString EngineDir();
    static FString EngineConfigDir();
    static FString EngineContentDir();
    static FString EnginePluginsDir();
    // "<engine>/Binaries/Win64", no trailing "/".
    static FString EngineBinariesDir();
    // Where the engine's per-user files go: "<user settings>/VortanEngine/<major.minor>/" when the
    // run saves to the user's folder or the engine is installed, else the engine directory.
    static FString EngineUserDir();
    // The same with "Common" in place of the version.
    static FString EngineVersionAgnosticUserDir();
    static FString EngineSavedDir();
    static FString GameAgnosticSavedDir();
    // The absolute root directory above the engine directory, ending in "/".
    static FString RootDir();
    static FString GameDir();
    static FString GameConfigDir();
    static FString SourceConfigDir();
    static FString GameContentDir();
    static FString GameIntermediateDir();
    static FString GamePluginsDir();
    // Where the game's saved data goes: "<user settings>/<game>/" when saving to the user's
    // folder, else the game directory (or its "UserDir=" sub-folder).
    static FString GameUserDir();
    static FString GameSavedDir();
    static FString GameLogDir();
    // The folder of generated (user-saved) ini files: "<game saved>/Config/".
    static FString GeneratedConfigDir();
    static FString AutomationDir();
    static FString CloudDir();
    static FString BugItDir();
    static FString ScreenShotDir();
    static FString VideoCaptureDir();
    // The game's sandbox folder, "<game dir>Saved/Sandboxes" (no trailing "/").
    static FString SandboxesDir();
    static FString ShaderWorkingDir();
    // True when the run is installed (no "NotInstalled" switch) or has the switch
    // "SaveToUserDir". Decided on the first call after the command line is set, then cached.
    static bool ShouldSaveToUserDir();
    // The root directory relative to the executable's directory, ending in "/" unless empty.
    static FString GetRelativePathToRoot();

    // Localisation search paths, each its own process-wide array: the built-in default until
    // the configuration is ready, then the configured values (section "Internationalization")
    // for the rest of the run. Start-up and game thread.
    static const TArray<FString>& GetEngineLocalizationPaths();
    static const TArray<FString>& GetEditorLocalizationPaths();
    static const TArray<FString>& GetPropertyNameLocalizationPaths();
    static const TArray<FString>& GetToolTipLocalizationPaths();
    static const TArray<FString>& GetGameLocalizationPaths();

    // ---- The project file (any thread; guarded by a lock) ----
    // Stores a copy with "\" made "/".
    static void SetProjectFilePath(const FString& NewGameProjectFilePath);
    // The stored path; copy it at once (a later Set replaces it).
    static const FString& GetProjectFilePath();
    static bool IsProjectFilePathSet();

    // ---- Files on disk (through the file manager) ----
    // Whether the file manager gives the path a time stamp (a file exists there).
    static bool FileExists(const FString& Path);
    static bool DirectoryExists(const FString& Path);
    // "<Directory>/<Prefix><32 hexadecimal digits of a new GUID><Extension>", naming no file at
    // the time of the call (the file is not made: another caller may take the name first).
    static FString CreateTempFilename(const TCHAR* Directory, const TCHAR* Prefix = TEXT(""),
                                      const TCHAR* Extension = TEXT(".tmp"));

    // ---- The directory rules with their inputs given ----
    // What the cached directories above apply to this process, for callers that work out the
    // directories of another executable or tree. BaseDir is an executable's directory (absolute,
    // ending in "/").
    // "../../../Engine/" unless only the separately installed engine's Binaries folder exists
    // seen from BaseDir; then that engine's directory.
    static FString FindEngineDir(const FString& BaseDir);
    // The absolute folder holding EngineDir's "Engine" folder.
    static FString RootDirFor(const FString& EngineDir, const FString& BaseDir);
    // The game directory for a project file (may be empty) or game name (empty or "None":
    // none), relative to BaseDir where it lies below RootDir or one of its ancestors.
    static FString GameDirFor(const FString& ProjectFilePath, const TCHAR* GameName, const FString& RootDir,
                              const FString& BaseDir, const FString& EngineUserDir);
    // The engine user directory (or with bVersionAgnostic its "Common" sibling).
    static FString EngineUserDirFor(bool bUseUserFolder, bool bVersionAgnostic, const FString& EngineDir,
                                    const FString& UserSettingsDir);
    // The game user directory for a command line.
    static FString GameUserDirFor(bool bSaveToUserDir, const TCHAR* CmdLine, const FString& GameDir,
                                  const FString& UserSettingsDir, const TCHAR* GameName);

    // ---- Joining ----
    // The texts joined in order: a "/" goes between two texts unless the first is empty or
    // already ends in "/" or "\" (also before an empty text: Combine("a", "") is "a/"); a leading
    // separator of the next text stays ("a/" and "/b" give "a//b"). Allocates once.
    static FString Combine(const TCHAR* const* Paths, int32 NumPaths);
    template <typename... PathTypes>
    static FString Combine(const PathTypes&... Paths) {
        static_assert(sizeof...(Paths) >= 1, "Combine needs at least one path");
        const TCHAR* Texts[] = {TextOf(Paths)...};
        return Combine(static_cast<const TCHAR* const*>(Texts), int32(sizeof...(Paths)));
    }

    // ---- Taking apart ----
    // The part after the last separator; trailing separators are ignored ("a/b/" gives "b").
    static FString GetCleanFilename(const FString& Path);
    // The file name without its extension ("a/b.c/d.e" gives "d"). With bRemovePath false the
    // folders stay, and a dot inside a folder name is not an extension ("a/b.c/d" stays).
    static FString GetBaseFilename(const FString& Path, bool bRemovePath = true);
    // The text after the last "." of the clean file name ("gz" for "archive.tar.gz"), with the
    // dot when bIncludeDot; empty when the file name has no dot.
    static FString GetExtension(const FString& Path, bool bIncludeDot = false);
    // The part before the last separator, without it; empty when there is none ("/file" too).
    static FString GetPath(const FString& Path);

    // ---- Classifying ----
    // False for rooted paths: starting with "/" or "\", with "root:/" (any case), or with a
    // letter and ":" ("C:foo" too). The empty path is relative.
    static bool IsRelative(const FString& Path);
    // Whether the path names a drive or network root: empty, "C:", "C:/", "/", "//",
    // "//server", or such a root followed by folders that ".." climbs back out of ("C:/x/..").
    static bool IsDrive(const FString& Path);

    // ---- Normalising (in place) ----
    // Every "\" becomes "/".
    static void NormalizeFilename(FString& Path);
    // Every "\" becomes "/", then one trailing "/" is removed unless the path ends in "//" or
    // ":/" ("a/b/" gives "a/b"; "C:/" stays).
    static void NormalizeDirectoryName(FString& Path);
    // Repeatedly replaces "//" by "/".
    static void RemoveDuplicateSlashes(FString& Path);
    // Every "\" and "/" becomes the platform's separator ("\" on Windows).
    static void MakePlatformFilename(FString& Path);
    // Removes each folder together with the "/.." after it ("a/b/../c" gives "a/c", "a/../c"
    // gives "c") and then every "." folder ("a/./b" gives "a/b"). Returns false when a ".."
    // would climb above the start of the path or remove a drive ("../x", "C:/../x"); the path
    // then holds what was collapsed so far.
    static bool CollapseRelativeDirectories(FString& Path);

    // ---- Converting ----
    // The absolute form of Path: joined to BasePath when Path is relative, "\" made "/", then
    // collapsed; "/" when that leaves nothing. Returns the EMPTY string when the path climbs
    // above its start or its drive ("C:/x/" with "../../y"), so a caller never takes a path
    // that still holds ".." for a full one.
    static FString ConvertRelativePathToFull(const FString& BasePath, const FString& Path);
    // The same against the executable's directory.
    static FString ConvertRelativePathToFull(const FString& Path) {
        return ConvertRelativePathToFull(FString(FPlatformProcess::BaseDir()), Path);
    }

    // Rewrites Path relative to the folder of RelativeTo: the last component of RelativeTo is
    // taken as a file name, so pass a directory with a trailing "/" ("C:/a/b/c.txt" relative to
    // "C:/a/d/" is "../b/c.txt"). Folder names compare ignoring case. Returns false, leaving Path
    // unchanged, when the two lie on different drives or either cannot be made absolute.
    // Relative inputs are taken against BaseDir.
    static bool MakePathRelativeTo(FString& Path, const TCHAR* RelativeTo, const FString& BaseDir);
    // The same against the executable's directory.
    static bool MakePathRelativeTo(FString& Path, const TCHAR* RelativeTo) {
        return MakePathRelativeTo(Path, RelativeTo, FString(FPlatformProcess::BaseDir()));
    }

    // Rewrites Path, where it lies below RootDir, in the form seen from the executable's
    // directory (RootDir replaced by RelativePathToRoot); network paths and absolute paths
    // outside RootDir stay unchanged, and so does a path that cannot be made absolute. An empty
    // path stands for BaseDir.
    static void MakeStandardFilename(FString& Path, const FString& BaseDir, const FString& RootDir,
                                     const FString& RelativePathToRoot);
    // The same for this executable and the engine's root directory.
    static void MakeStandardFilename(FString& Path) {
        MakeStandardFilename(Path, FString(FPlatformProcess::BaseDir()), RootDir(), GetRelativePathToRoot());
    }

    // The absolute form of Path with RootDir replaced by SandboxesDir/SandboxName. A path
    // outside RootDir (or that cannot be made absolute) is a fatal error.
    static FString ConvertToSandboxPath(const FString& Path, const TCHAR* SandboxName, const FString& BaseDir,
                                        const FString& SandboxesDir, const FString& RootDir);
    // The same for this executable and the game's sandboxes.
    static FString ConvertToSandboxPath(const FString& Path, const TCHAR* SandboxName) {
        return ConvertToSandboxPath(Path, SandboxName, FString(FPlatformProcess::BaseDir()), SandboxesDir(), RootDir());
    }

private:
    static const TCHAR* TextOf(const FString& Path) { return *Path; }
    static const TCHAR* TextOf(const TCHAR* Path) { return Path ? Path : u""; }
};
