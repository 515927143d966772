// Application windows of the stand-in: classes, frames, message queues between threads, SDL
// events turned into key messages, key maps, regions, cursors files, input devices, monitor
// devices and system settings.
#include "Win32Error.h"
#include "Win32Gdi.h"
#include "Win32Ole.h"
#include "Win32SetupApi.h"
#include "Win32User.h"
#include "Win32Window.h"
#include "Win32XInput.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace UserWindowTestsLocal {
// One message as it reached RecordingProcedure; GSeen keeps them in arrival order and SetUp clears
// it for each test.
struct FSeen {
    UINT Message;
    WPARAM WParam;
    LPARAM LParam;
};
std::vector<FSeen> GSeen;
// When set, RecordingProcedure answers WM_NCCALCSIZE itself, leaving the whole window as client
// area.
bool GWholeWindowIsClient = false;

LRESULT RecordingProcedure(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam) {
    GSeen.push_back({Message, WParam, LParam});
    // Returning 0 without DefWindowProcW keeps the proposed rectangle as the client area, so no
    // frame is taken off.
    if (Message == WM_NCCALCSIZE && WParam && GWholeWindowIsClient) return 0;
    // A reply that sending tests can check: 21 comes back as 42.
    if (Message == WM_USER + 1) return LRESULT(WParam * 2);
    return DefWindowProcW(Window, Message, WParam, LParam);
}

class FUserWindowTest : public ::testing::Test {
protected:
    // Registered once for the whole suite; the name differs only in case from the one Make passes,
    // so every window creation also tests case-blind lookup.
    static void SetUpTestSuite() {
        WNDCLASSW Class{};
        Class.style = CS_DBLCLKS;
        Class.lpfnWndProc = &RecordingProcedure;
        Class.lpszClassName = u"StandInTestClass";
        RegisterClassW(&Class);
    }
    void SetUp() override {
        GSeen.clear();
        GWholeWindowIsClient = false;
    }
    // Destroys the windows, then drains both the message queue and SDL's event queue so nothing
    // left over reaches the next test.
    void TearDown() override {
        for (HWND Window : Made) DestroyWindow(Window);
        MSG Msg;
        while (PeekMessageW(&Msg, nullptr, 0, 0, PM_REMOVE)) {
        }
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    // Creates a window of the test class and records it for TearDown; a failed creation returns
    // null and isn't recorded.
    HWND Make(DWORD Style, int X, int Y, int Width, int Height, const char16_t* Title = u"StandInTest") {
        const HWND Window = CreateWindowExW(0, u"standintestclass", Title, Style, X, Y, Width, Height, nullptr, nullptr,
                                            nullptr, nullptr);
        if (Window) Made.push_back(Window);
        return Window;
    }
    std::vector<HWND> Made;
};

// True if RecordingProcedure received Message at least once since SetUp.
bool Saw(UINT Message) {
    for (const FSeen& Seen : GSeen) {
        if (Seen.Message == Message) return true;
    }
    return false;
}
} // namespace UserWindowTestsLocal

using namespace UserWindowTestsLocal;

