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

} // namespace RenderCommandTests
