/*
 * Starts and stops the dynamic RHI back end and holds the globals that describe it. GDynamicRHI is
 * the one instance that every wrapper here forwards to. RHIInit tries a platform back end unless
 * the null driver is asked for, and falls back to the NullDrv module. RHIExit flushes deferred
 * deletes and the immediate command list before shutting the back end down. Reference-counted
 * resources that reach zero go into one shared, lock-guarded list and are deleted only by
 * FlushPendingDeletes. Shader platforms map to format names through one lazily built table, and
 * the lock and update wrappers flush the immediate list first when called on the render thread.
 */
#include "RHI.h"
#include "RHIPrivate.h"

#include "HAL/ConsoleManager.h"
#include "HAL/PlatformAtomics.h"
#include "HAL/PlatformMisc.h"
#include "Internationalization/Text.h"
#include "HAL/CriticalSection.h"
#include "Logging/LogMacros.h"
#include "Misc/AssertionMacros.h"
#include "Misc/CString.h"
#include "Misc/Crc.h"
#include "Misc/CommandLine.h"
#include "Misc/MessageDialog.h"
#include "Misc/Parse.h"
#include "HAL/ThreadingBase.h"
#include "Modules/ModuleManager.h"
#include "RHICommandList.h"

#include <atomic>

DEFINE_LOG_CATEGORY(LogRHI);

// Null until RHIInit succeeds. The wrappers below call through it without checking, so they
// require an initialized back end.
FDynamicRHI* GDynamicRHI = nullptr;
bool GIsRHIInitialized = false;
bool GUsingNullRHI = false;
bool GRHISupportsTextureStreaming = false;
bool GRHISupportsRHIThread = false;
bool GUseRHIThread = false;
uint32 GRHIVendorId = 0;
EShaderPlatform GMaxRHIShaderPlatform = SP_PCD3D_SM5;
ERHIFeatureLevel::Type GMaxRHIFeatureLevel = ERHIFeatureLevel::SM5;
// Indexed by feature level in the order ES2, ES3_1, SM4, SM5, the same order as the level names
// below.
EShaderPlatform GShaderPlatformForFeatureLevel[ERHIFeatureLevel::Num] = {SP_PCD3D_ES2, SP_PCD3D_ES3_1, SP_PCD3D_SM4, SP_PCD3D_SM5};
int32 GMaxTextureDimensions = 2048;

// Each compares GRHIVendorId with one fixed vendor id. While it still holds its initial 0, all
// three return false.
bool IsRHIDeviceAMD() { return GRHIVendorId == 0x1002; }
bool IsRHIDeviceIntel() { return GRHIVendorId == 0x8086; }
bool IsRHIDeviceNVIDIA() { return GRHIVendorId == 0x10DE; }

