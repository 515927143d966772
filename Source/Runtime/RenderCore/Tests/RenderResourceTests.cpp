// Render resources: the order of their RHI calls, the global list the back ends walk, and their
// initialisation and release on the rendering thread.
#include "Containers/Array.h"
#include "HAL/PlatformTLS.h"
#include "RHI.h"
#include "RenderResource.h"
#include "RenderingThreadFixture.h"

#include <gtest/gtest.h>

#include <atomic>

namespace RenderResourceTests {

// Logs each RHI call as "<Id><letter>": D InitDynamicRHI, I InitRHI, R ReleaseRHI, d ReleaseDynamicRHI.
class FRecordingResource : public FRenderResource {
public:
    // The log is held by reference and must outlive the resource.
    FRecordingResource(TArray<FString>& InLog, const TCHAR* InId) : Log(InLog), Id(InId) {}
    // A failed expectation must not turn into the fatal error of a listed resource's deletion.
    ~FRecordingResource() override {
        // Releasing first unlinks the resource, so an early return from a failed assertion does
        // not trigger the deletion error.
        if (IsInitialized()) ReleaseResource();
    }
    void InitDynamicRHI() override { Record(u"D"); }
    void InitRHI() override {
        Record(u"I");
        // Atomic because it is written on whichever thread runs the init and read on the test
        // thread.
        InitThreadId = FPlatformTLS::GetCurrentThreadId();
    }
    void ReleaseRHI() override {
        Record(u"R");
        ReleaseThreadId = FPlatformTLS::GetCurrentThreadId();
    }
    void ReleaseDynamicRHI() override { Record(u"d"); }

    std::atomic<uint32> InitThreadId{0};
    std::atomic<uint32> ReleaseThreadId{0};

private:
    // Id followed by the letter, e.g. "A" and "I" give "AI".
    void Record(const TCHAR* Letter) { Log.Add(Id + FString(Letter)); }
    TArray<FString>& Log;
    FString Id;
};

// The listed resources from the head on, without the process's global resources linked at
// start-up, which sit at the tail.
TArray<const FRenderResource*> WalkResourceList() {
    // Counted once, on the first call. SetUp calls this before any test resource exists, so the
    // count covers only resources linked at start-up.
    static const int32 NumStartupResources = [] {
        int32 Num = 0;
        for (const FRenderResource::FLink* Link = *FRenderResource::GetResourceList(); Link; Link = Link->Next) ++Num;
        return Num;
    }();
    TArray<const FRenderResource*> Found;
    for (const FRenderResource::FLink* Link = *FRenderResource::GetResourceList(); Link; Link = Link->Next) {
        Found.Add(Link->Resource);
        // PrevLink points at the pointer that refers to this node, whether that is the list head
        // or the previous node's Next.
        EXPECT_EQ(*Link->PrevLink, Link) << "every node is reached through its previous link";
    }
    EXPECT_GE(Found.Num(), NumStartupResources);
    // New resources go to the head, so cutting the start-up count from the end leaves only those
    // the test added.
    Found.SetNum(Found.Num() - NumStartupResources);
    return Found;
}

class RenderResourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        WalkResourceList();
        // Claims the device exists, so InitResource and ReleaseResource call the RHI methods.
        GIsRHIInitialized = true;
    }
    void TearDown() override { GIsRHIInitialized = false; }
    TArray<FString> Log;
};

TEST_F(RenderResourceTest, InitUpdateAndReleaseCallTheRHIOperationsInOrderOnce) {
    FRecordingResource Resource(Log, u"A");
    Resource.UpdateRHI();
    // UpdateRHI does nothing on a resource that was never initialised.
    EXPECT_EQ(Log.Num(), 0) << "updating an uninitialised resource does nothing";

    Resource.InitResource();
    Resource.InitResource();
    Resource.UpdateRHI();
    Resource.ReleaseResource();
    Resource.ReleaseResource();
    const TArray<FString> Expected = {u"AD", u"AI", u"AR", u"Ad", u"AD", u"AI", u"AR", u"Ad"};
    // Init gives D then I. The second InitResource adds nothing. UpdateRHI releases and inits
    // again (R, d, D, I). The first ReleaseResource gives R then d, and the second adds nothing.
    EXPECT_EQ(Log, Expected);
    EXPECT_FALSE(Resource.IsInitialized());
    EXPECT_TRUE(WalkResourceList().IsEmpty());
}

