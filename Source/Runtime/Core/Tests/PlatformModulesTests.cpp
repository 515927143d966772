// The platform's own start-up modules and its chunk installer come through the module manager.
#include "GenericPlatform/GenericPlatformChunkInstall.h"
#include "HAL/PlatformMisc.h"
#include "Modules/ModuleManager.h"

#include <gtest/gtest.h>

namespace PlatformModulesTests {

// A chunk-install module that hands out the address of its own Installer member, so a test can
// compare the pointer the platform returns with this object.
class FTestChunkInstallModule : public IPlatformChunkInstallModule {
public:
    IPlatformChunkInstall* GetPlatformChunkInstall() override { return &Installer; }
    FGenericChunkInstaller Installer;
};

// Stand-ins for the renderer, audio and installer modules a full game links.
IMPLEMENT_MODULE(FDefaultModuleImpl, OpenGLDrv);
IMPLEMENT_MODULE(FDefaultModuleImpl, XAudio2);
// The second test expects the platform's chunk installer to be this module's Installer, with the
// module found by the name HTTPChunkInstaller.
IMPLEMENT_MODULE(FTestChunkInstallModule, HTTPChunkInstaller);

// The pre-init step must load OpenGLDrv and the start-up step XAudio2. Names with no registered
// module, D3D11RHI and HeadMountedDisplay, stay unloaded instead of making either step fail.
TEST(PlatformModulesTest, StartUpModulesLoadAndMissingOnesAreSkipped) {
    FModuleManager& Manager = FModuleManager::Get();
    FPlatformMisc::LoadPreInitModules();
    EXPECT_TRUE(Manager.IsModuleLoaded(FName(u"OpenGLDrv")));
    EXPECT_FALSE(Manager.IsModuleLoaded(FName(u"D3D11RHI")));
    FPlatformMisc::LoadStartupModules();
    EXPECT_TRUE(Manager.IsModuleLoaded(FName(u"XAudio2")));
    EXPECT_FALSE(Manager.IsModuleLoaded(FName(u"HeadMountedDisplay")));
}

TEST(PlatformModulesTest, TheInstallerModuleProvidesTheChunkInstallerOnce) {
    IPlatformChunkInstall* const Installer = FPlatformMisc::GetPlatformChunkInstall();
    auto* const Module = FModuleManager::GetLoadedModule<FTestChunkInstallModule>(FName(u"HTTPChunkInstaller"));
    ASSERT_NE(Module, nullptr);
    // Pointer equality shows the platform's installer is the module's own member, and the repeated
    // call must hand back that same pointer.
    EXPECT_EQ(Installer, &Module->Installer);
    EXPECT_EQ(FPlatformMisc::GetPlatformChunkInstall(), Installer);
    EXPECT_EQ(Installer->GetChunkLocation(7), EChunkLocation::LocalFast);
}

} // namespace PlatformModulesTests
