// The upgrade of the user's shared configuration folder, recorded in its "Manifest.ini".
#include "Misc/ConfigManifest.h"

#include "GenericPlatform/GenericPlatformFile.h"
#include "HAL/FileManager.h"
#include "HAL/PlatformFilemanager.h"
#include "HAL/PlatformProcess.h"
#include "Misc/App.h"
#include "Misc/CString.h"
#include "Misc/CommandLine.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/CoreGlobals.h"
#include "Misc/EngineVersion.h"
#include "Misc/Parse.h"
#include "Misc/Paths.h"

namespace ConfigManifestDetail {

// The number of upgrade steps there are.
constexpr int64 CurrentManifestVersion = 2;

// False only when a config cache exists and has file operations disabled; it gates every Read
// below, while the merges and writes that follow still run.
bool AreFileOperationsAllowed() { return !(GConfig && GConfig->AreFileOperationsDisabled()); }

// Only installed builds, or runs with the SaveToUserDir switch, keep their settings in the user
// folder, and only they may copy a previous version's settings; the switch is not looked for
// before the command line is set.
bool ShouldUseUserFolder() {
    return FApp::IsInstalled() || FApp::IsEngineInstalled() ||
           (FCommandLine::IsInitialized() && FParseHelpers::HasParam(FCommandLine::Get(), TEXT("SaveToUserDir")));
}

// Stops at the first entry that is a file.
class FFindFileVisitor : public FDirectoryVisitor {
public:
    bool bFoundFile = false;
    // Returning bIsDirectory goes on past directories and stops at the first file, so bFoundFile
    // ends true exactly when a file was met.
    virtual bool Visit(const TCHAR* FilenameOrDirectory, bool bIsDirectory) override {
        bFoundFile = !bIsDirectory;
        return bIsDirectory;
    }
};

bool FolderHoldsAFile(const FString& Folder) {
    FFindFileVisitor Visitor;
    FPlatformFileManager::Get().GetPlatformFile().IterateDirectory(*Folder, Visitor);
    return Visitor.bFoundFile;
}

} // namespace ConfigManifestDetail

// The folder shared by projects in which Manifest.ini records how far the upgrade has got.
FString GetSharedConfigDir() { return FPaths::EngineUserDir() + TEXT("Saved/Config/WindowsNoEditor/"); }

FString GetProjectGeneratedConfigDir() { return FPaths::GeneratedConfigDir() + TEXT("WindowsNoEditor/"); }

// Base is read first so that the update's keys are merged over it; the result goes to
// DestinationFile with no remote write and no leading text.
void MergeIniFileInto(const FString& BaseFile, const FString& UpdateFile, const FString& DestinationFile) {
    FConfigFile Merged;
    if (ConfigManifestDetail::AreFileOperationsAllowed()) Merged.Read(BaseFile);
    Merged.MergeFile(UpdateFile);
    Merged.Write(DestinationFile, false, FString());
}

// A missing source does nothing; an existing destination takes the source merged over it, and
// otherwise the source is moved there. After a merge the source file stays where it was.
void MergeOrMoveIniFile(const FString& SourceFile, const FString& DestinationFile) {
    if (!FPaths::FileExists(SourceFile)) return;
    if (FPaths::FileExists(DestinationFile)) {
        MergeIniFileInto(DestinationFile, SourceFile, DestinationFile);
    } else {
        GetFileManager().Move(*DestinationFile, *SourceFile, true);
    }
}

void MoveIniToSharedConfig(const TCHAR* Filename) {
    MergeOrMoveIniFile(GetProjectGeneratedConfigDir() + Filename, GetSharedConfigDir() + Filename);
}

// Walks the minor versions of the same major downwards and copies the first existing one, e.g. at
// 4.3 it tries 4.2, then 4.1, then 4.0.
void CopyPreviousVersionConfig() {
    if (!ConfigManifestDetail::ShouldUseUserFolder()) return;
    IPlatformFile& PlatformFile = FPlatformFileManager::Get().GetPlatformFile();
    const uint32 Major = GEngineVersion.GetMajor();
    // Signed on purpose: at minor 0 the start is -1 and the loop never runs, where an unsigned
    // count would wrap.
    for (int32 Minor = int32(GEngineVersion.GetMinor()) - 1; Minor >= 0; --Minor) {
        const FString Older = FString::Printf(TEXT("%sVortanEngine/%u.%u/Saved/Config/WindowsNoEditor"),
                                              FPlatformProcess::UserSettingsDir(), Major, uint32(Minor));
        if (!PlatformFile.DirectoryExists(*Older)) continue;
        const FString Shared = GetSharedConfigDir();
        PlatformFile.CreateDirectoryTree(*Shared);
        PlatformFile.CopyDirectoryTree(*Shared, *Older, false);
        return;
    }
}

