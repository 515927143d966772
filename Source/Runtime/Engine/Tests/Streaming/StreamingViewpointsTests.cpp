// The streaming manager set's viewpoints: one entry per camera and frame, lasting viewpoints,
// location requests and the boost setting.
#include "../Engine/EngineTestFixture.h"

#include "ContentStreaming.h"
#include "HAL/ConsoleManager.h"

#include <cmath>

namespace {

// The manager set is one shared instance, so viewpoints are cleared both before and after each
// test. TearDown also puts r.Streaming.Boost back to 1, because some tests change it.
class FStreamingViewpointsTest : public ::testing::Test {
protected:
    void SetUp() override {
        EngineTest::StartObjectSystem();
        Set().ClearViewpoints(1);
    }
    void TearDown() override {
        SetBoost(u"1");
        Set().ClearViewpoints(1);
    }
    static FStreamingManagerSet& Set() { return FStreamingManagerSet::Get(); }
    static void SetBoost(const TCHAR* Value) {
        // The variable is set only if it is registered; otherwise the boost keeps whatever value
        // it had.
        if (IConsoleVariable* Boost = FConsoleManager::Get().FindConsoleVariable(u"r.Streaming.Boost")) Boost->Set(Value, EConsoleSetBy::Console);
    }
};

} // namespace

// The first two adds are under half a unit apart with the same sizes, so they merge into one entry
// and keep boost 3. The third differs in width (640) and stays separate. The one at 1e20 is left
// out.
TEST_F(FStreamingViewpointsTest, TheSameCameraTwiceInAFrameKeepsOneEntryAndItsBoost) {
    Set().AddViewpoint(FVector(100.0f, 0.0f, 0.0f), 800.0f, 800.0f, 3.0f);
    Set().AddViewpoint(FVector(100.2f, 0.3f, 0.0f), 800.0f, 800.0f, 1.0f);
    Set().AddViewpoint(FVector(100.0f, 0.0f, 0.0f), 640.0f, 800.0f, 1.0f);
    Set().AddViewpoint(FVector(1e20f, 0.0f, 0.0f), 800.0f, 800.0f);
    Set().UpdateStreaming(0.0f);
    const TArray<FStreamingViewpoint>& Combined = Set().GetCombinedViewpoints();
    ASSERT_EQ(Combined.Num(), 2);
    EXPECT_FLOAT_EQ(Combined[0].Boost, 3.0f);
    EXPECT_FLOAT_EQ(Combined[1].ViewWidth, 640.0f);
}

// Lasting viewpoints of 1 s and 10 s. After 0.6 s both remain. After 1.2 s the first has run out,
// yet it still counts in that update's combined list.
TEST_F(FStreamingViewpointsTest, LastingViewpointsExpireAndACameraAtTheirPlaceReplacesThem) {
    Set().AddViewpoint(FVector(0.0f, 0.0f, 0.0f), 800.0f, 800.0f, 1.0f, false, 1.0f);
    Set().AddViewpoint(FVector(500.0f, 0.0f, 0.0f), 800.0f, 800.0f, 1.0f, false, 10.0f);
    Set().UpdateStreaming(0.6f);
    EXPECT_EQ(Set().GetCombinedViewpoints().Num(), 2);
    Set().UpdateStreaming(0.6f);
    // The first was still there at the start of this update, then ran out.
    EXPECT_EQ(Set().GetCombinedViewpoints().Num(), 2);
    ASSERT_EQ(Set().GetLastingViewpoints().Num(), 1);

    // A camera 0.3 units from the remaining lasting viewpoint takes its place, leaving only the
    // new pending entry.
    Set().AddViewpoint(FVector(500.3f, 0.0f, 0.0f), 800.0f, 800.0f);
    EXPECT_EQ(Set().GetLastingViewpoints().Num(), 0);
    EXPECT_EQ(Set().GetPendingViewpoints().Num(), 1);
}

TEST_F(FStreamingViewpointsTest, LocationRequestsBorrowTheFirstViewOrAnEightyDegreeScreen) {
    SetBoost(u"2");
    Set().AddLocationRequest(FVector(0.0f, 0.0f, 1000.0f));
    Set().UpdateStreaming(0.0f);
    const TArray<FStreamingViewpoint>& Combined = Set().GetCombinedViewpoints();
    ASSERT_EQ(Combined.Num(), 1);
    EXPECT_FLOAT_EQ(Combined[0].ViewWidth, 1280.0f);
    // With no camera, the request uses a 1280-wide screen, and 0.69813174 rad is 40 degrees, half
    // of an 80-degree view.
    EXPECT_FLOAT_EQ(Combined[0].FovScaledWidth, 1280.0f / std::tan(0.69813174f));
    // Scaled by the boost setting when requested and again when it became a viewpoint.
    EXPECT_FLOAT_EQ(Combined[0].Boost, 4.0f);

    Set().ClearViewpoints(1);
    // With a camera present, the request takes the camera's widths, 640 and 700. The camera's own
    // boost is scaled once, giving 2.
    Set().AddViewpoint(FVector(0.0f, 0.0f, 0.0f), 640.0f, 700.0f);
    Set().AddLocationRequest(FVector(0.0f, 0.0f, 1000.0f));
    Set().UpdateStreaming(0.0f);
    ASSERT_EQ(Set().GetCombinedViewpoints().Num(), 2);
    EXPECT_FLOAT_EQ(Set().GetCombinedViewpoints()[1].ViewWidth, 640.0f);
    EXPECT_FLOAT_EQ(Set().GetCombinedViewpoints()[1].FovScaledWidth, 700.0f);
    EXPECT_FLOAT_EQ(Set().GetCombinedViewpoints()[0].Boost, 2.0f);
}

TEST_F(FStreamingViewpointsTest, AFrameTickStartsTheNextFramesListsAtTheFirstAdd) {
    Set().AddViewpoint(FVector(0.0f, 0.0f, 0.0f), 800.0f, 800.0f);
    // The viewpoint added with true is an override: it is counted among the three pending entries
    // but not in the combined list.
    Set().AddViewpoint(FVector(300.0f, 0.0f, 0.0f), 800.0f, 800.0f, 1.0f, true);
    Set().AddLocationRequest(FVector(0.0f, 0.0f, 1000.0f));
    Set().TickStreaming(0.016f);
    // The override view stays out of the combined list.
    EXPECT_EQ(Set().GetCombinedViewpoints().Num(), 2);
    EXPECT_EQ(Set().GetPendingViewpoints().Num(), 3);

    // Nothing added since: converting the request empties the last frame's lists first.
    Set().TickStreaming(0.016f);
    // After a tick with no new adds, only the converted location request remains, at z 1000.
    EXPECT_EQ(Set().GetPendingViewpoints().Num(), 1);
    ASSERT_EQ(Set().GetCombinedViewpoints().Num(), 1);
    EXPECT_FLOAT_EQ(Set().GetCombinedViewpoints()[0].Origin.Z, 1000.0f);
}
