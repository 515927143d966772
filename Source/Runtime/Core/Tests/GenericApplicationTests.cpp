// The platform-independent application, window and message handler: what each answers before a
// platform or the UI replaces it.
#include "GenericPlatform/GenericApplication.h"

#include <gtest/gtest.h>

// Checks the answers of the message handler an application built from nullptr hands out before any
// other is set: user input is refused, window actions and reshaping are allowed, a point is
// outside every window zone, drops have no effect and no size limit is set.
TEST(GenericApplicationTest, TheStandInHandlerRefusesInputAndAllowsWindowActions) {
    FGenericApplication Application(nullptr);
    const TSharedRef<FApplicationMessageHandler> Handler = Application.GetMessageHandler();
    const TSharedRef<FGenericWindow> Window = Application.MakeWindow();
    EXPECT_FALSE(Handler->ShouldProcessUserInput(Window));
    EXPECT_FALSE(Handler->OnKeyDown(65, 65, false));
    EXPECT_TRUE(Handler->OnWindowAction(Window, EWindowAction::Maximize));
    EXPECT_TRUE(Handler->OnBeginReshaping(Window));
    EXPECT_EQ(Handler->GetWindowZoneAtPoint(Window, 1, 1), EWindowZone::NotInWindow);
    EXPECT_EQ(Handler->OnDragOver(Window), EDropEffect::None);
    const FWindowSizeLimits Limits = Handler->GetSizeLimitsForWindow(Window);
    EXPECT_FALSE(Limits.MinWidth.IsSet() || Limits.MinHeight.IsSet() || Limits.MaxWidth.IsSet() || Limits.MaxHeight.IsSet());

    // The UI's handler replaces it; storing it again changes nothing.
    const TSharedRef<FApplicationMessageHandler> Own = MakeShared<FApplicationMessageHandler>();
    Application.SetMessageHandler(Own);
    Application.SetMessageHandler(Own);
    EXPECT_TRUE(Application.GetMessageHandler() == Own);
    // Two holders, Own and the application; setting the same handler again added no further
    // holder.
    EXPECT_EQ(Own.GetSharedReferenceCount(), 2);
}

TEST(GenericApplicationTest, DefaultsOfTheApplicationAndWindow) {
    FGenericApplication Application(nullptr);
    // A mouse is reported as attached and the cursor as over the application's own window.
    EXPECT_TRUE(Application.IsMouseAttached());
    EXPECT_TRUE(Application.IsCursorDirectlyOverOwnWindow());
    EXPECT_FALSE(Application.IsUsingHighPrecisionMouseMode());
    EXPECT_EQ(Application.GetCapture(), nullptr);
    // The work area for any rectangle is an all-default FPlatformRect.
    EXPECT_EQ(Application.GetWorkArea(FPlatformRect(0, 0, 10, 10)), FPlatformRect());
    EXPECT_FALSE(Application.GetModifierKeys().IsShiftDown());
    EXPECT_EQ(Application.GetForceFeedbackSystem(), nullptr);
    const TSharedRef<FGenericWindow> Window = Application.MakeWindow();
    EXPECT_EQ(Window->GetWindowMode(), EWindowMode::Windowed);
    // The default window claims to be maximized, never minimized, and contains any point.
    EXPECT_TRUE(Window->IsMaximized());
    EXPECT_FALSE(Window->IsMinimized());
    EXPECT_TRUE(Window->IsPointInWindow(5, 5));
    EXPECT_EQ(Window->GetOSWindowHandle(), nullptr);
}

TEST(GenericApplicationDeathTest, QueriesNotExpectedOnThisPlatformAreFatal) {
    // Threadsafe death tests start the binary again instead of forking the running process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    FGenericWindow Window;
    int32 X, Y, Width, Height;
    // The text after each call is matched against what the dying child writes to stderr.
    EXPECT_DEATH(Window.GetFullScreenInfo(X, Y, Width, Height), "GetFullScreenInfo is not expected to be called on this platform");
    EXPECT_DEATH(Window.GetRestoredDimensions(X, Y, Width, Height), "GetRestoredDimensions is not expected");
}
