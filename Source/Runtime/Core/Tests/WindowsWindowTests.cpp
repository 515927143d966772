// Native windows: creation with the definition's frame, reshaping, the clipping region, window
// modes with their saved placement, showing and the drop-target identity.
#include "WindowsApplicationTestHelpers.h"

using namespace WindowsAppTest;

namespace {
using FWindowsWindowTest = FWindowsApplicationTest;

// Holds GetWindowRgn's result type, such as SIMPLEREGION or COMPLEXREGION, together with the
// bounding box of the region.
struct FRegionBox {
    int Type;
    RECT Box;
};

// GetWindowRgn copies into a region the caller has already created. The region is deleted after
// its box is read, so no GDI object is left over.
FRegionBox RegionOf(HWND Hwnd) {
    HRGN Region = CreateRectRgn(0, 0, 0, 0);
    FRegionBox Result{GetWindowRgn(Hwnd, Region), {0, 0, 0, 0}};
    GetRgnBox(Region, &Result.Box);
    DeleteObject(Region);
    return Result;
}

// The client rectangle always starts at (0, 0), so its right and bottom are the width and height.
// For example, an 800x600 client area at screen (100, 100) gives (100, 100, 900, 700).
RECT ClientRectOnScreen(HWND Hwnd) {
    RECT Client;
    GetClientRect(Hwnd, &Client);
    POINT Origin{0, 0};
    ClientToScreen(Hwnd, &Origin);
    return RECT{Origin.x, Origin.y, Origin.x + Client.right, Origin.y + Client.bottom};
}

// Compares all four edges of a RECT.
MATCHER_P4(IsRect, Left, Top, Right, Bottom, "") {
    return arg.left == Left && arg.top == Top && arg.right == Right && arg.bottom == Bottom;
}

// Only the title, position and size are set; every other field of the definition keeps its
// default.
TSharedRef<FGenericWindowDefinition> Sized(const char16_t* Title, float X, float Y, float Width, float Height) {
    TSharedRef<FGenericWindowDefinition> Definition = MakeShared<FGenericWindowDefinition>();
    Definition->Title = Title;
    Definition->XPosition = X;
    Definition->YPosition = Y;
    Definition->Width = Width;
    Definition->Height = Height;
    return Definition;
}
} // namespace

// With an OS border, the definition's position and size describe the client area, and the frame
// grows outside it on every side.
TEST_F(FWindowsWindowTest, ABorderedWindowGrowsItsFrameAroundTheClientArea) {
    TSharedRef<FGenericWindowDefinition> Definition = Sized(u"Bordered", 100, 100, 800, 600);
    Definition->HasOSWindowBorder = true;
    const TSharedRef<FWindowsWindow> Bordered = MakeShownWindow(Definition);
    RECT Outer;
    GetWindowRect(Bordered->GetHWnd(), &Outer);
    EXPECT_THAT(ClientRectOnScreen(Bordered->GetHWnd()), IsRect(100, 100, 900, 700));
    EXPECT_LT(Outer.left, 100);
    // The top edge lies higher than a caption's height above the client area, give or take one
    // pixel, so the caption sits outside it.
    EXPECT_LT(Outer.top, 100 - GetSystemMetrics(SM_CYCAPTION) + 1);
    EXPECT_GT(Outer.right, 900);
    EXPECT_EQ(Bordered->GetWindowTitleBarSize(), GetSystemMetrics(SM_CYCAPTION));

    // Moving puts the client area's corner where asked.
    Bordered->MoveWindowTo(300, 200);
    // The move keeps the 800x600 size and puts the client corner at (300, 200).
    EXPECT_THAT(ClientRectOnScreen(Bordered->GetHWnd()), IsRect(300, 200, 1100, 800));
}

TEST_F(FWindowsWindowTest, RoundedCornersOfABorderlessWindow) {
    TSharedRef<FGenericWindowDefinition> Definition = Sized(u"Rounded", 10, 10, 300, 200);
    Definition->CornerRadius = 8;
    const TSharedRef<FWindowsWindow> Rounded = MakeShownWindow(Definition);
    const FRegionBox Region = RegionOf(Rounded->GetHWnd());
    // A corner radius makes a complex region. Its box is one pixel larger than the 300x200 size on
    // the right and bottom.
    EXPECT_EQ(Region.Type, COMPLEXREGION);
    EXPECT_THAT(Region.Box, IsRect(0, 0, 301, 201));
    // The point (0, 0) falls in the cut-away corner, while the centre and (4, 0) along the top
    // edge are inside.
    EXPECT_FALSE(Rounded->IsPointInWindow(0, 0));
    EXPECT_TRUE(Rounded->IsPointInWindow(150, 100));
    EXPECT_TRUE(Rounded->IsPointInWindow(4, 0));

    // Maximised, the region is the rectangle inside the border.
    Rounded->Maximize();
    // Maximised, the region is a simple rectangle inset by the border size on each side of the
    // client area.
    const int32 Border = Rounded->GetWindowBorderSize();
    RECT Client;
    GetClientRect(Rounded->GetHWnd(), &Client);
    const FRegionBox Maximized = RegionOf(Rounded->GetHWnd());
    EXPECT_EQ(Maximized.Type, SIMPLEREGION);
    EXPECT_THAT(Maximized.Box, IsRect(Border, Border, Client.right - Border, Client.bottom - Border));
}

