/*
 * Keeps every initialised render resource on one global intrusive list, so the back end can walk
 * it when the device is created or re-created, and calls InitRHI and ReleaseRHI directly once the
 * device exists. The Begin helpers queue init, update and release as render commands, while
 * InitResourceFromAnyRenderingThread blocks its caller until the rendering thread has done the
 * init.
 */
#include "RenderResource.h"

#include "Async/TaskGraphInterfaces.h"
#include "HAL/Event.h"
#include "HAL/PlatformProcess.h"
#include "Misc/AssertionMacros.h"
#include "Misc/CoreGlobals.h"
#include "RHI.h"

namespace RenderResourceDetail {
// Head of a doubly linked list whose nodes each keep a pointer to the slot that points at them, so
// unlinking needs no special case for the head.
FRenderResource::FLink* GResourceListHead = nullptr;

// Initialises a resource on the rendering thread's local queue for a worker the rendering thread
// waits on, then wakes the worker.
class FInitResourceTask {
public:
    static constexpr bool bFireAndForget = true;
    FInitResourceTask(FRenderResource* InResource, FEvent* InDone) : Resource(InResource), Done(InDone) {}
    int32 GetDesiredThread() const { return int32(GRenderThreadLocalIndex); }
    void DoTask(int32, const FTaskGraphEventRef&) {
        Resource->InitResource();
        Done->Trigger();
    }

private:
    FRenderResource* Resource;
    FEvent* Done;
};
} // namespace RenderResourceDetail

FRenderResource::~FRenderResource() {
    if (bInitialized && !bCriticalErrorInProgress) {
        // A released resource's GPU objects would otherwise live on, still listed for device walks
        // through a dangling node.
        LowLevelFatalError(__FILE__, __LINE__, u"A FRenderResource was deleted without being released first!");
    }
}

FRenderResource::FLink** FRenderResource::GetResourceList() { return &RenderResourceDetail::GResourceListHead; }

ERHIFeatureLevel::Type FRenderResource::GetFeatureLevel() const {
    // Num means no level was chosen, and the highest level the RHI supports is used instead.
    return FeatureLevel == ERHIFeatureLevel::Num ? ERHIFeatureLevel::Type(GMaxRHIFeatureLevel) : FeatureLevel;
}

void FRenderResource::InitResource() {
    // A second call neither relinks the resource nor recreates its GPU objects.
    if (bInitialized) return;
    FLink** const Head = GetResourceList();
    ResourceLink.Resource = this;
    ResourceLink.Next = *Head;
    // New nodes go in at the head, and the old first node's back pointer moves to this node's
    // Next.
    if (ResourceLink.Next) ResourceLink.Next->PrevLink = &ResourceLink.Next;
    ResourceLink.PrevLink = Head;
    *Head = &ResourceLink;
    // Before the device exists the back end's list walk makes the GPU objects.
    if (GIsRHIInitialized) {
        InitDynamicRHI();
        // Dynamic objects are created before static ones, and release runs in the reverse order.
        InitRHI();
    }
    bInitialized = true;
}

void FRenderResource::ReleaseResource() {
    // After a fatal error the back end may be half gone; shutdown must not cascade.
    if (bCriticalErrorInProgress) return;
    if (!bInitialized) return;
    if (GIsRHIInitialized) {
        ReleaseRHI();
        ReleaseDynamicRHI();
    }
    if (ResourceLink.Next) ResourceLink.Next->PrevLink = ResourceLink.PrevLink;
    *ResourceLink.PrevLink = ResourceLink.Next;
    // Resets the node so it stays empty until the next InitResource relinks it.
    ResourceLink = FLink();
    bInitialized = false;
}

void FRenderResource::UpdateRHI() {
    // Before initialisation or before the device exists there is nothing to update, since the
    // device walk creates the objects later.
    if (!bInitialized || !GIsRHIInitialized) return;
    ReleaseRHI();
    ReleaseDynamicRHI();
    InitDynamicRHI();
    InitRHI();
}

void BeginInitResource(FRenderResource* Resource) {
    // The resource is captured by pointer, so it must stay alive until the command has run.
    EnqueueRenderCommand([Resource] { Resource->InitResource(); });
}

void BeginUpdateResourceRHI(FRenderResource* Resource) {
    EnqueueRenderCommand([Resource] { Resource->UpdateRHI(); });
}

void BeginReleaseResource(FRenderResource* Resource) {
    EnqueueRenderCommand([Resource] { Resource->ReleaseResource(); });
}

void ReleaseResourceAndFlush(FRenderResource* Resource) {
    BeginReleaseResource(Resource);
    // The flush returns only after the release has run, so the caller may delete the resource
    // afterwards.
    FlushRenderingCommands();
}

void InitResourceFromAnyRenderingThread(FRenderResource* Resource) {
    if (IsOnRenderThread()) {
        Resource->InitResource();
        return;
    }
    // The pooled auto-reset event goes back to the pool only after Wait returns, once the task has
    // triggered it.
    FEvent* const Done = FPlatformProcess::GetSyncEventFromPool(false);
    TGraphTask<RenderResourceDetail::FInitResourceTask>::CreateTask().ConstructAndDispatchWhenReady(Resource, Done);
    Done->Wait();
    FPlatformProcess::ReturnSyncEventToPool(Done);
}

void FTextureReference::BeginInitOnGameThread() {
    // The game-thread flag is set before the init is queued and cleared only after the release is
    // queued.
    bInitializedGameThread = true;
    BeginInitResource(this);
}

void FTextureReference::BeginReleaseOnGameThread() {
    BeginReleaseResource(this);
    bInitializedGameThread = false;
}

void FTextureReference::InitRHI() { TextureReferenceRHI = RHICreateTextureReference(&LastRenderTime); }
