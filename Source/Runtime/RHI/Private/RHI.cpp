#include "RHI.h"

#include "HAL/PlatformAtomics.h"
#include "HAL/CriticalSection.h"
#include "Logging/LogMacros.h"
#include "Misc/AssertionMacros.h"
#include "Misc/CString.h"
#include "Misc/CommandLine.h"
#include "Misc/Parse.h"
#include "HAL/ThreadingBase.h"
#include "Modules/ModuleManager.h"
#include "RHICommandList.h"

DEFINE_LOG_CATEGORY_STATIC(LogRHI, Log, All);

FDynamicRHI* GDynamicRHI = nullptr;
bool GIsRHIInitialized = false;
bool GRHISupportsRHIThread = false;
bool GUseRHIThread = false;
int32 GMaxRHIShaderPlatform = 0;
ERHIFeatureLevel::Type GMaxRHIFeatureLevel = ERHIFeatureLevel::SM5;
int32 GMaxTextureDimensions = 2048;

namespace RHIDetail {

IDynamicRHIModule* FindSupportedModule(const TCHAR* Name) {
    FModuleManager& Manager = FModuleManager::Get();
    TArray<FName> Registered;
    Manager.FindModules(Name, Registered);
    if (Registered.Num() == 0) return nullptr;
    auto* Module = FModuleManager::LoadModuleAndGet<IDynamicRHIModule>(FName(Name));
    return Module && Module->IsSupported() ? Module : nullptr;
}

// Resources whose last reference is gone, waiting for the end of the frame.
FCriticalSection& PendingDeletesLock() {
    static FCriticalSection Lock;
    return Lock;
}
TArray<const FRHIResource*>& PendingDeletes() {
    static TArray<const FRHIResource*> List;
    return List;
}

} // namespace RHIDetail

void RHIInit(bool bNullRHI) {
    if (GDynamicRHI) return;
    IDynamicRHIModule* Module = nullptr;
    if (!bNullRHI && !FParseHelpers::HasParam(FCommandLine::Get(), u"nullrhi")) {
        for (const TCHAR* Name : {u"D3D11RHI", u"OpenGLDrv"}) {
            if ((Module = RHIDetail::FindSupportedModule(Name)) != nullptr) break;
        }
        if (!Module) FW_LOG(LogRHI, Warning, u"No graphics back end is available here; frames are drawn by the null back end.");
    }
    if (!Module) Module = RHIDetail::FindSupportedModule(u"NullDrv");
    checkf(Module, u"No dynamic RHI module could be created.");
    GDynamicRHI = Module->CreateRHI();
    checkf(GDynamicRHI, u"The dynamic RHI module created no back end.");
    GDynamicRHI->Init();
    // The immediate list was made before any back end existed.
    FRHICommandListExecutor::GetImmediateCommandList().RefreshContext();
    FW_LOG(LogRHI, Display, u"RHI: %s", GDynamicRHI->GetName());
}

void RHIExit() {
    FRHIResource::FlushPendingDeletes();
    if (!GDynamicRHI) return;
    FRHICommandListImmediate& Immediate = FRHICommandListExecutor::GetImmediateCommandList();
    Immediate.ImmediateFlush();
    GDynamicRHI->Shutdown();
    delete GDynamicRHI;
    GDynamicRHI = nullptr;
    Immediate.RefreshContext();
    GIsRHIInitialized = false;
}

int32 ShaderFormatToShaderPlatform(const TCHAR* FormatName) {
    static const struct {
        const TCHAR* Name;
        int32 Platform;
    } Formats[] = {{u"PCD3D_SM5", 0}, {u"PCD3D_SM4", 2}, {u"GLSL_150", 3}, {u"GLSL_430", 4}, {u"PCD3D_ES2", 5}};
    for (const auto& Format : Formats) {
        if (FCString::Stricmp(Format.Name, FormatName) == 0) return Format.Platform;
    }
    return -1;
}