TEST_F(RenderResourceTest, BeforeTheDeviceExistsAResourceIsListedWithoutGPUObjects) {
    // With no device, InitResource only links the resource and marks it initialised, and release
    // only unlinks it. No RHI call is logged.
    GIsRHIInitialized = false;
    FRecordingResource Resource(Log, u"A");
    Resource.InitResource();
    EXPECT_TRUE(Resource.IsInitialized());
    EXPECT_EQ(WalkResourceList(), TArray<const FRenderResource*>({&Resource}));
    Resource.UpdateRHI();
    Resource.ReleaseResource();
    EXPECT_EQ(Log.Num(), 0);
    EXPECT_TRUE(WalkResourceList().IsEmpty());
}

TEST_F(RenderResourceTest, TheListStaysWalkableWhateverNodeLeaves) {
    GIsRHIInitialized = false;
    FRecordingResource A(Log, u"A"), B(Log, u"B"), C(Log, u"C"), D(Log, u"D"), E(Log, u"E");
    for (FRecordingResource* Resource : {&A, &B, &C, &D, &E}) Resource->InitResource();
    // Each init links at the head, so the walk returns the reverse of init order.
    EXPECT_EQ(WalkResourceList(), TArray<const FRenderResource*>({&E, &D, &C, &B, &A})) << "new resources go to the head";
    E.ReleaseResource();
    EXPECT_EQ(WalkResourceList(), TArray<const FRenderResource*>({&D, &C, &B, &A}));
    C.ReleaseResource();
    EXPECT_EQ(WalkResourceList(), TArray<const FRenderResource*>({&D, &B, &A}));
    A.ReleaseResource();
    // Removing the head (E), a middle node (C) and the tail (A) each leaves the list walkable.
    EXPECT_EQ(WalkResourceList(), TArray<const FRenderResource*>({&D, &B}));
    A.InitResource();
    EXPECT_EQ(WalkResourceList(), TArray<const FRenderResource*>({&A, &D, &B})) << "a re-initialised resource is linked at the head";
    for (FRecordingResource* Resource : {&A, &B, &D}) Resource->ReleaseResource();
    EXPECT_TRUE(WalkResourceList().IsEmpty());
}

TEST_F(RenderResourceTest, AnUnsetFeatureLevelIsTheRHIMaximum) {
    const ERHIFeatureLevel::Type Saved = GMaxRHIFeatureLevel;
    GMaxRHIFeatureLevel = ERHIFeatureLevel::SM4;
    struct FLeveled : FRenderResource {
        using FRenderResource::FRenderResource;
    };
    // With no level given, the level is GMaxRHIFeatureLevel at construction, here SM4.
    EXPECT_EQ(FLeveled().GetFeatureLevel(), ERHIFeatureLevel::SM4);
    EXPECT_EQ(FLeveled(ERHIFeatureLevel::ES2).GetFeatureLevel(), ERHIFeatureLevel::ES2);
    // The level is a global and is restored for later tests.
    GMaxRHIFeatureLevel = Saved;
}

TEST_F(RenderResourceTest, StandardResourcesNameTheirTypes) {
    EXPECT_EQ(FRenderResource().GetResourceName(), FString(u"undefined"));
    EXPECT_EQ(FVertexBuffer().GetResourceName(), FString(u"FVertexBuffer"));
    EXPECT_EQ(FIndexBuffer().GetResourceName(), FString(u"FIndexBuffer"));
    EXPECT_EQ(FTexture().GetResourceName(), FString(u"FTexture"));
    EXPECT_EQ(FTextureReference().GetResourceName(), FString(u"FTextureReference"));
    // LastRenderTime starts at the most negative finite float, earlier than any real time.
    EXPECT_EQ(FTexture().LastRenderTime, -3.4028235e38);
}

using RenderResourceDeathTest = RenderResourceTest;

TEST_F(RenderResourceDeathTest, DeletingAnInitialisedResourceIsFatalAndAReleasedOneIsNot) {
    // The threadsafe style runs the death statement in a freshly started child process, which
    // suits a process that may have threads running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Deleting a resource that is still initialised must abort with this message.
    EXPECT_DEATH(
        {
            FRenderResource* const Resource = new FRenderResource();
            Resource->InitResource();
            delete Resource;
        },
        "A FRenderResource was deleted without being released first!");
    FRenderResource* const Released = new FRenderResource();
    Released->InitResource();
    Released->ReleaseResource();
    // Once released, deletion is allowed.
    delete Released;
}