TEST_F(FWindowsWindowTest, OftenResizedWindowsDoNotShrinkTheirNativeWindow) {
    TSharedRef<FGenericWindowDefinition> Definition = Sized(u"Often", 0, 0, 1000, 800);
    Definition->SizeWillChangeOften = true;
    const TSharedRef<FWindowsWindow> Often = MakeShownWindow(Definition);
    const HWND Native = Often->GetHWnd();

    // Shrinking keeps the native window at 1000x800 and clips it to 600x400 with a region.
    // AdjustCachedSize reports the smaller logical size.
    Often->ReshapeWindow(0, 0, 600, 400);
    RECT Rect;
    GetWindowRect(Native, &Rect);
    EXPECT_THAT(Rect, IsRect(0, 0, 1000, 800));
    EXPECT_THAT(RegionOf(Native).Box, IsRect(0, 0, 600, 400));
    FVector2D Cached(0.0f, 0.0f);
    Often->AdjustCachedSize(Cached);
    EXPECT_EQ(Cached.X, 600.0f);
    EXPECT_EQ(Cached.Y, 400.0f);

    // Growing past the native size does resize the native window, and the region matches the new
    // 1200x900.
    Often->ReshapeWindow(0, 0, 1200, 900);
    GetWindowRect(Native, &Rect);
    EXPECT_THAT(Rect, IsRect(0, 0, 1200, 900));
    EXPECT_THAT(RegionOf(Native).Box, IsRect(0, 0, 1200, 900));
}

TEST_F(FWindowsWindowTest, WindowModesSaveAndRestoreThePlacement) {
    MONITORINFO Primary{};
    Primary.cbSize = sizeof(Primary);
    // MONITOR_DEFAULTTOPRIMARY makes the lookup return the primary monitor even if (0, 0) were on
    // no monitor.
    ASSERT_TRUE(GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &Primary));
    const LONG MonitorWidth = Primary.rcMonitor.right - Primary.rcMonitor.left;
    const LONG MonitorHeight = Primary.rcMonitor.bottom - Primary.rcMonitor.top;

    // Mirror counts as windowed: nothing to do.
    Window->SetWindowMode(EWindowMode::WindowedMirror);
    // Mirror mode asked for from windowed leaves the reported mode as Windowed.
    EXPECT_EQ(Window->GetWindowMode(), EWindowMode::Windowed);

    // Fullscreen keeps the smaller client size, at the primary monitor's origin.
    RECT Client;
    GetClientRect(Hwnd, &Client);
    // Fullscreen removes the caption and places the client area at the monitor origin. Its size is
    // the smaller of the old client size and the monitor size on each axis. GetFullScreenInfo
    // still reports the whole monitor.
    Window->SetWindowMode(EWindowMode::Fullscreen);
    EXPECT_EQ(Window->GetWindowMode(), EWindowMode::Fullscreen);
    EXPECT_EQ(GetWindowLongW(Hwnd, GWL_STYLE) & LONG(WS_CAPTION), 0);
    EXPECT_THAT(ClientRectOnScreen(Hwnd), IsRect(Primary.rcMonitor.left, Primary.rcMonitor.top,
                                                 Primary.rcMonitor.left + std::min(MonitorWidth, Client.right),
                                                 Primary.rcMonitor.top + std::min(MonitorHeight, Client.bottom)));
    int32 X, Y, Width, Height;
    EXPECT_TRUE(Window->GetFullScreenInfo(X, Y, Width, Height));
    EXPECT_EQ(Width, MonitorWidth);
    EXPECT_EQ(Height, MonitorHeight);

    // Windowed fullscreen covers the whole monitor.
    Window->SetWindowMode(EWindowMode::WindowedFullscreen);
    EXPECT_THAT(ClientRectOnScreen(Hwnd), IsRect(Primary.rcMonitor.left, Primary.rcMonitor.top,
                                                 Primary.rcMonitor.right, Primary.rcMonitor.bottom));

    // Back to windowed (as mirror): the placement saved on entering the last fullscreen mode.
    Window->SetWindowMode(EWindowMode::WindowedMirror);
    EXPECT_EQ(Window->GetWindowMode(), EWindowMode::WindowedMirror);
    EXPECT_NE(GetWindowLongW(Hwnd, GWL_STYLE) & LONG(WS_CAPTION), 0);
    int32 RestoredX, RestoredY, RestoredWidth, RestoredHeight;
    EXPECT_TRUE(Window->GetRestoredDimensions(RestoredX, RestoredY, RestoredWidth, RestoredHeight));
    EXPECT_EQ(RestoredX, Primary.rcMonitor.left);
}

