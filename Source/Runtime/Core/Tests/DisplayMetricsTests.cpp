// The desktop's description from SDL's displays, monitor sizes from their identification
// blocks, screen pixel colours and the graphics adapter's name.
#include "GenericPlatform/GenericApplication.h"
#include "Math/Color.h"
#include "Windows/WindowsDisplayMetrics.h"
#include "Windows/WindowsPlatformMisc.h"

#include "StringTestPrinters.h"
#include "Win32Gdi.h"
#include "Win32User.h"

#include <SDL.h>
#include <gtest/gtest.h>

TEST(DisplayMetricsTest, NativeSizeFromTheFirstDetailedTiming) {
    uint8 Block[128] = {};
    Block[56] = 0x80;
    Block[58] = 0x70;
    Block[59] = 0x38;
    Block[61] = 0x40;
    int32 Width = 0, Height = 0;
    ASSERT_TRUE(FWindowsDisplayMetrics::NativeSizeFromEDID(Block, 128, Width, Height));
    EXPECT_EQ(Width, 1920);
    EXPECT_EQ(Height, 1080);
    // A block that ends before the timing's sizes is no answer (and is not read past its end).
    EXPECT_FALSE(FWindowsDisplayMetrics::NativeSizeFromEDID(Block, 61, Width, Height));
    EXPECT_FALSE(FWindowsDisplayMetrics::NativeSizeFromEDID(nullptr, 128, Width, Height));
}

TEST(DisplayMetricsTest, QueryDescribesEveryDisplay) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    FDisplayMetrics Metrics;
    FDisplayMetrics::Query(Metrics);
    SDL_Rect Bounds, Usable;
    SDL_GetDisplayBounds(0, &Bounds);
    SDL_GetDisplayUsableBounds(0, &Usable);
    EXPECT_EQ(Metrics.PrimaryDisplayWidth, Bounds.w);
    EXPECT_EQ(Metrics.PrimaryDisplayHeight, Bounds.h);
    EXPECT_EQ(Metrics.PrimaryDisplayWorkAreaRect, FPlatformRect(Usable.x, Usable.y, Usable.x + Usable.w, Usable.y + Usable.h));
    EXPECT_LE(Metrics.VirtualDisplayRect.Left, Bounds.x);
    EXPECT_GE(Metrics.VirtualDisplayRect.Right, Bounds.x + Bounds.w);
    EXPECT_EQ(Metrics.TitleSafePaddingSize.X, 0.0f);

    // One monitor per display; each matched to its own device, so its size is its own.
    ASSERT_EQ(Metrics.MonitorInfo.Num(), SDL_GetNumVideoDisplays());
    SDL_DisplayMode Native;
    SDL_GetDisplayMode(0, 0, &Native);
    const FMonitorInfo& First = Metrics.MonitorInfo[0];
    EXPECT_EQ(First.Name, FString(TEXT("FWD0000")));
    EXPECT_TRUE(First.ID.StartsWith(TEXT("MONITOR\\FWD0000\\")));
    EXPECT_EQ(First.NativeWidth, Native.w);
    EXPECT_EQ(First.NativeHeight, Native.h);
    EXPECT_TRUE(First.bIsPrimary);
}

TEST(DisplayMetricsTest, ScreenPixelColourWithGamma) {
    Win32StandInSetScreenPixel(3, 4, 0x000080FFu); // red 255, green 128, blue 0
    const FLinearColor Plain = FWindowsPlatformMisc::GetScreenPixelColor(FVector2D(3.0f, 4.0f));
    EXPECT_EQ(Plain.R, 1.0f);
    EXPECT_FLOAT_EQ(Plain.G, 128.0f / 255.0f);
    EXPECT_EQ(Plain.A, 1.0f);
    const FLinearColor Gamma = FWindowsPlatformMisc::GetScreenPixelColor(FVector2D(3.0f, 4.0f), 2.2f);
    EXPECT_EQ(Gamma.R, 1.0f);
    EXPECT_NEAR(Gamma.G, 0.22f, 0.005f);
    EXPECT_EQ(Gamma.B, 0.0f);
    EXPECT_EQ(Gamma.A, 1.0f);
}

TEST(DisplayMetricsTest, PrimaryAdapterNameIsCached) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0);
    const FString Brand = FWindowsPlatformMisc::GetPrimaryGPUBrand();
    EXPECT_NE(Brand, FString(TEXT("GenericGPUBrand")));
    EXPECT_GT(Brand.Len(), 0);
    EXPECT_EQ(FWindowsPlatformMisc::GetPrimaryGPUBrand(), Brand);
}