namespace RHIDetail {

// Asks the module manager for registered modules matching Name first, so an unregistered name
// returns null without a load attempt.
IDynamicRHIModule* FindDynamicRHIModule(const TCHAR* Name) {
    TArray<FName> Registered;
    FModuleManager::Get().FindModules(Name, Registered);
    if (Registered.Num() == 0) return nullptr;
    return FModuleManager::LoadModuleAndGet<IDynamicRHIModule>(FName(Name));
}

// Shows a modal OK dialog with the localized message, then requests a forced exit. Callers return
// right after it.
void ExitWithMessage(const TCHAR* Namespace, const TCHAR* Key, const TCHAR* Message) {
    ShowMessageDialog(EMessageDialogType::Ok, FText::CreateLocalizedLiteral(Message, Namespace, Key));
    FPlatformMisc::RequestExit(true);
}

// Resources whose last reference is gone, waiting for the end of the frame. Never destroyed:
// render resources held by static objects drop their references from static destructors at
// exit, possibly after a list made on first use would already be gone.
FCriticalSection& PendingDeletesLock() {
    static FCriticalSection& Lock = *new FCriticalSection;
    return Lock;
}
TArray<const FRHIResource*>& PendingDeletes() {
    static TArray<const FRHIResource*>& List = *new TArray<const FRHIResource*>;
    return List;
}

// Format names by platform; the second spelling of platform 3 is the one without uniform buffers.
struct FShaderFormatNames {
    // Entry i names shader platform i, so the order of Names must follow the EShaderPlatform
    // values.
    FName ByPlatform[SP_NumPlatforms];
    FName OpenGLES2NoUniformBuffers;
    FName FeatureLevels[ERHIFeatureLevel::Num];
    FShaderFormatNames() {
        static const TCHAR* const Names[SP_NumPlatforms] = {
            u"PCD3D_SM5",      u"GLSL_150",     u"SF_PS4",       u"GLSL_150_ES2",    u"SF_XBOXONE",      u"PCD3D_SM4",
            u"GLSL_430",       u"PCD3D_ES2",    u"GLSL_ES2",     u"GLSL_ES2_WEBGL",  u"GLSL_ES2_IOS",    u"SF_METAL",
            u"GLSL_150_MAC",   u"SF_METAL_MRT", u"GLSL_310_ES_EXT", u"PCD3D_ES31",   u"GLSL_150_ES31"};
        for (int32 Platform = 0; Platform < SP_NumPlatforms; ++Platform) ByPlatform[Platform] = FName(Names[Platform]);
        OpenGLES2NoUniformBuffers = FName(u"GLSL_150_ES2_NOUB");
        static const TCHAR* const LevelNames[ERHIFeatureLevel::Num] = {u"ES2", u"ES3_1", u"SM4", u"SM5"};
        for (int32 Level = 0; Level < ERHIFeatureLevel::Num; ++Level) FeatureLevels[Level] = FName(LevelNames[Level]);
    }
};
// Built once on first call; C++ function-local static initialization is thread-safe.
const FShaderFormatNames& ShaderFormatNames() {
    static const FShaderFormatNames Names;
    return Names;
}

// The value pair of "OpenGL.UseEmulatedUBs", once it exists. The OpenGL back end registers the
// variable when its module loads, which may come after the first question, so a miss is asked
// again next time instead of being kept.
const TConsoleVariableData<int32>* EmulatedUniformBuffersVariable() {
    // Only a hit is cached. The release store and acquire load make a thread that sees the pointer
    // also see what it points to.
    static std::atomic<const TConsoleVariableData<int32>*> Found{nullptr};
    const TConsoleVariableData<int32>* Values = Found.load(std::memory_order_acquire);
    if (!Values) {
        if (IConsoleVariable* const Variable = FConsoleManager::Get().FindConsoleVariable(u"OpenGL.UseEmulatedUBs")) {
            Values = Variable->AsIntValues();
            Found.store(Values, std::memory_order_release);
        }
    }
    return Values;
}

} // namespace RHIDetail

// Does nothing if a back end already exists. For example, RHIInit(false) with -nullrhi on the
// command line, or a platform that returns no back end, ends in InitNullRHI.
void RHIInit(bool bNullRHI) {
    if (GDynamicRHI) return;
    if (!bNullRHI && !FParseHelpers::HasParam(FCommandLine::Get(), u"nullrhi")) {
        GDynamicRHI = PlatformCreateDynamicRHI();
        if (GDynamicRHI) {
            GDynamicRHI->Init();
            // Refreshed after Init so the immediate command list works against the back end just
            // created.
            FRHICommandListExecutor::GetImmediateCommandList().RefreshContext();
            FW_LOG(LogRHI, Display, u"RHI: %s", GDynamicRHI->GetName());
            return;
        }
    }
    InitNullRHI();
}

