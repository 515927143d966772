// The rendering hardware interface: the one dynamic RHI object of the process (GDynamicRHI),
// chosen and initialised at start-up, and the process-wide capability flags. The interface itself
// is in DynamicRHI.h, its resources in RHIResources.h.
// Game thread unless noted; the rendering thread calls through the immediate command list.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Modules/ModuleInterface.h"
#include "DynamicRHI.h"
#include "RHIDefinitions.h"

// The module object of a back end module.
class IDynamicRHIModule : public IModuleInterface {
public:
    virtual bool IsSupported() = 0;
    // A new back end object, not initialised yet; owned by the caller.
    virtual FDynamicRHI* CreateRHI() = 0;
};

// Set by the back end's Init, cleared by RHIExit.
extern bool GIsRHIInitialized;
// Whether the back end can run its commands on an RHI thread of its own. No back end here can,
// so no RHI thread ever runs and both stay false: command lists run on the thread executing them.
extern bool GRHISupportsRHIThread;
extern bool GUseRHIThread;
// The shader platform number of the most capable shader format the back end accepts.
extern int32 GMaxRHIShaderPlatform;
// The most capable feature level of the device; render resources made for no particular level
// use it. Set by the back end's Init.
extern ERHIFeatureLevel::Type GMaxRHIFeatureLevel;
// Maximum texture size in texels of the back end.
extern int32 GMaxTextureDimensions;

// Chooses the back end and initialises it: the null back end ("NullDrv") with the switch
// "nullrhi" or when bNullRHI is set (commandlets), otherwise the platform's (the modules
// "D3D11RHI", then "OpenGLDrv", when registered and supported). A platform without any falls
// back to the null back end and says so in the log. Fatal when not even that exists.
void RHIInit(bool bNullRHI);
// Shuts the back end down and deletes it, after releasing the resources waiting for deletion.
void RHIExit();
// The shader platform number of a shader format name ("PCD3D_SM5" 0, "GLSL_150" 3,
// "PCD3D_SM4" 2, "GLSL_430" 4, "PCD3D_ES2" 5), -1 for an unknown name.
int32 ShaderFormatToShaderPlatform(const TCHAR* FormatName);
