// The rendering hardware interface: the one dynamic RHI object of the process (GDynamicRHI),
// chosen and initialised at start-up, its frame bracket and GPU event names, the RHI
// resources whose deletion waits for the end of a frame, and the process-wide capability flags.
// Game thread unless noted; the rendering thread calls through the immediate command list.
#pragma once

#include "CoreTypes.h"
#include "Containers/Array.h"
#include "Modules/ModuleInterface.h"

// One back end. Operations the engine loop reaches in a frame: tick, begin and end of the frame,
// and named GPU events around it.
class FDynamicRHI {
public:
    virtual ~FDynamicRHI() = default;
    // Sets the back end's capabilities and marks the RHI initialised (GIsRHIInitialized).
    virtual void Init() = 0;
    // Releases what Init made; the object is deleted right after.
    virtual void Shutdown() = 0;
    virtual void RHITick(float DeltaTime) = 0;
    virtual void RHIBeginFrame() = 0;
    virtual void RHIEndFrame() = 0;
    virtual void RHIPushEvent(const TCHAR* Name) = 0;
    virtual void RHIPopEvent() = 0;
    // "NullDrv", ...; lives as long as the object.
    virtual const TCHAR* GetName() const = 0;
};

// The module object of a back end module.
class IDynamicRHIModule : public IModuleInterface {
public:
    virtual bool IsSupported() = 0;
    // A new back end object, not initialised yet; owned by the caller.
    virtual FDynamicRHI* CreateRHI() = 0;
};

// The back end in use, null before RHIInit and after RHIExit.
extern FDynamicRHI* GDynamicRHI;
// Set by the back end's Init, cleared by RHIExit.
extern bool GIsRHIInitialized;
// Whether the back end can run its commands on an RHI thread of its own.
extern bool GRHISupportsRHIThread;
// Whether an RHI thread runs (decided when the rendering thread starts).
extern bool GUseRHIThread;
// The shader platform number of the most capable shader format the back end accepts.
extern int32 GMaxRHIShaderPlatform;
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

// A reference-counted resource of the back end. Releasing the last reference does not delete
// it at once: the rendering thread may still be using it in the frame, so it waits in a list
// until FlushPendingDeletes runs (once per frame, on the rendering thread or the game thread
// when rendering is not threaded). Any thread may add and release references.
class FRHIResource {
public:
    FRHIResource() = default;
    virtual ~FRHIResource() = default;
    FRHIResource(const FRHIResource&) = delete;
    FRHIResource& operator=(const FRHIResource&) = delete;
    uint32 AddRef() const;
    // Returns the count left; at 0 the resource joins the pending-deletion list.
    uint32 Release() const;
    uint32 GetRefCount() const { return uint32(NumRefs); }
    // Deletes every resource queued so far whose count is still 0 (one that was referenced
    // again meanwhile is kept).
    static void FlushPendingDeletes();
    static int32 NumPendingDeletes();

private:
    mutable volatile int32 NumRefs = 0;
    // On the pending-deletion list (guarded by the list's lock): a resource released to 0 twice
    // in one frame is listed, and deleted, once.
    mutable bool bQueuedForDelete = false;
};