TEST_F(FUserWindowTest, ClassesAreUniqueIgnoringCase) {
    WNDCLASSW Class{};
    Class.lpfnWndProc = &RecordingProcedure;
    Class.lpszClassName = u"STANDINTESTCLASS";
    // An upper-case spelling of the suite's class still counts as the same name.
    EXPECT_EQ(RegisterClassW(&Class), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_CLASS_ALREADY_EXISTS));
    EXPECT_EQ(CreateWindowExW(0, u"NoSuchClass", u"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_CANNOT_FIND_WND_CLASS));
}

TEST_F(FUserWindowTest, TheFrameSurroundsTheClientArea) {
    const DWORD Style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
    RECT Adjusted{0, 0, 400, 300};
    // With this style the frame adds 8 on the left, right and bottom and 31 at the top, caption
    // included.
    AdjustWindowRectEx(&Adjusted, Style, FALSE, 0);
    EXPECT_EQ(Adjusted.left, -8);
    EXPECT_EQ(Adjusted.top, -31);
    EXPECT_EQ(Adjusted.right, 408);
    EXPECT_EQ(Adjusted.bottom, 308);

    // 416 x 339 is the adjusted size, 408 - (-8) by 308 - (-31), so the client comes out at 400 x
    // 300 with its origin at 10 + 8, 20 + 31.
    const HWND Window = Make(Style, 10, 20, 416, 339);
    ASSERT_NE(Window, nullptr);
    EXPECT_TRUE(Saw(WM_CREATE));
    RECT Client;
    GetClientRect(Window, &Client);
    EXPECT_EQ(Client.right, 400);
    EXPECT_EQ(Client.bottom, 300);
    POINT Origin{0, 0};
    ClientToScreen(Window, &Origin);
    EXPECT_EQ(Origin.x, 18);
    EXPECT_EQ(Origin.y, 51);
    WINDOWINFO Info{};
    GetWindowInfo(Window, &Info);
    EXPECT_EQ(Info.cxWindowBorders, 8u);

    // A procedure that keeps the whole window as client area has no frame.
    GWholeWindowIsClient = true;
    // SWP_FRAMECHANGED has the client area worked out again, now the full 416 x 339.
    SetWindowPos(Window, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
    GetClientRect(Window, &Client);
    EXPECT_EQ(Client.right, 416);
    EXPECT_EQ(Client.bottom, 339);
}

TEST_F(FUserWindowTest, PostedMessagesWaitSentOnesRunWhileOnlySentOnesArePumped) {
    const HWND Window = Make(WS_POPUP, 0, 0, 50, 50);
    // Posted first, this message must stay queued while the sent one is handled.
    ASSERT_TRUE(PostMessageW(Window, WM_USER + 5, 1, 2));
    std::atomic<LRESULT> Answer{0};
    std::atomic<bool> bDone{false};
    std::thread Sender([&] {
        Answer = SendMessageW(Window, WM_USER + 1, 21, 0);
        bDone = true;
    });
    MSG Msg;
    while (!bDone) EXPECT_FALSE(PeekMessageW(&Msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE));
    Sender.join();
    EXPECT_EQ(Answer.load(), 42);
    // The posted message is still there, found by its window and range.
    EXPECT_FALSE(PeekMessageW(&Msg, nullptr, WM_USER + 6, WM_USER + 9, PM_REMOVE));
    ASSERT_TRUE(PeekMessageW(&Msg, Window, WM_USER + 5, WM_USER + 5, PM_REMOVE));
    EXPECT_EQ(Msg.wParam, 1u);
    EXPECT_EQ(Msg.lParam, 2);
    // Removing it left nothing else in the range.
    EXPECT_FALSE(PeekMessageW(&Msg, nullptr, WM_USER, WM_USER + 10, PM_REMOVE));
}

TEST_F(FUserWindowTest, SdlKeysBecomeKeyMessagesWithWindowsFlags) {
    const HWND Window = Make(WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, u"KeyWindow");
    ASSERT_NE(Window, nullptr);
    // Pushes a bare key event straight into SDL's queue, with only the type and scan code filled
    // in.
    auto Push = [](Uint32 Type, SDL_Scancode Scancode) {
        SDL_Event Event{};
        Event.type = Type;
        Event.key.keysym.scancode = Scancode;
        SDL_PushEvent(&Event);
    };
    Push(SDL_KEYDOWN, SDL_SCANCODE_RCTRL);
    // A second press of a key already down is a repeat.
    Push(SDL_KEYDOWN, SDL_SCANCODE_RCTRL);
    Push(SDL_KEYUP, SDL_SCANCODE_RCTRL);
    Push(SDL_KEYDOWN, SDL_SCANCODE_LALT);
    Push(SDL_KEYDOWN, SDL_SCANCODE_K);
    // Key state changes only as messages are taken from the queue, so Alt is not yet down.
    EXPECT_TRUE(GetKeyState(VK_MENU) >= 0);
    std::vector<MSG> Messages;
    MSG Msg;
    while (PeekMessageW(&Msg, nullptr, 0, 0, PM_REMOVE)) {
        // Keeps messages from WM_KEYDOWN to WM_SYSKEYUP; exactly five arrive, one per event.
        if (Msg.message >= WM_KEYDOWN && Msg.message <= WM_SYSKEYUP) Messages.push_back(Msg);
    }
    ASSERT_EQ(Messages.size(), 5u);
    EXPECT_EQ(Messages[0].message, WM_KEYDOWN);
    EXPECT_EQ(Messages[0].wParam, WPARAM(VK_CONTROL));
    // Repeat count 1, scan code 0x1D in bits 16 to 23, and extended-key bit 24 for the right-hand
    // key.
    EXPECT_EQ(Messages[0].lParam, LPARAM(1 | (0x1D << 16) | (1 << 24)));
    // Bit 30 marks a key that was already down.
    EXPECT_EQ(Messages[1].lParam & (LPARAM(1) << 30), LPARAM(1) << 30);
    EXPECT_EQ(Messages[2].message, WM_KEYUP);
    // A release sets bits 30 and 31.
    EXPECT_EQ(Messages[2].lParam & (LPARAM(3) << 30), LPARAM(3) << 30);
    // With Alt down, both Alt itself and later keys become system key messages, and K carries the
    // Alt bit 29.
    EXPECT_EQ(Messages[3].message, WM_SYSKEYDOWN);
    EXPECT_EQ(Messages[3].wParam, WPARAM(VK_MENU));
    EXPECT_EQ(Messages[4].message, WM_SYSKEYDOWN);
    EXPECT_EQ(Messages[4].wParam, WPARAM('K'));
    EXPECT_EQ(Messages[4].lParam & (LPARAM(1) << 29), LPARAM(1) << 29);
    EXPECT_LT(GetKeyState(VK_MENU), 0);
    // Only the left Alt is down, and VK_MENU follows it.
    EXPECT_LT(GetKeyState(VK_LMENU), 0);
    EXPECT_GE(GetKeyState(VK_RMENU), 0);
    Push(SDL_KEYUP, SDL_SCANCODE_K);
    Push(SDL_KEYUP, SDL_SCANCODE_LALT);
    while (PeekMessageW(&Msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    EXPECT_GE(GetKeyState(VK_MENU), 0);
}

TEST(UserKeyMapTest, ScanCodesAndCharacters) {
    // The extended mapping tells the left and right shift scan codes apart; the plain one gives
    // VK_SHIFT, and VK_SHIFT maps back to the left scan code.
    EXPECT_EQ(MapVirtualKeyW(0x2A, MAPVK_VSC_TO_VK_EX), UINT(VK_LSHIFT));
    EXPECT_EQ(MapVirtualKeyW(0x36, MAPVK_VSC_TO_VK_EX), UINT(VK_RSHIFT));
    EXPECT_EQ(MapVirtualKeyW(0x36, MAPVK_VSC_TO_VK), UINT(VK_SHIFT));
    EXPECT_EQ(MapVirtualKeyW(VK_SHIFT, MAPVK_VK_TO_VSC), 0x2Au);
    EXPECT_EQ(MapVirtualKeyW('Q', MAPVK_VK_TO_CHAR), UINT('Q'));
    EXPECT_EQ(MapVirtualKeyW(VK_NUMPAD0 + 7, MAPVK_VK_TO_CHAR), UINT('7'));
    EXPECT_EQ(MapVirtualKeyW(VK_F1, MAPVK_VK_TO_CHAR), 0u);
    EXPECT_EQ(MapVirtualKeyW(VK_RETURN, MAPVK_VK_TO_CHAR), 13u);
}

TEST(UserRegionTest, RoundedCornersAndOwnership) {
    // Right and bottom edges are exclusive, so (101, 25) is outside; the 20 x 20 rounded corners
    // cut off (0, 0) and (2, 2), while (10, 0) still counts as inside.
    const HRGN Round = CreateRoundRectRgn(0, 0, 101, 51, 20, 20);
    EXPECT_FALSE(PtInRegion(Round, 0, 0));
    EXPECT_FALSE(PtInRegion(Round, 2, 2));
    EXPECT_TRUE(PtInRegion(Round, 10, 0));
    EXPECT_TRUE(PtInRegion(Round, 50, 25));
    EXPECT_FALSE(PtInRegion(Round, 101, 25));
    RECT Box;
    EXPECT_EQ(GetRgnBox(Round, &Box), COMPLEXREGION);
    EXPECT_TRUE(DeleteObject(Round));
    // A deleted region handle is dead: deleting it again fails and hit tests say no.
    EXPECT_FALSE(DeleteObject(Round));
    EXPECT_FALSE(PtInRegion(Round, 50, 25));
}

TEST(UserCursorTest, CursorFilesThatCannotBeReadGiveNull) {
    EXPECT_EQ(LoadCursorFromFileW(u"/nonexistent/cursor.cur"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    // The process id keeps the file name apart from other runs.
    const std::string Path = "/tmp/fencewatch_bad_cursor_" + std::to_string(::getpid()) + ".cur";
    // An icon directory (type 1) whose image offset points past the end.
    const unsigned char Bytes[] = {0, 0, 1, 0, 1, 0, 2, 2, 0, 0, 0, 0, 0, 0, 40, 0, 0, 0, 0xFF, 0xFF, 0, 0};
    std::ofstream(Path, std::ios::binary).write(reinterpret_cast<const char*>(Bytes), sizeof(Bytes));
    // Widens byte by byte, which holds for this ASCII path.
    const std::u16string Wide(Path.begin(), Path.end());
    EXPECT_EQ(LoadCursorFromFileW(Wide.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_DATA));
    std::remove(Path.c_str());
    // An unknown resource id gives null, while the arrow cursor is one shared handle returned on
    // every call.
    EXPECT_EQ(LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(ULONG_PTR(12345))), nullptr);
    EXPECT_NE(LoadCursorW(nullptr, IDC_ARROW), nullptr);
    EXPECT_EQ(LoadCursorW(nullptr, IDC_ARROW), LoadCursorW(nullptr, IDC_ARROW));
}

TEST(UserRawInputTest, DeviceNamesInWindowsForm) {
    const std::string Path = "/tmp/fencewatch_devices_" + std::to_string(::getpid());
    // Four devices: two with mouse handlers, a keyboard with a kbd handler, and a power button
    // with only an event handler, which is left out of the list.
    std::ofstream(Path) << "I: Bus=0003 Vendor=046d Product=c52b Version=0111\n"
                           "N: Name=\"Logi USB\"\nP: Phys=usb-1\nH: Handlers=mouse1 event4\n\n"
                           "I: Bus=0006 Vendor=0000 Product=0000 Version=0000\nN: Name=\"RDP_MOU\"\n"
                           "H: Handlers=mouse2 event9\n\n"
                           "I: Bus=0011 Vendor=0001 Product=0001 Version=ab41\nN: Name=\"AT keyboard\"\n"
                           "H: Handlers=sysrq kbd event2\n\n"
                           "I: Bus=0019 Vendor=0000 Product=0001 Version=0000\nN: Name=\"Power Button\"\n"
                           "H: Handlers=event0\n";
    Win32StandInSetInputDeviceListFile(Path.c_str());
    UINT Count = 0;
    // With a null list the count is written and 0 is returned.
    ASSERT_EQ(GetRawInputDeviceList(nullptr, &Count, sizeof(RAWINPUTDEVICELIST)), 0u);
    ASSERT_EQ(Count, 3u);
    RAWINPUTDEVICELIST Devices[3];
    UINT Small = 1;
    // Room for too few entries fails with UINT(-1) and writes the count needed.
    EXPECT_EQ(GetRawInputDeviceList(Devices, &Small, sizeof(RAWINPUTDEVICELIST)), UINT(-1));
    EXPECT_EQ(Small, 3u);
    ASSERT_EQ(GetRawInputDeviceList(Devices, &Count, sizeof(RAWINPUTDEVICELIST)), 3u);
    EXPECT_EQ(Devices[2].dwType, DWORD(RIM_TYPEKEYBOARD));
    // The first call asks for the size and the second fills the name, which is then cut at its
    // first null.
    auto NameOf = [](HANDLE Device) {
        UINT Size = 0;
        GetRawInputDeviceInfoA(Device, RIDI_DEVICENAME, nullptr, &Size);
        std::string Name(Size, '\0');
        GetRawInputDeviceInfoA(Device, RIDI_DEVICENAME, Name.data(), &Size);
        return std::string(Name.c_str());
    };
    // The first device's vendor and product ids appear in upper case and the space in its name
    // becomes an underscore; the second, with zero ids, takes the ROOT form with its plain name.
    EXPECT_EQ(NameOf(Devices[0].hDevice), "\\\\?\\HID#VID_046D&PID_C52B#Logi_USB#{378de44c-56ef-11d1-bc8c-00a0c91405dd}");
    EXPECT_EQ(NameOf(Devices[1].hDevice), "\\??\\ROOT#RDP_MOU#0000#{378de44c-56ef-11d1-bc8c-00a0c91405dd}");
    Win32StandInSetInputDeviceListFile(nullptr);
    std::remove(Path.c_str());
}

TEST(UserMonitorTest, EveryDisplayIsAMonitorDeviceWithAnIdentificationBlock) {
    // Monitor devices are checked against SDL's displays, so SDL's video subsystem must be
    // running.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0);
    const HDEVINFO Devices = SetupDiGetClassDevsExW(&GUID_DEVCLASS_MONITOR, nullptr, nullptr, DIGCF_PRESENT, nullptr,
                                                    nullptr, nullptr);
    ASSERT_NE(Devices, INVALID_HANDLE_VALUE_DEVINFO);
    SP_DEVINFO_DATA Data{};
    Data.cbSize = sizeof(Data);
    ASSERT_TRUE(SetupDiEnumDeviceInfo(Devices, 0, &Data));
    WCHAR InstanceId[64];
    ASSERT_TRUE(SetupDiGetDeviceInstanceIdW(Devices, &Data, InstanceId, 64, nullptr));
    EXPECT_EQ(std::u16string(InstanceId), u"DISPLAY\\FWD0000\\0");
    const HKEY Key = SetupDiOpenDevRegKey(Devices, &Data, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
    WCHAR Name[16];
    DWORD NameSize = 16, Type = 0;
    BYTE Block[1024];
    DWORD BlockSize = sizeof(Block);
    ASSERT_EQ(RegEnumValueW(Key, 0, Name, &NameSize, nullptr, &Type, Block, &BlockSize), ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(Name), u"EDID");
    // The identification block is the key's only value: 128 bytes whose sum is 0 modulo 256.
    ASSERT_EQ(BlockSize, 128u);
    BYTE Sum = 0;
    for (BYTE Byte : std::vector<BYTE>(Block, Block + 128)) Sum = BYTE(Sum + Byte);
    EXPECT_EQ(Sum, 0);
    SDL_DisplayMode Mode;
    SDL_GetDisplayMode(0, 0, &Mode);
    // The high four bits of byte 58 placed above byte 56 must give the width of display 0's first
    // mode.
    EXPECT_EQ(((Block[58] >> 4) << 8) | Block[56], Mode.w);
    NameSize = 16;
    EXPECT_EQ(RegEnumValueW(Key, 1, Name, &NameSize, nullptr, &Type, Block, &BlockSize), ERROR_NO_MORE_ITEMS);
    EXPECT_EQ(RegCloseKey(Key), ERROR_SUCCESS);
    // After RegCloseKey the handle no longer works.
    EXPECT_EQ(RegEnumValueW(Key, 0, Name, &NameSize, nullptr, &Type, Block, &BlockSize), ERROR_INVALID_HANDLE);
    // Enumeration ends exactly at the number of displays, giving one monitor device per display.
    EXPECT_FALSE(SetupDiEnumDeviceInfo(Devices, DWORD(SDL_GetNumVideoDisplays()), &Data));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_MORE_ITEMS));
    EXPECT_TRUE(SetupDiDestroyDeviceInfoList(Devices));
}

TEST(UserSettingsTest, AccessibilitySettingsCheckTheirSize) {
    STICKYKEYS Sticky{sizeof(STICKYKEYS), 0};
    EXPECT_TRUE(SystemParametersInfoW(SPI_GETSTICKYKEYS, sizeof(Sticky), &Sticky, 0));
    // A size of 8, given both in cbSize and as the argument, is refused.
    FILTERKEYS Wrong{8, 0, 0, 0, 0, 0};
    EXPECT_FALSE(SystemParametersInfoW(SPI_GETFILTERKEYS, 8, &Wrong, 0));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
    XINPUT_STATE State{};
    // Controller 0 reports as not connected.
    EXPECT_EQ(XInputGetState(0, &State), DWORD(ERROR_DEVICE_NOT_CONNECTED));
}
