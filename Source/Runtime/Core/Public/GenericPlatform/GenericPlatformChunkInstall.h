// The chunk installer: where the pieces ("chunks") of the game's content are and how far their
// installation has come. A platform or a module may provide a real one; the generic installer
// below reports every chunk as already installed.
#pragma once

#include "CoreTypes.h"
#include "Delegates/Delegate.h"
#include "Modules/ModuleInterface.h"

// Where a chunk is.
namespace EChunkLocation {
enum Type : int32 {
    DoesNotExist = 0,
    // Not available yet.
    NotAvailable = 1,
    LocalSlow = 2,
    LocalFast = 3,
};
}

// How progress is asked for.
namespace EChunkProgressReportingType {
enum Type : int32 {
    ETA = 0,
    PercentageComplete = 1,
};
}

// Told with the chunk id when that chunk has been installed.
using FPlatformChunkInstallCompleteDelegate = TDelegate<void(uint32)>;

class IPlatformChunkInstall {
public:
    virtual ~IPlatformChunkInstall() {}

    virtual EChunkLocation::Type GetChunkLocation(uint32 ChunkID) = 0;
    // Seconds left (ETA) or percent done (PercentageComplete) of the chunk's installation.
    virtual float GetChunkProgress(uint32 ChunkID, EChunkProgressReportingType::Type ReportType) = 0;
    virtual bool GetProgressReportingTypeSupported(EChunkProgressReportingType::Type ReportType) = 0;
    // The callback is told when the chunk is installed; the handle removes it again.
    virtual FDelegateHandle SetChunkInstallDelegate(uint32 ChunkID, FPlatformChunkInstallCompleteDelegate Delegate) = 0;
    // The installation currently running, as an opaque object; null when there is none.
    virtual void* GetCurrentInstall() = 0;
    // Asks for a chunk before the others; whether the installer took the request.
    virtual bool PrioritizeChunk(uint32 ChunkID) = 0;
    // Whether installation is paused.
    virtual bool IsInstallPaused() = 0;
    // Starts the next chunk at once (a development aid); whether it started.
    virtual bool DebugStartNextChunk() = 0;
    virtual void RemoveChunkInstallDelegate(uint32 ChunkID, FDelegateHandle Handle) = 0;
};

// The interface of a module that provides a chunk installer ("HTTPChunkInstaller").
class IPlatformChunkInstallModule : public IModuleInterface {
public:
    virtual IPlatformChunkInstall* GetPlatformChunkInstall() = 0;
};

// Used when no installer module is present: everything is installed, locally and fast.
class FGenericChunkInstaller : public IPlatformChunkInstall {
public:
    EChunkLocation::Type GetChunkLocation(uint32) override { return EChunkLocation::LocalFast; }
    float GetChunkProgress(uint32, EChunkProgressReportingType::Type ReportType) override {
        return ReportType == EChunkProgressReportingType::PercentageComplete ? 100.0f : 0.0f;
    }
    bool GetProgressReportingTypeSupported(EChunkProgressReportingType::Type ReportType) override {
        return ReportType == EChunkProgressReportingType::PercentageComplete;
    }
    // Nothing will ever be installed, so the callback is dropped and no handle is given.
    FDelegateHandle SetChunkInstallDelegate(uint32, FPlatformChunkInstallCompleteDelegate) override {
        return FDelegateHandle();
    }
    void* GetCurrentInstall() override { return nullptr; }
    bool PrioritizeChunk(uint32) override { return false; }
    bool IsInstallPaused() override { return false; }
    bool DebugStartNextChunk() override { return true; }
    void RemoveChunkInstallDelegate(uint32, FDelegateHandle) override {}
};
