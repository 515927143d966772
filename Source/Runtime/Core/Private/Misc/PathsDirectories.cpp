// FPaths: the engine, game and user directories, the project file path and the localisation
// search paths.
#include "Misc/Paths.h"

#include "HAL/CriticalSection.h"
#include "HAL/FileManager.h"
#include "HAL/FileManagerGeneric.h"
#include "HAL/PlatformMisc.h"
#include "Misc/App.h"
#include "Misc/CString.h"
#include "Misc/CommandLine.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/CoreGlobals.h"
#include "Misc/EngineVersion.h"
#include "Misc/Guid.h"
#include "Misc/Parse.h"

namespace PathsDirectoriesDetail {

// Folder names of this platform's per-platform saved data and binaries.
const TCHAR* const PlatformFolderName = TEXT("WindowsNoEditor");

// Only a forward slash counts as an ending, so a path that ends in a backslash still gets "/"
// added, and an empty path becomes "/".
void AppendSlashIfMissing(FString& Path) {
    if (!Path.EndsWith(TEXT("/"), ESearchCase::CaseSensitive)) Path += TEXT("/");
}

// A null pointer, an empty string and "None" in any letter case all count as no game name.
bool IsGameNameSet(const TCHAR* GameName) {
    return GameName && GameName[0] && FCString::Stricmp(GameName, TEXT("None")) != 0;
}

// Only major and minor are used, joined by a dot: for example, major 4 and minor 27 give "4.27".
FString EngineVersionFolder() {
    return FString::Printf(TEXT("%u.%u"), uint32(GEngineVersion.GetMajor()), uint32(GEngineVersion.GetMinor()));
}

bool UseEngineUserFolder() { return FPaths::ShouldSaveToUserDir() || FApp::IsEngineInstalled(); }

// -1 until decided, then 0 or 1.
int32 GShouldSaveToUserDir = -1;

FCriticalSection& ProjectFileLock() {
    // Made on first use and kept until exit: threads may still ask during shut-down.
    static FCriticalSection* Lock = new FCriticalSection();
    return *Lock;
}

// Made on the heap and never freed, like the lock, so the reference that GetProjectFilePath
// returns stays valid until exit; the functions below read and write it only under
// ProjectFileLock.
FString& ProjectFilePath() {
    static FString* Path = new FString();
    return *Path;
}

// One localisation search path list: the default (when there is one) until the configuration
// is ready, then the configured values, read once.
struct FLocalizationPathList {
    // Holds the default entry while the configuration is not ready, then the array read from the
    // ini file.
    TArray<FString> Paths;
    bool bRead = false;

    // Callers keep the returned reference to this member, so a list fetched early can change under
    // them once the configuration is read. Until then each call only makes sure the default is
    // present, and the case-insensitive check stops it being added twice.
    const TArray<FString>& Get(const TCHAR* Key, const FString& IniFile, const TCHAR* Default) {
        if (bRead) return Paths;
        if (GConfig && GConfig->bReadyForUse) {
            GConfig->GetArray(TEXT("Internationalization"), Key, Paths, IniFile);
            bRead = true;
            return Paths;
        }
        // With no default, which is the case for the game list, the list stays empty until the
        // configuration is ready.
        if (Default) {
            bool bHave = false;
            for (const FString& Existing : Paths) bHave = bHave || Existing.Equals(Default, ESearchCase::IgnoreCase);
            if (!bHave) Paths.Add(FString(Default));
        }
        return Paths;
    }
};

} // namespace PathsDirectoriesDetail

// ---- The rules ----

FString FPaths::RootDirFor(const FString& EngineDir, const FString& BaseDir) {
    // The first "/Engine" match marks the engine folder, and everything before it, including its
    // leading slash, is the folder above. For "../../../Engine/" the match is at 8 and Above is
    // "../../../"; with no match, Above is EngineDir followed by "../".
    const int32 EngineFolder = EngineDir.Find(TEXT("/Engine"), ESearchCase::IgnoreCase);
    const FString Above = EngineFolder != INDEX_NONE ? EngineDir.Left(EngineFolder + 1) : EngineDir + TEXT("../");
    FString Root = ConvertRelativePathToFull(BaseDir, Above);
    // A folder above the file system's root has no full form: the file system's root is the
    // nearest folder that holds it.
    if (Root.IsEmpty()) Root = TEXT("/");
    PathsDirectoriesDetail::AppendSlashIfMissing(Root);
    return Root;
}