uint32 FRHIResource::AddRef() const { return uint32(FPlatformAtomics::InterlockedIncrement(&NumRefs)); }

uint32 FRHIResource::Release() const {
    const int32 Left = FPlatformAtomics::InterlockedDecrement(&NumRefs);
    check(Left >= 0);
    if (Left == 0) {
        FScopeLock Lock(&RHIDetail::PendingDeletesLock());
        if (!bQueuedForDelete) {
            bQueuedForDelete = true;
            RHIDetail::PendingDeletes().Add(this);
        }
    }
    return uint32(Left);
}

void FRHIResource::FlushPendingDeletes() {
    TArray<const FRHIResource*> ToDelete;
    {
        FScopeLock Lock(&RHIDetail::PendingDeletesLock());
        ToDelete = std::move(RHIDetail::PendingDeletes());
        RHIDetail::PendingDeletes().Empty();
        for (const FRHIResource* Resource : ToDelete) Resource->bQueuedForDelete = false;
    }
    for (const FRHIResource* Resource : ToDelete) {
        // Referenced again after its count reached 0: it lives on and will queue itself again.
        if (Resource->NumRefs == 0) delete Resource;
    }
}

int32 FRHIResource::NumPendingDeletes() {
    FScopeLock Lock(&RHIDetail::PendingDeletesLock());
    return RHIDetail::PendingDeletes().Num();
}

// Locks and updates see the memory as the recorded commands before them leave it.
namespace RHIDetail {
void FlushImmediateBeforeMemoryAccess() {
    if (IsOnRenderThread()) FRHICommandListExecutor::GetImmediateCommandList().ImmediateFlush();
}
} // namespace RHIDetail

void* RHILockIndexBuffer(FRHIIndexBuffer* IndexBuffer, uint32 Offset, uint32 Size, EResourceLockMode LockMode) {
    RHIDetail::FlushImmediateBeforeMemoryAccess();
    return GDynamicRHI->RHILockIndexBuffer(IndexBuffer, Offset, Size, LockMode);
}
void RHIUnlockIndexBuffer(FRHIIndexBuffer* IndexBuffer) {
    RHIDetail::FlushImmediateBeforeMemoryAccess();
    GDynamicRHI->RHIUnlockIndexBuffer(IndexBuffer);
}
void* RHILockVertexBuffer(FRHIVertexBuffer* VertexBuffer, uint32 Offset, uint32 SizeRHI, EResourceLockMode LockMode) {
    RHIDetail::FlushImmediateBeforeMemoryAccess();
    return GDynamicRHI->RHILockVertexBuffer(VertexBuffer, Offset, SizeRHI, LockMode);
}
void RHIUnlockVertexBuffer(FRHIVertexBuffer* VertexBuffer) {
    RHIDetail::FlushImmediateBeforeMemoryAccess();
    GDynamicRHI->RHIUnlockVertexBuffer(VertexBuffer);
}
void* RHILockTexture2D(FRHITexture2D* Texture, uint32 MipIndex, EResourceLockMode LockMode, uint32& DestStride, bool bLockWithinMiptail) {
    RHIDetail::FlushImmediateBeforeMemoryAccess();
    return GDynamicRHI->RHILockTexture2D(Texture, MipIndex, LockMode, DestStride, bLockWithinMiptail);
}
void RHIUnlockTexture2D(FRHITexture2D* Texture, uint32 MipIndex, bool bLockWithinMiptail) {
    RHIDetail::FlushImmediateBeforeMemoryAccess();
    GDynamicRHI->RHIUnlockTexture2D(Texture, MipIndex, bLockWithinMiptail);
}
void RHIUpdateTexture2D(FRHITexture2D* Texture, uint32 MipIndex, const FUpdateTextureRegion2D& UpdateRegion, uint32 SourcePitch,
                        const uint8* SourceData) {
    RHIDetail::FlushImmediateBeforeMemoryAccess();
    GDynamicRHI->RHIUpdateTexture2D(Texture, MipIndex, UpdateRegion, SourcePitch, SourceData);
}
