// The engine side of FViewport: view extents for an aspect ratio and resolution change requests.
#include "Engine/Viewport.h"


#include <gtest/gtest.h>

TEST(ViewportExtents, TheViewIsNarrowedAndCentredToTheAspectRatio) {
    FViewport Viewport;
    Viewport.SizeXY = FIntPoint(1000, 500);
    // Wider than the view: the height shrinks, centred from 0.
    EXPECT_EQ(Viewport.CalculateViewExtents(4.0f, FIntRect(0, 0, 1000, 500)), FIntRect(0, 125, 1000, 375));
    // Narrower: the width shrinks.
    EXPECT_EQ(Viewport.CalculateViewExtents(1.0f, FIntRect(0, 0, 1000, 500)), FIntRect(250, 0, 750, 500));
    // Within 0.01 of the view's own ratio: unchanged, offsets included.
    EXPECT_EQ(Viewport.CalculateViewExtents(2.005f, FIntRect(10, 10, 1010, 510)), FIntRect(10, 10, 1010, 510));
    // Never thinner than one pixel.
    EXPECT_EQ(Viewport.CalculateViewExtents(10000.0f, FIntRect(0, 0, 1000, 500)).Max.Y -
                  Viewport.CalculateViewExtents(10000.0f, FIntRect(0, 0, 1000, 500)).Min.Y,
              1);
}

TEST(ViewportResolution, ResolutionTextsCarryTheWindowModeSuffix) {
    const struct {
        EWindowMode::Type Mode;
        const TCHAR* Expected;
    } Cases[] = {{EWindowMode::Fullscreen, u"1920x1080f"},   {EWindowMode::WindowedFullscreen, u"1920x1080wf"},
                 {EWindowMode::Windowed, u"1920x1080w"},     {EWindowMode::WindowedMirror, u"1920x1080wm"},
                 {EWindowMode::Type(7), u"1920x1080"}};
    for (const auto& Case : Cases) EXPECT_EQ(FViewport::ResolutionText(1920, 1080, Case.Mode), FString(Case.Expected));
}