// Takes the game folder from the first of three sources that is present: a project file path, else
// a game name (trying a route through RootDir), else the engine user folder. Every result ends
// with a slash.
FString FPaths::GameDirFor(const FString& ProjectFilePath, const TCHAR* GameName, const FString& RootDir,
                           const FString& BaseDir, const FString& EngineUserDir) {
    using namespace PathsDirectoriesDetail;
    FString Result;
    if (!ProjectFilePath.IsEmpty()) {
        // The project file's folder is normalised, then made relative with RootDir and BaseDir by
        // the generic file manager's helper.
        FString ProjectDir = GetPath(ProjectFilePath);
        NormalizeFilename(ProjectDir);
        Result = FFileManagerGeneric::ConvertToRelativePath(*ProjectDir, RootDir, BaseDir);
    } else if (IsGameNameSet(GameName)) {
        // The default places the game folder two levels above BaseDir; it is kept unless the route
        // built below reaches the same place.
        const FString Default(TEXT("../../"));
        Result = Default;
        // BaseToRoot climbs from BaseDir to RootDir, and LocalGameDir goes from RootDir down to
        // the folder two levels above BaseDir; joined, they name that folder by way of the root.
        FString BaseToRoot = RootDir;
        MakePathRelativeTo(BaseToRoot, *BaseDir, BaseDir);
        FString LocalGameDir = BaseDir;
        AppendSlashIfMissing(LocalGameDir);
        LocalGameDir += Default;
        CollapseRelativeDirectories(LocalGameDir);
        MakePathRelativeTo(LocalGameDir, *RootDir, BaseDir);
        FString Candidate = BaseToRoot;
        if (!Candidate.IsEmpty()) AppendSlashIfMissing(Candidate);
        Candidate += LocalGameDir;
        AppendSlashIfMissing(Candidate);
        const FString CandidateFull = ConvertRelativePathToFull(BaseDir, Candidate);
        // An empty full form means the route climbs above the file system's root. In that case,
        // and on any mismatch (compared ignoring case), "../../" stays.
        if (!CandidateFull.IsEmpty() && CandidateFull.Equals(ConvertRelativePathToFull(BaseDir, Default), ESearchCase::IgnoreCase)) {
            Result = Candidate;
        }
    } else {
        // With neither a project nor a game name, the engine user folder becomes the game folder,
        // made relative the same way as a project folder.
        FString UserDir = EngineUserDir;
        NormalizeFilename(UserDir);
        Result = FFileManagerGeneric::ConvertToRelativePath(*UserDir, RootDir, BaseDir);
    }
    AppendSlashIfMissing(Result);
    return Result;
}

FString FPaths::EngineUserDirFor(bool bUseUserFolder, bool bVersionAgnostic, const FString& EngineDir,
                                 const FString& UserSettingsDir) {
    // When the user folder is not used, the engine folder itself serves as the engine user folder.
    if (!bUseUserFolder) return EngineDir;
    const FString Version = bVersionAgnostic ? FString(TEXT("Common")) : PathsDirectoriesDetail::EngineVersionFolder();
    return Combine(UserSettingsDir, TEXT("VortanEngine"), Version) + TEXT("/");
}

// Saving to the user directory comes first: the folder is the game name under the user settings
// folder. Otherwise a non-empty UserDir= value on the command line is joined under GameDir; with
// neither, GameDir is returned as it is.
FString FPaths::GameUserDirFor(bool bSaveToUserDir, const TCHAR* CmdLine, const FString& GameDir,
                               const FString& UserSettingsDir, const TCHAR* GameName) {
    if (bSaveToUserDir) return Combine(UserSettingsDir, GameName) + TEXT("/");
    FString UserDir;
    if (CmdLine && FParseHelpers::ValueToString(CmdLine, TEXT("UserDir="), UserDir) && !UserDir.IsEmpty()) {
        return Combine(GameDir, UserDir) + TEXT("/");
    }
    return GameDir;
}

// ---- The process's directories ----

