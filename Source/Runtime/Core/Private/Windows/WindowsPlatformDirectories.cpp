// The engine, root and game directories of this process, worked out on first use and cached,
// and the probe for the engine directory.
#include "HAL/PlatformMisc.h"

#include "HAL/PlatformProcess.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/CoreGlobals.h"
#include "Misc/Paths.h"
#include "Windows/WindowsPlatformFile.h"

namespace WindowsPlatformDirectoriesDetail {

// The game directory depends on the configuration (a project file set by start-up); it is
// worked out again whenever the configuration's ready state differs from the last call's.
bool GGameDirSawConfigReady = false;

bool IsConfigReady() { return GConfig && GConfig->bReadyForUse; }

// The engine directory of a separately installed engine, seen from a game's executable.
const TCHAR* const ForeignEngineDir = TEXT("../../../../../../../Program Files/Cinder Games/4.8/Engine/");
const TCHAR* const DefaultEngineDir = TEXT("../../../Engine/");

} // namespace WindowsPlatformDirectoriesDetail

FString FPaths::FindEngineDir(const FString& BaseDir) {
    using namespace WindowsPlatformDirectoriesDetail;
    // The physical layer itself: the chain above it may not exist yet, and a pak or sandbox
    // layer must not decide where the engine is.
    IPlatformFile& Physical = GetPhysicalPlatformFile();
    auto HasBinaries = [&](const TCHAR* Candidate) {
        const FString Probe = ConvertRelativePathToFull(BaseDir, FString(Candidate) + TEXT("Binaries"));
        return !Probe.IsEmpty() && Physical.DirectoryExists(*Probe);
    };
    if (HasBinaries(DefaultEngineDir)) return FString(DefaultEngineDir);
    if (HasBinaries(ForeignEngineDir)) return FString(ForeignEngineDir);
    return FString(DefaultEngineDir);
}

const TCHAR* FWindowsPlatformMisc::EngineDir() {
    static FString Result;
    if (Result.Len() == 0) {
        // Relative directories are relative to the executable: make that true for code that
        // opens them through the C library or the system as well.
        FPlatformProcess::SetCurrentWorkingDirectoryToBaseDir();
        Result = FPaths::FindEngineDir(FString(FPlatformProcess::BaseDir()));
    }
    return *Result;
}

const TCHAR* FWindowsPlatformMisc::RootDir() {
    static FString Result;
    if (Result.Len() == 0) Result = FPaths::RootDirFor(FString(EngineDir()), FString(FPlatformProcess::BaseDir()));
    return *Result;
}

const TCHAR* FWindowsPlatformMisc::GameDir() {
    using namespace WindowsPlatformDirectoriesDetail;
    static FString Result;
    const bool bReady = IsConfigReady();
    if (bReady != GGameDirSawConfigReady) {
        GGameDirSawConfigReady = bReady;
        Result.Empty();
    }
    if (Result.Len() == 0) {
        const FString ProjectFile = FPaths::IsProjectFilePathSet() ? FString(FPaths::GetProjectFilePath()) : FString();
        // The engine user directory is only wanted without a game name; asking for it would
        // read the command line's switches, which may not be set yet.
        const bool bGameNameSet = GGameName[0] && FCString::Stricmp(GGameName, TEXT("None")) != 0;
        const FString EngineUser = ProjectFile.IsEmpty() && !bGameNameSet ? FPaths::EngineUserDir() : FString();
        Result = FPaths::GameDirFor(ProjectFile, GGameName, FString(RootDir()), FString(FPlatformProcess::BaseDir()), EngineUser);
    }
    return *Result;
}
