// What the window procedure answers for each message and what it reports, called as the system
// calls it (a message sent on the window's own thread runs the procedure at once).
#include "WindowsApplicationTestHelpers.h"

using namespace WindowsAppTest;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {
using FWindowProcedureTest = FWindowsApplicationTest;

// Message processor that counts every call and claims only the message number held in Consumes,
// answering 42 for it. The tests register it to see which messages fall through the window
// procedure.
class FCountingProcessor : public IWindowsMessageProcessor {
public:
    int32 Calls = 0;
    uint32 Consumes = WM_USER + 7;
    bool ProcessMessage(HWND, uint32 Message, WPARAM, LPARAM, int32& OutResult) override {
        ++Calls;
        if (Message != Consumes) return false;
        OutResult = 42;
        return true;
    }
};
} // namespace

TEST_F(FWindowProcedureTest, MovesOfAMinimisedWindowAreNotReported) {
    // Windows parks a minimised window at -32000,-32000, so this move is dropped. An ordinary
    // position is reported as is, even a negative one such as 10,-20.
    SendMessageW(Hwnd, WM_MOVE, 0, MAKELPARAM(-32000, -32000));
    EXPECT_THAT(Handler->Take(), IsEmpty());
    SendMessageW(Hwnd, WM_MOVE, 0, MAKELPARAM(10, -20));
    EXPECT_THAT(Handler->Take(), ElementsAre("Moved 10 -20"));
}

TEST_F(FWindowProcedureTest, SystemKeysAndCharacters) {
    // Alt+F4 and Alt+Space are the system's: not reported; F4 closes the window by default.
    PostMessageW(Hwnd, WM_SYSKEYDOWN, VK_SPACE, LPARAM(1) << 29);
    // Posted messages wait in the queue, and only Frame's pump and tick get them handled and
    // reported.
    Frame();
    EXPECT_THAT(Handler->Take(), IsEmpty());
    PostMessageW(Hwnd, WM_SYSKEYDOWN, 'K', LPARAM(1) << 29);
    Frame();
    // 'K' is 75, and the handler records 75 as both the key code and the character code.
    EXPECT_THAT(Handler->Take(), ElementsAre("KeyDown 75 75"));
    // Bit 29 of lParam marks Alt as held. System characters are answered 0, and no handler method
    // is called for them, whether the character is 'k' or a space.
    EXPECT_EQ(SendMessageW(Hwnd, WM_SYSCHAR, 'k', LPARAM(1) << 29), 0);
    EXPECT_EQ(SendMessageW(Hwnd, WM_SYSCHAR, VK_SPACE, LPARAM(1) << 29), 0);
    EXPECT_THAT(Handler->Take(), IsEmpty());

    // Sent rather than posted, so the procedure runs before SendMessageW returns and the close is
    // recorded without a Frame.
    SendMessageW(Hwnd, WM_SYSKEYDOWN, VK_F4, LPARAM(1) << 29);
    EXPECT_THAT(Handler->Take(), ElementsAre("Close"));
}

TEST_F(FWindowProcedureTest, WheelAndThumbButtons) {
    // The wheel delta sits in the high word of wParam as a signed short. -240 is two notches of
    // 120, which the handler records as -2.00.
    SendMessageW(Hwnd, WM_MOUSEWHEEL, WPARAM(WORD(short(-240))) << 16, 0);
    SendMessageW(Hwnd, WM_XBUTTONDOWN, WPARAM(XBUTTON2) << 16, 0);
    SendMessageW(Hwnd, WM_XBUTTONDBLCLK, WPARAM(XBUTTON1) << 16, 0);
    // XBUTTON2 is reported as button 4 and XBUTTON1 as button 3, because the handler prints the
    // EMouseButtons value as an integer.
    EXPECT_THAT(Handler->Take(), ElementsAre("Wheel -2.00", "MouseDown 4", "DoubleClick 3"));
}