FString FPaths::EngineDir() { return FString(FPlatformMisc::EngineDir()); }
FString FPaths::EngineConfigDir() { return EngineDir() + TEXT("Config/"); }
FString FPaths::EngineContentDir() { return EngineDir() + TEXT("Content/"); }
FString FPaths::EnginePluginsDir() { return EngineDir() + TEXT("Plugins/"); }
FString FPaths::EngineBinariesDir() {
    return Combine(EngineDir(), TEXT("Binaries"), FPlatformProcess::PlatformBinariesFolder());
}

// Differs from EngineVersionAgnosticUserDir only in asking for the per-version folder instead of
// "Common".
FString FPaths::EngineUserDir() {
    return EngineUserDirFor(PathsDirectoriesDetail::UseEngineUserFolder(), false, EngineDir(),
                            FString(FPlatformProcess::UserSettingsDir()));
}

FString FPaths::EngineVersionAgnosticUserDir() {
    return EngineUserDirFor(PathsDirectoriesDetail::UseEngineUserFolder(), true, EngineDir(),
                            FString(FPlatformProcess::UserSettingsDir()));
}

FString FPaths::EngineSavedDir() { return EngineUserDir() + TEXT("Saved/"); }
FString FPaths::GameAgnosticSavedDir() { return EngineSavedDir(); }
FString FPaths::RootDir() { return FString(FPlatformMisc::RootDir()); }
FString FPaths::GameDir() { return FString(FPlatformMisc::GameDir()); }
FString FPaths::GameConfigDir() { return GameDir() + TEXT("Config/"); }
FString FPaths::SourceConfigDir() { return GameDir() + TEXT("Config/"); }
FString FPaths::GameContentDir() { return GameDir() + TEXT("Content/"); }
FString FPaths::GameIntermediateDir() { return GameDir() + TEXT("Intermediate/"); }
FString FPaths::GamePluginsDir() { return GameDir() + TEXT("Plugins/"); }

FString FPaths::GameUserDir() {
    return GameUserDirFor(ShouldSaveToUserDir(), FCommandLine::IsInitialized() ? FCommandLine::Get() : nullptr, GameDir(),
                          FString(FPlatformProcess::UserSettingsDir()), GGameName);
}

FString FPaths::GameSavedDir() { return GameUserDir() + TEXT("Saved/"); }
FString FPaths::GameLogDir() { return GameSavedDir() + TEXT("Logs/"); }
FString FPaths::GeneratedConfigDir() { return GameSavedDir() + TEXT("Config/"); }
FString FPaths::AutomationDir() { return GameSavedDir() + TEXT("Automation/"); }
FString FPaths::CloudDir() { return GameSavedDir() + TEXT("Cloud/"); }
FString FPaths::BugItDir() {
    return GameSavedDir() + TEXT("BugIt/") + PathsDirectoriesDetail::PlatformFolderName + TEXT("/");
}
FString FPaths::ScreenShotDir() {
    return GameSavedDir() + TEXT("Screenshots/") + PathsDirectoriesDetail::PlatformFolderName + TEXT("/");
}
FString FPaths::VideoCaptureDir() { return GameSavedDir() + TEXT("VideoCaptures/"); }
// Built from GameDir rather than GameSavedDir, so user-directory settings do not move it, and no
// trailing slash is added.
FString FPaths::SandboxesDir() { return GameDir() + TEXT("Saved/Sandboxes"); }

FString FPaths::ShaderWorkingDir() {
    FString Result = GameIntermediateDir();
    if (!Result.EndsWith(TEXT("/"), ESearchCase::CaseSensitive) && !Result.EndsWith(TEXT("\\"), ESearchCase::CaseSensitive)) {
        Result += TEXT("/");
    }
    return Result + TEXT("Shaders/WorkingDirectory/");
}

// Once the command line is available, GShouldSaveToUserDir caches the answer: installed apps
// always save to the user directory, and others only with the SaveToUserDir switch.
bool FPaths::ShouldSaveToUserDir() {
    using namespace PathsDirectoriesDetail;
    if (GShouldSaveToUserDir >= 0) return GShouldSaveToUserDir != 0;
    // Before the command line is set no switch can have been given: answer without caching.
    if (!FCommandLine::IsInitialized()) return FApp::IsInstalled();
    const bool bSave = FApp::IsInstalled() || FParseHelpers::HasParam(FCommandLine::Get(), TEXT("SaveToUserDir"));
    GShouldSaveToUserDir = bSave ? 1 : 0;
    return bSave;
}

