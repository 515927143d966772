// The mouse cursor: shapes from system cursors or cursor files, the display counter, position
// and confinement.
#include "HAL/PlatformProcess.h"
#include "Windows/WindowsCursor.h"

#include "Win32User.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {
// Each code unit is cast to one char, so the result matches the text only when the text is ASCII.
std::string ToUtf8(const TCHAR* Text) {
    std::string Result;
    for (; *Text; ++Text) Result += char(*Text);
    return Result;
}

// A 2 x 2 cursor file, 32-bit colours, hot spot (1, 1).
std::vector<uint8> TinyCursorFile() {
    std::vector<uint8> File = {0, 0, 2, 0, 1, 0,                 // directory: reserved, type 2 (cursor), one image
                               2, 2, 0, 0, 1, 0, 1, 0,           // width, height, colours, reserved, hot spot x, y
                               0, 0, 0, 0, 22, 0, 0, 0};          // size (patched below), offset 22
    const uint8 Header[40] = {40, 0, 0, 0, 2, 0, 0, 0, 4, 0, 0, 0, 1, 0, 32, 0};
    File.insert(File.end(), Header, Header + 40);
    for (int Pixel = 0; Pixel < 4; ++Pixel) File.insert(File.end(), {0x10, 0x20, 0x30, 0xFF});
    for (int Row = 0; Row < 2; ++Row) File.insert(File.end(), {0, 0, 0, 0});
    // The size field counts the bytes after the 22-byte directory: 40 header bytes, plus 4 pixels
    // of 4 bytes, plus 2 rows of 4 bytes, gives 64. It is written low byte first into bytes 14 and
    // 15, and two bytes hold any size under 65,536.
    const uint32 Size = uint32(File.size() - 22);
    File[14] = uint8(Size & 0xFF);
    File[15] = uint8(Size >> 8);
    return File;
}

std::string GrabHandPath() {
    // The path is built from the executable's base directory, so the tests write and delete the
    // same file the cursor looks for.
    return ToUtf8(FPlatformProcess::BaseDir()) + "/../../../Engine/Content/Editor/Vovir/Cursor/grabhand.cur";
}
} // namespace

TEST(CursorTest, MissingFilesFallBackAsEachShapeSays) {
    // Deleting the file first forces each file-backed shape onto its fallback, and shapes without
    // a fallback report a null handle.
    std::remove(GrabHandPath().c_str());
    FWindowsCursor Cursor;
    const HCURSOR Hand = LoadCursorW(nullptr, IDC_HAND);
    EXPECT_EQ(Cursor.GetCursorHandle(EMouseCursor::GrabHand), Hand);
    EXPECT_EQ(Cursor.GetCursorHandle(EMouseCursor::GrabHandClosed), Hand);
    EXPECT_EQ(Cursor.GetCursorHandle(EMouseCursor::EyeDropper), nullptr);
    EXPECT_EQ(Cursor.GetCursorHandle(EMouseCursor::None), nullptr);
    EXPECT_EQ(Cursor.GetCursorHandle(EMouseCursor::TextEditBeam), LoadCursorW(nullptr, IDC_IBEAM));
    // Constructed showing the arrow.
    EXPECT_EQ(Cursor.GetType(), EMouseCursor::Default);
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_ARROW));
    Cursor.SetType(EMouseCursor::EyeDropper);
    // A shape with a null handle leaves no cursor shown.
    EXPECT_EQ(GetCursor(), nullptr);
    int32 Width = 0, Height = 0;
    // Both out-parameters start at 0, so a call that wrote nothing would fail the checks.
    Cursor.GetSize(Width, Height);
    EXPECT_EQ(Width, 16);
    EXPECT_EQ(Height, 16);
}

TEST(CursorTest, CursorFilesNextToTheExecutableAreUsed) {
    const std::string Path = GrabHandPath();
    // The directory chain may not exist, so it is made with mkdir -p before the file is written.
    std::system(("mkdir -p '" + Path.substr(0, Path.rfind('/')) + "'").c_str());
    const std::vector<uint8> Bytes = TinyCursorFile();
    std::ofstream(Path, std::ios::binary).write(reinterpret_cast<const char*>(Bytes.data()), std::streamsize(Bytes.size()));
    FWindowsCursor Cursor;
    // Removing the file right after construction shows the cursor read the file at that point, not
    // on each lookup.
    std::remove(Path.c_str());
    EXPECT_NE(Cursor.GetCursorHandle(EMouseCursor::GrabHand), nullptr);
    // The handle differs from the system hand, which shows it came from the written file.
    EXPECT_NE(Cursor.GetCursorHandle(EMouseCursor::GrabHand), LoadCursorW(nullptr, IDC_HAND));
    // The closed hand's file is still missing.
    EXPECT_EQ(Cursor.GetCursorHandle(EMouseCursor::GrabHandClosed), LoadCursorW(nullptr, IDC_HAND));
}

TEST(CursorTest, ShowAndHideCrossTheCounterOnce) {
    FWindowsCursor Cursor;
    Cursor.Show(false);
    Cursor.Show(false);
    // ShowCursor returns the counter after its own change, so a result below 1 means the counter
    // was negative, that is, hidden. The next line undoes this probe.
    EXPECT_LT(ShowCursor(TRUE), 1);
    ShowCursor(FALSE);
    Cursor.Show(true);
    // Shown: the counter is at least 0, one hide call hides it again.
    const int Count = ShowCursor(FALSE);
    // A result of -1 after one decrement means Show(true) left the counter at exactly 0.
    EXPECT_EQ(Count, -1);
    Cursor.Show(true);
}

TEST(CursorTest, PositionAndConfinement) {
    FWindowsCursor Cursor;
    Cursor.SetPosition(40, 30);
    EXPECT_EQ(Cursor.GetPosition().X, 40.0f);
    EXPECT_EQ(Cursor.GetPosition().Y, 30.0f);
    const RECT Box{0, 0, 20, 20};
    Cursor.Lock(&Box);
    // From X = 40, locking to a 0..20 box moves X to 19, because the right edge is excluded.
    EXPECT_EQ(Cursor.GetPosition().X, 19.0f);
    Cursor.SetPosition(100, 5);
    EXPECT_EQ(Cursor.GetPosition().X, 19.0f);
    EXPECT_EQ(Cursor.GetPosition().Y, 5.0f);
    Cursor.Lock(nullptr);
    Cursor.SetPosition(100, 5);
    EXPECT_EQ(Cursor.GetPosition().X, 100.0f);
}