// Runs each step from Version on and returns the version reached; from 0 the first step gives 1,
// and the second gives 2 only when the game has a name.
int32 UpgradeConfigFromVersion(int32 Version) {
    if (Version < 1) {
        const FString Shared = GetSharedConfigDir();
        const FString Settings = Shared + TEXT("EditorSettings.ini");
        MergeOrMoveIniFile(Shared + TEXT("EditorGameAgnostic.ini"), Settings);
        if (ConfigManifestDetail::AreFileOperationsAllowed()) {
            FConfigFile Renamed;
            Renamed.Read(Settings);
            Renamed.RenameSection(TEXT("/Script/VortanEd.EditorGameAgnosticSettings"), TEXT("/Script/VortanEd.EditorSettings"));
            Renamed.Write(Settings, false, FString());
        }
        Version = 1;
    }
    // Above 1 nothing is left to do, so the value is passed back untouched.
    if (Version > 1) return Version;
    // The per-project editor files can only be found once the game has a name: until then
    // this step is tried again at every start.
    if (!GGameName[0] || FCString::Stricmp(GGameName, TEXT("None")) == 0) return 1;
    MoveIniToSharedConfig(TEXT("EditorLayout.ini"));
    MoveIniToSharedConfig(TEXT("EditorKeyBindings.ini"));
    return 2;
}

// Only when there is no manifest and the shared folder holds no file, as on a first start, are a
// previous version's settings copied in before the steps run.
void UpgradeConfigManifest() {
    const FString Shared = GetSharedConfigDir();
    const FString ManifestFile = Shared + TEXT("Manifest.ini");
    const bool bHaveManifest = FPaths::FileExists(ManifestFile);
    if (!bHaveManifest && !ConfigManifestDetail::FolderHoldsAFile(Shared)) CopyPreviousVersionConfig();

    FConfigFile Manifest;
    // With file operations disabled the manifest is not read, so Version stays 0 and every step
    // runs.
    if (bHaveManifest && ConfigManifestDetail::AreFileOperationsAllowed()) Manifest.Read(ManifestFile);
    FString VersionText;
    int64 Version = Manifest.GetString(TEXT("Manifest"), TEXT("Version"), VersionText) ? FCString::Atoi64(*VersionText) : 0;
    if (Version == ConfigManifestDetail::CurrentManifestVersion) return;
    // A version from the future or a broken text is treated as none: every step runs again,
    // and each step copes with files it already handled.
    if (Version != 1) Version = 0;

    const int32 Reached = UpgradeConfigFromVersion(int32(Version));
    // Written even when only step one is reached, so the next start goes on from 1.
    Manifest.SetString(TEXT("Manifest"), TEXT("Version"), *FString::Printf(TEXT("%lld"), int64(Reached)));
    Manifest.Write(ManifestFile, true, FString());
}

// Without the old section nothing changes and the file stays clean.
void FConfigFile::RenameSection(const TCHAR* OldName, const TCHAR* NewName) {
    const FString OldKey(OldName);
    const FString NewKey(NewName);
    FConfigSection* Old = Find(OldKey);
    if (!Old) return;
    if (FConfigSection* Existing = Find(NewKey)) {
        for (const auto& Pair : *Old) {
            // Keys the new section already has keep their values; of an old key with several
            // values only the first is taken, e.g. Paths=a and Paths=b add only a, since a then
            // counts as found.
            if (!Existing->Find(Pair.Key)) Existing->Add(Pair.Key, Pair.Value);
        }
    } else {
        // Copied into a local first, since Add can move the storage Old points into.
        FConfigSection Copy(*Old);
        Add(NewKey, std::move(Copy));
        Remove(OldKey);
    }
    // Needed for a later Write, which returns at once on a clean file.
    bDirty = true;
}