TEST_F(FWindowsWindowTest, ShowAndHideAreIdempotent) {
    TSharedRef<FGenericWindowDefinition> Definition = Sized(u"Shy", 0, 0, 100, 100);
    Definition->ActivateWhenFirstShown = false;
    const TSharedRef<FGenericWindow> Made = Application->MakeWindow();
    // The final false leaves the new window hidden after creation.
    Application->InitializeWindow(Made, Definition, nullptr, false);
    const HWND Native = static_cast<HWND>(Made->GetOSWindowHandle());
    EXPECT_FALSE(Made->IsVisible());
    EXPECT_FALSE(IsWindowVisible(Native));
    Made->Show();
    // A second Show changes nothing; the same holds for the second Hide below.
    Made->Show();
    EXPECT_TRUE(IsWindowVisible(Native));
    // Shown without activation: the first window keeps the foreground.
    EXPECT_FALSE(Made->IsForegroundWindow());
    EXPECT_TRUE(Window->IsForegroundWindow());
    Made->Hide();
    Made->Hide();
    EXPECT_FALSE(IsWindowVisible(Native));
    EXPECT_FALSE(Made->IsVisible());
}

TEST_F(FWindowsWindowTest, MinimiseMaximiseRestoreAndTitle) {
    Window->Minimize();
    EXPECT_TRUE(Window->IsMinimized());
    Window->Restore();
    EXPECT_FALSE(Window->IsMinimized());
    Window->Maximize();
    EXPECT_TRUE(Window->IsMaximized());
    Window->Restore();
    EXPECT_FALSE(Window->IsMaximized());
    Window->SetText(TEXT("Renamed"));
    TCHAR Title[32];
    // At most 31 characters are read, plus the terminator.
    GetWindowTextW(Hwnd, Title, 32);
    EXPECT_EQ(std::u16string(Title), u"Renamed");
}

TEST_F(FWindowsWindowTest, TransparentWindowsTakeTheirOpacity) {
    TSharedRef<FGenericWindowDefinition> Definition = Sized(u"Glass", 0, 0, 50, 50);
    Definition->TransparencySupport = EWindowTransparency::PerWindow;
    Definition->Opacity = 0.5f;
    const TSharedRef<FWindowsWindow> Glass = MakeShownWindow(Definition);
    BYTE Alpha = 0;
    EXPECT_TRUE(GetLayeredWindowAttributes(Glass->GetHWnd(), nullptr, &Alpha, nullptr));
    // 0.5 times 255 is 127.5, and the expected alpha is that value with the fraction dropped.
    EXPECT_EQ(Alpha, 127);
}

TEST_F(FWindowsWindowTest, DropTargetIdentity) {
    // A regular window registered itself: one reference held by the registration.
    IDropTarget* Target = Window.Get();
    void* Asked = nullptr;
    // QueryInterface adds a reference, so each Release that returns 1 shows only the
    // registration's reference remains.
    EXPECT_EQ(Target->QueryInterface(IID_IDropTarget, &Asked), S_OK);
    EXPECT_EQ(Asked, Target);
    EXPECT_EQ(Target->Release(), 1u);
    EXPECT_EQ(Target->QueryInterface(IID_IUnknown, &Asked), S_OK);
    EXPECT_EQ(Target->Release(), 1u);
    // An interface the window does not implement yields E_NOINTERFACE and a null output pointer.
    EXPECT_EQ(Target->QueryInterface(IID_ITaskbarList3, &Asked), E_NOINTERFACE);
    EXPECT_EQ(Asked, nullptr);
    // Registering again is refused while the first registration stands.
    EXPECT_EQ(RegisterDragDrop(Hwnd, Target), DRAGDROP_E_ALREADYREGISTERED);
}

TEST_F(FWindowsWindowTest, CreationFailureLeavesANullHandle) {
    // Without the class there is no window; later operations do nothing.
    ASSERT_TRUE(UnregisterClassW(FWindowsWindow::AppWindowClass, nullptr));
    const TSharedRef<FGenericWindow> Made = Application->MakeWindow();
    Application->InitializeWindow(Made, Sized(u"Lost", 0, 0, 10, 10), nullptr, false);
    EXPECT_EQ(Made->GetOSWindowHandle(), nullptr);
    Made->Show();
    Made->Minimize();
    // Without a handle, Minimize has no effect, so the window never reports minimised.
    EXPECT_FALSE(Made->IsMinimized());
    // Put the class back for the other tests (a new application registers it).
    // Destroyed the way an exit does, so the system's accessibility keys are given back first.
    Window->Destroy();
    // The application is torn down and rebuilt so that the class is registered again, and the
    // handler is attached to the new application.
    Application->DestroyApplication();
    delete Application;
    Application = CreateWindowsApplication();
    Application->SetMessageHandler(Handler);
}
