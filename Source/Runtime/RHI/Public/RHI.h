// The rendering hardware interface: the one dynamic RHI object of the process (GDynamicRHI),
// chosen and initialised at start-up, and the process-wide capability flags. The interface itself
// is in DynamicRHI.h, its resources in RHIResources.h.
// Game thread unless noted; the rendering thread calls through the immediate command list.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Containers/String.h"
#include "Modules/ModuleInterface.h"
#include "UObject/NameTypes.h"
#include "DynamicRHI.h"
#include "RHIDefinitions.h"

// The module object of a back end module.
class IDynamicRHIModule : public IModuleInterface {
public:
    virtual bool IsSupported() = 0;
    // A new back end object, not initialised yet; owned by the caller.
    virtual FDynamicRHI* CreateRHI() = 0;
};

// Set by the back end's Init; cleared by RHIExit, except that the null back end stays initialised.
extern bool GIsRHIInitialized;
// The null back end was chosen ("nullrhi", commandlets, or no other back end in this program).
extern bool GUsingNullRHI;
// The back end can stream textures; the null back end clears it. Texture streaming is set up only
// when it is true.
extern bool GRHISupportsTextureStreaming;
// Whether the back end can run its commands on an RHI thread of its own. No back end here can,
// so no RHI thread ever runs and both stay false: command lists run on the thread executing them.
extern bool GRHISupportsRHIThread;
extern bool GUseRHIThread;
// The PCI vendor id of the GPU, set by the back end (0 when unknown).
extern uint32 GRHIVendorId;
// The shader platform of the most capable shader format the back end accepts.
extern EShaderPlatform GMaxRHIShaderPlatform;
// The most capable feature level of the device; render resources made for no particular level
// use it. Set by the back end's Init.
extern ERHIFeatureLevel::Type GMaxRHIFeatureLevel;
// The shader platform the back end compiles each feature level's shaders for.
extern EShaderPlatform GShaderPlatformForFeatureLevel[ERHIFeatureLevel::Num];
// Maximum texture size in texels of the back end.
extern int32 GMaxTextureDimensions;

bool IsRHIDeviceAMD();
bool IsRHIDeviceIntel();
bool IsRHIDeviceNVIDIA();

// Chooses the back end and initialises it, then binds the immediate command list to it; nothing
// when a back end exists. The null back end with the switch "nullrhi" or bNullRHI (runs that
// never render, such as commandlets); otherwise the platform's choice (PlatformCreateDynamicRHI).
// A back end module this program was built without falls back to the null back end, with the
// reason in the log. Game thread, during pre-initialisation.
void RHIInit(bool bNullRHI);
// Shuts the back end down and deletes it (the null back end stays for the rest of the process),
// after running what the immediate list holds and deleting the resources waiting for deletion.
void RHIExit();
// The platform's back end from the command line: "d3d11"/"sm5"/"dx11" and "d3d10"/"sm4"/"dx10"
// ask for the Direct3D back end ("D3D11RHI", which reads the level itself), "opengl"/"opengl3"/
// "opengl4" (or a system older than Windows 6) for "OpenGLDrv"; the default is Direct3D. More than
// one of these groups is a fatal error. A module that exists but reports itself unsupported shows
// why and ends the process. Returns the new back end (not initialised, owned by the caller), or
// null when the module is not part of this program. Game thread.
FDynamicRHI* PlatformCreateDynamicRHI();
// Makes the null back end GDynamicRHI and initialises it. Ends the process with a message when
// its module is missing. Game thread.
void InitNullRHI();

// The name of a shader platform's shader format ("PCD3D_SM5", "GLSL_150", ...). Platforms outside
// 1 to 16 give "PCD3D_SM5". Platform 3 names "GLSL_150_ES2_NOUB" while "OpenGL.UseEmulatedUBs" is
// non-zero. Any thread.
FName ShaderPlatformToShaderFormat(EShaderPlatform Platform);
// The platform of a shader format name, compared ignoring case; SP_NumPlatforms for a name that
// is none. Both spellings of platform 3 give 3. Any thread.
EShaderPlatform ShaderFormatToShaderPlatform(FName ShaderFormat);
// "ES2", "ES3_1", "SM4" or "SM5".
void GetFeatureLevelName(ERHIFeatureLevel::Type InFeatureLevel, FString& OutName);
