// The console stand-in: owning a console, text and colours on standard output (a file and a
// terminal), the window and buffer geometry, control events from signals, and text modes.
#include "Win32Console.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <pty.h>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace ConsoleTests {

// Points standard output at another descriptor for the life of the object.
class FStdoutRedirect {
public:
    // Flushes stdio before each swap so buffered text lands on the descriptor it was written for.
    // The destructor restores and closes the saved duplicate.
    explicit FStdoutRedirect(int Target) {
        std::fflush(stdout);
        Saved = dup(STDOUT_FILENO);
        dup2(Target, STDOUT_FILENO);
    }
    ~FStdoutRedirect() {
        std::fflush(stdout);
        dup2(Saved, STDOUT_FILENO);
        close(Saved);
    }

private:
    int Saved;
};

// Stops when read returns 0 or -1. On a non-blocking descriptor that is as soon as nothing more is
// waiting.
std::string ReadAvailable(int Descriptor) {
    std::string Result;
    char Buffer[256];
    for (ssize_t Read; (Read = read(Descriptor, Buffer, sizeof(Buffer))) > 0;) Result.append(Buffer, size_t(Read));
    return Result;
}

// Counts UTF-16 units, not characters, so a surrogate pair counts as 2. The result is true only if
// every unit was reported written.
bool WriteText(const char16_t* Text) {
    DWORD Written = 0;
    const DWORD Count = DWORD(std::char_traits<char16_t>::length(Text));
    const BOOL bResult = WriteConsoleW(GetStdHandle(STD_OUTPUT_HANDLE), Text, Count, &Written, nullptr);
    return bResult && Written == Count;
}