void InitNullRHI() {
    IDynamicRHIModule* const Module = RHIDetail::FindDynamicRHIModule(u"NullDrv");
    // Without a usable NullDrv there is no back end at all: the user is told, exit is requested,
    // and GDynamicRHI stays null.
    if (!Module || !Module->IsSupported()) {
        RHIDetail::ExitWithMessage(u"DynamicRHI", u"NullDrvFailure", u"NullDrv failure?");
        return;
    }
    GDynamicRHI = Module->CreateRHI();
    GDynamicRHI->Init();
    // GUsingNullRHI later makes RHIExit keep this back end alive, and texture streaming is turned
    // off for it.
    GUsingNullRHI = true;
    GRHISupportsTextureStreaming = false;
    // The immediate list was made before any back end existed.
    FRHICommandListExecutor::GetImmediateCommandList().RefreshContext();
    FW_LOG(LogRHI, Display, u"RHI: %s", GDynamicRHI->GetName());
}

void RHIExit() {
    // Runs even when no back end exists, so queued resources are deleted in every case before the
    // immediate list is flushed.
    FRHIResource::FlushPendingDeletes();
    if (!GDynamicRHI) return;
    FRHICommandListImmediate& Immediate = FRHICommandListExecutor::GetImmediateCommandList();
    Immediate.ImmediateFlush();
    // Render resources released after this point still find a device to release against.
    if (GUsingNullRHI) return;
    // After the back end is deleted, the immediate list is refreshed again so it drops that back
    // end's context.
    GDynamicRHI->Shutdown();
    delete GDynamicRHI;
    GDynamicRHI = nullptr;
    Immediate.RefreshContext();
    GIsRHIInitialized = false;
}

FName ShaderPlatformToShaderFormat(EShaderPlatform Platform) {
    const RHIDetail::FShaderFormatNames& Names = RHIDetail::ShaderFormatNames();
    // With the variable registered and nonzero, SP_OPENGL_PCES2 maps to GLSL_150_ES2_NOUB. If the
    // variable is 0 or not yet registered, the platform gets its table name.
    if (Platform == SP_OPENGL_PCES2) {
        const TConsoleVariableData<int32>* const EmulatedUniformBuffers = RHIDetail::EmulatedUniformBuffersVariable();
        if (EmulatedUniformBuffers && EmulatedUniformBuffers->GetValueOnAnyThread() != 0) return Names.OpenGLES2NoUniformBuffers;
    }
    // Values outside 1 to SP_NumPlatforms - 1 get the name stored for SP_PCD3D_SM5.
    return Platform >= 1 && Platform < SP_NumPlatforms ? Names.ByPlatform[Platform] : Names.ByPlatform[SP_PCD3D_SM5];
}

// A linear search of the table. The NOUB name maps back to SP_OPENGL_PCES2 whatever the variable
// holds. An unknown name yields SP_NumPlatforms, which callers must treat as no platform.
EShaderPlatform ShaderFormatToShaderPlatform(FName ShaderFormat) {
    const RHIDetail::FShaderFormatNames& Names = RHIDetail::ShaderFormatNames();
    if (ShaderFormat == Names.OpenGLES2NoUniformBuffers) return SP_OPENGL_PCES2;
    for (int32 Platform = 0; Platform < SP_NumPlatforms; ++Platform) {
        if (Names.ByPlatform[Platform] == ShaderFormat) return EShaderPlatform(Platform);
    }
    return SP_NumPlatforms;
}

void GetFeatureLevelName(ERHIFeatureLevel::Type InFeatureLevel, FString& OutName) {
    check(InFeatureLevel >= 0 && InFeatureLevel < ERHIFeatureLevel::Num);
    OutName = RHIDetail::ShaderFormatNames().FeatureLevels[InFeatureLevel].ToString();
}

// Returns the count after the atomic increment.
uint32 FRHIResource::AddRef() const { return uint32(FPlatformAtomics::InterlockedIncrement(&NumRefs)); }

// At zero the resource is queued, not deleted. bQueuedForDelete, read under the lock, keeps a
// resource that is revived and released to zero again before a flush from being queued twice.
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

