// The debug console window device: geometry from and back to [DebugWindows], the position
// switches, lines and colours on the console (standard output), and the control handler.
#include "Windows/WindowsConsoleOutputDevice.h"

#include "Misc/CommandLine.h"
#include "Misc/ConfigCacheIni.h"
#include "Misc/CoreGlobals.h"

#include "Win32Console.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <pty.h>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace DebugConsoleTests {

// Points standard output (the console) at another descriptor for the life of the object.
class FStdoutRedirect {
public:
    // Flushing before the swap sends anything already buffered to the old destination, and Saved
    // is what the destructor puts back.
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

// A terminal whose output the test reads back, raw (no line-ending translation).
class FTerminal {
public:
    FTerminal() {
        // The device writes to the slave side and the test reads from the master side.
        openpty(&Master, &Slave, nullptr, nullptr, nullptr);
        termios Raw{};
        tcgetattr(Slave, &Raw);
        // Raw mode turns off output translation, so each \r\n read back was written by the device
        // itself.
        cfmakeraw(&Raw);
        tcsetattr(Slave, TCSANOW, &Raw);
        // A non-blocking master lets Read stop once the output is drained, instead of blocking.
        fcntl(Master, F_SETFL, fcntl(Master, F_GETFL) | O_NONBLOCK);
    }
    ~FTerminal() {
        close(Master);
        close(Slave);
    }
    std::string Read() {
        // Waits 20 ms for the output to arrive, then reads until read returns 0 or fails.
        usleep(20000);
        std::string Result;
        char Buffer[4096];
        for (ssize_t Count; (Count = read(Master, Buffer, sizeof(Buffer))) > 0;) Result.append(Buffer, size_t(Count));
        return Result;
    }
    int Master = -1;
    int Slave = -1;
};

// A configuration cache holding the game ini, installed as GConfig.
class DebugConsoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // GConfig is swapped for an in-memory cache so the device's [DebugWindows] reads and
        // writes stay in the test. TearDown restores it.
        Previous = GConfig;
        GConfig = &Cache;
        Cache.Find(IniName, true);
        Device.SetIniFilename(*IniName);
    }
    void TearDown() override {
        // Hiding also saves the geometry into Cache, so it must run before GConfig is restored.
        Device.Show(false);
        GConfig = Previous;
    }
    int32 Key(const TCHAR* Name) {
        // A missing key reads as -1.
        int32 Value = -1;
        Cache.GetInt(u"DebugWindows", Name, Value, IniName);
        return Value;
    }
    RECT WindowRect() {
        RECT Rect{-1, -1, -1, -1};
        GetWindowRect(GetConsoleWindow(), &Rect);
        return Rect;
    }

    FConfigCacheIni Cache{EConfigCacheKind::InMemory};
    FConfigCacheIni* Previous = nullptr;
    const FString IniName{u"DebugConsoleGame.ini"};
    FWindowsConsoleOutputDevice Device;
};

TEST_F(DebugConsoleTest, FirstShowUsesDefaultsAndHidingSavesTheGeometry) {
    EXPECT_FALSE(Device.IsShown());
    Device.Show(true);
    ASSERT_TRUE(Device.IsShown());
    EXPECT_FALSE(Device.IsAttached());
    CONSOLE_SCREEN_BUFFER_INFO Info{};
    ASSERT_TRUE(GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &Info));
    // With no saved keys, the screen buffer is 160 columns by 4000 lines.
    EXPECT_EQ(Info.dwSize.X, 160);
    EXPECT_EQ(Info.dwSize.Y, 4000);
    // Left where the console was made.
    EXPECT_EQ(WindowRect().left, 0);
    EXPECT_EQ(WindowRect().top, 0);
    Device.Show(true);
    EXPECT_TRUE(Device.IsShown());

    SetWindowPos(GetConsoleWindow(), nullptr, 33, 44, 0, 0, SWP_NOSIZE);
    // Hiding leaves no console window and writes the buffer size and window position into
    // [DebugWindows].
    Device.Show(false);
    EXPECT_FALSE(Device.IsShown());
    EXPECT_EQ(GetConsoleWindow(), nullptr);
    EXPECT_EQ(Key(u"ConsoleWidth"), 160);
    EXPECT_EQ(Key(u"ConsoleHeight"), 4000);
    EXPECT_EQ(Key(u"ConsoleX"), 33);
    EXPECT_EQ(Key(u"ConsoleY"), 44);

    // The next run takes them back.
    Cache.SetInt(u"DebugWindows", u"ConsoleHeight", 500, IniName);
    // Showing again reads back the edited height and restores the saved position.
    Device.Show(true);
    ASSERT_TRUE(GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &Info));
    EXPECT_EQ(Info.dwSize.Y, 500);
    EXPECT_EQ(WindowRect().left, 33);
    EXPECT_EQ(WindowRect().top, 44);
}

TEST_F(DebugConsoleTest, AConsoleTheProcessAlreadyHadCountsAsAttached) {
    EXPECT_FALSE(Device.IsAttached());
    // A console allocated before Show counts as attached, and hiding releases it as well.
    ASSERT_TRUE(AllocConsole());
    EXPECT_TRUE(Device.IsAttached());
    Device.Show(true);
    EXPECT_TRUE(Device.IsShown());
    EXPECT_TRUE(Device.IsAttached());
    Device.Show(false);
    EXPECT_FALSE(Device.IsAttached());
}

