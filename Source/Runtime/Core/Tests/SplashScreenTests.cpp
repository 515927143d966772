/*
 * Checks the Windows splash screen end to end. ShowSplash reads Splash.bmp from the game's Splash
 * content folder, else the engine's, and shows it in a fading layered window beside a guard
 * window, drawing the outlined game name only over the engine bitmap; HideSplash must close both
 * before it returns. The fixture clears the command line, writes single-colour bitmaps into
 * folders it makes, and in TearDown hides any splash and removes its files and new folders. The
 * helpers find the windows by class and title, poll conditions against a deadline, and read back
 * pixels and recorded text draws.
 */
#include "Containers/String.h"
#include "HAL/PlatformProcess.h"
#include "Misc/CommandLine.h"
#include "Misc/Paths.h"
#include "Windows/WindowsPlatformSplash.h"
#include "TestPrograms.h"
#include "Win32SplashWindow.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace SplashScreenTests {

using namespace FwTestPrograms;

// Keeps only the low byte of each character, so paths round-trip only when they are ASCII.
std::string Narrow(const FString& Text) {
    std::string Result;
    for (const TCHAR* Char = *Text; *Char; ++Char) Result += char(*Char);
    return Result;
}

// Appends Count bytes of Value, lowest first; 54 with a count of 4 gives 54, 0, 0, 0.
void PutLittleEndian(std::vector<std::uint8_t>& Bytes, std::uint32_t Value, int Count) {
    for (int Index = 0; Index < Count; ++Index) Bytes.push_back(std::uint8_t(Value >> (8 * Index)));
}

// A 24-bit Windows bitmap of one colour (rows bottom-up, each padded to 4 bytes).
void WriteBitmap(const std::string& Path, int Width, int Height, std::uint8_t Red, std::uint8_t Green,
                 std::uint8_t Blue) {
    // Rows round up to a multiple of 4 bytes: 200 pixels give 600, already a multiple, while 1
    // pixel would give 3 rounded to 4.
    const int RowBytes = (Width * 3 + 3) & ~3;
    std::vector<std::uint8_t> Bytes = {'B', 'M'};
    // File size: the 54 header bytes plus the rows, 54 + 600 × 120 = 72054 at the test's size.
    PutLittleEndian(Bytes, 54 + RowBytes * Height, 4);
    PutLittleEndian(Bytes, 0, 4);
    // Pixels start after the 14-byte file header and the 40-byte info header written next.
    PutLittleEndian(Bytes, 54, 4);
    PutLittleEndian(Bytes, 40, 4);
    PutLittleEndian(Bytes, std::uint32_t(Width), 4);
    PutLittleEndian(Bytes, std::uint32_t(Height), 4);
    // One plane, 24 bits per pixel.
    PutLittleEndian(Bytes, 1, 2);
    PutLittleEndian(Bytes, 24, 2);
    // Compression, image size, both resolutions and both palette counts are left at zero.
    for (int Field = 0; Field < 6; ++Field) PutLittleEndian(Bytes, 0, 4);
    for (int Row = 0; Row < Height; ++Row) {
        // Each pixel is stored blue, green, red.
        for (int Column = 0; Column < Width; ++Column) Bytes.insert(Bytes.end(), {Blue, Green, Red});
        Bytes.resize(Bytes.size() + (RowBytes - Width * 3), 0);
    }
    std::ofstream(Path, std::ios::binary).write(reinterpret_cast<const char*>(Bytes.data()), std::streamsize(Bytes.size()));
}

