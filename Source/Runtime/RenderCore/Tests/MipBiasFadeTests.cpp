// Mip-bias fades: textures blend between resident mip counts over the setting's time, never
// restart a fade already heading for the same count, and snap when fading cannot be seen.
#include "Misc/App.h"
#include "MipBiasFade.h"
#include "RenderTimer.h"

#include <gtest/gtest.h>

namespace MipBiasFadeTests {

class MipBiasFadeTest : public ::testing::Test {
protected:
    void SetUp() override {
        SavedTime = FApp::CurrentTime;
        FApp::CurrentTime = 100.0;
        // The texture was drawn this frame.
        LastRenderTime = FApp::CurrentTime;
        Fade.RetargetMipCount(10.0f, 10.0f, LastRenderTime);
    }
    void TearDown() override {
        FApp::CurrentTime = SavedTime;
        GEnableMipLevelFading = 1.0f;
    }
    static void AdvanceClock(float Seconds) { GRenderingRealtimeClock.Tick(Seconds); }

    double SavedTime = 0.0;
    double LastRenderTime = 0.0;
    FMipBiasFade Fade;
};

TEST_F(MipBiasFadeTest, FirstUseSetsTheCountWithoutAFade) {
    EXPECT_EQ(Fade.TotalMipCount, 10.0f);
    EXPECT_EQ(Fade.MipCountDelta, 0.0f);
    EXPECT_EQ(Fade.CurrentMipBias(), 0.0f);
}

TEST_F(MipBiasFadeTest, GrowingFadesInOverTheGrowTimePerMip) {
    // Two mips streamed in: start looking like 10 mips, reach 12 after 2 x 0.3 seconds.
    Fade.RetargetMipCount(12.0f, 12.0f, LastRenderTime);
    EXPECT_FLOAT_EQ(Fade.MipCountDelta, 2.0f);
    EXPECT_FLOAT_EQ(Fade.BiasOffset, 2.0f);
    EXPECT_FLOAT_EQ(Fade.CurrentMipBias(), 2.0f);
    AdvanceClock(0.3f);
    EXPECT_NEAR(Fade.CurrentMipBias(), 1.0f, 1e-4f);

    // The same target again while fading: nothing restarts.
    const FMipBiasFade Before = Fade;
    Fade.RetargetMipCount(12.0f, 12.0f, LastRenderTime);
    EXPECT_EQ(Fade.StartTime, Before.StartTime);
    EXPECT_EQ(Fade.MipCountFadingRate, Before.MipCountFadingRate);

    AdvanceClock(1.0f);
    EXPECT_FLOAT_EQ(Fade.CurrentMipBias(), 0.0f) << "a finished fade stays at its end";
}

TEST_F(MipBiasFadeTest, ShrinkingFadesOutFromWhereTheFadeIs) {
    // Four mips to drop: the bias grows to 4 over 4 x 0.1 seconds.
    Fade.RetargetMipCount(10.0f, 6.0f, LastRenderTime);
    EXPECT_FLOAT_EQ(Fade.MipCountDelta, -4.0f);
    EXPECT_FLOAT_EQ(Fade.MipCountFadingRate, 2.5f);
    AdvanceClock(0.2f);
    EXPECT_NEAR(Fade.CurrentMipBias(), 2.0f, 1e-4f);
    // Retargeted halfway back up: the new fade starts at the 8 mips shown now.
    Fade.RetargetMipCount(10.0f, 10.0f, LastRenderTime);
    EXPECT_NEAR(Fade.MipCountDelta, 2.0f, 1e-4f);
    EXPECT_NEAR(Fade.CurrentMipBias(), 2.0f, 1e-4f);
    // The slow setting (lightmaps) takes a second a mip to shrink: 8 shown now, 6 wanted.
    Fade.RetargetMipCount(10.0f, 6.0f, LastRenderTime, MipFade_Slow);
    EXPECT_NEAR(Fade.MipCountDelta, -2.0f, 1e-4f);
    EXPECT_NEAR(Fade.MipCountFadingRate, 0.5f, 1e-5f);
}

TEST_F(MipBiasFadeTest, UnseenTexturesAndDisabledFadingSnap) {
    Fade.RetargetMipCount(12.0f, 12.0f, FApp::CurrentTime - 0.5);
    EXPECT_EQ(Fade.TotalMipCount, 12.0f);
    EXPECT_EQ(Fade.MipCountDelta, 0.0f);

    Fade.RetargetMipCount(12.0f, 8.0f, LastRenderTime);
    ASSERT_NE(Fade.MipCountDelta, 0.0f);
    GEnableMipLevelFading = -1.0f;
    EXPECT_EQ(Fade.CurrentMipBias(), 0.0f);
    Fade.RetargetMipCount(6.0f, 6.0f, LastRenderTime);
    EXPECT_EQ(Fade.TotalMipCount, 6.0f);
    EXPECT_EQ(Fade.MipCountDelta, 0.0f);
}

} // namespace MipBiasFadeTests