// The list is taken out under the lock and deleted outside it, so a destructor that releases
// another resource can take the lock again to queue that one.
void FRHIResource::FlushPendingDeletes() {
    TArray<const FRHIResource*> ToDelete;
    {
        FScopeLock Lock(&RHIDetail::PendingDeletesLock());
        ToDelete = std::move(RHIDetail::PendingDeletes());
        RHIDetail::PendingDeletes().Empty();
        // The flags are cleared before unlocking, so a resource that is revived and released after
        // the swap queues itself into the fresh list.
        for (const FRHIResource* Resource : ToDelete) Resource->bQueuedForDelete = false;
    }
    for (const FRHIResource* Resource : ToDelete) {
        // Referenced again after its count reached 0: it lives on and will queue itself again.
        if (Resource->NumRefs == 0) delete Resource;
    }
}

// A snapshot only; the count may change as soon as the lock is released.
int32 FRHIResource::NumPendingDeletes() {
    FScopeLock Lock(&RHIDetail::PendingDeletesLock());
    return RHIDetail::PendingDeletes().Num();
}

// Locks and updates see the memory as the recorded commands before them leave it.
namespace RHIDetail {
void FlushImmediateBeforeMemoryAccess() {
    // Flushes only on the render thread; calls from other threads go straight to the back end.
    if (IsOnRenderThread()) FRHICommandListExecutor::GetImmediateCommandList().ImmediateFlush();
}
} // namespace RHIDetail

FVertexDeclarationRHIRef RHICreateVertexDeclaration(const FVertexDeclarationElementList& Elements) {
    // More than MaxVertexElementCount elements is a fatal error raised before the back end sees
    // the list; exactly MaxVertexElementCount elements are accepted.
    if (Elements.Num() > MaxVertexElementCount) {
        LowLevelFatalError(__FILE__, __LINE__, u"A vertex declaration has %d elements; at most %d are allowed.", Elements.Num(),
                           MaxVertexElementCount);
    }
    return GDynamicRHI->RHICreateVertexDeclaration(Elements);
}

uint32 FRHIUniformBufferLayout::GetHash() const {
    // Computed once and cached: the CRC is chained over ConstantBufferSize, then ResourceOffset,
    // then Resources. Later changes to these fields are not seen, so the layout must be complete
    // before the first call.
    if (!bComputedHash) {
        uint32 Crc = FCrc::MemoryCrc32(&ConstantBufferSize, sizeof(ConstantBufferSize));
        Crc = FCrc::MemoryCrc32(&ResourceOffset, sizeof(ResourceOffset), Crc);
        Hash = FCrc::MemoryCrc32(Resources.GetData(), Resources.Num(), Crc);
        bComputedHash = true;
    }
    return Hash;
}

// Like every lock, unlock and update wrapper below, this flushes first and then passes its
// arguments unchanged to GDynamicRHI.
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
// The update reads SourceData only after the flush, so recorded commands before it have already
// touched the texture.
void RHIUpdateTexture2D(FRHITexture2D* Texture, uint32 MipIndex, const FUpdateTextureRegion2D& UpdateRegion, uint32 SourcePitch,
                        const uint8* SourceData) {
    RHIDetail::FlushImmediateBeforeMemoryAccess();
    GDynamicRHI->RHIUpdateTexture2D(Texture, MipIndex, UpdateRegion, SourcePitch, SourceData);
}
// Cube faces are addressed by face, array slice and mip, all forwarded to the back end as given.
void* RHILockTextureCubeFace(FRHITextureCube* Texture, uint32 FaceIndex, uint32 ArrayIndex, uint32 MipIndex, EResourceLockMode LockMode,
                             uint32& DestStride, bool bLockWithinMiptail) {
    RHIDetail::FlushImmediateBeforeMemoryAccess();
    return GDynamicRHI->RHILockTextureCubeFace(Texture, FaceIndex, ArrayIndex, MipIndex, LockMode, DestStride, bLockWithinMiptail);
}
void RHIUnlockTextureCubeFace(FRHITextureCube* Texture, uint32 FaceIndex, uint32 ArrayIndex, uint32 MipIndex, bool bLockWithinMiptail) {
    RHIDetail::FlushImmediateBeforeMemoryAccess();
    GDynamicRHI->RHIUnlockTextureCubeFace(Texture, FaceIndex, ArrayIndex, MipIndex, bLockWithinMiptail);
}
