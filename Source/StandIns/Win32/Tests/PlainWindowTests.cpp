/*
 * Checks the window, message-queue and painting functions against Windows behaviour through one
 * recording window procedure. The fixture registers a class whose procedure appends each message
 * to GReceived, drains the thread's queue before and after each test, and then unregisters the
 * class, so every test destroys its windows before TearDown runs. Tests compare two orders: the
 * order PeekMessageW hands messages out, and the order the procedure sees them after
 * DispatchMessageW. The last test paints a bitmap and text, then reads them back through the
 * window's pixel and text-draw helpers.
 */
#include "Win32Error.h"
#include "Win32SplashWindow.h"

#include "TestPrograms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <thread>
#include <vector>

namespace PlainWindowTests {

using namespace FwTestPrograms;

// Messages in the order RecordingProcedure received them; tests clear it before each phase they
// check, so only that phase's messages count.
std::vector<UINT> GReceived;

LRESULT RecordingProcedure(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam) {
    GReceived.push_back(Message);
    // Quit code 7 marks quits caused by destruction; TearDown drains it so it never reaches the
    // next test.
    if (Message == WM_DESTROY) PostQuitMessage(7);
    return DefWindowProcW(Window, Message, WParam, LParam);
}

class PlainWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        GReceived.clear();
        // The queue of this thread may hold what earlier tests left.
        MSG Drain;
        while (PeekMessageW(&Drain, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&Drain);
        WNDCLASSW Class = {};
        Class.lpfnWndProc = &RecordingProcedure;
        Class.lpszClassName = u"PlainWindowTestClass";
        // ASSERT, so a failed registration stops the test before windows of an unregistered class
        // are made.
        ASSERT_NE(RegisterClassW(&Class), 0);
        // Registering the same name twice must fail, which also proves the first registration
        // took.
        EXPECT_EQ(RegisterClassW(&Class), 0);
    }
    void TearDown() override {
        // Class names match without regard to case, so the lowercase name removes the class
        // registered in SetUp.
        EXPECT_TRUE(UnregisterClassW(u"plainwindowtestclass", nullptr));
        MSG Drain;
        while (PeekMessageW(&Drain, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&Drain);
    }
    // Built with the fixture, before SetUp, and restored when it is destroyed; the offscreen SDL
    // driver lets windows be made with no display.
    FScopedEnvironment VideoDriver{"SDL_VIDEODRIVER", "offscreen"};
};

TEST_F(PlainWindowTest, PostedMessagesComeBeforeQuitAndQuitBeforePainting) {
    const HWND Window = CreateWindowExW(WS_EX_TOOLWINDOW, u"PlainWindowTestClass", u"Plain", WS_POPUP, 0, 0, 20, 10,
                                        nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(Window, nullptr);
    // Lookup ignores case in the class name but needs the title to match.
    EXPECT_EQ(FindWindowW(u"plainwindowtestclass", u"Plain"), Window);
    EXPECT_EQ(FindWindowW(u"PlainWindowTestClass", u"Other"), nullptr);

    ShowWindow(Window, SW_SHOW);
    PostQuitMessage(3);
    // Offset from WM_CLOSE so the default procedure ignores it, rather than destroying the window
    // as it does for WM_CLOSE.
    ASSERT_TRUE(PostMessageW(Window, WM_CLOSE + 0x400, 1, 2));
    // Drops the creation and showing messages, so GReceived.back() below reflects only the loop.
    GReceived.clear();
    std::vector<UINT> Order;
    MSG Msg;
    while (PeekMessageW(&Msg, nullptr, 0, 0, PM_REMOVE)) {
        Order.push_back(Msg.message);
        DispatchMessageW(&Msg);
        if (Msg.message == WM_QUIT) EXPECT_EQ(Msg.wParam, 3u);
        // Bounds the loop, so a queue that keeps producing messages cannot hang the test.
        if (Order.size() > 8) break;
    }
    // Painting validates the window, so it is asked for once, after everything else.
    ASSERT_GE(Order.size(), 3u);
    // Expected tail: the posted message, then the quit from PostQuitMessage(3), then a single
    // WM_PAINT for the window shown above.
    EXPECT_EQ(std::vector<UINT>(Order.end() - 3, Order.end()), (std::vector<UINT>{WM_CLOSE + 0x400, WM_QUIT, WM_PAINT}));
    EXPECT_EQ(std::count(Order.begin(), Order.end(), WM_PAINT), 1);
    EXPECT_EQ(GReceived.back(), WM_PAINT);

    // UpdateWindow paints an invalid window at once, and only then.
    ShowWindow(Window, SW_HIDE);
    ShowWindow(Window, SW_SHOW);
    GReceived.clear();
    ASSERT_TRUE(UpdateWindow(Window));
    ASSERT_TRUE(UpdateWindow(Window));
    // Hiding and showing leaves the window invalid; the first UpdateWindow sends WM_PAINT straight
    // to the procedure and validates it, so the second sends nothing and no WM_PAINT waits in the
    // queue.
    EXPECT_EQ(std::count(GReceived.begin(), GReceived.end(), WM_PAINT), 1);
    EXPECT_FALSE(PeekMessageW(&Msg, Window, WM_PAINT, WM_PAINT, PM_REMOVE));

    ASSERT_TRUE(DestroyWindow(Window));
    // Destruction ends with WM_DESTROY reaching the procedure, which posts the quit that TearDown
    // drains.
    EXPECT_EQ(GReceived.back(), WM_DESTROY);
    EXPECT_EQ(FindWindowW(u"PlainWindowTestClass", nullptr), nullptr);
    // A destroyed handle names no window, so updating it fails.
    EXPECT_FALSE(UpdateWindow(Window));
}

TEST_F(PlainWindowTest, MessageOnlyWindowsOfTheSystemClassTakeMessagesButAreNeverPainted) {
    WNDCLASSW Static = {};
    Static.lpfnWndProc = &RecordingProcedure;
    Static.lpszClassName = u"Static";
    // "Static" clashes with the system class, compared without case, so it cannot be registered
    // again.
    EXPECT_EQ(RegisterClassW(&Static), 0);

    // HWND_MESSAGE as the parent makes a message-only window, here with no size or style.
    const HWND Guard = CreateWindowExW(0, u"STATIC", u"Guard", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(Guard, nullptr);
    // ShowWindow returns the previous visibility, FALSE here, yet the window counts as visible
    // afterwards.
    EXPECT_FALSE(ShowWindow(Guard, SW_SHOW));
    EXPECT_TRUE(IsWindowVisible(Guard));
    EXPECT_EQ(FindWindowW(u"STATIC", u"Guard"), Guard);
    MSG Msg;
    // Nothing is queued for the message-only window, not even a paint.
    EXPECT_FALSE(PeekMessageW(&Msg, Guard, 0, 0, PM_REMOVE));
    PAINTSTRUCT Paint;
    // Such a window is never painted, so BeginPaint gives no device context.
    EXPECT_EQ(BeginPaint(Guard, &Paint), nullptr);
    EXPECT_TRUE(DestroyWindow(Guard));
}

TEST_F(PlainWindowTest, MessagesWaitForTheThreadThatMadeTheWindow) {
    const HWND Window = CreateWindowExW(0, u"PlainWindowTestClass", u"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr,
                                        nullptr);
    ASSERT_NE(Window, nullptr);
    // Starts true, so the check fails if the thread never stores a result.
    bool bOtherThreadSaw = true;
    std::thread Poster([&] {
        // The post lands on the queue of the thread that created the window, not on the posting
        // thread's, so this thread's own peek finds nothing.
        PostMessageW(Window, WM_CLOSE, 0, 0);
        MSG Msg;
        bOtherThreadSaw = PeekMessageW(&Msg, nullptr, 0, 0, PM_REMOVE) != FALSE;
    });
    // Joining makes the thread's write to bOtherThreadSaw visible here before it is checked.
    Poster.join();
    EXPECT_FALSE(bOtherThreadSaw);
    MSG Msg;
    // PM_NOREMOVE leaves WM_CLOSE queued; TearDown drains it after the window is gone.
    ASSERT_TRUE(PeekMessageW(&Msg, Window, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(Msg.message, WM_CLOSE);
    EXPECT_FALSE(PeekMessageW(&Msg, Window, WM_PAINT, WM_PAINT, PM_REMOVE));
    DestroyWindow(Window);
}

TEST_F(PlainWindowTest, PaintingDrawsBitmapsAndTextIntoTheWindow) {
    const HWND Window = CreateWindowExW(WS_EX_LAYERED | WS_EX_TOOLWINDOW, u"PlainWindowTestClass", u"Painted",
                                        WS_POPUP, 10, 10, 40, 30, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(Window, nullptr) << "SDL offscreen video";
    // Alpha 128 with LWA_ALPHA must read back unchanged.
    EXPECT_TRUE(SetLayeredWindowAttributes(Window, 0, 128, LWA_ALPHA));
    BYTE Alpha = 0;
    ASSERT_TRUE(GetLayeredWindowAttributes(Window, nullptr, &Alpha, nullptr));
    EXPECT_EQ(Alpha, 128);

    BITMAPINFO Info = {};
    // Width 4 and height -2, a top-down bitmap of 2 rows, with one plane, 32 bits per pixel and no
    // compression.
    Info.bmiHeader = {sizeof(BITMAPINFOHEADER), 4, -2, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* Bits = nullptr;
    const HBITMAP Bitmap = CreateDIBSection(GetDC(nullptr), &Info, DIB_RGB_COLORS, &Bits, nullptr, 0);
    ASSERT_NE(Bitmap, nullptr);
    // Top-down with 4 pixels per row, index 5 is 1*4+1.
    static_cast<std::uint32_t*>(Bits)[5] = 0x00123456u; // row 1, column 1
    BITMAP Described = {};
    // GetObjectW reports the top-down bitmap's height as a positive 2.
    ASSERT_EQ(GetObjectW(Bitmap, sizeof(Described), &Described), int(sizeof(BITMAP)));
    EXPECT_EQ(Described.bmWidth, 4);
    EXPECT_EQ(Described.bmHeight, 2);

    LOGFONTW FontDescription = {};
    // Copies the stock font's description, so only height and weight change.
    ASSERT_GT(GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof(FontDescription), &FontDescription), 0);
    FontDescription.lfHeight = 20;
    FontDescription.lfWeight = FW_BOLD;
    const HFONT Font = CreateFontIndirectW(&FontDescription);

    PAINTSTRUCT Paint;
    const HDC Context = BeginPaint(Window, &Paint);
    ASSERT_NE(Context, nullptr);
    // Draws the bitmap with its top-left at (3,4), so its pixel (1,1) lands at window (4,5).
    EXPECT_TRUE(DrawStateW(Context, nullptr, nullptr, LPARAM(reinterpret_cast<std::intptr_t>(Bitmap)), 0, 3, 4, 0, 0,
                           DST_BITMAP));
    SelectObject(Context, Font);
    // TA_RIGHT makes x=38 the right edge of the text.
    SetTextAlign(Context, TA_RIGHT | TA_TOP);
    SetBkMode(Context, TRANSPARENT);
    SetTextColor(Context, RGB(255, 0, 0));
    // A count of 2 draws only the first two characters, "Hi".
    EXPECT_TRUE(TextOutW(Context, 38, 2, u"Hi!", 2));
    EXPECT_TRUE(EndPaint(Window, &Paint));

    std::vector<std::uint32_t> Pixels;
    int Width = 0, Height = 0;
    ASSERT_TRUE(Win32StandInGetWindowPixels(Window, Pixels, Width, Height));
    ASSERT_EQ(Width, 40);
    ASSERT_EQ(Height, 30);
    // Window column 4, row 5, at 40 pixels per row: 5*40+4 = 204, the pixel set in the bitmap.
    EXPECT_EQ(Pixels[std::size_t(5) * 40 + 4], 0x00123456u);
    // Window (3,4) is the bitmap's top-left pixel, never written, so it reads 0.
    EXPECT_EQ(Pixels[std::size_t(4) * 40 + 3], 0u);
    const std::vector<FWin32TextDraw> Draws = Win32StandInGetWindowTextDraws(Window);
    ASSERT_EQ(Draws.size(), 1u);
    EXPECT_EQ(Draws[0].Text, u"Hi");
    EXPECT_EQ(Draws[0].Colour, RGB(255, 0, 0));
    // The height of 20 given to CreateFontIndirectW is the one recorded with the draw.
    EXPECT_EQ(Draws[0].FontHeight, 20);

    EXPECT_TRUE(DeleteObject(Font));
    EXPECT_TRUE(DeleteObject(Bitmap));
    // A deleted bitmap's handle is no longer valid, so deleting it again fails.
    EXPECT_FALSE(DeleteObject(Bitmap));
    EXPECT_TRUE(DestroyWindow(Window));
}

} // namespace PlainWindowTests
