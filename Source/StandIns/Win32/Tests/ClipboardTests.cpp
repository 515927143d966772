#include "Win32Clipboard.h"
#include "Win32Error.h"
#include "Win32User.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

namespace {
HGLOBAL Block(const char* Text) {
    HGLOBAL Memory = GlobalAlloc(GMEM_MOVEABLE, std::strlen(Text) + 1);
    std::memcpy(GlobalLock(Memory), Text, std::strlen(Text) + 1);
    GlobalUnlock(Memory);
    return Memory;
}
} // namespace

TEST(Win32Clipboard, OneThreadAtATimeOwnsItAndDataIsKeptPerFormat) {
    HGLOBAL Refused = Block("x");
    EXPECT_EQ(SetClipboardData(CF_TEXT, Refused), nullptr) << "taken while not open";
    EXPECT_EQ(GetLastError(), DWORD(ERROR_CLIPBOARD_NOT_OPEN));
    EXPECT_EQ(GlobalFree(Refused), nullptr) << "a refused block stays the caller's";

    ASSERT_TRUE(OpenClipboard(nullptr));
    ASSERT_TRUE(EmptyClipboard());
    HGLOBAL Memory = Block("hello");
    EXPECT_EQ(SetClipboardData(CF_TEXT, Memory), Memory);
    HGLOBAL Replaced = Block("replaced");
    EXPECT_EQ(SetClipboardData(CF_TEXT, Replaced), Replaced);
    EXPECT_EQ(GetClipboardData(CF_TEXT), Replaced);
    EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), nullptr) << "no conversion between formats";
    EXPECT_EQ(SetClipboardData(CF_TEXT, nullptr), nullptr);

    BOOL bOtherOpened = TRUE;
    std::thread([&bOtherOpened] { bOtherOpened = OpenClipboard(nullptr); }).join();
    EXPECT_FALSE(bOtherOpened);
    EXPECT_TRUE(CloseClipboard());
    EXPECT_FALSE(CloseClipboard());

    std::string Seen;
    std::thread([&Seen] {
        if (!OpenClipboard(nullptr)) return;
        HANDLE Data = GetClipboardData(CF_TEXT);
        if (Data) Seen = static_cast<const char*>(GlobalLock(Data));
        GlobalUnlock(Data);
        CloseClipboard();
    }).join();
    EXPECT_EQ(Seen, "replaced");

    ASSERT_TRUE(OpenClipboard(nullptr));
    EXPECT_TRUE(EmptyClipboard());
    EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);
    EXPECT_TRUE(CloseClipboard());
}

TEST(Win32User, AQuitMessageShowsOnceOnThePostingThreadOnly) {
    MSG Msg;
    EXPECT_FALSE(PeekMessageW(&Msg, nullptr, 0, 0, PM_REMOVE));
    PostQuitMessage(5);
    BOOL bOtherSaw = TRUE;
    std::thread([&bOtherSaw] {
        MSG Other;
        bOtherSaw = PeekMessageW(&Other, nullptr, 0, 0, PM_REMOVE);
    }).join();
    EXPECT_FALSE(bOtherSaw);
    EXPECT_FALSE(PeekMessageW(&Msg, nullptr, 0x100, 0x200, PM_REMOVE));
    ASSERT_TRUE(PeekMessageW(&Msg, nullptr, 0, 0, PM_NOREMOVE));
    ASSERT_TRUE(PeekMessageW(&Msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(Msg.message, WM_QUIT);
    EXPECT_EQ(Msg.wParam, 5u);
    EXPECT_FALSE(PeekMessageW(&Msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(GetForegroundWindow(), nullptr);
    DWORD ProcessId = 1;
    EXPECT_EQ(GetWindowThreadProcessId(GetForegroundWindow(), &ProcessId), 0u);
    EXPECT_EQ(ProcessId, 0u);
}