FString FPaths::GetRelativePathToRoot() {
    // Computed once, on the first call, so later changes to RootDir or BaseDir are not seen. An
    // empty relative path stays empty, with no slash added.
    static const FString Result = [] {
        FString Path = RootDir();
        const FString BaseDir(FPlatformProcess::BaseDir());
        MakePathRelativeTo(Path, *BaseDir, BaseDir);
        if (!Path.IsEmpty() && !Path.EndsWith(TEXT("/"), ESearchCase::CaseSensitive) &&
            !Path.EndsWith(TEXT("\\"), ESearchCase::CaseSensitive)) {
            Path += TEXT("/");
        }
        return Path;
    }();
    return Result;
}

// ---- Localisation search paths ----

const TArray<FString>& FPaths::GetEngineLocalizationPaths() {
    // Each list has its own static cache; the engine and editor lists share a key but read
    // different ini files.
    static PathsDirectoriesDetail::FLocalizationPathList List;
    return List.Get(TEXT("LocalizationPaths"), GEngineIni, TEXT("../../../Engine/Content/Localization/Engine"));
}

const TArray<FString>& FPaths::GetEditorLocalizationPaths() {
    static PathsDirectoriesDetail::FLocalizationPathList List;
    return List.Get(TEXT("LocalizationPaths"), GEditorIni, TEXT("../../../Engine/Content/Localization/Editor"));
}

const TArray<FString>& FPaths::GetPropertyNameLocalizationPaths() {
    static PathsDirectoriesDetail::FLocalizationPathList List;
    return List.Get(TEXT("PropertyNameLocalizationPaths"), GEditorIni, TEXT("../../../Engine/Content/Localization/PropertyNames"));
}

const TArray<FString>& FPaths::GetToolTipLocalizationPaths() {
    static PathsDirectoriesDetail::FLocalizationPathList List;
    return List.Get(TEXT("ToolTipLocalizationPaths"), GEditorIni, TEXT("../../../Engine/Content/Localization/ToolTips"));
}

const TArray<FString>& FPaths::GetGameLocalizationPaths() {
    static PathsDirectoriesDetail::FLocalizationPathList List;
    return List.Get(TEXT("LocalizationPaths"), GGameIni, nullptr);
}

// ---- The project file ----

void FPaths::SetProjectFilePath(const FString& NewGameProjectFilePath) {
    // Stored in normalised form, so GetProjectFilePath returns that form rather than the string
    // passed in.
    FScopeLock Lock(&PathsDirectoriesDetail::ProjectFileLock());
    FString& Stored = PathsDirectoriesDetail::ProjectFilePath();
    Stored = NewGameProjectFilePath;
    NormalizeFilename(Stored);
}

// Returns a reference to the one stored string, which later calls to SetProjectFilePath overwrite
// in place.
const FString& FPaths::GetProjectFilePath() {
    FScopeLock Lock(&PathsDirectoriesDetail::ProjectFileLock());
    return PathsDirectoriesDetail::ProjectFilePath();
}

bool FPaths::IsProjectFilePathSet() {
    FScopeLock Lock(&PathsDirectoriesDetail::ProjectFileLock());
    return PathsDirectoriesDetail::ProjectFilePath().Len() > 0;
}

// ---- Files on disk ----

bool FPaths::FileExists(const FString& Path) { return GetFileManager().GetTimeStamp(*Path) > FDateTime(); }

bool FPaths::DirectoryExists(const FString& Path) { return GetFileManager().DirectoryExists(*Path); }

// Tries fresh GUID names, written as plain digits between Prefix and Extension, until one has no
// file (a negative size). The file is not created, and the loop has no limit.
FString FPaths::CreateTempFilename(const TCHAR* Directory, const TCHAR* Prefix, const TCHAR* Extension) {
    for (;;) {
        FGuid Guid;
        FPlatformMisc::CreateGuid(Guid);
        const FString Candidate =
            Combine(Directory, *FString::Printf(TEXT("%s%s%s"), Prefix, *Guid.ToString(EGuidFormats::Digits), Extension));
        if (GetFileManager().FileSize(*Candidate) < 0) return Candidate;
    }
}
