// The modules the platform itself asks for at start-up, and its choice of chunk installer.
#include "GenericPlatform/GenericPlatformChunkInstall.h"
#include "Modules/ModuleManager.h"
#include "Windows/WindowsPlatformMisc.h"

namespace WindowsPlatformModules {

IPlatformChunkInstall* GChunkInstall = nullptr;
bool GTriedChunkInstallModule = false;
IPlatformChunkInstallModule* GChunkInstallModule = nullptr;

void LoadAndRelease(const TCHAR* Name) {
    // The manager keeps the module; the reference handed back is not needed here.
    FModuleManager::Get().LoadModule(FName(Name));
}

} // namespace WindowsPlatformModules

void FWindowsPlatformMisc::LoadPreInitModules() {
    if (VerifyWindowsMajorVersion(6, 0)) WindowsPlatformModules::LoadAndRelease(TEXT("D3D11RHI"));
    WindowsPlatformModules::LoadAndRelease(TEXT("OpenGLDrv"));
}

void FWindowsPlatformMisc::LoadStartupModules() {
    WindowsPlatformModules::LoadAndRelease(TEXT("XAudio2"));
    WindowsPlatformModules::LoadAndRelease(TEXT("HeadMountedDisplay"));
}

IPlatformChunkInstall* FWindowsPlatformMisc::GetPlatformChunkInstall() {
    using namespace WindowsPlatformModules;
    if (GChunkInstall) return GChunkInstall;
    if (!GTriedChunkInstallModule) {
        GTriedChunkInstallModule = true;
        GChunkInstallModule = FModuleManager::LoadModuleIfNeeded<IPlatformChunkInstallModule>(FName(TEXT("HTTPChunkInstaller")));
    }
    GChunkInstall = GChunkInstallModule ? GChunkInstallModule->GetPlatformChunkInstall() : nullptr;
    if (!GChunkInstall) GChunkInstall = new FGenericChunkInstaller();
    return GChunkInstall;
}