class RenderResourceThreadTest : public FRenderingThreadFixture {
protected:
    // The base SetUp runs first. The list count is then taken before any resource is added, and
    // the device flag is set before the rendering thread starts.
    void SetUp() override {
        FRenderingThreadFixture::SetUp();
        WalkResourceList();
        GIsRHIInitialized = true;
        StartRenderingThread();
        ASSERT_TRUE(GIsThreadedRendering);
    }
    void TearDown() override {
        FRenderingThreadFixture::TearDown();
        GIsRHIInitialized = false;
    }
    static uint32 RenderingThreadId() { return uint32(GRenderThreadId); }
    TArray<FString> Log;
};

TEST_F(RenderResourceThreadTest, BeginOperationsRunOnTheRenderingThreadInEnqueueOrder) {
    FRecordingResource A(Log, u"A"), B(Log, u"B");
    BeginInitResource(&A);
    BeginInitResource(&B);
    EnqueueRenderCommand([this] { Log.Add(u"cmd"); });
    BeginUpdateResourceRHI(&A);
    BeginReleaseResource(&B);
    ReleaseResourceAndFlush(&A);
    // Nothing was flushed before: the last call's own flush ran everything, in order.
    const TArray<FString> Expected = {u"AD", u"AI", u"BD", u"BI", u"cmd", u"AR", u"Ad", u"AD", u"AI", u"BR", u"Bd", u"AR", u"Ad"};
    EXPECT_EQ(Log, Expected);
    // Begin operations ran on the rendering thread, not the test thread.
    EXPECT_EQ(A.InitThreadId.load(), RenderingThreadId());
    EXPECT_EQ(B.ReleaseThreadId.load(), RenderingThreadId());
    EXPECT_FALSE(A.IsInitialized());
    EXPECT_FALSE(B.IsInitialized());
}

TEST_F(RenderResourceThreadTest, AGlobalResourceInitialisesThroughTheRenderingThreadAndReleasesWhenDestroyed) {
    {
        TGlobalRenderResource<FRecordingResource> Global(Log, u"G");
        // Constructing the global enqueues its init on the rendering thread. The flush waits for
        // that init.
        FlushRenderingCommands();
        EXPECT_TRUE(Global.IsInitialized());
        EXPECT_EQ(Global.InitThreadId.load(), RenderingThreadId());
    }
    const TArray<FString> Expected = {u"GD", u"GI", u"GR", u"Gd"};
    EXPECT_EQ(Log, Expected);
    EXPECT_TRUE(WalkResourceList().IsEmpty());
}

TEST_F(RenderResourceThreadTest, AWorkerTheRenderingThreadWaitsOnInitialisesThroughItsLocalQueue) {
    FRecordingResource Resource(Log, u"W");
    std::atomic<bool> bInitialisedWhenWorkerReturned{false};
    EnqueueRenderCommand([&] {
        // Called on the rendering thread itself: initialises at once.
        FRecordingResource Inline(Log, u"N");
        // On the rendering thread itself, the init happens at once, before the call returns.
        InitResourceFromAnyRenderingThread(&Inline);
        Inline.ReleaseResource();

        struct FWorkerTask {
            FRenderResource* Resource;
            std::atomic<bool>* bDone;
            int32 GetDesiredThread() const { return ENamedThreads::AnyThread; }
            void DoTask(int32, const FTaskGraphEventRef&) {
                // Called on a worker thread. bDone shows whether the resource was already
                // initialised when the call returned.
                InitResourceFromAnyRenderingThread(Resource);
                *bDone = Resource->IsInitialized();
            }
        };
        FTaskGraphEventArray Workers;
        Workers.Add(TGraphTask<FWorkerTask>::CreateTask().ConstructAndDispatchWhenReady(FWorkerTask{&Resource, &bInitialisedWhenWorkerReturned}));
        // The rendering thread waits on its local queue, so it can run work the worker queues
        // there. That is how the worker's init ran on the rendering thread, as checked below.
        GetTaskGraph()->WaitForEvents(Workers, int32(GRenderThreadLocalIndex));
    });
    FlushRenderingCommands();
    EXPECT_TRUE(bInitialisedWhenWorkerReturned.load());
    EXPECT_EQ(Resource.InitThreadId.load(), RenderingThreadId());
    // N's whole cycle runs before W's init, and W is not yet released.
    const TArray<FString> Expected = {u"ND", u"NI", u"NR", u"Nd", u"WD", u"WI"};
    EXPECT_EQ(Log, Expected);
    // Releases W on the rendering thread and waits for it.
    ReleaseResourceAndFlush(&Resource);
}

} // namespace RenderResourceTests
