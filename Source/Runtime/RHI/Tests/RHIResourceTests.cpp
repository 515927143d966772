// RHI resources outlive their last reference until the end of the frame.
#include "RHI.h"

#include <gtest/gtest.h>

namespace RHIResourceTests {

struct FTrackedResource : FRHIResource {
    explicit FTrackedResource(int32& InAlive) : Alive(InAlive) { ++Alive; }
    ~FTrackedResource() override { --Alive; }
    int32& Alive;
};

TEST(RHIResourceTests, TheLastReleaseQueuesAndTheFrameFlushDeletes) {
    int32 Alive = 0;
    FTrackedResource* Kept = new FTrackedResource(Alive);
    FTrackedResource* Dropped = new FTrackedResource(Alive);
    Kept->AddRef();
    Dropped->AddRef();
    Dropped->AddRef();
    EXPECT_EQ(Dropped->Release(), 1u);
    EXPECT_EQ(Dropped->Release(), 0u);
    // Still usable by commands of this frame.
    EXPECT_EQ(Alive, 2);
    EXPECT_EQ(FRHIResource::NumPendingDeletes(), 1);
    FRHIResource::FlushPendingDeletes();
    EXPECT_EQ(Alive, 1);
    EXPECT_EQ(FRHIResource::NumPendingDeletes(), 0);

    // Referenced again before the flush: it lives on, and goes once its count is 0 again.
    EXPECT_EQ(Kept->Release(), 0u);
    Kept->AddRef();
    FRHIResource::FlushPendingDeletes();
    EXPECT_EQ(Alive, 1);
    EXPECT_EQ(Kept->Release(), 0u);
    FRHIResource::FlushPendingDeletes();
    EXPECT_EQ(Alive, 0);

    // Released to 0 twice in one frame: deleted once.
    FTrackedResource* Twice = new FTrackedResource(Alive);
    Twice->AddRef();
    Twice->Release();
    Twice->AddRef();
    Twice->Release();
    EXPECT_EQ(FRHIResource::NumPendingDeletes(), 1);
    FRHIResource::FlushPendingDeletes();
    EXPECT_EQ(Alive, 0);
}

} // namespace RHIResourceTests