TEST_F(FWindowProcedureTest, HitTestsOfABorderlessWindowAskTheUI) {
    RECT WindowRect;
    GetWindowRect(Hwnd, &WindowRect);
    // A screen point just inside the window's top-left corner. The answer depends on
    // Handler->Zone, not on where the point lies.
    const LPARAM Point = MAKELPARAM(WindowRect.left + 5, WindowRect.top + 5);
    Handler->Zone = EWindowZone::TitleBar;
    EXPECT_EQ(SendMessageW(Hwnd, WM_NCHITTEST, 0, Point), HTCAPTION);
    Handler->Zone = EWindowZone::BottomRightBorder;
    EXPECT_EQ(SendMessageW(Hwnd, WM_NCHITTEST, 0, Point), HTBOTTOMRIGHT);
    // A zone the table does not hold is no zone (not a read past the table).
    Handler->Zone = EWindowZone::Type(99);
    EXPECT_EQ(SendMessageW(Hwnd, WM_NCHITTEST, 0, Point), HTNOWHERE);
    // Once the UI refuses user input, the point counts as client area whatever zone is set.
    Handler->bProcessInput = false;
    EXPECT_EQ(SendMessageW(Hwnd, WM_NCHITTEST, 0, Point), HTCLIENT);
}

TEST_F(FWindowProcedureTest, BorderlessWindowsHaveNoNonClientArea) {
    RECT WindowRect, ClientRect;
    GetWindowRect(Hwnd, &WindowRect);
    GetClientRect(Hwnd, &ClientRect);
    // The client rect has the same size as the window rect, so no frame or caption space was
    // reserved.
    EXPECT_EQ(ClientRect.right, WindowRect.right - WindowRect.left);
    EXPECT_EQ(ClientRect.bottom, WindowRect.bottom - WindowRect.top);
    EXPECT_EQ(SendMessageW(Hwnd, WM_NCACTIVATE, 0, 0), 1);
    EXPECT_EQ(SendMessageW(Hwnd, WM_ERASEBKGND, 0, 0), 1);
    EXPECT_EQ(SendMessageW(Hwnd, WM_GETDLGCODE, 0, 0), DLGC_WANTALLKEYS);
}

TEST_F(FWindowProcedureTest, SizeLimitsChangeOnlyWhatIsSet) {
    MINMAXINFO Info{};
    Info.ptMinTrackSize = POINT{100, 101};
    Info.ptMaxTrackSize = POINT{2000, 2001};
    Handler->Limits = FWindowSizeLimits().SetMinWidth(799.5f);
    // Only the limit set in Limits is written. 799.5 rounds to 800 for the minimum width, and the
    // other three fields keep the values filled in above.
    EXPECT_EQ(SendMessageW(Hwnd, WM_GETMINMAXINFO, 0, LPARAM(reinterpret_cast<std::intptr_t>(&Info))), 0);
    EXPECT_EQ(Info.ptMinTrackSize.x, 800);
    EXPECT_EQ(Info.ptMinTrackSize.y, 101);
    EXPECT_EQ(Info.ptMaxTrackSize.x, 2000);
    EXPECT_EQ(Info.ptMaxTrackSize.y, 2001);
}

TEST_F(FWindowProcedureTest, OnlyTheConvertibleNoticeIsReported) {
    // This text differs from the notice only by a trailing character, so only an exact match may
    // count. A null lParam must also be handled without a report.
    const char16_t* Other = u"ConvertibleVovirModeX";
    SendMessageW(Hwnd, WM_SETTINGCHANGE, 0, LPARAM(reinterpret_cast<std::intptr_t>(Other)));
    SendMessageW(Hwnd, WM_SETTINGCHANGE, 0, 0);
    EXPECT_THAT(Handler->Take(), IsEmpty());
    const char16_t* Notice = u"ConvertibleVovirMode";
    SendMessageW(Hwnd, WM_SETTINGCHANGE, 0, LPARAM(reinterpret_cast<std::intptr_t>(Notice)));
    EXPECT_THAT(Handler->Take(), ElementsAre("Convertible"));
}

