#include "Win32Clipboard.h"
#include "ScopedXServer.h"
#include "Win32Error.h"
#include "Win32User.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {
// Copies Text and its terminator into a new moveable block and returns it unlocked, ready for
// SetClipboardData; for "hello" the block is 6 bytes.
HGLOBAL Block(const char* Text) {
    HGLOBAL Memory = GlobalAlloc(GMEM_MOVEABLE, std::strlen(Text) + 1);
    std::memcpy(GlobalLock(Memory), Text, std::strlen(Text) + 1);
    GlobalUnlock(Memory);
    return Memory;
}

// The size is (length + 1) * 2 bytes, so u"kept here ü", which has 11 units, takes 24 bytes with
// its zero terminator.
HGLOBAL WideBlock(const std::u16string& Text) {
    HGLOBAL Memory = GlobalAlloc(GMEM_MOVEABLE, (Text.size() + 1) * sizeof(char16_t));
    std::memcpy(GlobalLock(Memory), Text.c_str(), (Text.size() + 1) * sizeof(char16_t));
    GlobalUnlock(Memory);
    return Memory;
}

// EmptyClipboard first drops every earlier format. The result is true only when SetClipboardData
// returned the same handle it was given, that is, when it took the block.
bool SetOnly(UINT Format, HGLOBAL Memory) {
    if (!OpenClipboard(nullptr)) return false;
    EmptyClipboard();
    const bool bSet = SetClipboardData(Format, Memory) == Memory;
    CloseClipboard();
    return bSet;
}

std::u16string UnicodeText() {
    std::u16string Text = u"<none>";
    if (!OpenClipboard(nullptr)) return u"<not opened>";
    if (HANDLE Data = GetClipboardData(CF_UNICODETEXT)) {
        Text = static_cast<const char16_t*>(GlobalLock(Data));
        GlobalUnlock(Data);
    }
    if (GetClipboardData(CF_TEXT)) Text += u"<and CF_TEXT>";
    CloseClipboard();
    return Text;
}

std::string DisplayText() {
    char* Text = SDL_GetClipboardText();
    const std::string Result = Text ? Text : "<null>";
    SDL_free(Text);
    return Result;
}

} // namespace

TEST(Win32Clipboard, WithoutADisplayTheTextStaysInTheProcess) {
    const char* Driver = std::getenv("SDL_VIDEODRIVER");
    const std::string Previous = Driver ? Driver : "";
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ASSERT_TRUE(SetOnly(CF_UNICODETEXT, WideBlock(u"kept here \u00fc")));
    EXPECT_EQ(UnicodeText(), u"kept here \u00fc");
    EXPECT_EQ(DisplayText().find("kept here"), std::string::npos);
    if (Previous.empty()) unsetenv("SDL_VIDEODRIVER");
    else setenv("SDL_VIDEODRIVER", Previous.c_str(), 1);
}

// The child collects failed checks into one string and prints it in brackets. The parent expects
// "[]", so any failure shows up by name in the output.
TEST(Win32ClipboardDeathTest, WithADisplayTextTravelsThroughItsClipboardAsUtf8) {
    FScopedXServer Server;
    if (Server.Display.empty()) GTEST_SKIP() << "Xvfb could not be started";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Set before EXPECT_EXIT so that the child process inherits it.
    setenv("FW_TEST_XVFB_DISPLAY", Server.Display.c_str(), 1);
    // Expected UTF-8: ü is C3 BC, ß is C3 9F, and the pair for U+1D11E becomes F0 9D 84 9E. The
    // CF_TEXT byte E9 is read as Latin-1 é and published as C3 A9.
    EXPECT_EXIT(
        {
            setenv("DISPLAY", Server.Display.c_str(), 1);
            unsetenv("SDL_VIDEODRIVER");
            unsetenv("WAYLAND_DISPLAY");
            std::string Problems;
            // Set here: the display holds it as UTF-8 (a surrogate pair is one character).
            if (!SetOnly(CF_UNICODETEXT, WideBlock(u"Gr\u00fc\u00dfe \U0001D11E"))) Problems += "set;";
            if (DisplayText() != "Gr\xc3\xbc\xc3\x9f" "e \xf0\x9d\x84\x9e") Problems += "published:" + DisplayText() + ";";
            if (UnicodeText() != u"Gr\u00fc\u00dfe \U0001D11E") Problems += "kept;";
            // Another program's text replaces everything held here.
            SDL_SetClipboardText("von au\xc3\x9f" "en");
            if (UnicodeText() != u"von au\u00dfen") Problems += "adopted;";
            // 8-bit text is read as Latin-1.
            HGLOBAL Latin = GlobalAlloc(GMEM_MOVEABLE, 5);
            std::memcpy(GlobalLock(Latin), "caf\xe9", 5);
            GlobalUnlock(Latin);
            if (!SetOnly(CF_TEXT, Latin)) Problems += "set8;";
            if (DisplayText() != "caf\xc3\xa9") Problems += "latin1:" + DisplayText() + ";";
            std::fprintf(stderr, "[%s]", Problems.c_str());
            std::fflush(stderr);
            _exit(0);
        },
        ::testing::ExitedWithCode(0), "\\[\\]");
    unsetenv("FW_TEST_XVFB_DISPLAY");
}

// A refused block stays with the caller, so GlobalFree returns null because it freed the block.
// While the clipboard is open, a second set of CF_TEXT replaces the first, nothing is converted to
// CF_UNICODETEXT, and a null handle returns null.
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
    // The holder blocks other threads. Closing succeeds once; a second close fails.
    std::thread([&bOtherOpened] { bOtherOpened = OpenClipboard(nullptr); }).join();
    EXPECT_FALSE(bOtherOpened);
    EXPECT_TRUE(CloseClipboard());
    EXPECT_FALSE(CloseClipboard());

    std::string Seen;
    // Another thread sees "replaced" after the close, so the data outlives the setting thread's
    // hold.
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

// WM_QUIT is seen only by the posting thread. A 0x100–0x200 filter skips it, PM_NOREMOVE leaves it
// queued, and a WM_QUIT filter removes it with wParam 5. With no foreground window, the returned
// process id is 0, overwriting the 1.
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