TEST_F(DebugConsoleTest, PositionSwitchesWinOverTheIni) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The body runs in a child process, so the changed command line and ini values never reach
    // other tests. ConsoleX=100 beats the ini's 7, while Y still comes from the ini.
    EXPECT_EXIT(
        {
            Cache.SetInt(u"DebugWindows", u"ConsoleX", 7, IniName);
            Cache.SetInt(u"DebugWindows", u"ConsoleY", 8, IniName);
            FCommandLine::Set(u"-game ConsoleX=100");
            Device.Show(true);
            const RECT Rect = WindowRect();
            std::fprintf(stderr, "at %d,%d\n", int(Rect.left), int(Rect.top));
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "at 100,8\n");
}

TEST_F(DebugConsoleTest, LinesAreColouredByVerbosityUnlessAColourIsSet) {
    const ELogTimes::Type PreviousTimes = GLogTimeMode;
    // With no time prefix, each line begins with its category.
    GLogTimeMode = ELogTimes::None;
    FTerminal Terminal;
    std::string Written;
    {
        FStdoutRedirect Redirect(Terminal.Slave);
        Device.Show(true);
        const FName Category(u"LogConsoleTest");
        Device.Serialize(u"plain", EVerbosityLevel::Log, Category);
        Device.Serialize(u"bad", EVerbosityLevel::Error, Category);
        Device.Serialize(u"careful", EVerbosityLevel::Warning, FName());
        Device.Serialize(u"0010", EVerbosityLevel::SetColor, Category);
        Device.Serialize(u"blue", EVerbosityLevel::Display, Category);
        Device.Serialize(u"still blue", EVerbosityLevel::Error, Category);
        Device.Serialize(u"", EVerbosityLevel::SetColor, Category);
        Device.Serialize(u"red again", EVerbosityLevel::Error, Category);
        Device.Show(false);
    }
    Written = Terminal.Read();
    GLogTimeMode = PreviousTimes;
    // Error lines are wrapped in bright red and warnings in bright yellow, each closed by a reset.
    // Log lines carry no codes, and a line with no category has no prefix. A SetColor line opens a
    // colour that later lines keep, errors included, until an empty SetColor resets it.
    EXPECT_EQ(Written, "LogConsoleTest: plain\r\n"
                       "\x1b[0;91;49mLogConsoleTest:Error: bad\r\n\x1b[0m"
                       "\x1b[0;93;49mWarning: careful\r\n\x1b[0m"
                       "\x1b[0;34;49m"
                       "LogConsoleTest:Display: blue\r\n"
                       "LogConsoleTest:Error: still blue\r\n"
                       "\x1b[0m"
                       "\x1b[0;91;49mLogConsoleTest:Error: red again\r\n\x1b[0m"
                       // Hiding gives the terminal its own colours back.
                       "\x1b[0m");
}

TEST_F(DebugConsoleTest, LongLinesAreCutWithTheirLineBreakAndHiddenDevicesWriteNothing) {
    std::FILE* File = std::tmpfile();
    ASSERT_NE(File, nullptr);
    {
        FStdoutRedirect Redirect(fileno(File));
        // This is written while the device is hidden, so it must not appear.
        Device.Serialize(u"hidden", EVerbosityLevel::Log, FName());
        Device.Show(true);
        const FString Long = FString::ChrN(2000, u'x');
        Device.Serialize(*Long, EVerbosityLevel::Log, FName());
        Device.Serialize(u"\u00e9t\u00e9", EVerbosityLevel::Log, FName());
        Device.Show(false);
    }
    std::rewind(File);
    std::string Written;
    char Buffer[4096];
    for (size_t Count; (Count = std::fread(Buffer, 1, sizeof(Buffer), File)) > 0;) Written.append(Buffer, Count);
    std::fclose(File);
    // The 2000-character line comes out as 1023 characters with its line break cut off too. The
    // accented letters are written as UTF-8.
    EXPECT_EQ(Written, std::string(1023, 'x') + "\xC3\xA9t\xC3\xA9\r\n");
}

TEST(DebugConsoleDeathTest, ControlEventsRequestExitAndASecondOneEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The first SIGINT must set bRequestingExit within 5 seconds of polling. The second must end
    // the process with code 0, or else _Exit(9) fails the check.
    EXPECT_EXIT(
        {
            InstallConsoleCtrlHandler();
            raise(SIGINT);
            for (int Try = 0; Try < 500 && !bRequestingExit; ++Try) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            std::fprintf(stderr, "exit requested=%d\n", bRequestingExit ? 1 : 0);
            raise(SIGINT);
            std::this_thread::sleep_for(std::chrono::seconds(5));
            std::_Exit(9);
        },
        ::testing::ExitedWithCode(0), "exit requested=1\n");
}

TEST(StdOutModeTest, Utf8OutputSwitchesStandardOutputsMode) {
    // _setmode returns the mode it replaced, so restoring the old mode reports the mode
    // SetStdOutToUtf8 set.
    const int Previous = _setmode(_fileno(stdout), _O_TEXT);
    SetStdOutToUtf8();
    EXPECT_EQ(_setmode(_fileno(stdout), Previous), _O_U8TEXT);
}

} // namespace DebugConsoleTests