// Without a console, writing fails with ERROR_INVALID_HANDLE. With one, a second AllocConsole or
// an AttachConsole fails with ERROR_ACCESS_DENIED. The unknown id -5 gives INVALID_HANDLE_VALUE.
TEST(ConsoleTest, AProcessOwnsAtMostOneConsole) {
    ASSERT_EQ(GetConsoleWindow(), nullptr);
    EXPECT_FALSE(WriteText(u"nobody sees this"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(FreeConsole());

    ASSERT_TRUE(AllocConsole());
    EXPECT_NE(GetConsoleWindow(), nullptr);
    EXPECT_FALSE(AllocConsole());
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    // Attaching while owning one is refused the same way: how the engine tells it is attached.
    EXPECT_FALSE(AttachConsole(ATTACH_PARENT_PROCESS));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_TRUE(FreeConsole());
    EXPECT_EQ(GetConsoleWindow(), nullptr);

    EXPECT_EQ(GetStdHandle(DWORD(-5)), INVALID_HANDLE_VALUE);
    EXPECT_NE(GetStdHandle(STD_OUTPUT_HANDLE), GetStdHandle(STD_ERROR_HANDLE));
}

// Output goes to a file, so colours add no escape bytes. The redirect ends before the read, and
// its destructor flushes the text. ü is C3 BC, ✓ is E2 9C 93, U+1F600 is F0 9F 98 80, and the lone
// 0xD800 becomes "?".
TEST(ConsoleTest, TextReachesRedirectedOutputAsUtf8WithoutColours) {
    std::FILE* File = std::tmpfile();
    ASSERT_NE(File, nullptr);
    {
        FStdoutRedirect Redirect(fileno(File));
        ASSERT_TRUE(AllocConsole());
        HANDLE Output = GetStdHandle(STD_OUTPUT_HANDLE);
        EXPECT_TRUE(SetConsoleTextAttribute(Output, FOREGROUND_RED | FOREGROUND_INTENSITY));
        EXPECT_TRUE(WriteText(u"Gr\u00fc\u00dfe \u2713 \U0001F600\r\n"));
        // A lone surrogate cannot be UTF-8.
        EXPECT_TRUE(WriteText(u"[\xD800]"));
        EXPECT_TRUE(FreeConsole());
    }
    std::rewind(File);
    char Buffer[128] = {};
    const size_t Read = std::fread(Buffer, 1, sizeof(Buffer), File);
    std::fclose(File);
    EXPECT_EQ(std::string(Buffer, Read), "Gr\xC3\xBC\xC3\x9F" "e \xE2\x9C\x93 \xF0\x9F\x98\x80\r\n[?]");
}

// Raw mode stops the pty from echoing or rewriting line ends. The non-blocking master lets the
// read stop at whatever the 20 ms pause let through.
TEST(ConsoleTest, ColoursBecomeAnsiEscapesOnATerminal) {
    int Master = -1;
    int Slave = -1;
    ASSERT_EQ(openpty(&Master, &Slave, nullptr, nullptr, nullptr), 0);
    termios Raw{};
    tcgetattr(Slave, &Raw);
    cfmakeraw(&Raw);
    tcsetattr(Slave, TCSANOW, &Raw);
    fcntl(Master, F_SETFL, fcntl(Master, F_GETFL) | O_NONBLOCK);
    {
        FStdoutRedirect Redirect(Slave);
        ASSERT_TRUE(AllocConsole());
        HANDLE Output = GetStdHandle(STD_OUTPUT_HANDLE);
        SetConsoleTextAttribute(Output, FOREGROUND_RED | FOREGROUND_INTENSITY);
        WriteText(u"E");
        SetConsoleTextAttribute(Output, FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_INTENSITY);
        SetConsoleTextAttribute(Output, FOREGROUND_BLUE);
        SetConsoleTextAttribute(Output, FOREGROUND_GREEN | BACKGROUND_BLUE | BACKGROUND_INTENSITY);
        SetConsoleTextAttribute(Output, FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE);
        SetConsoleTextAttribute(Output, FOREGROUND_BLUE);
        // Leaving the console gives the terminal its own colours back.
        FreeConsole();
    }
    usleep(20000);
    const std::string Written = ReadAvailable(Master);
    close(Master);
    close(Slave);
    // Each attribute change writes a reset followed by foreground and background codes, even with
    // no text between changes. Red|intensity is 91;49, red|green|intensity is 93, blue is 34, and
    // green on intense blue is 32;104. Plain red|green|blue is a bare reset, and FreeConsole adds
    // a final one.
    EXPECT_EQ(Written, "\x1b[0;91;49mE\x1b[0;93;49m\x1b[0;34;49m\x1b[0;32;104m\x1b[0m\x1b[0;34;49m\x1b[0m");
}

// A new console reports 9001 rows and the attribute red|green|blue. A zero width is refused, and
// the 160 by 4000 size set just before it stays.
TEST(ConsoleTest, BufferSizeAndWindowPlaceAreKept) {
    ASSERT_TRUE(AllocConsole());
    HANDLE Output = GetStdHandle(STD_OUTPUT_HANDLE);
    CONSOLE_SCREEN_BUFFER_INFO Info{};
    ASSERT_TRUE(GetConsoleScreenBufferInfo(Output, &Info));
    EXPECT_EQ(Info.dwSize.Y, 9001);
    EXPECT_TRUE(SetConsoleScreenBufferSize(Output, COORD{160, 4000}));
    EXPECT_FALSE(SetConsoleScreenBufferSize(Output, COORD{0, 4000}));
    ASSERT_TRUE(GetConsoleScreenBufferInfo(Output, &Info));
    EXPECT_EQ(Info.dwSize.X, 160);
    EXPECT_EQ(Info.dwSize.Y, 4000);
    EXPECT_EQ(Info.wAttributes, FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE);

    HWND Window = GetConsoleWindow();
    RECT Before{};
    ASSERT_TRUE(GetWindowRect(Window, &Before));
    // The move keeps the width. The later resize keeps the position, so right is 100 + 300 = 400
    // and bottom is 50 + 200 = 250.
    EXPECT_TRUE(SetWindowPos(Window, nullptr, 100, 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOSENDCHANGING));
    RECT After{};
    ASSERT_TRUE(GetWindowRect(Window, &After));
    EXPECT_EQ(After.left, 100);
    EXPECT_EQ(After.top, 50);
    EXPECT_EQ(After.right - After.left, Before.right - Before.left);
    EXPECT_TRUE(SetWindowPos(Window, nullptr, 0, 0, 300, 200, SWP_NOMOVE));
    ASSERT_TRUE(GetWindowRect(Window, &After));
    EXPECT_EQ(After.left, 100);
    EXPECT_EQ(After.right, 400);
    EXPECT_EQ(After.bottom, 250);

    RECT Other{};
    // A pointer that is not a window fails with ERROR_INVALID_WINDOW_HANDLE. After FreeConsole,
    // the old output handle no longer answers.
    EXPECT_FALSE(GetWindowRect(reinterpret_cast<HWND>(&Other), &Other));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_TRUE(FreeConsole());
    EXPECT_FALSE(GetConsoleScreenBufferInfo(Output, &Info));
}

// The handlers write these values and WaitFor polls them from the test's thread, so they are
// atomic.
std::atomic<int> GDeclinedEvents{0};
std::atomic<int> GHandledEvents{0};
std::atomic<int> GLastEvent{-1};
BOOL DecliningHandler(DWORD) {
    ++GDeclinedEvents;
    return FALSE;
}
BOOL HandlingHandler(DWORD CtrlType) {
    GLastEvent = int(CtrlType);
    ++GHandledEvents;
    return TRUE;
}

// Polls every 10 ms for at most 500 tries, about 5 seconds, and returns the condition's final
// value.
template <class Predicate>
bool WaitFor(Predicate&& Condition) {
    for (int Try = 0; Try < 500 && !Condition(); ++Try) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return Condition();
}

// Newer handlers run first, and a TRUE answer ends the chain, so DecliningHandler never runs
// (declined=0). SIGHUP arrives as event 2. Removing an absent handler returns 0. With no handler
// left, SIGTERM kills the process; the sleep and _Exit run only if it does not.
TEST(ConsoleDeathTest, SignalsReachTheNewestHandlerFirstAndUnhandledOnesEndTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            SetConsoleCtrlHandler(&DecliningHandler, TRUE);
            SetConsoleCtrlHandler(&HandlingHandler, TRUE);
            raise(SIGINT);
            const bool bFirst = WaitFor([] { return GHandledEvents.load() == 1; });
            raise(SIGHUP);
            const bool bSecond = WaitFor([] { return GHandledEvents.load() == 2; });
            std::fprintf(stderr, "handled=%d,%d last=%d declined=%d\n", bFirst, bSecond, GLastEvent.load(),
                         GDeclinedEvents.load());
            SetConsoleCtrlHandler(&HandlingHandler, FALSE);
            std::fprintf(stderr, "removed again=%d\n", SetConsoleCtrlHandler(&HandlingHandler, FALSE));
            raise(SIGTERM);
            std::this_thread::sleep_for(std::chrono::seconds(5));
            std::_Exit(0);
        },
        ::testing::KilledBySignal(SIGTERM), "handled=1,1 last=2 declined=0\nremoved again=0\n");
}

// _setmode returns the previous mode, so restoring the original returns _O_U8TEXT. An unknown mode
// or descriptor -1 gives -1.
TEST(ConsoleTest, TextModesAreKeptPerDescriptor) {
    const int Descriptor = _fileno(stdout);
    EXPECT_EQ(Descriptor, STDOUT_FILENO);
    const int Original = _setmode(Descriptor, _O_U8TEXT);
    EXPECT_EQ(_setmode(Descriptor, Original), _O_U8TEXT);
    EXPECT_EQ(_setmode(Descriptor, 12345), -1);
    EXPECT_EQ(_setmode(-1, _O_TEXT), -1);
}

} // namespace ConsoleTests