TEST_F(FWindowProcedureTest, WindowActionsTheUIRefusesAreSwallowed) {
    Handler->bAllowWindowActions = false;
    // With actions refused, a caption click (recorded as Action 1) and a maximise command (Action
    // 2) are answered 1, so the default handling never runs. A border click at HTLEFT asks nothing
    // and returns 0.
    EXPECT_EQ(SendMessageW(Hwnd, WM_NCLBUTTONDOWN, HTCAPTION, 0), 1);
    EXPECT_EQ(SendMessageW(Hwnd, WM_SYSCOMMAND, SC_MAXIMIZE, 0), 1);
    EXPECT_FALSE(Window->IsMaximized());
    EXPECT_EQ(SendMessageW(Hwnd, WM_NCLBUTTONDOWN, HTLEFT, 0), 0);
    EXPECT_THAT(Handler->Take(), ElementsAre("Action 1", "Action 2"));

    Handler->bAllowWindowActions = true;
    SendMessageW(Hwnd, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    EXPECT_TRUE(Window->IsMaximized());
    // A minimised window is restored without asking.
    Window->Minimize();
    // Drops whatever minimising reported, so that only the restore's calls are checked.
    Handler->Take();
    EXPECT_EQ(SendMessageW(Hwnd, WM_SYSCOMMAND, SC_RESTORE, 0), 0);
    EXPECT_FALSE(Window->IsMinimized());
    // Restoring from minimised is not put to OnWindowAction, so no "Action 3" line appears.
    EXPECT_THAT(Handler->Take(), ::testing::Not(::testing::Contains("Action 3")));
}

TEST_F(FWindowProcedureTest, ProcessorsGetWhatTheProcedureDoesNotHandle) {
    FCountingProcessor Processor;
    // The same processor is registered twice, yet the counts below rise by one per message.
    FWindowsApplication::AddMessageProcessor(Processor);
    FWindowsApplication::AddMessageProcessor(Processor);
    EXPECT_EQ(SendMessageW(Hwnd, WM_USER + 7, 0, 0), 42);
    EXPECT_EQ(Processor.Calls, 1);
    // A message the processor declines gets 0 from the procedure but still counts as a call.
    EXPECT_EQ(SendMessageW(Hwnd, WM_USER + 8, 0, 0), 0);
    EXPECT_EQ(Processor.Calls, 2);
    // Messages the procedure handles never reach processors.
    SendMessageW(Hwnd, WM_KEYDOWN, 'A', 0);
    EXPECT_EQ(Processor.Calls, 2);

    FCountingProcessor Absent;
    // Removing a processor that was never added changes nothing: the registered one still sees the
    // next message.
    FWindowsApplication::RemoveMessageProcessor(Absent);
    SendMessageW(Hwnd, WM_USER + 7, 0, 0);
    EXPECT_EQ(Processor.Calls, 3);
    FWindowsApplication::RemoveMessageProcessor(Processor);
    // After removal the message is answered 0, and the count stays at 3.
    EXPECT_EQ(SendMessageW(Hwnd, WM_USER + 7, 0, 0), 0);
    EXPECT_EQ(Processor.Calls, 3);
}

TEST_F(FWindowProcedureTest, SizeOfABorderlessWindowCutsItsRegion) {
    // For a borderless window, a restored resize reports the size and also sets the window region
    // to the new client size, here 200 by 100.
    SendMessageW(Hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(200, 100));
    EXPECT_THAT(Handler->Take(), ElementsAre("Size 200 100"));
    HRGN Region = CreateRectRgn(0, 0, 0, 0);
    RECT Box;
    GetWindowRgn(Hwnd, Region);
    GetRgnBox(Region, &Box);
    EXPECT_EQ(Box.right, 200);
    EXPECT_EQ(Box.bottom, 100);
    DeleteObject(Region);
    // A minimising size message is reported as 0 by 0 with the minimized flag.
    SendMessageW(Hwnd, WM_SIZE, SIZE_MINIMIZED, 0);
    EXPECT_THAT(Handler->Take(), ElementsAre("Size 0 0 minimized"));
}

TEST_F(FWindowProcedureTest, MessagesOfForeignWindowsGoToTheDefaultProcedure) {
    // A handle that belongs to no window of the application goes to the default procedure. That
    // procedure answers 0 for a key down, and nothing reaches the handler.
    EXPECT_EQ(WindowProcedure(reinterpret_cast<HWND>(std::intptr_t(0x7777)), WM_KEYDOWN, 'A', 0), 0);
    EXPECT_THAT(Handler->Take(), IsEmpty());
}

TEST_F(FWindowProcedureTest, ActivationReachesTheHandler) {
    SendMessageW(Hwnd, WM_ACTIVATE, WA_CLICKACTIVE, 0);
    SendMessageW(Hwnd, WM_ACTIVATE, WA_INACTIVE, 0);
    SendMessageW(Hwnd, WM_ACTIVATEAPP, FALSE, 0);
    // WA_CLICKACTIVE and WA_INACTIVE are reported as activation types 1 and 2, and WM_ACTIVATEAPP
    // with FALSE as AppActive 0.
    EXPECT_THAT(Handler->Take(), ElementsAre("Activation 1", "Activation 2", "AppActive 0"));
}