template <typename ConditionType>
bool WaitFor(ConditionType Condition) {
    // Polls every 5 ms for up to 10 s and returns false on timeout, so an assert fails instead of
    // the test hanging.
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!Condition()) {
        if (std::chrono::steady_clock::now() > Deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Lookup by class and title, so these return null once the window is destroyed.
HWND SplashWindow() { return FindWindowW(u"SplashScreenClass", u"SplashScreen"); }
HWND GuardWindow() { return FindWindowW(u"STATIC", u"SplashScreenGuard"); }

std::uint32_t PixelAt(HWND Window, int X, int Y) {
    std::vector<std::uint32_t> Pixels;
    int Width = 0;
    int Height = 0;
    // A failed read or a point outside the window gives all ones, which no 0x00RRGGBB colour
    // matches.
    if (!Win32StandInGetWindowPixels(Window, Pixels, Width, Height) || X >= Width || Y >= Height) return 0xFFFFFFFFu;
    // Row-major: Y full rows of Width pixels come before the wanted one.
    return Pixels[std::size_t(Y) * Width + X];
}

// The splash windows open through SDL's offscreen driver; the game's and the engine's splash
// folders are made for the test and removed after it.
class SplashScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Keeps the real command line for TearDown and clears it, so a switch given to the test
        // run cannot suppress the splash.
        if (FCommandLine::IsInitialized()) PreviousCommandLine = FCommandLine::Get();
        FCommandLine::Set(TEXT(""));
        // Relative content folders below then resolve from the base folder.
        FPlatformProcess::SetCurrentWorkingDirectoryToBaseDir();
        // The windowing library starts on this (the main) thread, as the engine's application
        // starts it: it keeps per-thread state that it never frees for other threads.
        GetSystemMetrics(SM_CXSCREEN);
        GameFolder = Narrow(FPaths::ConvertRelativePathToFull(FPaths::GameContentDir() + TEXT("Splash")));
        EngineFolder = Narrow(FPaths::ConvertRelativePathToFull(FPaths::EngineContentDir() + TEXT("Splash")));
    }
    void TearDown() override {
        // Ends any splash thread a failed test left running before its files are removed.
        FWindowsPlatformSplash::HideSplash();
        for (const std::string& File : Written) std::remove(File.c_str());
        // Folders go newest first, so a child is removed before its parent.
        for (auto Folder = MadeFolders.rbegin(); Folder != MadeFolders.rend(); ++Folder) rmdir(Folder->c_str());
        FCommandLine::Set(*PreviousCommandLine);
    }
    // Makes the folder (and its missing parents, remembered for removal) and writes the bitmap.
    void WriteSplash(const std::string& Folder, std::uint8_t Red, std::uint8_t Green, std::uint8_t Blue,
                     const char* Contents = nullptr) {
        // Starts past the first character so a leading slash yields no empty prefix; each prefix
        // up to a slash is made in turn, and the last pass, at npos, makes the whole path.
        for (std::size_t Slash = Folder.find('/', 1);; Slash = Folder.find('/', Slash + 1)) {
            const std::string Part = Folder.substr(0, Slash);
            // Only folders this call created are recorded, so folders that already existed survive
            // teardown.
            if (mkdir(Part.c_str(), 0700) == 0) MadeFolders.push_back(Part);
            if (Slash == std::string::npos) break;
        }
        const std::string Path = Folder + "/Splash.bmp";
        // Contents replaces the bitmap with text, for the unreadable-file case.
        if (Contents) std::ofstream(Path) << Contents;
        else WriteBitmap(Path, BitmapWidth, BitmapHeight, Red, Green, Blue);
        Written.push_back(Path);
    }

    static constexpr int BitmapWidth = 200;
    static constexpr int BitmapHeight = 120;
    FScopedEnvironment VideoDriver{"SDL_VIDEODRIVER", "offscreen"};
    std::string GameFolder;
    std::string EngineFolder;

private:
    FString PreviousCommandLine;
    std::vector<std::string> Written;
    std::vector<std::string> MadeFolders;
};

