// Render commands reach the rendering thread in order, fences tell how far it came, and the
// clean-up list releases what a frame queued.
#include "Async/TaskGraphInterfaces.h"
#include "Containers/Array.h"
#include "HAL/PlatformTLS.h"
#include "HAL/ThreadingBase.h"
#include "Misc/CommandLine.h"
#include "RenderingThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace RenderCommandTests {

struct FCountedCleanup : FDeferredCleanupInterface {
    explicit FCountedCleanup(TArray<int32>& InLog, int32 InId) : Log(InLog), Id(InId) {}
    void FinishCleanup() override {
        Log.Add(Id);
        delete this;
    }
    TArray<int32>& Log;
    int32 Id;
};

TEST(RenderCommandTests, ThePendingCleanupListReleasesWhatWasQueuedBeforeItInOrder) {
    TArray<int32> Released;
    BeginCleanup(new FCountedCleanup(Released, 1));
    BeginCleanup(new FCountedCleanup(Released, 2));
    FPendingCleanupObjects* Frame = GetPendingCleanupObjects();
    BeginCleanup(new FCountedCleanup(Released, 3));
    EXPECT_EQ(Frame->Num(), 2);
    EXPECT_EQ(Released.Num(), 0);
    delete Frame;
    ASSERT_EQ(Released.Num(), 2);
    EXPECT_TRUE(Released[0] == 1 && Released[1] == 2);
    delete GetPendingCleanupObjects();
    EXPECT_EQ(Released.Num(), 3);
}

TEST(RenderCommandDeathTest, CommandsRunInOrderOnTheRenderingThreadOrAtOnceWithoutIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            FCommandLine::Set(u"");
            GGameThreadIdentifier = FPlatformTLS::GetCurrentThreadId();
            GGameThreadKnown = true;
            StartupTaskGraph(4);
            GetTaskGraph()->AttachCurrentThread(ENamedThreads::GameThread);

            // Without a rendering thread a command runs inside the call.
            int32 Direct = 0;
            EnqueueRenderCommand([&Direct] { Direct = 1; });
            const bool bDirect = Direct == 1;

            GUseThreadedRendering = true;
            StartRenderingThread();
            static TArray<int32> Order;
            static std::atomic<int32> OnGameThread{0};
            FRenderCommandFence Fences[3];
            for (int32 Index = 0; Index < 300; ++Index) {
                EnqueueRenderCommand([Index] {
                    if (IsOnGameThread()) ++OnGameThread;
                    Order.Add(Index);
                });
                if (Index % 100 == 99) Fences[Index / 100].BeginFence();
            }
            Fences[0].Wait();
            const bool bFirstHundred = Order.Num() >= 100;
            Fences[2].Wait(true);
            bool bInOrder = Order.Num() == 300;
            for (int32 Index = 0; bInOrder && Index < 300; ++Index) bInOrder = Order[Index] == Index;
            const bool bComplete = Fences[0].IsFenceComplete() && Fences[1].IsFenceComplete() && Fences[2].IsFenceComplete();
            StopRenderingThread();
            const bool bStopped = !GIsThreadedRendering && RenderingThreadObject == nullptr;
            std::fprintf(stderr, "direct=%d first=%d order=%d complete=%d offgame=%d stopped=%d\n", int(bDirect),
                         int(bFirstHundred), int(bInOrder), int(bComplete), int(OnGameThread.load() == 0), int(bStopped));
            ShutdownTaskGraph();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "direct=1 first=1 order=1 complete=1 offgame=1 stopped=1");
}

} // namespace RenderCommandTests
