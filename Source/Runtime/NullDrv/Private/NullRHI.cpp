#include "NullRHI.h"

#include "Modules/ModuleManager.h"

FNullDrvRHI::FNullDrvRHI() {
    // Shaders are still compiled for a real format, so that the global shader map exists.
    GMaxRHIShaderPlatform = ShaderFormatToShaderPlatform(u"PCD3D_SM5");
}

void FNullDrvRHI::Init() {
    // Fixed capabilities: nothing is ever allocated on a device, so any size is accepted.
    GMaxTextureDimensions = 16384;
    GRHISupportsRHIThread = false;
    GIsRHIInitialized = true;
}

void FNullDrvRHI::Shutdown() {}

namespace NullDrvDetail {
class FNullDynamicRHIModule : public IDynamicRHIModule {
public:
    bool IsSupported() override { return true; }
    FDynamicRHI* CreateRHI() override { return new FNullDrvRHI(); }
};
} // namespace NullDrvDetail

IMPLEMENT_MODULE(NullDrvDetail::FNullDynamicRHIModule, NullDrv);