TEST_F(SplashScreenTest, EngineSplashShowsTheGameNameOutlinedAtTheTopRight) {
    WriteSplash(EngineFolder, 10, 120, 200);
    FWindowsPlatformSplash::ShowSplash();
    ASSERT_TRUE(WaitFor([] { return SplashWindow() != nullptr; }));
    const HWND Window = SplashWindow();
    EXPECT_NE(GuardWindow(), nullptr);
    EXPECT_TRUE(IsWindowVisible(Window));

    // Fully transparent at first, fully opaque after the fade.
    BYTE Alpha = 0;
    // Waits for the alpha to reach 255, the end of the fade.
    EXPECT_TRUE(WaitFor([&] { return GetLayeredWindowAttributes(Window, nullptr, &Alpha, nullptr) && Alpha == 255; }));

    // Nine draws of the game name: eight outline passes, then the text itself.
    ASSERT_TRUE(WaitFor([&] { return Win32StandInGetWindowTextDraws(Window).size() == 9; }));
    const std::vector<FWin32TextDraw> Draws = Win32StandInGetWindowTextDraws(Window);
    // The text is right-aligned 12 pixels in from the bitmap's right edge: 200 - 12 = 188.
    const int X = BitmapWidth - 12;
    const int Y = 10;
    for (std::size_t Index = 0; Index < Draws.size(); ++Index) {
        const FWin32TextDraw& Draw = Draws[Index];
        EXPECT_EQ(Draw.Text, u"Fencewatch");
        EXPECT_EQ(Draw.Align, TA_RIGHT | TA_TOP);
        EXPECT_EQ(Draw.FontHeight, 40);
        EXPECT_EQ(Draw.FontWeight, FW_BOLD);
        EXPECT_EQ(Draw.FontFace, u"Verdana");
        if (Index < 8) {
            EXPECT_EQ(Draw.Colour, RGB(0, 0, 0));
            EXPECT_LE(std::abs(Draw.X - X), 1);
            EXPECT_LE(std::abs(Draw.Y - Y), 1);
            // Outline draws sit within one pixel of the text's spot but never on it.
            EXPECT_FALSE(Draw.X == X && Draw.Y == Y);
        } else {
            EXPECT_EQ(Draw.Colour, RGB(240, 240, 240));
            EXPECT_EQ(Draw.X, X);
            EXPECT_EQ(Draw.Y, Y);
        }
    }
    // The bitmap is drawn at the window's corner.
    EXPECT_EQ(PixelAt(Window, 2, BitmapHeight - 2), 0x000A78C8u);

    FWindowsPlatformSplash::HideSplash();
    // The splash thread has ended: its window and the guard are gone.
    EXPECT_EQ(SplashWindow(), nullptr);
    EXPECT_EQ(GuardWindow(), nullptr);
}

TEST_F(SplashScreenTest, GameSplashComesFirstAndCarriesNoText) {
    WriteSplash(EngineFolder, 10, 120, 200);
    WriteSplash(GameFolder, 200, 20, 30);
    FWindowsPlatformSplash::ShowSplash();
    ASSERT_TRUE(WaitFor([] { return SplashWindow() != nullptr; }));
    const HWND Window = SplashWindow();
    // The game bitmap wins: 0x00C8141E is red 200, green 20, blue 30, as written to the game
    // folder rather than the engine's.
    ASSERT_TRUE(WaitFor([&] { return PixelAt(Window, 2, 2) == 0x00C8141Eu; }));
    // Only the engine splash gets the name drawn over it.
    EXPECT_TRUE(Win32StandInGetWindowTextDraws(Window).empty());
    FWindowsPlatformSplash::HideSplash();
    EXPECT_EQ(SplashWindow(), nullptr);
}

TEST_F(SplashScreenTest, NothingIsShownWithTheSwitchOrWithoutABitmap) {
    FWindowsPlatformSplash::ShowSplash();
    // With no bitmap in either folder, not even the guard window is made.
    EXPECT_EQ(GuardWindow(), nullptr);
    FWindowsPlatformSplash::HideSplash();

    WriteSplash(EngineFolder, 10, 120, 200);
    FCommandLine::Set(TEXT("-NOSPLASH"));
    FWindowsPlatformSplash::ShowSplash();
    // Gives a splash thread time to start, so the checks below do not pass merely by running
    // early.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(GuardWindow(), nullptr);
    EXPECT_EQ(SplashWindow(), nullptr);
    FWindowsPlatformSplash::HideSplash();
}

TEST_F(SplashScreenTest, UnreadableBitmapEndsTheSplashThreadQuietly) {
    WriteSplash(EngineFolder, 0, 0, 0, "not a bitmap");
    FWindowsPlatformSplash::ShowSplash();
    // The guard is present as soon as ShowSplash returns, even though the bitmap cannot be read.
    EXPECT_NE(GuardWindow(), nullptr);
    // Returns although no window was ever made.
    FWindowsPlatformSplash::HideSplash();
    EXPECT_EQ(SplashWindow(), nullptr);
    EXPECT_EQ(GuardWindow(), nullptr);
}

TEST_F(SplashScreenTest, HidingRightAfterShowingDoesNotWaitForever) {
    WriteSplash(EngineFolder, 10, 120, 200);
    for (int Round = 0; Round < 3; ++Round) {
        // Hiding straight after showing, repeated, must return each time and leave no window.
        FWindowsPlatformSplash::ShowSplash();
        FWindowsPlatformSplash::HideSplash();
        EXPECT_EQ(SplashWindow(), nullptr);
    }
}

} // namespace SplashScreenTests
